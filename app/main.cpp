#include "TMainForm.h"
#include "Version.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Baltrine"));
    QApplication::setApplicationName(QStringLiteral("Sortiva"));
    QApplication::setApplicationVersion(QLatin1String(sortiva::kVersion));
    TMainForm window;
    window.show();
    return QApplication::exec();
}
