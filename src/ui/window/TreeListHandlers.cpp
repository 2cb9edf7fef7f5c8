#include "TreeListHandlers.h"

#include "FileListModel.h"
#include "TGroupTree.h"
#include "TListViewDropFile.h"
#include "TMainForm.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QToolButton>

using namespace sortiva;

int CompareText(const std::string& a, const std::string& b)
{
    const auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const int x = upper(static_cast<unsigned char>(a[i]));
        const int y = upper(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x - y;
    }
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

TreeListHandlers::TreeListHandlers(TMainForm& form) : QObject(&form), form_(form)
{
}

void TreeListHandlers::ShowFiles(QTreeWidgetItem* node)
{
    if (!node || form_.Busy())
        return;
    const ItemIndex number = TGroupTree::NodeNumber(node);
    std::vector<ItemIndex> rows;
    for (std::size_t i = 0; i < form_.ItemTable.size(); ++i)
        if (form_.ItemTable[i].Group == number && !form_.ItemTable[i].Removed)
            rows.push_back(static_cast<ItemIndex>(i));
    form_.Rows->Clear();
    form_.Rows->AppendRows(rows);
    form_.ShowTotals();
}

bool TreeListHandlers::AcceptFiles(QPoint point) const
{
    const QTreeWidgetItem* node = form_.TreeGroups->NodeAt(point);
    return !form_.Busy() && node && node != form_.TreeGroups->currentItem();
}

ByteCount TreeListHandlers::TakeSelectedRows(const std::function<void(ItemIndex)>& apply)
{
    std::vector<int> rows;
    for (const QModelIndex& index : form_.FileList->selectionModel()->selectedRows())
        rows.push_back(index.row());
    ByteCount total = 0;
    for (int row : rows) {
        const ItemIndex item = form_.Rows->RowItem(row);
        apply(item);
        total += form_.ItemTable[item].Size;
    }
    form_.Rows->RemoveRows(std::move(rows));
    return total;
}

void TreeListHandlers::MoveFiles(QPoint point)
{
    QTreeWidgetItem* target = form_.TreeGroups->NodeAt(point);
    if (!target || form_.Busy())
        return;
    const ItemIndex number = TGroupTree::NodeNumber(target);
    const ByteCount moved = TakeSelectedRows([&](ItemIndex item) { form_.ItemTable[item].Group = number; });
    const ByteCount listed = form_.ShowTotals();
    if (QTreeWidgetItem* selected = form_.TreeGroups->currentItem())
        form_.TreeGroups->SetNodeTotal(selected, listed);
    form_.TreeGroups->SetNodeTotal(target, TGroupTree::NodeTotal(target) + moved);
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
    if (form_.Busy())
        return;
    TakeSelectedRows([&](ItemIndex item) { form_.ItemTable[item].Removed = true; });
    const ByteCount listed = form_.ShowTotals();
    if (QTreeWidgetItem* selected = form_.TreeGroups->currentItem())
        form_.TreeGroups->SetNodeTotal(selected, listed);
}

void TreeListHandlers::SelectAllFiles()
{
    if (!form_.Busy())
        form_.FileList->selectAll();
}

void TreeListHandlers::Cancel()
{
    if (form_.TreeGroups->topLevelItemCount() == 0)
        return;
    {
        const QSignalBlocker quiet(form_.TreeGroups);
        form_.TreeGroups->clear();
    }
    std::vector<ItemIndex> rows;
    for (std::size_t i = 0; i < form_.ItemTable.size(); ++i) {
        TFileItem& item = form_.ItemTable[i];
        if (item.Removed)
            continue;
        item.Group = 0;
        rows.push_back(static_cast<ItemIndex>(i));
    }
    form_.Rows->Clear();
    form_.Rows->AppendRows(rows);
    form_.ShowTotals();
}

void TreeListHandlers::Clear()
{
    {
        const QSignalBlocker quiet(form_.TreeGroups);
        form_.TreeGroups->clear();
    }
    form_.Rows->Clear();
    form_.ItemTable.clear();
    form_.ShowTotals();
}

void TreeListHandlers::SortColumn(int column)
{
    if (form_.Busy())
        return;
    SortDirection = column == SortedColumn ? -SortDirection : 1;
    SortedColumn = column;
    form_.Rows->SortRows([this](ItemIndex a, ItemIndex b) { return CompareItems(a, b) < 0; });
}

int TreeListHandlers::CompareItems(ItemIndex a, ItemIndex b) const
{
    const TFileItem& first = form_.ItemTable[a];
    const TFileItem& second = form_.ItemTable[b];
    int compare = 0;
    if (SortedColumn == 0)
        compare = CompareText(first.Path, second.Path);
    else
        compare = first.Size < second.Size ? 1 : first.Size > second.Size ? -1 : 0;
    return compare * SortDirection;
}

void TreeListHandlers::ListResize()
{
    QHeaderView* header = form_.FileList->header();
    header->resizeSection(0, form_.FileList->viewport()->width() - header->sectionSize(1));
}

void TreeListHandlers::SplitMoved(int left)
{
    form_.StatusPanel0->setFixedWidth(left + 1);
    form_.BtBuild->setFixedWidth(left - 1);
}
