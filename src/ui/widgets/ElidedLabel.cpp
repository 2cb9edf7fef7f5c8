#include "ElidedLabel.h"

#include <QResizeEvent>

#include <algorithm>

namespace sortiva {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::SetFullText(const QString& text)
{
    full_ = text;
    setToolTip(text);
    Fit();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    Fit();
}

void ElidedLabel::Fit()
{
    setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(contentsRect().width(), 0)));
}

} // namespace sortiva
