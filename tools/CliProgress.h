#pragma once

#include "GroupBuilder.h"
#include "ItemSize.h"

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace sortiva {

// The headless front's progress: one line on standard error, redrawn in
// place at most five times a second while paths are measured and groups
// built (bytes, files, rate, and time left when the total is known), and
// once a second while the search runs. Drawn only when `shown` (standard
// error is a terminal and --quiet is not given), since a log file would fill
// with redrawn lines. With `verbose`, each file is named on its own line as
// it is built, whether or not the line is shown.
class CliProgress : public MeasureProgress, public BuildProgress {
public:
    CliProgress(std::ostream& err, bool shown, bool verbose);

    // Measuring: the path `number` (from 1) of `count` begins, after
    // `before` bytes and `filesBefore` files of the paths before it.
    void Measuring(std::size_t number, std::size_t count, ByteCount before,
                   std::uint64_t filesBefore);
    bool Continue(const ItemMeasure& sofar, const std::string& folder) override;

    // Building: `total` bytes in `groups` groups.
    void Building(ByteCount total, std::size_t groups);
    bool Continue(ItemIndex group, const std::string& item, ByteCount done,
                  ByteCount total) override;

    // Grouping, once a second from the first second on: the clock as the
    // window shows it, the group being formed (0: none yet) and the largest
    // total found for it so far (0: none). The first call also says, once,
    // what ends a long search: Ctrl-C, and the time limit (`timeLimit`: one
    // was given).
    void Grouping(const std::string& clock, std::uint32_t group, ByteCount best,
                  ByteCount groupSize, bool timeLimit);

    // Takes the line away, so that other text starts on a clean line.
    void Clear();

private:
    using Clock = std::chrono::steady_clock;

    void Draw(const std::string& text, bool now);

    std::ostream& err_;
    const bool shown_;
    const bool verbose_;
    bool drawn_ = false;
    Clock::time_point start_;
    Clock::time_point lastDraw_;

    std::size_t number_ = 0;
    std::size_t count_ = 0;
    ByteCount before_ = 0;
    std::uint64_t filesBefore_ = 0;

    bool searchNoted_ = false;

    std::size_t groups_ = 0;
    std::uint64_t files_ = 0;
    std::string lastFile_;
};

} // namespace sortiva
