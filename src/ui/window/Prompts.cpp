#include "Prompts.h"

#include "Dialogs.h"
#include "SummaryBox.h"

#include <QFileDialog>
#include <QMessageBox>

namespace sortiva {

void Prompts::Error(QWidget* owner, const QString& message)
{
    Dialogs::ErrorBox(owner, message);
}

void Prompts::Inform(QWidget* owner, const QString& message)
{
    QMessageBox::information(owner, owner ? owner->windowTitle() : QString(), message);
}

void Prompts::Summary(QWidget* owner, const QString& summary)
{
    // The first line says what happened; the paths below it scroll.
    const qsizetype cut = summary.indexOf(QLatin1Char('\n'));
    QString details = cut < 0 ? QString() : summary.mid(cut + 1);
    while (details.startsWith(QLatin1Char('\n')))
        details.remove(0, 1);
    SummaryBox::Show(owner, owner ? owner->windowTitle() : QString(),
                     cut < 0 ? summary : summary.left(cut), details);
}

QString Prompts::BrowseForDirectory(QWidget* owner, const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(owner, title, start);
}

} // namespace sortiva
