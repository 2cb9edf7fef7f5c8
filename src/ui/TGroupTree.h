#pragma once

#include "GroupTree.h"

#include <QTreeWidget>

#include <functional>

// The group tree: the root "Groups" (number 0) and its children, a node's
// number being its depth-first position. Each node keeps its total. Rows of
// the file list dragged onto a node are offered to AcceptFiles and MoveFiles.
class TGroupTree : public QTreeWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TGroupTree)

public:
    explicit TGroupTree(QWidget* parent = nullptr);

    std::function<bool(QPoint)> AcceptFiles; // viewport point
    std::function<void(QPoint)> MoveFiles;
    QWidget* RowSource = nullptr; // the only drag source the tree takes

    // Replaces the nodes by those of a run's tree; no node is selected.
    void Fill(const sortiva::GroupTree& tree);
    [[nodiscard]] QTreeWidgetItem* Root() const { return topLevelItemCount() ? topLevelItem(0) : nullptr; }
    [[nodiscard]] QTreeWidgetItem* NodeAt(QPoint point) const { return itemAt(point); }
    [[nodiscard]] static sortiva::ItemIndex NodeNumber(const QTreeWidgetItem* node);
    [[nodiscard]] static sortiva::ByteCount NodeTotal(const QTreeWidgetItem* node);
    // Stores a node's total and, unless it is the root, captions it anew.
    static void SetNodeTotal(QTreeWidgetItem* node, sortiva::ByteCount total, char separator);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
