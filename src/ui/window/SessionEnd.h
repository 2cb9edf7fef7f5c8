#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace sortiva {

// Hears the session end the program: SIGTERM, SIGHUP and SIGINT (a logout,
// a closed terminal, kill, Ctrl+C) arrive as Ending on the window thread,
// through a pipe that the signal handler writes one byte to (the only work a
// handler may safely do). The handlers stand while this object lives; the
// ones before it are put back when it goes.
class SessionEnd : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionEnd)

public:
    explicit SessionEnd(QObject* parent = nullptr);
    ~SessionEnd() override;

signals:
    void Ending(int signal);

private:
    void Read();

    int pipe_[2] = {-1, -1};
    int previousWriter_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    struct sigaction previous_[3] = {};
};

} // namespace sortiva
