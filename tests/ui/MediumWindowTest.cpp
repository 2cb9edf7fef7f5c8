// The window's medium and lists, driven through the Groups menu as a user
// drives it: the menu's action, clicks in the modal dialogs, drops.

#include "DropList.h"
#include "ElidedLabel.h"
#include "FileListModel.h"
#include "FindWidget.h"
#include "MainWindow.h"
#include "MediumDialog.h"
#include "MediumPresets.h"
#include "RecordingPrompts.h"
#include "RunControl.h"
#include "TempFolder.h"
#include "UserEvents.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

using namespace sortiva;
using sortiva::testing::MouseDrag;

namespace {

namespace fs = std::filesystem;

// Answers the Medium dialog, once it is up, by clicking the row and OK.
void AnswerMediumDialog(const QString& row)
{
    QTimer::singleShot(0, [row] {
        auto* dialog = qobject_cast<MediumDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        const auto found = dialog->Presets->findItems(row, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << row.toStdString();
        dialog->Presets->scrollToItem(found.front());
        QTest::mouseClick(dialog->Presets->viewport(), Qt::LeftButton, {},
                          dialog->Presets->visualItemRect(found.front()).center());
        QTest::mouseClick(dialog->Buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
}

QString Display(const char* name)
{
    const MediumPreset* preset = FindMediumPreset(name);
    return QString::fromUtf8(preset->DisplayName.data(),
                             static_cast<qsizetype>(preset->DisplayName.size()));
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class MediumWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Forget();
        std::ofstream(folder_.Path() / "one") << "x";
        std::ofstream(folder_.Path() / "big") << std::string(5000, 'x');
    }
    // Every form saves its medium when it closes: none of it may reach the
    // next test's window.
    void TearDown() override { Forget(); }
    static void Forget()
    {
        QSettings store = MainWindow::Store();
        for (const char* key : {"Medium", "MediumBlock", "MediumEntry", "MediumReserve"})
            store.remove(QLatin1String(key));
        store.sync();
    }
    std::string P(const char* name) const { return (folder_.Path() / name).string(); }

    sortiva::testing::TempFolder folder_{"medium"};
};

TEST_F(MediumWindow, PresetSetsTheSizeTheStatusAndTheMeasure)
{
    MainWindow form;
    Find<DropList>(form, "FileList")->DropFiles({P("big")});
    ASSERT_EQ(form.Document().Items.size(), 1u);
    EXPECT_EQ(form.Document().Items[0].Size, 5000u);
    EXPECT_TRUE(Find<ElidedLabel>(form, "MediumPanel")->FullText().isEmpty());

    AnswerMediumDialog(Display("cd700"));
    Find<QAction>(form, "mnMedium")->trigger();

    const MediumPreset& cd = *FindMediumPreset("cd700");
    // 736,970,752 bytes: whole Kb, not whole Mb.
    EXPECT_EQ(Find<QLineEdit>(form, "Edit")->text(), QString::number(cd.Capacity / 1024));
    EXPECT_EQ(Find<QComboBox>(form, "CbUnit")->currentText(), QStringLiteral("Kb"));
    EXPECT_EQ(Find<ElidedLabel>(form, "MediumPanel")->FullText(),
              QStringLiteral("Medium: ") + Display("cd700"));
    // The listed item was measured again for the disc.
    EXPECT_EQ(form.Document().Items[0].Size, FileOnMedium(cd.Figures, 5000, 3));
    // A drop measures with the medium in force: one byte takes a whole block.
    Find<DropList>(form, "FileList")->DropFiles({P("one")});
    ASSERT_EQ(form.Document().Items.size(), 2u);
    EXPECT_EQ(form.Document().Items[1].Size, FileOnMedium(cd.Figures, 1, 3));
    EXPECT_GE(form.Document().Items[1].Size, 2048u);
    EXPECT_EQ(Find<FileListModel>(form, "Rows")->Total(),
              FileOnMedium(cd.Figures, 5000, 3) + FileOnMedium(cd.Figures, 1, 3));

    // Back to None: plain lengths again, and nothing in the status bar.
    AnswerMediumDialog(QStringLiteral("None"));
    Find<QAction>(form, "mnMedium")->trigger();
    EXPECT_EQ(form.Document().Items[0].Size, 5000u);
    EXPECT_EQ(form.Document().Items[1].Size, 1u);
    EXPECT_TRUE(Find<ElidedLabel>(form, "MediumPanel")->FullText().isEmpty());
}

TEST_F(MediumWindow, RunFillsWhatTheReserveLeaves)
{
    MainWindow form;
    AnswerMediumDialog(Display("cd700"));
    Find<QAction>(form, "mnMedium")->trigger();
    Find<DropList>(form, "FileList")->DropFiles({P("one")});
    QSignalSpy ended(Find<RunControl>(form, "Run"), &RunControl::RunEnded);
    Find<QToolButton>(form, "BtGroup")->click();
    ASSERT_TRUE(ended.wait(20000));
    const MediumPreset& cd = *FindMediumPreset("cd700");
    EXPECT_EQ(form.Document().GroupSize, UsableGroupSize(cd.Figures, cd.Capacity));
    EXPECT_LT(form.Document().GroupSize, cd.Capacity);
}

TEST_F(MediumWindow, MediumSurvivesARestart)
{
    {
        MainWindow form;
        AnswerMediumDialog(Display("dvd"));
        Find<QAction>(form, "mnMedium")->trigger();
    }
    MainWindow again;
    EXPECT_EQ(Find<ElidedLabel>(again, "MediumPanel")->FullText(),
              QStringLiteral("Medium: ") + Display("dvd"));
    Find<DropList>(again, "FileList")->DropFiles({P("one")});
    EXPECT_EQ(again.Document().Items[0].Size, FileOnMedium(FindMediumPreset("dvd")->Figures, 1, 3));
}

TEST_F(MediumWindow, SaveListsWritesOneListPerGroup)
{
    MainWindow form;
    RecordingPrompts prompts;
    form.SetPrompts(&prompts);
    Find<DropList>(form, "FileList")->DropFiles({P("one"), P("big")});
    Find<QLineEdit>(form, "Edit")->setText(QStringLiteral("6000"));
    QSignalSpy ended(Find<RunControl>(form, "Run"), &RunControl::RunEnded);
    Find<QToolButton>(form, "BtGroup")->click();
    ASSERT_TRUE(ended.wait(20000));
    ASSERT_GE(form.Document().NodeCount(), 2u);

    sortiva::testing::TempFolder out{"lists"};
    prompts.ChosenFolder = QString::fromStdString(out.Path().string());
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* combo = dialog->findChild<QComboBox*>();
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(combo->findText(QStringLiteral("nul")));
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    Find<QAction>(form, "mnSaveLists")->trigger();
    EXPECT_TRUE(prompts.Summaries.isEmpty()) << prompts.Summaries.join("\n").toStdString();
    // Both fit in one group of 6000 bytes, listed in the run's table order.
    std::string expected;
    for (const FileItem& item : form.Document().Items) {
        expected += form.Document().PathOf(item);
        expected += '\0';
    }
    EXPECT_EQ(form.Document().Items.size(), 2u);
    EXPECT_EQ(Read(out.Path() / "Sortiva.1.list"), expected);
    EXPECT_EQ(prompts.Browsed.size(), 1);
}

// Every status panel shows its whole text inside the bar, beside the Build
// button, and the medium line shows the medium's name or, cut, holds it whole
// in its tooltip.
void ExpectRoomForEveryText(MainWindow& form, const QString& medium, const char* where)
{
    QApplication::processEvents();
    QStatusBar* bar = form.statusBar();
    const QRect button(Find<QToolButton>(form, "BtBuild")->mapTo(bar, QPoint(0, 0)),
                       Find<QToolButton>(form, "BtBuild")->size());
    for (int i = 1; i < 4; ++i) {
        auto* panel = Find<QLabel>(form, qPrintable(QStringLiteral("StatusPanel%1").arg(i)));
        EXPECT_FALSE(panel->text().isEmpty()) << where << " panel " << i;
        EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()),
                  panel->contentsRect().width())
            << where << " panel " << i << ": " << panel->text().toStdString();
        EXPECT_TRUE(bar->rect().contains(panel->geometry())) << where << " panel " << i;
        EXPECT_FALSE(panel->geometry().intersects(button)) << where << " panel " << i;
    }
    auto* line = Find<ElidedLabel>(form, "MediumPanel");
    EXPECT_TRUE(line->isVisible()) << where;
    EXPECT_EQ(line->toolTip(), medium) << where;
    EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->contentsRect().width())
        << where;
    if (line->fontMetrics().horizontalAdvance(medium) <= line->contentsRect().width()) {
        EXPECT_EQ(line->text(), medium) << where;
    }
}

TEST_F(MediumWindow, StatusTextsKeepTheirRoomWithTheLongestMedium)
{
    std::vector<std::string> items;
    for (int k = 0; k < 69; ++k) {
        const fs::path item = folder_.Path() / ("item" + std::to_string(k));
        std::ofstream(item) << std::string(static_cast<std::size_t>(9000 + k * 97), 'x');
        items.push_back(item.string());
    }
    for (const char* preset : {"cd700", "exfat-128k"}) {
        MainWindow form;
        form.show();
        AnswerMediumDialog(Display(preset));
        Find<QAction>(form, "mnMedium")->trigger();
        form.DropPaths(items);
        QSignalSpy ended(Find<RunControl>(form, "Run"), &RunControl::RunEnded);
        QTest::mouseClick(Find<QToolButton>(form, "BtGroup"), Qt::LeftButton);
        ASSERT_TRUE(ended.wait(20000));
        const QString medium = QStringLiteral("Medium: ") + Display(preset);

        ExpectRoomForEveryText(form, medium, "design size");
        QSplitterHandle* handle = Find<QSplitter>(form, "SplitterVert")->handle(1);
        MouseDrag(handle, handle->rect().center(), handle->rect().center() + QPoint(600, 0));
        ExpectRoomForEveryText(form, medium, "splitter far right");
        form.resize(1200, 800);
        ExpectRoomForEveryText(form, medium, "large window");
        MouseDrag(handle, handle->rect().center(), handle->rect().center() + QPoint(1200, 0));
        ExpectRoomForEveryText(form, medium, "large window, splitter far right");
        form.resize(form.minimumWidth(), 300);
        ExpectRoomForEveryText(form, medium, "smallest window");
    }
}

// The diskette's root holds 224 entries: the window keeps that limit as the
// headless front does, whatever room the files leave.
TEST_F(MediumWindow, DisketteGroupsKeepItsRootEntries)
{
    const struct {
        int files;
        std::size_t groups;
    } cases[] = {{224, 1}, {225, 2}};
    for (const auto& c : cases) {
        sortiva::testing::TempFolder root{"root-entries"};
        std::vector<std::string> paths;
        for (int i = 0; i < c.files; ++i) {
            const fs::path file =
                root.Path() / fs::path("F").concat(std::to_string(1000 + i)).concat(".TXT");
            std::ofstream(file) << std::string(100, 'x');
            paths.push_back(file.string());
        }
        MainWindow form;
        AnswerMediumDialog(Display("diskette"));
        Find<QAction>(form, "mnMedium")->trigger();
        ASSERT_TRUE(form.DropPaths(paths));
        QSignalSpy ended(Find<RunControl>(form, "Run"), &RunControl::RunEnded);
        QTest::mouseClick(Find<QToolButton>(form, "BtGroup"), Qt::LeftButton);
        ASSERT_TRUE(ended.wait(20000));
        std::set<ItemIndex> groups;
        for (const auto& item : form.Document().Items) {
            EXPECT_NE(item.Group, 0u);
            EXPECT_NE(item.Group, form.Document().NotGroupedNumber);
            groups.insert(item.Group);
        }
        EXPECT_EQ(groups.size(), c.groups) << c.files << " files";
    }
}

} // namespace
