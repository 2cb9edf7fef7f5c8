#include "TreeListHandlers.h"

#include "DropList.h"
#include "FileListModel.h"
#include "GroupTreeView.h"
#include "SessionEditing.h"

#include <QHeaderView>
#include <QItemSelectionModel>

namespace sortiva {

TreeListHandlers::TreeListHandlers(Session& session, GroupTreeView* tree, DropList* list,
                                   FileListModel* rows, QObject* parent)
    : QObject(parent), session_(session), tree_(tree), list_(list), rows_(rows)
{
}

void TreeListHandlers::ShowFiles(QTreeWidgetItem* node)
{
    if (!node || busy_)
        return;
    rows_->Clear();
    rows_->AppendRows(GroupMembers(session_.Items, GroupTreeView::NodeNumber(node)));
    emit TotalsChanged();
}

void TreeListHandlers::SetBusy(bool busy)
{
    busy_ = busy;
    tree_->SetRowsAccepted(!busy);
}

std::vector<ItemIndex> TreeListHandlers::TakeSelectedRows()
{
    std::vector<int> rows;
    std::vector<ItemIndex> items;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
        items.push_back(rows_->RowItem(index.row()));
    }
    rows_->RemoveRows(std::move(rows));
    return items;
}

ItemIndex TreeListHandlers::ShownNode() const
{
    const QTreeWidgetItem* selected = tree_->currentItem();
    return selected ? GroupTreeView::NodeNumber(selected) : NoNode;
}

void TreeListHandlers::ShowNodeTotal(QTreeWidgetItem* node)
{
    const ItemIndex number = GroupTreeView::NodeNumber(node);
    if (number < session_.GroupTotals.size())
        tree_->SetNodeTotal(node, session_.GroupTotals[number]);
}

void TreeListHandlers::MoveFiles(QTreeWidgetItem* target)
{
    if (!target || busy_)
        return;
    const std::vector<ItemIndex> taken = TakeSelectedRows();
    MoveItems(session_, taken, rows_->Rows(), ShownNode(), GroupTreeView::NodeNumber(target));
    emit TotalsChanged();
    if (QTreeWidgetItem* selected = tree_->currentItem())
        ShowNodeTotal(selected);
    ShowNodeTotal(target);
}

void TreeListHandlers::ProcessKey(int key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_Delete)
        DeleteFiles();
    if (key == Qt::Key_A && (shift & ~Qt::KeypadModifier) == Qt::ControlModifier)
        SelectAllFiles();
}

void TreeListHandlers::DeleteFiles()
{
    if (busy_)
        return;
    const std::vector<ItemIndex> taken = TakeSelectedRows();
    RemoveItems(session_, taken, rows_->Rows(), ShownNode());
    emit TotalsChanged();
    if (QTreeWidgetItem* selected = tree_->currentItem())
        ShowNodeTotal(selected);
}

void TreeListHandlers::SelectAllFiles()
{
    if (!busy_)
        list_->selectAll();
}

void TreeListHandlers::Cancel()
{
    bool dissolved = false;
    std::vector<ItemIndex> listed = DissolveGroups(session_, dissolved);
    if (!dissolved)
        return;
    {
        const QSignalBlocker quiet(tree_);
        tree_->clear();
    }
    rows_->Clear();
    rows_->AppendRows(listed);
    emit TotalsChanged();
}

void TreeListHandlers::Clear()
{
    {
        const QSignalBlocker quiet(tree_);
        tree_->clear();
    }
    rows_->Clear();
    Flush(session_);
    emit TotalsChanged();
}

void TreeListHandlers::SortColumn(int column)
{
    if (busy_)
        return;
    SortDirection = column == SortedColumn ? -SortDirection : 1;
    SortedColumn = column;
    rows_->SortRows([this](ItemIndex a, ItemIndex b) {
        return CompareItems(session_, a, b, SortedColumn, SortDirection) < 0;
    });
}

void TreeListHandlers::ListResize()
{
    QHeaderView* header = list_->header();
    header->resizeSection(0, list_->viewport()->width() - header->sectionSize(1));
}

} // namespace sortiva
