#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace sortiva {

// The program's few modal questions and error boxes, in one place so that
// tests can answer them: a test run must never wait for a click.
struct Dialogs {
    // The platform's standard error box for a handler's failure.
    static std::function<void(QWidget* owner, const QString& message)> ErrorBox;
    // The critical-priority question; true = Yes.
    static std::function<bool(QWidget* owner)> AskCritical;
};

} // namespace sortiva
