#pragma once

#include "GroupTree.h"

#include <QIcon>
#include <QTreeWidget>

#include <optional>

namespace sortiva {

// The group tree: the root "Groups" (number 0) and its children, a node's
// number being its depth-first position. Each node shows the total its owner
// gives it. Rows of the file list dragged onto a node other than the selected
// one are taken (RowsDropped), unless rows are refused (SetRowsAccepted).
// Captions are never cut: the column is as wide as the pane, wider when a
// caption needs it, and then the tree scrolls sideways; every node's tooltip
// holds its caption. The root stays open. Under each group's caption a thin
// bar shows how full it is against the run's group size; a group whose total
// passes it (rows moved in by hand) shows a warning and a full bar in the
// warning's colour.
class GroupTreeView : public QTreeWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GroupTreeView)

public:
    explicit GroupTreeView(QWidget* parent = nullptr);

    QByteArray RowsTag; // the drag tag of the only rows the tree takes (FileListModel::DragTag)

    // Whether rows dropped at this viewport point would be taken: there is a
    // node and it is not the selected one, and rows are accepted at all.
    [[nodiscard]] bool AcceptsRowsAt(QPoint point) const;
    void SetRowsAccepted(bool accepted) { rowsAccepted_ = accepted; }

    // Replaces the nodes by those of a run's tree; no node is selected.
    // groupSize is the run's: a group above it is overfilled.
    void Fill(const sortiva::GroupTree& tree, sortiva::ByteCount groupSize, char separator);
    [[nodiscard]] QTreeWidgetItem* Root() const
    {
        return topLevelItemCount() ? topLevelItem(0) : nullptr;
    }
    [[nodiscard]] QTreeWidgetItem* NodeAt(QPoint point) const { return itemAt(point); }
    [[nodiscard]] static sortiva::ItemIndex NodeNumber(const QTreeWidgetItem* node);
    [[nodiscard]] static sortiva::ByteCount NodeTotal(const QTreeWidgetItem* node);
    // Stores a node's total and, unless it is the root, captions it anew.
    void SetNodeTotal(QTreeWidgetItem* node, sortiva::ByteCount total);
    // A group node (not the root, not "Not grouped") whose total passes the group size.
    [[nodiscard]] bool Overfilled(const QTreeWidgetItem* node) const;
    // A group node's total against the group size (1 = full); none for the
    // other nodes, or without a group size.
    [[nodiscard]] std::optional<double> Fill(const QTreeWidgetItem* node) const;

    // The pane width (frame and vertical scroll bar included) at which a
    // group with any of these captions shows it whole.
    [[nodiscard]] int WidthShowing(const QStringList& captions) const;
    // The pane width at which every node now in the tree shows its caption
    // whole; 0 for an empty tree.
    [[nodiscard]] int WidthShowingAll() const;

    // The fill bar's colours, and its height under the caption.
    static QColor FillColor();
    static QColor OverfilledColor();
    static constexpr int FillBarHeight = 2;

signals:
    // Rows of the list were dropped on this node (never the selected one).
    void RowsDropped(QTreeWidgetItem* target);
    void Resized();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The column's width: its captions' or, when wider, the viewport's, so
    // that rows and their fill bars span the pane.
    [[nodiscard]] int sizeHintForColumn(int column) const override;

private:
    [[nodiscard]] bool FromRows(const QDropEvent* event) const;
    // The pane width that gives a column of this width all its room.
    [[nodiscard]] int PaneWidth(int column) const;
    // Tooltip and picture from the node's caption, total and kind.
    void ShowState(QTreeWidgetItem* node) const;

    // Drawn once: drawing them per node made a 12,500-group result take most
    // of a second to show.
    QIcon nodeIcons_[3];
    QIcon overfilledIcon_;
    sortiva::ByteCount groupSize_ = 0;
    bool rowsAccepted_ = true;
    char separator_ = '.';
};

} // namespace sortiva
