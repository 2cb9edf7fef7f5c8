#include "Dialogs.h"

#include <QMessageBox>
#include <QWidget>

namespace sortiva {

std::function<void(QWidget*, const QString&)> Dialogs::ErrorBox = [](QWidget* owner,
                                                                     const QString& message) {
    QMessageBox::critical(owner, owner ? owner->window()->windowTitle() : QString(), message);
};

std::function<bool(QWidget*)> Dialogs::AskCritical = [](QWidget* owner) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Critical priority"),
                    QStringLiteral("The system will freeze while processing.\n"
                                   "Do you want to use this priority ?"),
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
};

} // namespace sortiva
