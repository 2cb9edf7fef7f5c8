#include "TMainForm.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Baltrine"));
    QApplication::setApplicationName(QStringLiteral("Sortiva"));
    QApplication::setApplicationVersion(QStringLiteral("1.1"));
    TMainForm window;
    window.show();
    return QApplication::exec();
}
