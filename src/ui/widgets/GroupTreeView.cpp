#include "GroupTreeView.h"

#include "FileListModel.h"
#include "Pictures.h"
#include "SizeText.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace sortiva {

namespace {
constexpr int TotalRole = Qt::UserRole;
constexpr int ImageRole = Qt::UserRole + 1;

QTreeWidgetItem* MakeNode(const GroupTreeNode& from)
{
    auto* node = new QTreeWidgetItem({QString::fromStdString(from.Caption)});
    node->setData(0, TotalRole, QVariant::fromValue<qulonglong>(from.Data));
    node->setData(0, ImageRole, from.ImageIndex);
    return node;
}
// Draws a node as usual, and a group's fill bar along the bottom of its row.
class FillBarDelegate : public QStyledItemDelegate {
public:
    explicit FillBarDelegate(GroupTreeView* tree) : QStyledItemDelegate(tree), tree_(tree) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const std::optional<double> fill = tree_->Fill(tree_->itemFromIndex(index));
        if (!fill)
            return;
        const QRect row = option.rect;
        const int width = static_cast<int>(std::lround(row.width() * std::min(*fill, 1.0)));
        const QColor colour =
            *fill > 1.0 ? GroupTreeView::OverfilledColor() : GroupTreeView::FillColor();
        painter->fillRect(QRect(row.left(), row.bottom() - GroupTreeView::FillBarHeight + 1, width,
                                GroupTreeView::FillBarHeight),
                          colour);
    }
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const override
    {
        // Room for the bar below the caption's text.
        return QStyledItemDelegate::sizeHint(option, index) +
               QSize(0, GroupTreeView::FillBarHeight);
    }

private:
    GroupTreeView* tree_;
};

} // namespace

QColor GroupTreeView::FillColor()
{
    return {46, 139, 87};
}

QColor GroupTreeView::OverfilledColor()
{
    return {230, 110, 0}; // the over-size warning's orange
}

std::optional<double> GroupTreeView::Fill(const QTreeWidgetItem* node) const
{
    if (!node || !node->parent() || node->data(0, ImageRole).toInt() != ImageGroup ||
        groupSize_ == 0)
        return std::nullopt;
    return static_cast<double>(NodeTotal(node)) / static_cast<double>(groupSize_);
}

GroupTreeView::GroupTreeView(QWidget* parent) : QTreeWidget(parent)
{
    setItemDelegate(new FillBarDelegate(this));
    for (int image = 0; image < 3; ++image)
        nodeIcons_[image] = Pictures::ListIcon(image);
    overfilledIcon_ = Pictures::OverfilledGroupIcon();
    setHeaderHidden(true);
    setIndentation(19);
    // The root is always open: an expander beside it would only take room
    // from the captions.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setMinimumWidth(64);
    setFocusPolicy(Qt::ClickFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    // The one column is as wide as the pane or its longest caption
    // (sizeHintForColumn); a pane narrower than that scrolls sideways instead
    // of cutting the captions.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void GroupTreeView::Fill(const GroupTree& tree, ByteCount groupSize, char separator)
{
    const QSignalBlocker quiet(this); // no node is selected by filling
    clear();
    groupSize_ = groupSize;
    separator_ = separator;
    if (tree.Nodes.empty())
        return;
    QTreeWidgetItem* root = MakeNode(tree.Nodes[0]);
    addTopLevelItem(root);
    ShowState(root);
    QList<QTreeWidgetItem*> children;
    for (std::size_t i = 1; i < tree.Nodes.size(); ++i) {
        QTreeWidgetItem* node = MakeNode(tree.Nodes[i]);
        // The run writes sizes with a full stop; the window with the locale's mark.
        if (tree.Nodes[i].ImageIndex == ImageGroup)
            node->setText(0, QString::fromStdString(GroupCaption(static_cast<ItemIndex>(i),
                                                                 tree.Nodes[i].Data, separator)));
        children << node;
    }
    root->addChildren(children);
    for (QTreeWidgetItem* node : children)
        ShowState(node);
    root->setExpanded(true); // one level
    setCurrentItem(nullptr);
}

ItemIndex GroupTreeView::NodeNumber(const QTreeWidgetItem* node)
{
    if (!node || !node->parent())
        return 0;
    return static_cast<ItemIndex>(node->parent()->indexOfChild(const_cast<QTreeWidgetItem*>(node)) +
                                  1);
}

ByteCount GroupTreeView::NodeTotal(const QTreeWidgetItem* node)
{
    return node ? node->data(0, TotalRole).toULongLong() : 0;
}

void GroupTreeView::SetNodeTotal(QTreeWidgetItem* node, ByteCount total)
{
    node->setData(0, TotalRole, QVariant::fromValue<qulonglong>(total));
    if (node->parent())
        node->setText(0, QString::fromStdString(GroupCaption(NodeNumber(node), total, separator_)));
    ShowState(node);
}

bool GroupTreeView::Overfilled(const QTreeWidgetItem* node) const
{
    return node && node->parent() && node->data(0, ImageRole).toInt() == ImageGroup &&
           NodeTotal(node) > groupSize_;
}

void GroupTreeView::ShowState(QTreeWidgetItem* node) const
{
    QString tip = node->text(0);
    if (Overfilled(node)) {
        const ByteCount over = NodeTotal(node) - groupSize_;
        const QString amount = QString::fromStdString(SizeToText(over, separator_));
        tip += QLatin1Char('\n') + (over <= 1023 ? QStringLiteral("%1 bytes over the group size")
                                                 : QStringLiteral("%1 over the group size"))
                                       .arg(amount);
        node->setIcon(0, overfilledIcon_);
        node->setForeground(0, QColor(175, 70, 0));
    } else {
        node->setIcon(0, nodeIcons_[std::clamp(node->data(0, ImageRole).toInt(), 0, 2)]);
        node->setData(0, Qt::ForegroundRole, QVariant()); // the palette's own
    }
    node->setToolTip(0, tip);
}

bool GroupTreeView::FromRows(const QDropEvent* event) const
{
    const QMimeData* data = event->mimeData();
    return !RowsTag.isEmpty() && data && data->data(FileListModel::RowsFormat) == RowsTag;
}

void GroupTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    if (FromRows(event))
        event->acceptProposedAction(); // where it may land is decided on the move
    else
        event->ignore();
}

bool GroupTreeView::AcceptsRowsAt(QPoint point) const
{
    const QTreeWidgetItem* node = NodeAt(point);
    return rowsAccepted_ && node && node != currentItem();
}

void GroupTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    if (FromRows(event) && AcceptsRowsAt(event->position().toPoint()))
        event->accept();
    else
        event->ignore();
}

void GroupTreeView::dropEvent(QDropEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (!FromRows(event) || !AcceptsRowsAt(point)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction); // the rows' own view must not remove anything
    event->accept();
    emit RowsDropped(NodeAt(point));
}

int GroupTreeView::WidthShowing(const QStringList& captions) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    option.icon = nodeIcons_[ImageGroup];
    int widest = 0;
    for (const QString& caption : captions) {
        option.text = caption;
        widest = std::max(
            widest,
            style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width());
    }
    // A group sits one level below the root; one more where the root's own
    // branch is drawn.
    const int depth = rootIsDecorated() ? 2 : 1;
    return PaneWidth(depth * indentation() + widest);
}

int GroupTreeView::WidthShowingAll() const
{
    return Root() ? PaneWidth(QTreeView::sizeHintForColumn(0)) : 0;
}

int GroupTreeView::PaneWidth(int column) const
{
    // The scroll bar's room is kept whether or not it shows: a shorter
    // window, or more groups, must not cut the captions.
    return 2 * frameWidth() + column +
           style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
}

int GroupTreeView::sizeHintForColumn(int column) const
{
    return std::max(QTreeView::sizeHintForColumn(column), viewport()->width());
}

void GroupTreeView::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    emit Resized();
}

} // namespace sortiva
