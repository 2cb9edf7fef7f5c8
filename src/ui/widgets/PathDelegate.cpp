#include "PathDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>

namespace sortiva {

QString PathDelegate::Fit(const QString& path, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const QString tail = QChar(0x2026) + path.mid(slash); // "…/name"
    if (slash <= 0 || metrics.horizontalAdvance(tail) > width)
        return metrics.elidedText(path.mid(slash + 1), Qt::ElideMiddle, width);
    // The longest start of the folders that leaves room for the tail.
    qsizetype low = 0;
    qsizetype high = slash;
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(path.left(mid) + tail) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    if (low > 0 && path[low - 1].isHighSurrogate())
        --low; // never half a character
    return path.left(low) + tail;
}

void PathDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget* widget = item.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The room the style gives the text, less its margin on either side.
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    item.text = Fit(item.text, item.fontMetrics, text.width() - 2 * margin);
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
}

} // namespace sortiva
