/*
 * Draws the progress of measuring, building and grouping as one terminal line that is overwritten
 * in place. Measuring and Building set the starting point of their phase, and the Continue
 * overload that goes with each turns later reports into text. All text goes through Draw, which
 * limits the rate and remembers in drawn_ whether a line stands there. Clear must come before any
 * other output to the same stream, or that output would run into the line.
 */
#include "CliProgress.h"

#include "SizeText.h"

#include <cstdio>

namespace sortiva {

namespace {

// Five redraws a second at most, for calls that do not insist on being drawn.
constexpr auto kRedraw = std::chrono::milliseconds(200);

// "0:42", "12:05", "3:02:41".
std::string Duration(std::uint64_t seconds)
{
    char text[32];
    // From one hour on the hours get a field: 10961 seconds give "3:02:41", while 765 give
    // "12:05".
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu",
                      static_cast<unsigned long long>(seconds / 3600),
                      static_cast<unsigned long long>(seconds / 60 % 60),
                      static_cast<unsigned long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%llu:%02llu",
                      static_cast<unsigned long long>(seconds / 60),
                      static_cast<unsigned long long>(seconds % 60));
    return text;
}

} // namespace

CliProgress::CliProgress(std::ostream& err, bool shown, bool verbose)
    : err_(err), shown_(shown), verbose_(verbose), start_(Clock::now())
{
}

void CliProgress::Measuring(std::size_t number, std::size_t count, ByteCount before,
                            std::uint64_t filesBefore)
{
    // Only the first path starts the clock, because the rate is worked out over the bytes of all
    // paths so far.
    if (number == 1)
        start_ = Clock::now();
    number_ = number;
    count_ = count;
    before_ = before;
    filesBefore_ = filesBefore;
    // An empty measure lets the new path's number appear before anything in it is counted, if
    // Draw's limit allows.
    ItemMeasure none;
    (void)Continue(none, {});
}

// Always answers true: this class reports and never asks for a stop.
bool CliProgress::Continue(const ItemMeasure& sofar, const std::string&)
{
    if (!shown_)
        return true;
    const ByteCount bytes = before_ + sofar.Size;
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    std::string text = "Measuring " + std::to_string(number_) + " of " + std::to_string(count_) +
                       ": " + SizeToText(bytes) + ", " +
                       std::to_string(filesBefore_ + sofar.Files) + " files";
    // No rate in the first second, when dividing by a tiny time would give wild figures.
    if (seconds >= 1)
        text +=
            ", " + SizeToText(static_cast<ByteCount>(static_cast<double>(bytes) / seconds)) + "/s";
    Draw(text, false);
    return true;
}

void CliProgress::Building(ByteCount total, std::size_t groups)
{
    start_ = Clock::now();
    groups_ = groups;
    files_ = 0;
    // Forgotten so that the first file counts even if the last build ended with the same path.
    lastFile_.clear();
    if (shown_ && groups > 0)
        Draw("Building " + std::to_string(groups) + (groups == 1 ? " group" : " groups") +
                 ": 0 of " + SizeToText(total) + ", 0 files",
             true);
}

bool CliProgress::Continue(ItemIndex group, const std::string& item, ByteCount done,
                           ByteCount total)
{
    // Pieces of one large file come with its path again.
    if (item != lastFile_) {
        lastFile_ = item;
        ++files_;
        // Comes before the test of shown_, so the names appear without the progress line too.
        if (verbose_) {
            Clear();
            err_ << "group " << group << ": " << item << "\n";
        }
    }
    if (!shown_)
        return true;
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    std::string text = "Building group " + std::to_string(group) + " of " +
                       std::to_string(groups_) + ": " + SizeToText(done) + " of " +
                       SizeToText(total) + ", " + std::to_string(files_) + " files";
    // done > 0 keeps the rate above zero, as the time left is divided by it. With 300 MB of 1200
    // MB done in 60 seconds, the rate is 5 MB/s and the other 900 MB give "3:00 left".
    if (seconds >= 1 && done > 0) {
        const double rate = static_cast<double>(done) / seconds;
        text += ", " + SizeToText(static_cast<ByteCount>(rate)) + "/s, " +
                Duration(static_cast<std::uint64_t>(
                    static_cast<double>(total > done ? total - done : 0) / rate)) +
                " left";
    }
    Draw(text, verbose_);
    return true;
}

void CliProgress::Grouping(const std::string& clock, std::uint32_t group, ByteCount best,
                           ByteCount groupSize, bool timeLimit)
{
    if (!shown_)
        return;
    if (!searchNoted_) {
        searchNoted_ = true;
        Clear();
        err_ << "sortiva-cli: note: the search can take long; Ctrl-C stops it and lists the "
                "groups formed so far, "
             << (timeLimit ? "and the time limit takes the best groups found when it passes"
                           : "and --time-limit MINUTES takes the best groups found by then")
             << "\n";
    }
    std::string text = "Grouping " + clock;
    if (group > 0) {
        text += ": group " + std::to_string(group);
        if (best == 0) {
            text += ", nothing found yet";
        } else {
            // A best total above the group size counts as 0 short instead of being subtracted the
            // wrong way round.
            const ByteCount shortBy = groupSize > best ? groupSize - best : 0;
            // Below 1000000 the gap is given to the byte: 699999999 of 700000000 reads "1 byte
            // short".
            text += ", best so far " + SizeToText(best) + ", " +
                    (shortBy >= 1000000
                         ? SizeToText(shortBy)
                         : std::to_string(shortBy) + (shortBy == 1 ? " byte" : " bytes")) +
                    " short";
        }
    }
    Draw(text, true);
}

void CliProgress::Draw(const std::string& text, bool now)
{
    const Clock::time_point at = Clock::now();
    // A skipped text is dropped, not kept for later. When no line stands there the limit does not
    // apply, so lastDraw_ is not relied on before the first draw.
    if (drawn_ && !now && at - lastDraw_ < kRedraw)
        return;
    lastDraw_ = at;
    // Back to the line's start, the text, then the rest of the old line erased.
    err_ << '\r' << text << "\033[K" << std::flush;
    drawn_ = true;
}

void CliProgress::Clear()
{
    // Without a line nothing is written, which keeps escape codes out of a stream where progress
    // is not shown.
    if (!drawn_)
        return;
    err_ << "\r\033[K" << std::flush;
    drawn_ = false;
}

} // namespace sortiva
