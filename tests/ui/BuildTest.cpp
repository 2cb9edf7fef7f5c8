#include "BuildWindow.h"
#include "DropList.h"
#include "FileCalls.h"
#include "FindWidget.h"
#include "MainWindow.h"
#include "OptionsPanel.h"
#include "RecordingPrompts.h"
#include "RunControl.h"
#include "SummaryBox.h"
#include "TempFolder.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unistd.h>

using namespace sortiva;

namespace {

namespace fs = std::filesystem;

class WindowBuild : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(root_ / "out");
        fs::create_directories(root_ / "x");
        fs::create_directories(root_ / "y");
        std::ofstream(root_ / "x/readme.txt") << "x";
        std::ofstream(root_ / "y/readme.txt") << "y";
        std::ofstream(root_ / "big.bin") << std::string(5000, 'b');
    }
    sortiva::testing::TempFolder folder_{"window-build"};
    const fs::path& root_ = folder_.Path();
};

TEST_F(WindowBuild, BuildsTheGroupsAndSumsUpTheClash)
{
    MainWindow form;
    RecordingPrompts prompts;
    form.SetPrompts(&prompts);
    QStringList& summaries = prompts.Summaries;
    Find<DropList>(form, "FileList")
        ->DropFiles({(root_ / "x/readme.txt").string(), (root_ / "y/readme.txt").string(),
                     (root_ / "big.bin").string()});
    Find<QLineEdit>(form, "Edit")->setText(QStringLiteral("1"));
    Find<QComboBox>(form, "CbUnit")->setCurrentIndex(1); // 1 Kb: big.bin goes under "Not grouped"
    QSignalSpy ended(Find<RunControl>(form, "Run"), &RunControl::RunEnded);
    Find<QToolButton>(form, "BtGroup")->click();
    ASSERT_TRUE(ended.wait(10000));

    Find<OptionsPanel>(form, "Options")
        ->DefGroupPath->setText(QString::fromStdString((root_ / "out").string() + "/"));
    Find<QToolButton>(form, "BtBuild")->click();
    EXPECT_TRUE(fs::exists(root_ / "out/Sortiva.1/readme.txt"));
    EXPECT_TRUE(fs::exists(root_ / "out/Sortiva.1/readme (2).txt"));
    EXPECT_FALSE(fs::exists(root_ / "out/Sortiva.2")); // the "Not grouped" node
    ASSERT_EQ(summaries.size(), 1);
    // Every group was built, one item under another name: one box says both.
    EXPECT_TRUE(
        summaries[0].startsWith(QStringLiteral("Built 1 group folder in %1 (items copied).\n")
                                    .arg(QString::fromStdString((root_ / "out").string()))));
    EXPECT_TRUE(summaries[0].contains(QStringLiteral("readme (2).txt")));
    EXPECT_TRUE(fs::exists(root_ / "x/readme.txt")); // copied

    // Move: the items leave their places.
    SelectItem(Find<OptionsPanel>(form, "Options")->DefGroupType, 1);
    fs::remove_all(root_ / "out/Sortiva.1");
    summaries.clear();
    Find<QToolButton>(form, "BtBuild")->click();
    EXPECT_FALSE(fs::exists(root_ / "x/readme.txt"));
    EXPECT_TRUE(fs::exists(root_ / "out/Sortiva.1/readme.txt"));
}

// Drops the items, groups them by 1 Kb, and builds into out with the mode.
void GroupAndBuild(MainWindow& form, const std::vector<std::string>& items, const fs::path& out,
                   int mode)
{
    form.DropPaths(items);
    Find<QLineEdit>(form, "Edit")->setText(QStringLiteral("1"));
    Find<QComboBox>(form, "CbUnit")->setCurrentIndex(1);
    QSignalSpy ended(Find<RunControl>(form, "Run"), &RunControl::RunEnded);
    QTest::mouseClick(Find<QToolButton>(form, "BtGroup"), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(10000));
    SelectItem(Find<OptionsPanel>(form, "Options")->DefGroupType, mode);
    Find<OptionsPanel>(form, "Options")
        ->DefGroupPath->setText(QString::fromStdString(out.string()));
    QTest::mouseClick(Find<QToolButton>(form, "BtBuild"), Qt::LeftButton);
}

TEST_F(WindowBuild, AFinishedBuildSaysSoWithoutStoppingTheUser)
{
    struct Case {
        int mode;
        const char* done;
    };
    // With neither Copy nor Move selected, Build copies: it never moves
    // without the user's choice.
    for (const Case c : {Case{0, "copied"}, Case{1, "moved"}, Case{-1, "copied"}}) {
        const fs::path from = root_ / (std::string(c.done) + std::to_string(c.mode));
        fs::create_directories(from);
        std::ofstream(from / "a") << std::string(600, 'a');
        std::ofstream(from / "b") << std::string(600, 'b');
        const fs::path out = root_ / "out" / from.filename();
        fs::create_directories(out);
        MainWindow form;
        form.show();
        RecordingPrompts prompts;
        form.SetPrompts(&prompts);
        QStringList& summaries = prompts.Summaries;
        GroupAndBuild(form, {(from / "a").string(), (from / "b").string()}, out, c.mode);
        EXPECT_TRUE(fs::exists(out / "Sortiva.2"));
        EXPECT_EQ(fs::exists(from / "a"), c.mode != 1) << c.mode;
        EXPECT_TRUE(summaries.isEmpty()) << c.done;
        auto* note = form.findChild<QMessageBox*>(QStringLiteral("BuiltNote"));
        ASSERT_NE(note, nullptr) << c.done;
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(note->windowModality(), Qt::NonModal);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(note->text(),
                  QStringLiteral("Built 2 group folders in %1 (items %2).")
                      .arg(QString::fromStdString(out.string()), QString::fromLatin1(c.done)));

        // Built again after a move, the items are gone: the summary box, no note.
        note->close();
        QApplication::processEvents();
        if (c.mode == 1) {
            QTest::mouseClick(Find<QToolButton>(form, "BtBuild"), Qt::LeftButton);
            ASSERT_EQ(summaries.size(), 1);
            EXPECT_TRUE(summaries[0].startsWith(QStringLiteral("Not built:")));
            EXPECT_EQ(form.findChild<QMessageBox*>(QStringLiteral("BuiltNote")), nullptr);
        }
    }
}

// The system's own calls, but the build's first temporary name waits until
// the test lets it go: the build stands still while it prepares its first
// group folder.
class HeldAtTheFirstFolder : public sortiva::FileCalls {
public:
    std::string UniqueName() override
    {
        std::unique_lock lock(mutex_);
        if (++names_ == 1) {
            reached_ = true;
            wake_.wait(lock, [this] { return released_; });
        }
        return FileCalls::UniqueName();
    }
    bool Reached()
    {
        std::lock_guard lock(mutex_);
        return reached_;
    }
    int Names()
    {
        std::lock_guard lock(mutex_);
        return names_;
    }
    void Release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        wake_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    int names_ = 0;
    bool reached_ = false, released_ = false;
};

TEST_F(WindowBuild, BeforeTheFirstItemTheBuildSaysWhatItPrepares)
{
    struct Case {
        const char* label;
        bool cancel; // the user presses Cancel while the build prepares
    };
    for (const Case c : {Case{"let go", false}, Case{"cancelled", true}}) {
        const fs::path from = root_ / c.label;
        fs::create_directories(from);
        std::ofstream(from / "a") << std::string(600, 'a');
        std::ofstream(from / "b") << std::string(600, 'b');
        const fs::path out = root_ / "out" / c.label;
        fs::create_directories(out);
        MainWindow form;
        form.show();
        RecordingPrompts prompts;
        form.SetPrompts(&prompts);
        HeldAtTheFirstFolder calls;
        form.BuildCalls = &calls;

        // What the build window shows while the build is held; then the
        // build goes on, cancelled or not.
        QString group, item, bytes;
        int barMaximum = -1, barValue = -1;
        int ticks = 0;
        QTimer look;
        look.setInterval(20);
        QObject::connect(&look, &QTimer::timeout, &look, [&] {
            auto* window = form.findChild<BuildWindow*>();
            const bool shown =
                calls.Reached() && window && window->isVisible() &&
                Find<QLabel>(*window, "Item")->text().contains(QStringLiteral("folder 1"));
            if (!shown && ++ticks < 250)
                return; // the window refreshes every 100 ms
            look.stop();
            if (window) {
                group = Find<QLabel>(*window, "Group")->text();
                item = Find<QLabel>(*window, "Item")->text();
                bytes = Find<QLabel>(*window, "Bytes")->text();
                barMaximum = Find<QProgressBar>(*window, "Progress")->maximum();
                barValue = Find<QProgressBar>(*window, "Progress")->value();
            }
            if (shown) {
                if (c.cancel)
                    QTest::mouseClick(
                        window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel),
                        Qt::LeftButton);
            }
            calls.Release();
        });
        look.start();
        GroupAndBuild(form, {(from / "a").string(), (from / "b").string()}, out, 0);
        calls.Release(); // never left waiting, whatever happened
        look.stop();

        EXPECT_EQ(group.toStdString(), "Preparing the build") << c.label;
        EXPECT_EQ(item.toStdString(), "Preparing group folder 1 of 2 in " + out.string())
            << c.label;
        EXPECT_EQ(bytes.toStdString(), "") << c.label; // no "0 Kb of 0 Kb" before any byte is due
        EXPECT_EQ(barMaximum, 2) << c.label;           // the group folders, counted
        EXPECT_EQ(barValue, 0) << c.label;
        if (c.cancel) {
            // Cancel stops the preparation: the second folder is never
            // prepared, nothing is built, no empty folder stays.
            EXPECT_EQ(calls.Names(), 1);
            for (const auto& left : fs::directory_iterator(out))
                ADD_FAILURE() << "left in the target: " << left.path();
            ASSERT_EQ(prompts.Summaries.size(), 1);
            EXPECT_TRUE(
                prompts.Summaries[0].startsWith(QStringLiteral("The build was cancelled.")));
        } else {
            EXPECT_TRUE(fs::exists(out / "Sortiva.1"));
            EXPECT_TRUE(fs::exists(out / "Sortiva.2"));
            EXPECT_TRUE(prompts.Summaries.isEmpty());
        }
    }
}

TEST_F(WindowBuild, WhatWasNotBuiltShowsItsPathsWhole)
{
    fs::path deep = root_;
    for (char c : {'p', 'q', 'r'})
        deep /= std::string(120, c);
    fs::create_directories(deep);
    const fs::path item = deep / "gone.txt";
    std::ofstream(item) << "x";
    MainWindow form;
    form.show();
    form.DropPaths({item.string()});
    Find<QLineEdit>(form, "Edit")->setText(QStringLiteral("1"));
    Find<QComboBox>(form, "CbUnit")->setCurrentIndex(1);
    QSignalSpy ended(Find<RunControl>(form, "Run"), &RunControl::RunEnded);
    QTest::mouseClick(Find<QToolButton>(form, "BtGroup"), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(10000));
    fs::remove(item);

    // The real box, read while it is up, then closed as the user would.
    QString shown;
    int sideways = -1, lines = 0, blocks = 0;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, &look, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal || qobject_cast<BuildWindow*>(modal))
            return;
        look.stop();
        if (auto* box = qobject_cast<SummaryBox*>(modal)) {
            QApplication::processEvents();
            shown = box->Details->toPlainText();
            sideways = box->Details->horizontalScrollBar()->maximum();
            lines = box->Details->document()->lineCount();
            blocks = box->Details->document()->blockCount();
        }
        modal->accept();
    });
    look.start();
    Find<OptionsPanel>(form, "Options")
        ->DefGroupPath->setText(QString::fromStdString((root_ / "out").string()));
    QTest::mouseClick(Find<QToolButton>(form, "BtBuild"), Qt::LeftButton);
    EXPECT_TRUE(shown.contains(QString::fromStdString(item.string()))) << shown.toStdString();
    EXPECT_EQ(sideways, 0);   // nothing runs out of sight to the right
    EXPECT_GT(lines, blocks); // the long line wraps instead
}

TEST_F(WindowBuild, TargetThatIsNoFolderIsReplacedVisibly)
{
    MainWindow form;
    Find<OptionsPanel>(form, "Options")
        ->DefGroupPath->setText(QString::fromStdString((root_ / "missing").string()));
    Find<QToolButton>(form, "BtBuild")->click(); // no groups: only the path check happens
    EXPECT_EQ(Find<OptionsPanel>(form, "Options")->DefGroupPath->text(),
              OptionsPanel::DefaultGroupPath());
}

} // namespace
