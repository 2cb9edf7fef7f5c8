#include "TGroupTree.h"

#include "Pictures.h"

#include <QDropEvent>

using namespace sortiva;

namespace {
constexpr int TotalRole = Qt::UserRole;
}

TGroupTree::TGroupTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setIndentation(19);
    setMinimumWidth(64);
    setFocusPolicy(Qt::ClickFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
}

void TGroupTree::Fill(const GroupTree& tree)
{
    const QSignalBlocker quiet(this); // no node is selected by filling
    clear();
    if (tree.Nodes.empty())
        return;
    auto* root = new QTreeWidgetItem(this, {QString::fromStdString(tree.Nodes[0].Caption)});
    root->setIcon(0, Pictures::ListIcon(tree.Nodes[0].ImageIndex));
    root->setData(0, TotalRole, QVariant::fromValue<qulonglong>(tree.Nodes[0].Data));
    QList<QTreeWidgetItem*> children;
    for (std::size_t i = 1; i < tree.Nodes.size(); ++i) {
        auto* node = new QTreeWidgetItem({QString::fromStdString(tree.Nodes[i].Caption)});
        node->setIcon(0, Pictures::ListIcon(tree.Nodes[i].ImageIndex));
        node->setData(0, TotalRole, QVariant::fromValue<qulonglong>(tree.Nodes[i].Data));
        children << node;
    }
    root->addChildren(children);
    root->setExpanded(true); // one level
    setCurrentItem(nullptr);
}

ItemIndex TGroupTree::NodeNumber(const QTreeWidgetItem* node)
{
    if (!node || !node->parent())
        return 0;
    return static_cast<ItemIndex>(node->parent()->indexOfChild(const_cast<QTreeWidgetItem*>(node)) + 1);
}

ByteCount TGroupTree::NodeTotal(const QTreeWidgetItem* node)
{
    return node ? node->data(0, TotalRole).toULongLong() : 0;
}

void TGroupTree::SetNodeTotal(QTreeWidgetItem* node, ByteCount total, char separator)
{
    node->setData(0, TotalRole, QVariant::fromValue<qulonglong>(total));
    if (node->parent())
        node->setText(0, QString::fromStdString(GroupCaption(NodeNumber(node), total, separator)));
}

void TGroupTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() && event->source() == RowSource)
        event->acceptProposedAction(); // where it may land is decided on the move
    else
        event->ignore();
}

void TGroupTree::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() == RowSource && AcceptFiles && AcceptFiles(event->position().toPoint()))
        event->accept();
    else
        event->ignore();
}

void TGroupTree::dropEvent(QDropEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->source() != RowSource || !AcceptFiles || !AcceptFiles(point)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction); // the rows' own view must not remove anything
    event->accept();
    MoveFiles(point);
}
