#pragma once

#include "Session.h"

#include <QObject>

#include <vector>

class QTreeWidgetItem;

namespace sortiva {

class FileListModel;
class GroupTreeView;
class DropList;

// What the user does with the result of a run: listing a group, moving rows
// to another group, deleting rows, selecting all, sorting, dissolving the
// groups (Cancel) and emptying everything (Flush); and the list's layout
// rule. The edits themselves are SessionEditing's; this panel passes them the
// rows concerned and shows the result in the tree and the list. While a run
// is in progress (SetBusy) none of them touches the document, the tree or the
// list. The session and the widgets belong to the window and outlive this.
class TreeListHandlers : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TreeListHandlers)

public:
    TreeListHandlers(sortiva::Session& session, GroupTreeView* tree, DropList* list,
                     FileListModel* rows, QObject* parent);

    void ShowFiles(QTreeWidgetItem* node);
    // Rows dropped on this node: their items move to its group.
    void MoveFiles(QTreeWidgetItem* target);
    void ProcessKey(int key, Qt::KeyboardModifiers shift);
    void DeleteFiles();
    void SelectAllFiles();
    void Cancel();
    void Clear();
    void SortColumn(int column);
    void ListResize();
    void SetBusy(bool busy);

    int SortedColumn = -1; // 0 "Files", 1 "Size"; -1 before the first click
    int SortDirection = 0; // +1 or -1 after the first click

signals:
    // The list's rows changed: the status bar's count and total are due.
    void TotalsChanged();

private:
    // The items of the selected rows, and removes those rows.
    std::vector<sortiva::ItemIndex> TakeSelectedRows();
    [[nodiscard]] sortiva::ItemIndex ShownNode() const;
    // Shows the session's total of this node on it.
    void ShowNodeTotal(QTreeWidgetItem* node);

    sortiva::Session& session_;
    GroupTreeView* tree_;
    DropList* list_;
    FileListModel* rows_;
    bool busy_ = false;
};

} // namespace sortiva
