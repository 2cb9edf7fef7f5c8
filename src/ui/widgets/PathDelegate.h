#pragma once

#include <QStyledItemDelegate>

class QFontMetrics;

namespace sortiva {

// Draws a path cut to its cell so that its last name stays whole: the
// folders give way in the middle ("/home/user/Pho…/holiday.jpg"), and only
// a name wider than the cell is itself cut in its middle.
class PathDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PathDelegate)

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The path as it fits in width pixels of that font.
    [[nodiscard]] static QString Fit(const QString& path, const QFontMetrics& metrics, int width);
};

} // namespace sortiva
