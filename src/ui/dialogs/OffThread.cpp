#include "OffThread.h"

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <thread>

namespace sortiva {

void RunOffWindowThread(const std::function<void()>& work, const std::function<void()>& refresh,
                        int intervalMs, bool userInput)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(intervalMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
        else
            refresh();
    });
    poll.start();
    if (!done)
        loop.exec(userInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    worker.join();
}

} // namespace sortiva
