#pragma once

#include <QStringList>

// What the program's dialogs were asked during a test, and how they answer.
struct UiTestHooks {
    static QStringList Errors;  // messages of error boxes
    static bool CriticalAnswer; // the answer to the critical-priority question
    static int CriticalAsked;
};
