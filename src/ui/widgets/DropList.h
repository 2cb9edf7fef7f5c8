#pragma once

#include <QTreeView>

#include <string>
#include <vector>

namespace sortiva {

// The file list: a report-style list that files and folders can be dropped
// on. A drop is offered to its owner as a sequence of full paths that the
// owner pulls from inside its slot connected to FilesDropped (a direct
// connection): FileCount is known before the first
// name, FileName already holds the first name when the event comes, names
// come last-dropped first, and NoMoreFiles says when they are used up.
// Paths are the operating system's own bytes, whole, however long. Long
// texts are cut in the middle, so that a path keeps its file name in sight.
// An empty list says where files go.
class DropList : public QTreeView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DropList)

public:
    explicit DropList(QWidget* parent = nullptr);

    int Remaining = 0;
    int FileCount = 0;
    std::string FileName;
    bool NoMoreFiles = false;

    // Advances to the next name; FileName is empty once they are used up.
    void NextFile();
    // One drop: what the platform's drop delivers, in the drop's own order.
    void DropFiles(std::vector<std::string> names);
    // While false (a grouping run owns the table) drops are refused and the
    // cursor shows it.
    void SetDropsAllowed(bool allowed) { dropsAllowed_ = allowed; }
    [[nodiscard]] bool DropsAllowed() const { return dropsAllowed_; }

    // What an empty list says in its viewport, where the user would drop.
    static QString EmptyHint();

    // The local paths of a drag, as bytes; empty when it carries none.
    static std::vector<std::string> LocalPaths(const class QMimeData* data);

signals:
    // One drop to take: the receiver pulls its names (FileName, NextFile)
    // before it returns. Without a receiver the list refuses drops.
    void FilesDropped(DropList* sender);
    // The local paths of a drop event, for the owner, which takes them as a
    // drop (DropFiles) when it may; without a receiver the list takes them
    // itself.
    void PathsDropped(const std::vector<std::string>& paths);
    // A key press, before the list's own processing.
    void KeyPressed(int key, Qt::KeyboardModifiers modifiers);
    void Resized();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] std::string GetFile() const;
    [[nodiscard]] bool Acceptable(const QMimeData* data) const;
    [[nodiscard]] bool Owned() const;

    std::vector<std::string> drop_;
    bool dropsAllowed_ = true;
};

} // namespace sortiva
