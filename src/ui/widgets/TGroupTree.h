#pragma once

#include "GroupTree.h"

#include <QTreeWidget>

#include <functional>

// The group tree: the root "Groups" (number 0) and its children, a node's
// number being its depth-first position. Each node keeps its total. Rows of
// the file list dragged onto a node are offered to AcceptFiles and MoveFiles.
// Captions are never cut: the column grows with them and the tree scrolls
// sideways, and every node's tooltip holds its caption. A group node whose
// total passes the run's group size (rows moved in by hand) shows a warning.
class TGroupTree : public QTreeWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TGroupTree)

public:
    explicit TGroupTree(QWidget* parent = nullptr);

    std::function<bool(QPoint)> AcceptFiles; // viewport point
    std::function<void(QPoint)> MoveFiles;
    std::function<void()> OnResize;
    QByteArray RowsTag; // the drag tag of the only rows the tree takes (FileListModel::DragTag)

    // Replaces the nodes by those of a run's tree; no node is selected.
    // groupSize is the run's: a group above it is overfilled.
    void Fill(const sortiva::GroupTree& tree, sortiva::ByteCount groupSize, char separator);
    [[nodiscard]] QTreeWidgetItem* Root() const { return topLevelItemCount() ? topLevelItem(0) : nullptr; }
    [[nodiscard]] QTreeWidgetItem* NodeAt(QPoint point) const { return itemAt(point); }
    [[nodiscard]] static sortiva::ItemIndex NodeNumber(const QTreeWidgetItem* node);
    [[nodiscard]] static sortiva::ByteCount NodeTotal(const QTreeWidgetItem* node);
    // Stores a node's total and, unless it is the root, captions it anew.
    void SetNodeTotal(QTreeWidgetItem* node, sortiva::ByteCount total);
    // A group node (not the root, not "Not grouped") whose total passes the group size.
    [[nodiscard]] bool Overfilled(const QTreeWidgetItem* node) const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] bool FromRows(const QDropEvent* event) const;
    // Tooltip and picture from the node's caption, total and kind.
    void ShowState(QTreeWidgetItem* node) const;

    sortiva::ByteCount groupSize_ = 0;
    char separator_ = '.';
};
