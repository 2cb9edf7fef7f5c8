#pragma once

#include "Prompts.h"

#include <QStringList>

// Prompts that record what the window told the user instead of showing a
// box; errors still go to the test run's error hook (UiTestHooks::Errors).
class RecordingPrompts : public sortiva::Prompts {
public:
    QStringList Informed;
    QStringList Summaries;
    QStringList Browsed;  // titles of the folder browser
    QString ChosenFolder; // the browser's answer; empty = cancelled

    void Inform(QWidget*, const QString& message) override { Informed << message; }
    void Summary(QWidget*, const QString& summary) override { Summaries << summary; }
    [[nodiscard]] QString BrowseForDirectory(QWidget*, const QString& title,
                                             const QString&) override
    {
        Browsed << title;
        return ChosenFolder;
    }
};
