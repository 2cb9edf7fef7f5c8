#pragma once

#include <QTreeView>

#include <functional>
#include <string>
#include <vector>

// The file list: a report-style list that files and folders can be dropped
// on. A drop is offered to its owner as a sequence of full paths that the
// owner pulls from inside OnDropFile: FileCount is known before the first
// name, FileName already holds the first name when the event comes, names
// come last-dropped first, and NoMoreFiles says when they are used up.
// Paths are the operating system's own bytes, whole, however long.
class TListViewDropFile : public QTreeView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TListViewDropFile)

public:
    explicit TListViewDropFile(QWidget* parent = nullptr);

    int Remaining = 0;
    int FileCount = 0;
    std::string FileName;
    bool NoMoreFiles = false;
    std::function<void(TListViewDropFile*)> OnDropFile;
    // The local paths of a drop event, handed to the owner, which takes them
    // as a drop (DropFiles) when it may; without an owner's hook the list
    // takes them itself.
    std::function<void(std::vector<std::string>)> OnDropPaths;
    // Key presses, before the list's own processing; and size changes.
    std::function<void(int key, Qt::KeyboardModifiers modifiers)> OnKeyDown;
    std::function<void()> OnResize;

    // Advances to the next name; FileName is empty once they are used up.
    void NextFile();
    // One drop: what the platform's drop delivers, in the drop's own order.
    void DropFiles(std::vector<std::string> names);
    // While false (a grouping run owns the table) drops are refused and the
    // cursor shows it.
    void SetDropsAllowed(bool allowed) { dropsAllowed_ = allowed; }
    [[nodiscard]] bool DropsAllowed() const { return dropsAllowed_; }

    // The local paths of a drag, as bytes; empty when it carries none.
    static std::vector<std::string> LocalPaths(const class QMimeData* data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] std::string GetFile() const;
    bool Acceptable(const QMimeData* data) const;

    std::vector<std::string> drop_;
    bool dropsAllowed_ = true;
};
