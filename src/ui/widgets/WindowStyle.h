#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace sortiva {

// The look the program's windows share.

// A title bar with the system menu and close button only; the program's icon.
void UseSystemMenuFrame(QWidget& window, Qt::WindowType kind, const QString& title);

// The design's pixel places suit a narrow 8-point dialog face; common desktop
// faces are wider, so a slightly condensed cut keeps labels in their places.
[[nodiscard]] QFont DialogFont(QFont base, int points, bool bold = false);

} // namespace sortiva
