// Widget tests run without a display, with their own settings store, and
// never wait for a click: the program's dialogs answer from UiTestHooks.
#include "UiTestHooks.h"

#include "Dialogs.h"
#include "MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sortiva;

QStringList UiTestHooks::Errors;
bool UiTestHooks::CriticalAnswer = false;
int UiTestHooks::CriticalAsked = 0;

namespace {

// Every test starts from an empty settings store and no recorded errors.
class FreshStore : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        MainWindow::Store().clear();
        UiTestHooks::Errors.clear();
        UiTestHooks::CriticalAnswer = false;
        UiTestHooks::CriticalAsked = 0;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never the user's own settings.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    Dialogs::ErrorBox = [](QWidget*, const QString& message) { UiTestHooks::Errors << message; };
    Dialogs::AskCritical = [](QWidget*) {
        ++UiTestHooks::CriticalAsked;
        return UiTestHooks::CriticalAnswer;
    };
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStore);
    return RUN_ALL_TESTS();
}
