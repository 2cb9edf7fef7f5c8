#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sortiva {

// Threads that help the calling thread walk a folder tree while it is
// measured. Reading folders and asking for file sizes is system-call work
// that the kernel serves in parallel from its caches; two threads measure a
// warm /usr in about half the time one takes. The helpers start the first
// time Run needs them and wait between runs; the crew joins them when it
// goes. One crew serves one caller at a time.
class MeasureCrew {
public:
    // As many threads, the caller's included, as the machine runs at once,
    // at most four: beyond that a walk waits on the file system, not on the
    // processors, and an ordinary disk only seeks more.
    MeasureCrew();
    explicit MeasureCrew(unsigned threads);
    ~MeasureCrew();
    MeasureCrew(const MeasureCrew&) = delete;
    MeasureCrew& operator=(const MeasureCrew&) = delete;

    // Runs `work` on the calling thread and once on each helper, at the same
    // time, and returns when every one has returned; then rethrows what one
    // of them threw, if any.
    void Run(const std::function<void()>& work);

    [[nodiscard]] unsigned Threads() const { return threads_; }

private:
    void Help();

    const unsigned threads_;
    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void()>* work_ = nullptr;
    std::uint64_t round_ = 0;    // each Run is a new round
    unsigned working_ = 0;       // helpers still in this round's work
    std::exception_ptr failure_; // the first a helper threw in this round
    bool leaving_ = false;
};

} // namespace sortiva
