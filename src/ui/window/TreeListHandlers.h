#pragma once

#include "ByteCount.h"

#include <QObject>
#include <QPoint>

class QTreeWidgetItem;
class TMainForm;

// What the user does with the result of a run: listing a group, moving rows
// to another group, deleting rows, selecting all, sorting, dissolving the
// groups (Cancel) and emptying everything (Flush); and the two layout rules
// of the list and the splitter. While a run is in progress none of them
// touches the item table, the tree or the list.
class TreeListHandlers : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TreeListHandlers)

public:
    explicit TreeListHandlers(TMainForm& form);

    void ShowFiles(QTreeWidgetItem* node);
    [[nodiscard]] bool AcceptFiles(QPoint point) const;
    void MoveFiles(QPoint point);
    void ProcessKey(int key, Qt::KeyboardModifiers shift);
    void DeleteFiles();
    void SelectAllFiles();
    void Cancel();
    void Clear();
    void SortColumn(int column);
    // Negative when row item a comes before row item b.
    [[nodiscard]] int CompareItems(sortiva::ItemIndex a, sortiva::ItemIndex b) const;
    void ListResize();
    void SplitMoved(int left);

    int SortedColumn = -1; // 0 "Files", 1 "Size"; -1 before the first click
    int SortDirection = 0; // +1 or -1 after the first click

private:
    // Selected rows, last first; flags or regroups their items, then removes
    // the rows. Returns the total size of those items.
    sortiva::ByteCount TakeSelectedRows(const std::function<void(sortiva::ItemIndex)>& apply);
    TMainForm& form_;
};

// The classic case-insensitive comparison: byte by byte, a to z taken as
// their capitals and nothing else folded; then the shorter text first.
[[nodiscard]] int CompareText(const std::string& a, const std::string& b);
