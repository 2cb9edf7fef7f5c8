#pragma once

#include "FileIcons.h"
#include "ItemPaths.h"
#include "ItemTable.h"

#include <QAbstractTableModel>
#include <QSet>

#include <functional>

namespace sortiva {

// The rows of the file list: each refers to its item by index into the item
// table, which stays valid while later drops append to it. Rows are added and
// removed in batches, so 65,535 rows cost one model reset, not 65,535 updates.
class FileListModel : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileListModel)

public:
    FileListModel(const sortiva::ItemTable& items, const sortiva::ItemPaths& paths,
                  QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Rows dragged towards the group tree carry DragTag() under RowsFormat,
    // so the tree takes rows of this list only, not of another window.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    static const QString RowsFormat;
    [[nodiscard]] QByteArray DragTag() const;

    // Appends the rows of these items below the current rows, in one batch.
    void AppendRows(const std::vector<sortiva::ItemIndex>& items);
    void Clear();
    // Removes the rows at these positions (any order), in one batch.
    void RemoveRows(std::vector<int> rows);
    // Reorders the rows once by `before` (a strict weak order on item indices);
    // equal rows keep their order, and the selection stays on the same items.
    void SortRows(const std::function<bool(sortiva::ItemIndex, sortiva::ItemIndex)>& before);
    [[nodiscard]] sortiva::ItemIndex RowItem(int row) const
    {
        return rows_[static_cast<std::size_t>(row)];
    }
    [[nodiscard]] const std::vector<sortiva::ItemIndex>& Rows() const { return rows_; }
    // The rows stand as the last SortRows left them: nothing was added since,
    // and the list was not emptied (removing rows keeps the order).
    [[nodiscard]] bool InSortOrder() const { return sorted_; }
    // Total size of the items of all rows.
    [[nodiscard]] sortiva::ByteCount Total() const;

    void SetDecimalSeparator(char separator) { separator_ = separator; }
    void MarkFolder(const std::string& path) { folders_.insert(QByteArray::fromStdString(path)); }

signals:
    // The rows were sorted, or stopped being in their sorted order.
    void OrderChanged();

private:
    void Unsorted();

    const sortiva::ItemTable& items_;
    const sortiva::ItemPaths& paths_;
    std::vector<sortiva::ItemIndex> rows_;
    QSet<QByteArray> folders_;
    mutable FileIcons icons_;
    char separator_ = '.';
    bool sorted_ = false;
};

} // namespace sortiva
