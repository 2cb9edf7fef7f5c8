#pragma once

#include "GroupBuilder.h"

#include <atomic>
#include <csignal>
#include <string>

namespace sortiva {

// While it lives, SIGINT, SIGTERM and SIGHUP do not end the program at
// once: the signal is noted, and the build this is handed to as its progress
// stops at the next file, as the window's Cancel stops it, so that no
// staging folder is left; a grouping run whose stop flag it is given ends
// its search at once, as the window's Stop ends it. Before and after, the
// signals act as they did.
class CancelSignals : public BuildProgress {
public:
    // Progress goes on to next (when given) while no signal came; a signal
    // sets *stop (when given) from the handler itself.
    explicit CancelSignals(BuildProgress* next = nullptr, std::atomic<bool>* stop = nullptr);
    ~CancelSignals() override;
    CancelSignals(const CancelSignals&) = delete;
    CancelSignals& operator=(const CancelSignals&) = delete;

    bool Continue(ItemIndex group, const std::string& item, ByteCount done,
                  ByteCount total) override;
    // Preparing many group folders on a slow target takes seconds: a signal
    // ends it there too, not only once the first file is reached.
    bool Preparing(BuildStep step, std::size_t done, std::size_t count) override;

    // The signal that came, 0 when none.
    [[nodiscard]] int Received() const;
    // 128 + the signal, as a shell reports a program the signal ended.
    [[nodiscard]] int ExitStatus() const { return 128 + Received(); }
    // "SIGINT", "SIGTERM" or "SIGHUP".
    [[nodiscard]] const char* SignalName() const;
    [[nodiscard]] std::string Message() const;

private:
    BuildProgress* next_;
    struct sigaction before_[3]{};
};

} // namespace sortiva
