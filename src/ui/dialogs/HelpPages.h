#pragma once

#include <QStringList>

namespace sortiva {

// The three pages of the help window, line for line.
namespace HelpPages {
QStringList Sortiva();
QStringList Options();
QStringList Principle();
} // namespace HelpPages

} // namespace sortiva
