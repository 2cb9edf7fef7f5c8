/*
 * Runs one function on the calling thread and on lasting helper threads at once. Run sets the
 * work, the helper count and a new round number under the mutex, wakes the helpers and does its
 * own share; Help waits for a round it has not seen, and the last helper to finish wakes Run.
 */
#include "MeasureCrew.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace sortiva {

MeasureCrew::MeasureCrew() : MeasureCrew(std::min(std::thread::hardware_concurrency(), 4u)) {}

// hardware_concurrency may return 0; raised to 1 here, that means the caller works alone.
MeasureCrew::MeasureCrew(unsigned threads) : threads_(std::max(threads, 1u)) {}

MeasureCrew::~MeasureCrew()
{
    {
        std::lock_guard lock(mutex_);
        leaving_ = true;
    }
    wake_.notify_all();
    for (std::thread& helper : helpers_)
        helper.join();
}

void MeasureCrew::Run(const std::function<void()>& work)
{
    // Counting from 1 leaves a place for the caller: 4 threads mean 3 helpers.
    if (helpers_.empty())
        for (unsigned i = 1; i < threads_; ++i)
            helpers_.emplace_back([this] { Help(); });
    {
        std::lock_guard lock(mutex_);
        work_ = &work;
        working_ = static_cast<unsigned>(helpers_.size());
        ++round_;
    }
    wake_.notify_all();
    std::exception_ptr failure;
    try {
        work();
    } catch (...) {
        failure = std::current_exception();
    }
    // The work's state lives with the caller: no helper may still be in it.
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return working_ == 0; });
    work_ = nullptr;
    // The caller's own exception goes before a helper's; failure_ is cleared either way, so none
    // leaks into the next round.
    if (!failure)
        failure = std::exchange(failure_, nullptr);
    failure_ = nullptr;
    if (failure)
        std::rethrow_exception(failure);
}

void MeasureCrew::Help()
{
    // Rounds count from 1, so a helper that first gets the lock after Run has raised round_ still
    // joins in.
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return leaving_ || round_ != seen; });
        if (leaving_)
            return;
        seen = round_;
        const std::function<void()>* work = work_;
        lock.unlock();
        std::exception_ptr failure;
        try {
            (*work)();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure && !failure_)
            failure_ = failure;
        if (--working_ == 0)
            done_.notify_one();
    }
}

} // namespace sortiva
