// The session ends the program (logout, kill, a closed terminal, Ctrl+C):
// the signals through the real handlers, raised while the window works.

#include "BuildWindow.h"
#include "FindWidget.h"
#include "MainWindow.h"
#include "OptionsPanel.h"
#include "RecordingPrompts.h"
#include "RunControl.h"
#include "TempFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

using namespace sortiva;

namespace {

namespace fs = std::filesystem;

struct SignalCase {
    const char* label;
    int signal;
    int code; // the program's exit status
};

class SessionEnding : public ::testing::TestWithParam<SignalCase> {
protected:
    static void SetUpTestSuite()
    {
        // One folder of many files: a build of it takes long enough to be
        // interrupted between two of them.
        fs::create_directories(Source());
        for (int k = 0; k < 4000; ++k)
            std::ofstream(Source() / fs::path("f").concat(std::to_string(k)))
                << std::string(4096, 'x');
    }
    static void TearDownTestSuite() { fs::remove_all(Folder().Path()); }
    static sortiva::testing::TempFolder& Folder()
    {
        static sortiva::testing::TempFolder folder("session-end");
        return folder;
    }
    static fs::path Source() { return Folder().Path() / "many"; }
};

// Whatever the build left under out that is not a finished group folder.
std::vector<std::string> LeftOver(const fs::path& out)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.path().filename().string().front() == '.')
            names.push_back(entry.path().string());
    return names;
}

TEST_P(SessionEnding, DuringABuildCancelsItAndWritesTheSettings)
{
    const SignalCase& c = GetParam();
    const fs::path out = Folder().Path() / (std::string("out-") + c.label);
    fs::create_directories(out);
    MainWindow form;
    RecordingPrompts prompts;
    form.SetPrompts(&prompts);
    std::vector<int> left;
    form.LeaveProgram = [&left](int code) { left.push_back(code); };
    form.show();
    form.DropPaths({Source().string()});
    Find<QLineEdit>(form, "Edit")->setText(QStringLiteral("100"));
    Find<QComboBox>(form, "CbUnit")->setCurrentIndex(2); // Mb
    QSignalSpy ended(Find<RunControl>(form, "Run"), &RunControl::RunEnded);
    QTest::mouseClick(Find<QToolButton>(form, "BtGroup"), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(20000));
    Find<OptionsPanel>(form, "Options")
        ->DefGroupPath->setText(QString::fromStdString(out.string()));

    // The signal comes once the build window is up and has copied something.
    QTimer watch;
    watch.setInterval(5);
    bool raised = false;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        auto* window = qobject_cast<BuildWindow*>(QApplication::activeModalWidget());
        if (!window || raised || !fs::exists(out / ".") || fs::is_empty(out))
            return;
        raised = true;
        std::raise(c.signal);
    });
    watch.start();
    QTest::mouseClick(Find<QToolButton>(form, "BtBuild"), Qt::LeftButton);
    watch.stop();

    ASSERT_TRUE(raised) << "the build ended before the signal";
    EXPECT_EQ(left, std::vector<int>{c.code});
    EXPECT_TRUE(prompts.Summaries.isEmpty()); // no box holds up the end
    EXPECT_EQ(LeftOver(out), std::vector<std::string>{});
    // Not every file was built: the build stopped.
    std::size_t built = 0;
    if (fs::exists(out / "Sortiva.1/many"))
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(out / "Sortiva.1/many"))
            ++built;
    EXPECT_LT(built, 4000u);
    // The settings were written when the signal came, not only at the end.
    EXPECT_EQ(MainWindow::Store().value("GroupSize").toString(), QStringLiteral("100"));
    EXPECT_EQ(MainWindow::Store().value("GroupPath").toString(),
              QString::fromStdString(out.string()));
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionEnding,
                         ::testing::Values(SignalCase{"Term", SIGTERM, 143},
                                           SignalCase{"Hangup", SIGHUP, 129},
                                           SignalCase{"Interrupt", SIGINT, 130}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                             return std::string(info.param.label);
                         });

TEST(SessionEndIdle, WritesTheSettingsAndLeaves)
{
    MainWindow form;
    std::vector<int> left;
    form.LeaveProgram = [&left](int code) { left.push_back(code); };
    Find<QLineEdit>(form, "Edit")->setText(QStringLiteral("4,7"));
    std::raise(SIGTERM);
    for (int k = 0; k < 200 && left.empty(); ++k)
        QTest::qWait(10);
    ASSERT_EQ(left, std::vector<int>{143});
    EXPECT_EQ(MainWindow::Store().value("GroupSize").toString(), QStringLiteral("4,7"));
    std::raise(SIGHUP); // a second signal while leaving changes nothing
    QTest::qWait(50);
    EXPECT_EQ(left.size(), 1u);
}

} // namespace
