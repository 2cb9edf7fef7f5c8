#pragma once

// What a user's hand does, as the window receives it: a drag with the left
// button held, files dragged in from a file manager, a drag that hovers and
// drops. Tests go through these events, never through the handlers.

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sortiva::testing {

// Presses the left button at from, moves there in steps with the button held
// and releases it at to.
// The points are where the pointer is on the screen, taken from the widget's
// place at the press: a widget that moves under the pointer (a splitter's
// handle) gets them as the pointer moves, not as the widget moves.
// whileHeld runs with the button still down at to.
inline void MouseDrag(QWidget* widget, QPoint from, QPoint to,
                      const std::function<void()>& whileHeld = {}, int steps = 8)
{
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    const auto send = [widget, origin](QEvent::Type type, QPoint at, Qt::MouseButton button,
                                       Qt::MouseButtons held) {
        const QPoint screen = origin + at;
        QMouseEvent event(type, QPointF(widget->mapFromGlobal(screen)), QPointF(screen), button,
                          held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int k = 1; k <= steps; ++k)
        send(QEvent::MouseMove, from + (to - from) * k / steps, Qt::NoButton, Qt::LeftButton);
    if (whileHeld)
        whileHeld();
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// A file manager's drag: file URLs that carry the paths' bytes.
inline std::unique_ptr<QMimeData> FileUrls(const std::vector<std::string>& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    urls.reserve(static_cast<qsizetype>(paths.size()));
    for (const std::string& path : paths) {
        QUrl url;
        url.setScheme(QStringLiteral("file"));
        url.setPath(QString::fromLatin1(QByteArray::fromStdString(path).toPercentEncoding("/")),
                    QUrl::TolerantMode);
        urls << url;
    }
    data->setUrls(urls);
    return data;
}

struct DragOutcome {
    bool Entered = false; // false: the no-drop cursor from the start
    bool Hovered = false; // the last move over the target was accepted
    bool Dropped = false;
};

// A drag that enters target (a viewport), hovers at point and is let go
// there. The drop is delivered even when the hover was refused, as a late or
// stray drop would be: a refused drop must change nothing either way.
inline DragOutcome DragAndDrop(QWidget* target, const QMimeData& data, QPoint point)
{
    DragOutcome outcome;
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    outcome.Entered = enter.isAccepted();
    QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    outcome.Hovered = move.isAccepted();
    QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    outcome.Dropped = drop.isAccepted();
    return outcome;
}

} // namespace sortiva::testing
