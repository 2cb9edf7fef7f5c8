#include "AboutBox.h"

#include "Pictures.h"
#include "Version.h"
#include "WindowStyle.h"

#include <QLabel>
#include <QToolButton>

namespace sortiva {

namespace {

QLabel* Label(QWidget* parent, const QString& text, QPoint at, int points, bool bold = false)
{
    auto* label = new QLabel(text, parent);
    label->setFont(DialogFont(label->font(), points, bold));
    label->move(at);
    label->adjustSize();
    return label;
}

} // namespace

AboutBox::AboutBox(QWidget* owner) : QDialog(owner)
{
    UseSystemMenuFrame(*this, Qt::Dialog, QStringLiteral("About"));
    setFixedSize(233, 162);

    auto* image = new QLabel(this);
    image->setGeometry(40, 20, 32, 32);
    image->setPixmap(Pictures::AppIcon().pixmap(32, 32));

    Label(this, QStringLiteral("Sortiva"), {80, 16}, 10, true);
    Label(this, QStringLiteral("Version %1").arg(QLatin1String(sortiva::kVersion)), {80, 40}, 10);
    Label(this, QStringLiteral("Made by the Sortiva team"), {80, 56}, 8);
    Label(this, QStringLiteral("E-mail :"), {24, 104}, 8);
    QLabel* contact = Label(this, QStringLiteral("team@sortiva.example"), {64, 102}, 10);
    contact->setStyleSheet(QStringLiteral("color: blue"));

    auto* ok = new QToolButton(this);
    ok->setText(QStringLiteral("OK"));
    ok->setIcon(Pictures::OkIcon());
    ok->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ok->setGeometry(90, 129, 56, 25);
    ok->setFont(DialogFont(ok->font(), 8));
    connect(ok, &QToolButton::clicked, this, &QDialog::accept);
}

} // namespace sortiva
