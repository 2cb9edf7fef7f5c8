#include "SummaryBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace sortiva {

SummaryBox::SummaryBox(QWidget* owner, const QString& title, const QString& heading,
                       const QString& details)
    : QDialog(owner)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    auto* text = new QLabel(heading, this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    top->addWidget(text, 1);
    layout->addLayout(top);
    if (!details.isEmpty()) {
        Details = new QPlainTextEdit(details, this);
        Details->setReadOnly(true);
        // Paths have no spaces to break at: wrap them anywhere rather than
        // letting them run out of sight.
        Details->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        Details->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->addWidget(Details, 1);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(560, details.isEmpty() ? 140 : 340);
}

void SummaryBox::Show(QWidget* owner, const QString& title, const QString& heading,
                      const QString& details)
{
    SummaryBox box(owner, title, heading, details);
    box.exec();
}

} // namespace sortiva
