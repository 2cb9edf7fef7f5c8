#pragma once

#include <QString>

class QWidget;

namespace sortiva {

// The boxes and the folder browser through which the main window tells and
// asks the user. The window holds one and a test installs its own, so that a
// test run never waits for a click and can read what the user was told.
class Prompts {
public:
    Prompts() = default;
    Prompts(const Prompts&) = delete;
    Prompts& operator=(const Prompts&) = delete;
    virtual ~Prompts() = default;

    // An error box for a handler's failure (Dialogs::ErrorBox).
    virtual void Error(QWidget* owner, const QString& message);
    // A box that tells why a command did nothing (a group size that is not a number).
    virtual void Inform(QWidget* owner, const QString& message);
    // A report whose first line says what happened and whose further lines
    // (paths, after blank lines) scroll below it.
    virtual void Summary(QWidget* owner, const QString& summary);
    // The folder browser; empty when cancelled.
    [[nodiscard]] virtual QString BrowseForDirectory(QWidget* owner, const QString& title,
                                                     const QString& start);
};

} // namespace sortiva
