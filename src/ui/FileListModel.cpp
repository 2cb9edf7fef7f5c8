#include "FileListModel.h"

#include "SizeText.h"

#include <QFile>

#include <algorithm>

using namespace sortiva;

FileListModel::FileListModel(const ItemTable& items, QObject* parent)
    : QAbstractTableModel(parent), items_(items)
{
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
        return {};
    const TFileItem& item = items_[RowItem(index.row())];
    if (index.column() == 0) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return QFile::decodeName(QByteArray::fromStdString(item.Path));
        case Qt::DecorationRole:
            return icons_.For(item.Path, folders_.contains(QByteArray::fromStdString(item.Path)));
        default:
            return {};
        }
    }
    if (role == Qt::DisplayRole)
        return QString::fromStdString(SizeToText(item.Size, separator_));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return section == 0 ? QStringLiteral("Files") : QStringLiteral("Size");
    if (role == Qt::TextAlignmentRole && section == 1)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Selectable and draggable (towards the group tree), never editable.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

void FileListModel::AppendRows(const std::vector<ItemIndex>& items)
{
    if (items.empty())
        return;
    const int first = static_cast<int>(rows_.size());
    beginInsertRows({}, first, first + static_cast<int>(items.size()) - 1);
    rows_.insert(rows_.end(), items.begin(), items.end());
    endInsertRows();
}

void FileListModel::Clear()
{
    beginResetModel();
    rows_.clear();
    endResetModel();
}

ByteCount FileListModel::Total() const
{
    ByteCount total = 0;
    for (ItemIndex row : rows_)
        total += items_[row].Size;
    return total;
}

void FileListModel::RemoveRows(std::vector<int> rows)
{
    if (rows.empty())
        return;
    std::sort(rows.begin(), rows.end());
    beginResetModel();
    std::vector<ItemIndex> kept;
    kept.reserve(rows_.size() - rows.size());
    std::size_t next = 0;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        if (next < rows.size() && static_cast<std::size_t>(rows[next]) == r) {
            while (next < rows.size() && static_cast<std::size_t>(rows[next]) == r)
                ++next;
            continue;
        }
        kept.push_back(rows_[r]);
    }
    rows_ = std::move(kept);
    endResetModel();
}

void FileListModel::SortRows(const std::function<bool(ItemIndex, ItemIndex)>& before)
{
    emit layoutAboutToBeChanged();
    std::stable_sort(rows_.begin(), rows_.end(), before);
    emit layoutChanged();
}
