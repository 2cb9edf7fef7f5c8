/*
 * Carries signals out of the handler into Qt's event loop: OnSessionSignal writes the signal's
 * number as one byte to a pipe, and the socket notifier wakes Read, which emits Ending. The two
 * sides share the atomic writer. Objects that overlap must go in reverse order of creation, since
 * each puts back what it replaced.
 */
#include "SessionEnd.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace sortiva {

namespace {

constexpr int Signals[3] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's writing end of the SessionEnd in force; -1 for none.
std::atomic<int> writer{-1};

extern "C" void OnSessionSignal(int signal)
{
    const int saved = errno;
    const int fd = writer.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signal);
        (void)!::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

SessionEnd::SessionEnd(QObject* parent) : QObject(parent)
{
    // Non-blocking, so that a full pipe cannot hang the handler and Read's loop ends once the pipe
    // is empty.
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipe_[0] = pipe_[1] = -1;
        return; // the program still runs; it only cannot hear the session end
    }
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SessionEnd::Read);
    previousWriter_ = writer.exchange(pipe_[1]);
    struct sigaction action = {};
    action.sa_handler = OnSessionSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        ::sigaction(Signals[i], &action, &previous_[i]);
}

SessionEnd::~SessionEnd()
{
    if (pipe_[0] < 0)
        return;
    // The handlers go back before the pipe is closed, so that a later signal does not write to a
    // closed descriptor.
    for (int i = 0; i < 3; ++i)
        ::sigaction(Signals[i], &previous_[i], nullptr);
    writer.store(previousWriter_);
    delete notifier_;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void SessionEnd::Read()
{
    unsigned char byte = 0;
    while (::read(pipe_[0], &byte, 1) == 1)
        emit Ending(byte);
}

} // namespace sortiva
