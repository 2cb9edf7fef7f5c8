#include "CancelSignals.h"

#include <cstring>

namespace sortiva {

namespace {

constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t received = 0;
// Stored to from the handler: only a lock-free atomic may be.
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<bool>* volatile stopFlag = nullptr;

extern "C" void Note(int signal)
{
    if (received == 0)
        received = signal;
    if (std::atomic<bool>* stop = stopFlag)
        stop->store(true);
}

} // namespace

CancelSignals::CancelSignals(BuildProgress* next, std::atomic<bool>* stop) : next_(next)
{
    received = 0;
    stopFlag = stop;
    struct sigaction action {};
    action.sa_handler = Note;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // the build's system calls go on; it looks between files
    for (int i = 0; i < 3; ++i)
        sigaction(Signals[i], &action, &before_[i]);
}

CancelSignals::~CancelSignals()
{
    for (int i = 0; i < 3; ++i)
        sigaction(Signals[i], &before_[i], nullptr);
    stopFlag = nullptr;
}

bool CancelSignals::Continue(ItemIndex group, const std::string& item, ByteCount done,
                             ByteCount total)
{
    if (received != 0)
        return false;
    return next_ == nullptr || next_->Continue(group, item, done, total);
}

bool CancelSignals::Preparing(BuildStep step, std::size_t done, std::size_t count)
{
    if (received != 0)
        return false;
    return next_ == nullptr || next_->Preparing(step, done, count);
}

int CancelSignals::Received() const
{
    return received;
}

const char* CancelSignals::SignalName() const
{
    return Received() == SIGINT ? "SIGINT" : Received() == SIGTERM ? "SIGTERM" : "SIGHUP";
}

std::string CancelSignals::Message() const
{
    return std::string("the build was cancelled by ") + SignalName() +
           ": what was built stays, what was not is listed above, and no temporary folder is left";
}

} // namespace sortiva
