#include "DropList.h"

#include "PathDelegate.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include <algorithm>

namespace sortiva {

DropList::DropList(QWidget* parent) : QTreeView(parent)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    // A path's end, the file name, is what tells rows apart: the folders
    // give way in the middle.
    setTextElideMode(Qt::ElideMiddle);
    setItemDelegateForColumn(0, new PathDelegate(this));
}

QString DropList::EmptyHint()
{
    return QStringLiteral("Drop files and folders here");
}

std::string DropList::GetFile() const
{
    if (Remaining <= 0 || static_cast<std::size_t>(Remaining) > drop_.size())
        return {};
    return drop_[static_cast<std::size_t>(Remaining - 1)];
}

void DropList::NextFile()
{
    FileName = GetFile();
    --Remaining;
    NoMoreFiles = Remaining < 0;
}

bool DropList::Owned() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&DropList::FilesDropped));
}

void DropList::DropFiles(std::vector<std::string> names)
{
    if (!Owned())
        return;
    drop_ = std::move(names);
    Remaining = FileCount = static_cast<int>(drop_.size());
    NextFile();
    emit FilesDropped(this);
    drop_.clear(); // the drop lives only for the event
}

std::vector<std::string> DropList::LocalPaths(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        // The encoded path, decoded to bytes: a name that is not valid UTF-8
        // keeps its bytes, where toLocalFile() would replace them.
        const QByteArray bytes =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (!bytes.isEmpty())
            paths.emplace_back(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    return paths;
}

bool DropList::Acceptable(const QMimeData* data) const
{
    if (!dropsAllowed_ || !Owned() || !data || !data->hasUrls())
        return false;
    // One local path is enough to say yes: a drag of 100,000 files passes
    // here on every move, and only the drop needs them all.
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) {
        return url.isLocalFile() && !url.path(QUrl::FullyEncoded).isEmpty();
    });
}

void DropList::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() == this) { // rows dragged out towards the tree
        QTreeView::dragEnterEvent(event);
        return;
    }
    dragMoveEvent(event); // entering is judged as every move is
}

void DropList::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() != this && Acceptable(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DropList::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths;
    if (event->source() != this && dropsAllowed_ && Owned())
        paths = LocalPaths(event->mimeData());
    if (paths.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (isSignalConnected(QMetaMethod::fromSignal(&DropList::PathsDropped)))
        emit PathsDropped(paths);
    else
        DropFiles(std::move(paths));
}

void DropList::keyPressEvent(QKeyEvent* event)
{
    emit KeyPressed(event->key(), event->modifiers());
    QTreeView::keyPressEvent(event);
}

void DropList::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    if (model() && model()->rowCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    const QRect room = viewport()->rect().adjusted(8, 8, -8, -8);
    painter.drawText(room, Qt::AlignCenter | Qt::TextWordWrap, EmptyHint());
}

void DropList::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    emit Resized();
}

} // namespace sortiva
