#include "FileListModel.h"

#include "SizeText.h"

#include <QCoreApplication>
#include <QFile>
#include <QMimeData>

#include <algorithm>
#include <numeric>

namespace sortiva {

FileListModel::FileListModel(const ItemTable& items, const ItemPaths& paths, QObject* parent)
    : QAbstractTableModel(parent), items_(items), paths_(paths)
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
    const FileItem& item = items_[RowItem(index.row())];
    if (index.column() == 0) {
        std::string scratch;
        const std::string_view path = paths_.Path(item.Id, scratch);
        const auto bytes = [](std::string_view text) {
            return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
        };
        switch (role) {
        case Qt::DisplayRole: {
            // A piece of a split folder shows the path it is built under.
            const std::uint32_t kept = paths_.Kept(item.Id);
            if (kept != 0 && kept <= path.size())
                return QFile::decodeName(bytes(path.substr(path.size() - kept)));
            return QFile::decodeName(bytes(path));
        }
        case Qt::ToolTipRole: return QFile::decodeName(bytes(path));
        case Qt::DecorationRole:
            return icons_.For(std::string(path), folders_.contains(bytes(path)));
        default: return {};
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

const QString FileListModel::RowsFormat = QStringLiteral("application/x-sortiva-rows");

QByteArray FileListModel::DragTag() const
{
    return QByteArray::number(QCoreApplication::applicationPid()) + ':' +
           QByteArray::number(reinterpret_cast<quintptr>(this));
}

QStringList FileListModel::mimeTypes() const
{
    return {RowsFormat};
}

QMimeData* FileListModel::mimeData(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    // What moves is the list's selection, not the dragged cells.
    auto* data = new QMimeData;
    data->setData(RowsFormat, DragTag());
    return data;
}

void FileListModel::AppendRows(const std::vector<ItemIndex>& items)
{
    if (items.empty())
        return;
    const int first = static_cast<int>(rows_.size());
    beginInsertRows({}, first, first + static_cast<int>(items.size()) - 1);
    rows_.insert(rows_.end(), items.begin(), items.end());
    endInsertRows();
    Unsorted();
}

void FileListModel::Clear()
{
    beginResetModel();
    rows_.clear();
    endResetModel();
    Unsorted();
}

void FileListModel::Unsorted()
{
    if (!sorted_)
        return;
    sorted_ = false;
    emit OrderChanged();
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
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> order(rows_.size()); // new position -> old position
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return before(rows_[static_cast<std::size_t>(a)], rows_[static_cast<std::size_t>(b)]);
    });
    std::vector<int> moved(rows_.size()); // old position -> new position
    std::vector<ItemIndex> sorted(rows_.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        moved[static_cast<std::size_t>(order[k])] = static_cast<int>(k);
        sorted[k] = rows_[static_cast<std::size_t>(order[k])];
    }
    rows_ = std::move(sorted);
    // The selection and the current row follow their items to their new places.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from)
        to << createIndex(moved[static_cast<std::size_t>(index.row())], index.column());
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    sorted_ = true;
    emit OrderChanged();
}

} // namespace sortiva
