#include "WindowStyle.h"

#include "Pictures.h"

#include <QWidget>

namespace sortiva {

void UseSystemMenuFrame(QWidget& window, Qt::WindowType kind, const QString& title)
{
    window.setWindowTitle(title);
    window.setWindowIcon(Pictures::AppIcon());
    window.setWindowFlags(kind | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

QFont DialogFont(QFont base, int points, bool bold)
{
    base.setPointSize(points);
    base.setStretch(QFont::SemiCondensed);
    base.setBold(bold);
    return base;
}

} // namespace sortiva
