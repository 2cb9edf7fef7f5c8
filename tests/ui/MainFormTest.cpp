/*
 * Drives the main window, its options panel, the help and about boxes and the command-line reader,
 * and compares what they show and store with fixed values. Widgets, actions and models are fetched
 * by type and name through Find, so renaming one breaks the tests that use it. Questions to the
 * user are answered by callbacks or a RecordingPrompts set beforehand, which keeps a test from
 * waiting on a dialog. The Drops fixture builds a small file tree that reaches the document by
 * direct calls, by drop events and as command-line paths.
 */
#include "AboutBox.h"
#include "CommandLine.h"
#include "DropList.h"
#include "FileListModel.h"
#include "FindWidget.h"
#include "HelpBox.h"
#include "MainWindow.h"
#include "OptionsPanel.h"
#include "RecordingPrompts.h"
#include "TempFolder.h"
#include "UserEvents.h"
#include "Version.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace sortiva;

namespace {

namespace fs = std::filesystem;
using sortiva::testing::DragAndDrop;
using sortiva::testing::FileUrls;

TEST(MainForm, StartsFoldedWithTheDefaults)
{
    MainWindow form;
    OptionsPanel& o = *Find<OptionsPanel>(form, "Options");
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Sortiva"));
    EXPECT_FALSE(form.OptionsUnfolded());
    // 54 is the folded height of the panel and 268 the unfolded one; the folding tests below rely
    // on the same pair.
    EXPECT_EQ(Find<QWidget>(form, "MainPanel")->height(), 54);
    EXPECT_FALSE(Find<QAction>(form, "mnOptions")->isChecked());
    EXPECT_EQ(Find<QComboBox>(form, "CbUnit")->currentText(), QStringLiteral("bytes"));

    EXPECT_EQ(o.DefAcceptType->checkedId(), 0);
    EXPECT_EQ(o.DefAcceptCoef->text(), QStringLiteral("0.001"));
    EXPECT_EQ(o.DefAcceptSize->text(), QStringLiteral("500"));
    EXPECT_EQ(o.DefAcceptUnit->currentText(), QStringLiteral("Kb"));
    EXPECT_EQ(o.DefSmallType->checkedId(), 0);
    EXPECT_EQ(o.DefSmallCoef->text(), QStringLiteral("0.0001"));
    EXPECT_EQ(o.DefSmallSize->text(), QStringLiteral("50"));
    EXPECT_EQ(o.DefSmallUnit->currentText(), QStringLiteral("Kb"));
    EXPECT_EQ(o.PriorityTrack->value(), 1);
    EXPECT_EQ(o.PriorityLabel->text(), QStringLiteral("(normal)"));
    EXPECT_EQ(o.DefTimeOut->checkState(), Qt::Unchecked);
    EXPECT_EQ(o.DefMaxTime->text(), QStringLiteral("5"));
    EXPECT_EQ(o.DefGroupType->checkedId(), 0);
    // The expected path is asked from the panel instead of being written out, so the check holds
    // whatever folder that function yields.
    EXPECT_EQ(o.DefGroupPath->text(), OptionsPanel::DefaultGroupPath());

    // Of the six mode-dependent boxes only the two factors are enabled.
    EXPECT_TRUE(o.DefAcceptCoef->isEnabled());
    EXPECT_FALSE(o.DefAcceptSize->isEnabled());
    EXPECT_FALSE(o.DefAcceptUnit->isEnabled());
    EXPECT_TRUE(o.DefSmallCoef->isEnabled());
    EXPECT_FALSE(o.DefSmallSize->isEnabled());
    EXPECT_FALSE(o.DefSmallUnit->isEnabled());
    EXPECT_FALSE(o.DefMaxTime->isEnabled());
    EXPECT_FALSE(o.TimeUnit->isEnabled());
    EXPECT_EQ(o.TimeUnit->text(), QStringLiteral("minutes"));
    // Zero takes the singular, just as one does; the plural starts after that, as the drop tests
    // show with "3 files".
    EXPECT_EQ(Find<QLabel>(form, "StatusPanel1")->text(), QStringLiteral("0 file"));
    EXPECT_EQ(Find<QLabel>(form, "StatusPanel2")->text(), QStringLiteral("0 Kb"));
}

TEST(MainForm, ModeRulesEnableTheChosenModesControls)
{
    MainWindow form;
    OptionsPanel& o = *Find<OptionsPanel>(form, "Options");
    struct Case {
        int item;
        bool coef, size, unit;
    };
    // Item 0 works with a factor, item 1 with a size and its unit, item 2 with none of them, and
    // -1 means no item is chosen. Item 0 is the starting state, so the table begins with 1 to
    // force a change, and comes back to 0 after 2 to see the factor box enabled again.
    const Case cases[] = {{1, false, true, true},
                          {2, false, false, false},
                          {0, true, false, false},
                          {-1, false, false, false}};
    for (const Case& c : cases) {
        SelectItem(o.DefAcceptType, c.item);
        EXPECT_EQ(o.DefAcceptCoef->isEnabled(), c.coef) << c.item;
        EXPECT_EQ(o.DefAcceptSize->isEnabled(), c.size) << c.item;
        EXPECT_EQ(o.DefAcceptUnit->isEnabled(), c.unit) << c.item;
        // The small-group choice follows the same rule as the accept choice, so one row serves
        // both.
        SelectItem(o.DefSmallType, c.item);
        EXPECT_EQ(o.DefSmallCoef->isEnabled(), c.coef) << c.item;
        EXPECT_EQ(o.DefSmallSize->isEnabled(), c.size) << c.item;
        EXPECT_EQ(o.DefSmallUnit->isEnabled(), c.unit) << c.item;
    }
    // The time limit has its own switch: the box and its caption are enabled by the check mark,
    // independent of the two radio groups.
    o.DefTimeOut->setChecked(true);
    EXPECT_TRUE(o.DefMaxTime->isEnabled());
    EXPECT_TRUE(o.TimeUnit->isEnabled());
    o.DefTimeOut->setChecked(false);
    EXPECT_FALSE(o.DefMaxTime->isEnabled());
}

TEST(MainForm, CriticalPriorityAsksFirst)
{
    MainWindow form;
    OptionsPanel& o = *Find<OptionsPanel>(form, "Options");
    int asked = 0;
    // Stands in for the user's answer. A refusal must put the slider back to 1, where it stood
    // before, and that move back must not ask again, which is why the count is still 1 afterwards.
    o.AskCritical = [&] {
        ++asked;
        return false;
    };
    o.PriorityTrack->setValue(3);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(o.PriorityTrack->value(), 1);
    EXPECT_EQ(o.PriorityLabel->text(), QStringLiteral("(normal)"));

    // The counter carries on from the first callback, so a second question brings it to 2.
    o.AskCritical = [&] {
        ++asked;
        return true;
    };
    o.PriorityTrack->setValue(3);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(o.PriorityTrack->value(), 3);
    EXPECT_EQ(o.PriorityLabel->text(), QStringLiteral("(critial)"));

    // Starting from 3, each position differs from the one before it. That matters because a slider
    // reports a change only when its value really changes, and the label would otherwise not be
    // put to the test.
    const std::pair<int, const char*> names[] = {{0, "(low)"}, {2, "(high)"}, {1, "(normal)"}};
    for (auto [position, name] : names) {
        o.PriorityTrack->setValue(position);
        EXPECT_EQ(o.PriorityLabel->text(), QString::fromLatin1(name));
    }
    EXPECT_EQ(asked, 2); // only position 3 asks
}

TEST(MainForm, SpellTheMinutes)
{
    MainWindow form;
    OptionsPanel& o = *Find<OptionsPanel>(form, "Options");
    // Empty text and 0 count as singular along with 1; the plural begins at 2. The box starts with
    // 5, so the first row already has to change the caption.
    const std::pair<const char*, const char*> cases[] = {
        {"", "minute"}, {"0", "minute"}, {"1", "minute"}, {"2", "minutes"}, {"999", "minutes"}};
    for (auto [text, word] : cases) {
        o.DefMaxTime->setText(QString::fromLatin1(text));
        EXPECT_EQ(o.TimeUnit->text(), QString::fromLatin1(word)) << text;
    }
    QString reported;
    // Catches the message in a local string instead of showing it, so the test can tell that an
    // error was raised without depending on its wording.
    o.ReportError = [&](const QString& message) { reported = message; };
    // setText does not pass through the key filter, so text that could never be typed can still
    // arrive and has to be handled when the caption is worked out. The caption left by the last
    // row, 999, is "minutes", and that is what must remain.
    o.DefMaxTime->setText(QStringLiteral("x1")); // pasted
    EXPECT_FALSE(reported.isEmpty());
    EXPECT_EQ(o.TimeUnit->text(), QStringLiteral("minutes")); // keeps its caption
}

TEST(MainForm, FoldAndResetLeaveWhatTheyShould)
{
    MainWindow form;
    Find<QAction>(form, "mnOptions")->trigger();
    EXPECT_EQ(Find<QWidget>(form, "MainPanel")->height(), 268);
    EXPECT_TRUE(Find<QAction>(form, "mnOptions")->isChecked());
    Find<QAction>(form, "mnOptions")->trigger();
    EXPECT_EQ(Find<QWidget>(form, "MainPanel")->height(), 54);

    // From here the window is moved away from its defaults in five ways: unfolded, on top, a size,
    // a unit and a factor. Only the factor belongs to what ResetOptions restores, so the other
    // four must come through unchanged.
    Find<QAction>(form, "mnOptions")->trigger();
    Find<QAction>(form, "mnStayOnTop")->trigger();
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    Find<QLineEdit>(form, "Edit")->setText(QStringLiteral("1,44"));
    Find<QComboBox>(form, "CbUnit")->setCurrentIndex(2);
    Find<OptionsPanel>(form, "Options")->DefAcceptCoef->setText(QStringLiteral("0.5"));
    Find<OptionsPanel>(form, "Options")->ResetOptions();
    EXPECT_EQ(Find<OptionsPanel>(form, "Options")->DefAcceptCoef->text(), QStringLiteral("0.001"));
    // The comma survives as typed; the reset must not rewrite or reformat the size box.
    EXPECT_EQ(Find<QLineEdit>(form, "Edit")->text(), QStringLiteral("1,44"));
    EXPECT_EQ(Find<QComboBox>(form, "CbUnit")->currentIndex(), 2);
    EXPECT_EQ(Find<QWidget>(form, "MainPanel")->height(), 268);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    // The same action switches the flag off again, so the command is a toggle.
    Find<QAction>(form, "mnStayOnTop")->trigger();
    EXPECT_FALSE(form.windowFlags() & Qt::WindowStaysOnTopHint);
}

// Opens a menu of the bar and clicks one of its entries, as the user does.
void ChooseFromMenu(QMainWindow& form, const QString& title, const QString& entry)
{
    // Titles and entries are matched on their full text, including the ampersand that marks the
    // access key, so a caller passes "&Groups" and not "Groups".
    QMenuBar* bar = form.menuBar();
    QAction* opener = nullptr;
    for (QAction* action : bar->actions())
        if (action->text() == title)
            opener = action;
    // A failed ASSERT here leaves only this helper, not the calling test, which then goes on and
    // fails at its own checks.
    ASSERT_TRUE(opener && opener->menu()) << title.toStdString();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(opener).center());
    QMenu* menu = opener->menu();
    // The popup needs to be on screen before its entries can be clicked at their positions, hence
    // the wait of up to two seconds.
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == entry)
            chosen = action;
    ASSERT_NE(chosen, nullptr) << entry.toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(chosen).center());
    // Waits for the popup to go away, so that the caller's next step meets the main window and not
    // an open menu.
    ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 2000));
}

TEST(MainForm, FoldingGivesBackTheHeightUnfoldingTook)
{
    struct FoldCase {
        const char* label;
        int height;     // the window's height before unfolding
        int userHeight; // the height the user gives it while unfolded; 0: none
        bool byKey;     // Ctrl+O, else the menu
        bool grows;     // 300 is less than the unfolded panel alone with the bars
    };
    // The rule under test is that folding gives back exactly what unfolding took, and nothing the
    // user added. If a 300 high window grows by some amount and the user then drags it to 650,
    // folding must leave 650 minus that amount. At 513 nothing is taken, so a window dragged to
    // 700 stays at 700.
    const FoldCase cases[] = {{"tall enough", 513, 0, false, false},
                              {"short", 300, 0, false, true},
                              {"short, by the key", 300, 0, true, true},
                              {"shortest", 0, 0, false, true},
                              {"short, made taller while unfolded", 300, 650, false, true},
                              {"tall, made taller while unfolded", 513, 700, false, false}};
    for (const FoldCase& c : cases) {
        MainWindow form;
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // A height of 0 in the table stands for the smallest the window allows, which is asked
        // from the form itself.
        form.resize(form.width(), c.height ? c.height : form.minimumHeight());
        QApplication::processEvents();
        // Measured after the events have run instead of taken from the table, because the window
        // may not end up at exactly the requested height.
        const int before = form.height();
        // Toggles the panel by the route the row names, so the first call opens it and the second
        // closes it. An ASSERT inside returns from the lambda alone, which is why the state is
        // asserted again after each call.
        const auto fold = [&] {
            if (c.byKey) {
                // A shortcut is delivered only in the active window, so the window has to be
                // activated before the key is sent.
                form.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
                QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
            } else {
                ChooseFromMenu(form, QStringLiteral("&Groups"), QStringLiteral("&Options ..."));
            }
            QApplication::processEvents();
        };

        fold();
        ASSERT_TRUE(form.OptionsUnfolded()) << c.label;
        // The whole panel shows, and the tree and list below keep some room.
        EXPECT_EQ(Find<QWidget>(form, "MainPanel")->height(), 268) << c.label;
        EXPECT_GT(Find<QWidget>(form, "TreeGroups")->height(), 0) << c.label;
        EXPECT_GE(form.height(), before) << c.label;
        // This difference is the amount that folding must hand back later, so it is read before
        // the user's own resize can blur it.
        const int took = form.height() - before;
        // Only a window too short for the panel grows.
        EXPECT_EQ(took > 0, c.grows) << c.label << " (took " << took << ")";
        if (c.userHeight) {
            form.resize(form.width(), c.userHeight);
            QApplication::processEvents();
        }
        // Read after the user's resize, so the expected height after folding keeps whatever the
        // user added.
        const int open = form.height();

        fold();
        ASSERT_FALSE(form.OptionsUnfolded()) << c.label;
        EXPECT_EQ(form.height(), open - took) << c.label << " (took " << took << ")";
        EXPECT_EQ(Find<QWidget>(form, "MainPanel")->height(), 54) << c.label;
    }
}

// The "..." button beside the groups folder asks the folder browser; a
// cancelled browser leaves the path as it was.
TEST(MainForm, FolderButtonTakesTheBrowsersChoice)
{
    MainWindow form;
    RecordingPrompts prompts;
    form.SetPrompts(&prompts);
    auto* options = Find<OptionsPanel>(form, "Options");
    options->DefGroupPath->setText(QStringLiteral("/before"));
    struct Case {
        QString Chosen;
        QString Expected;
    } const cases[] = {
        {QString(), QStringLiteral("/before")},
        {QStringLiteral("/chosen/folder"),
         QDir::toNativeSeparators(QStringLiteral("/chosen/folder"))},
    };
    // Both rows share one form, so their order counts: the untouched "/before" can only be seen
    // before the second row replaces it.
    for (const Case& c : cases) {
        prompts.ChosenFolder = c.Chosen;
        QTest::mouseClick(options->SpeedButton1, Qt::LeftButton);
        EXPECT_EQ(options->DefGroupPath->text(), c.Expected) << c.Chosen.toStdString();
    }
    // One entry per click, the cancelled one included: the browser was really asked both times.
    EXPECT_EQ(prompts.Browsed, (QStringList{QStringLiteral("Groups directory"),
                                            QStringLiteral("Groups directory")}));
}

TEST(HelpBox, PagesHaveTheirHeightsAndStyledLines)
{
    HelpBox help;
    // The heights and line counts belong together: each page comes to 15 pixels per line, as in 28
    // x 15 = 420, 32 x 15 = 480 and 51 x 15 = 765. Adding or removing a help line therefore
    // changes both numbers of its row.
    const std::tuple<void (HelpBox::*)(), int, int> pages[] = {{&HelpBox::DrawSortiva, 420, 28},
                                                               {&HelpBox::DrawOptions, 480, 32},
                                                               {&HelpBox::DrawPrinciple, 765, 51}};
    for (auto [draw, height, lines] : pages) {
        (help.*draw)();
        EXPECT_EQ(help.PageHeight(), height);
        EXPECT_EQ(static_cast<int>(help.DrawnLines().size()), lines);
    }

    // The loop ended on the principle page, so the first page has to be drawn again before its
    // lines are looked up by index.
    help.DrawSortiva();
    const StyledLine& heading = help.DrawnLines()[10];
    EXPECT_EQ(heading.Text, QStringLiteral("Working mode"));
    EXPECT_TRUE(heading.Bold);
    EXPECT_TRUE(heading.Underline);
    EXPECT_FALSE(help.DrawnLines()[11].Bold);
    EXPECT_EQ(help.DrawnLines()[3].Text,
              QStringLiteral("        Sortiva is a program that allows to create groups of items"));
    EXPECT_EQ(help.DrawnLines()[8].Text, QString(55, u'_'));

    help.DrawOptions();
    EXPECT_EQ(help.DrawnLines()[3].Text, QStringLiteral("Tolerance limit"));
    EXPECT_TRUE(help.DrawnLines()[3].Bold);
    EXPECT_FALSE(help.DrawnLines()[3].Underline);
    // Index 31 is the last of the 32 lines on this page, and it holds a single space instead of
    // being empty.
    EXPECT_EQ(help.DrawnLines()[31].Text, QStringLiteral(" "));

    // Marker rules: no letters draws plain; a second marker is an ordinary character.
    const StyledLine plain = ParseStyledLine(QStringLiteral(u"\u00a4plain"));
    EXPECT_EQ(plain.Text, QStringLiteral("plain"));
    EXPECT_FALSE(plain.Bold || plain.Underline);
    const StyledLine twice = ParseStyledLine(QStringLiteral(u"UB\u00a4a\u00a4b"));
    EXPECT_EQ(twice.Text, QStringLiteral(u"a\u00a4b"));
    EXPECT_TRUE(twice.Bold && twice.Underline);
    // Letters other than the style ones are accepted without making the line bold.
    EXPECT_FALSE(ParseStyledLine(QStringLiteral(u"xy\u00a4z")).Bold);
}

TEST(HelpBox, OpensBesideTheMainWindowOnItsFirstPage)
{
    MainWindow form;
    form.show();
    // Leaves the hidden box on its longest page, so that finding the first page later proves that
    // opening the box resets it.
    Find<HelpBox>(form, "HelpBox")->btPrinciple->click();
    Find<QAction>(form, "Aide1")->trigger(); // Help > Help
    // The frame is used so that title bar and borders count. Left plus width is the first column
    // beyond the window, whereas QRect::right() would give one less.
    const QRect main = form.frameGeometry();
    EXPECT_EQ(Find<HelpBox>(form, "HelpBox")->frameGeometry().left(), main.left() + main.width());
    EXPECT_EQ(Find<HelpBox>(form, "HelpBox")->frameGeometry().top(), main.top());
    EXPECT_TRUE(Find<HelpBox>(form, "HelpBox")->isVisible());
    // 420 is the height of the first page; the principle page chosen above would give 765.
    EXPECT_EQ(Find<HelpBox>(form, "HelpBox")->PageHeight(), 420);
    EXPECT_TRUE(Find<HelpBox>(form, "HelpBox")->btSortiva->isChecked());
    Find<HelpBox>(form, "HelpBox")->btOK->click();
    EXPECT_FALSE(Find<HelpBox>(form, "HelpBox")->isVisible());
}

// A small tree for drops: a folder of 10 + hidden 20 bytes, an empty folder,
// a file whose name is not valid UTF-8.
class Drops : public ::testing::Test {
protected:
    // Creating "folder/sub" makes "folder" as well. Each stream is a temporary that closes at the
    // end of its statement, so the bytes are in the file before a test measures it.
    void SetUp() override
    {
        fs::create_directories(root_ / "folder/sub");
        fs::create_directories(root_ / "empty");
        std::ofstream(root_ / "folder/ten.txt") << std::string(10, 'x');
        std::ofstream(root_ / "folder/sub/.hidden") << std::string(20, 'x');
        std::ofstream(root_ / odd_) << std::string(1000, 'x');
    }
    // Gives the full path as the plain byte string that the drop calls take and PathOf returns.
    std::string P(const std::string& name) const { return (root_ / name).string(); }

    sortiva::testing::TempFolder folder_{"drop"};
    // Refers to the path held by folder_, so folder_ has to stay declared above it: members are
    // initialised in the order they are declared.
    const fs::path& root_ = folder_.Path();
    // The byte E9 starts a longer sequence in UTF-8, but a period follows, so the name cannot be
    // decoded. A path that went through a decoded string on its way would come back changed and
    // fail the comparisons.
    const std::string odd_ = "caf\xe9.txt";
};

TEST_F(Drops, OneItem)
{
    MainWindow form;
    Find<DropList>(form, "FileList")->DropFiles({P(odd_)});
    ASSERT_EQ(form.Document().Items.size(), 1u);
    const sortiva::FileItem& item = form.Document().Items[0];
    EXPECT_EQ(form.Document().PathOf(item), P(odd_)); // the bytes, untouched
    EXPECT_EQ(item.Size, 1000u);
    // No run has taken place, so the item belongs to no group or package yet, and both numbers are
    // 0.
    EXPECT_EQ(item.Group, 0u);
    EXPECT_EQ(item.Package, 0u);
    EXPECT_FALSE(item.Removed);
    EXPECT_EQ(Find<FileListModel>(form, "Rows")->rowCount(), 1);
    // Column 0 of the rows carries the path and the icon, column 1 the size in bytes.
    EXPECT_EQ(Find<FileListModel>(form, "Rows")->index(0, 1).data().toString(),
              QStringLiteral("1000"));
    EXPECT_FALSE(Find<FileListModel>(form, "Rows")
                     ->index(0, 0)
                     .data(Qt::DecorationRole)
                     .value<QIcon>()
                     .isNull());
    EXPECT_EQ(Find<QLabel>(form, "StatusPanel1")->text(), QStringLiteral("1 file"));
}

TEST_F(Drops, ThreeItemsArriveInReverseOrder)
{
    MainWindow form;
    Find<DropList>(form, "FileList")->DropFiles({P("folder"), P("empty"), P(odd_)});
    ASSERT_EQ(form.Document().Items.size(), 3u);
    // The last path of the drop becomes the first item: folder, empty, odd goes in, and odd,
    // empty, folder is stored.
    EXPECT_EQ(form.Document().PathOf(form.Document().Items[0]), P(odd_));
    EXPECT_EQ(form.Document().PathOf(form.Document().Items[1]), P("empty"));
    EXPECT_EQ(form.Document().Items[1].Size, 0u);
    EXPECT_EQ(form.Document().PathOf(form.Document().Items[2]), P("folder"));
    // A folder counts with everything beneath it: 10 bytes in ten.txt plus 20 in the hidden file
    // one level down.
    EXPECT_EQ(form.Document().Items[2].Size, 30u);
    EXPECT_EQ(Find<QLabel>(form, "StatusPanel1")->text(), QStringLiteral("3 files"));
    // The sum is 1000 + 0 + 30 = 1030 bytes, shown as a whole number of Kb.
    EXPECT_EQ(Find<QLabel>(form, "StatusPanel2")->text(), QStringLiteral("1 Kb"));

    // A later drop goes below; a path that is gone is listed with size 0.
    Find<DropList>(form, "FileList")->DropFiles({P("missing")});
    ASSERT_EQ(form.Document().Items.size(), 4u);
    EXPECT_EQ(form.Document().PathOf(form.Document().Items[3]), P("missing"));
    EXPECT_EQ(form.Document().Items[3].Size, 0u);
    EXPECT_EQ(Find<FileListModel>(form, "Rows")->rowCount(), 4);
    EXPECT_EQ(Find<FileListModel>(form, "Rows")->index(3, 0).data().toString(),
              QString::fromStdString(P("missing")));
    EXPECT_EQ(Find<QLabel>(form, "StatusPanel1")->text(), QStringLiteral("4 files"));
}

TEST_F(Drops, PullProtocol)
{
    DropList list;
    std::vector<std::string> seen;
    int passes = 0;
    // The connection is kept so that it can be cut before the second drop, whose single path would
    // fail the count of 3 checked here.
    auto pull = QObject::connect(&list, &DropList::FilesDropped, &list, [&](DropList* sender) {
        EXPECT_EQ(sender->FileCount, 3);
        EXPECT_EQ(sender->FileName, "c"); // fetched before the event
        // The first name is already loaded when the signal arrives, so the loop reads FileName
        // before it calls NextFile. It sees c, b and a; the third NextFile finds nothing more,
        // sets NoMoreFiles, empties the name and leaves Remaining at -1.
        while (!sender->NoMoreFiles) {
            seen.push_back(sender->FileName);
            sender->NextFile();
            ++passes;
        }
        EXPECT_EQ(sender->FileName, "");
        EXPECT_EQ(sender->Remaining, -1);
    });
    list.DropFiles({"a", "b", "c"});
    // Can be checked straight after DropFiles because the handler has run by the time that call
    // returns.
    EXPECT_EQ(seen, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(passes, 3);

    // A long path arrives whole.
    const std::string longPath = "/" + std::string(300, 'p');
    QObject::disconnect(pull);
    int longPasses = 0;
    QObject::connect(&list, &DropList::FilesDropped, &list, [&](DropList* sender) {
        EXPECT_EQ(sender->FileName, longPath);
        ++longPasses;
    });
    list.DropFiles({longPath});
    EXPECT_EQ(longPasses, 1);
}

TEST_F(Drops, RealDropEventKeepsTheBytesAndIsRefusedDuringARun)
{
    MainWindow form;
    QMimeData data;
    QUrl url;
    url.setScheme(QStringLiteral("file"));
    // The name is percent-encoded byte by byte with the slashes kept, so E9 travels as %E9.
    // Putting the raw name through a decoded string would lose that byte before the drop even
    // began.
    url.setPath(QString::fromLatin1(QByteArray(P(odd_).c_str()).toPercentEncoding("/")),
                QUrl::TolerantMode);
    data.setUrls({url, QUrl(QStringLiteral("https://example.org/x"))});
    // The web address in the same data is left out; only the local file yields a path.
    EXPECT_EQ(DropList::LocalPaths(&data), (std::vector<std::string>{P(odd_)}));

    form.show();
    // In a scrolling view the viewport is the widget that receives drag and drop events, so they
    // are sent there and not to the list itself.
    QWidget* target = Find<DropList>(form, "FileList")->viewport();
    // Sends the drop even when the enter event was refused. The list therefore has to turn down
    // the drop as well, which the empty document after the first call confirms.
    const auto drag = [&] {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return enter.isAccepted();
    };
    // Sets the refusal directly instead of starting a run, so no timing is involved.
    Find<DropList>(form, "FileList")->SetDropsAllowed(false);
    EXPECT_FALSE(drag()); // the no-drop cursor
    EXPECT_TRUE(form.Document().Items.empty());

    Find<DropList>(form, "FileList")->SetDropsAllowed(true);
    EXPECT_TRUE(drag());
    ASSERT_EQ(form.Document().Items.size(), 1u);
    EXPECT_EQ(form.Document().PathOf(form.Document().Items[0]), P(odd_));
    EXPECT_EQ(form.Document().Items[0].Size, 1000u);
}

TEST_F(Drops, PathsGivenOnTheCommandLineArriveAsTheirDrop)
{
    // These absolute paths serve twice: as the urls of the drop and as the result expected from
    // the command line.
    const std::vector<std::string> paths{P("folder"), P("empty"), P(odd_), P("missing")};
    MainWindow dropped;
    dropped.show();
    ASSERT_TRUE(DragAndDrop(Find<DropList>(dropped, "FileList")->viewport(), *FileUrls(paths),
                            QPoint(10, 10))
                    .Dropped);
    ASSERT_EQ(dropped.Document().Items.size(), 4u);

    // As a terminal passes them: relative to its folder, written loosely.
    const CommandLine line =
        ReadCommandLine({"sortiva", "folder", "./empty", odd_, "missing/"}, root_.string());
    ASSERT_FALSE(line.Exit);
    // The leading "./" and the trailing slash are gone, and the names are joined to the given
    // folder. "missing" is kept although nothing exists there.
    EXPECT_EQ(line.Paths, paths);
    MainWindow given;
    given.show();
    EXPECT_TRUE(given.DropPaths(line.Paths));
    // Compares the complete items in order, so the command-line route must reverse the paths just
    // as the drop does.
    EXPECT_EQ(given.Document().Items, dropped.Document().Items);
    ASSERT_EQ(Find<FileListModel>(given, "Rows")->rowCount(),
              Find<FileListModel>(dropped, "Rows")->rowCount());
    // Equal items could still be displayed differently, so the path and size texts of every row
    // are compared too.
    for (int r = 0; r < Find<FileListModel>(given, "Rows")->rowCount(); ++r)
        for (int column : {0, 1})
            EXPECT_EQ(Find<FileListModel>(given, "Rows")->index(r, column).data(),
                      Find<FileListModel>(dropped, "Rows")->index(r, column).data());
    EXPECT_EQ(Find<QLabel>(given, "StatusPanel1")->text(),
              Find<QLabel>(dropped, "StatusPanel1")->text());
    EXPECT_EQ(Find<QLabel>(given, "StatusPanel2")->text(),
              Find<QLabel>(dropped, "StatusPanel2")->text());
}

TEST(CommandLine, VersionHelpPathsAndStrayOptions)
{
    // The folder is only used as text to join relative paths to, so it need not exist.
    const std::string here = "/home/u/d";
    const std::string version = std::string("sortiva ") + sortiva::kVersion + "\n";
    struct Case {
        std::vector<std::string> arguments;
        bool exit;
        std::string output; // its start
        std::vector<std::string> paths;
        bool warned;
    };
    // Version and help end the program and drop any paths given with them. Loose paths are tidied,
    // as "y//z/." becomes "y/z", but a leading ".." stays because it is not resolved. An unknown
    // option only raises a warning while the paths around it still count, and after "--" even
    // "--version" is taken as a file name.
    const Case cases[] = {
        {{"sortiva", "--version"}, true, version, {}, false},
        {{"sortiva", "-v", "/a"}, true, version, {}, false},
        {{"sortiva", "--help"}, true, "Usage: sortiva", {}, false},
        {{"sortiva"}, false, "", {}, false},
        {{"sortiva", "/a/b", "rel", "./x/", "y//z/.", "../up", "caf\xe9", "/"},
         false,
         "",
         {"/a/b", here + "/rel", here + "/x", here + "/y/z", here + "/../up", here + "/caf\xe9",
          "/"},
         false},
        {{"sortiva", "--frobnicate", "/a", "-q"}, false, "", {"/a"}, true},
        {{"sortiva", "--", "--version", "-h"},
         false,
         "",
         {here + "/--version", here + "/-h"},
         false},
    };
    for (const Case& c : cases) {
        const CommandLine line = ReadCommandLine(c.arguments, here);
        // Labels a failure with the first real argument, since element 0 is the program's name in
        // each row.
        const std::string shown = c.arguments.size() > 1 ? c.arguments[1] : "(none)";
        EXPECT_EQ(line.Exit, c.exit) << shown;
        // Only the beginning is compared, so the text after "Usage: sortiva" can change without
        // touching the table.
        EXPECT_EQ(line.Output.substr(0, c.output.size()), c.output) << shown;
        EXPECT_EQ(line.Paths, c.paths) << shown;
        EXPECT_EQ(!line.Warning.empty(), c.warned) << shown;
    }
    EXPECT_EQ(ReadCommandLine({"sortiva", "--version"}, here).ExitCode, 0);
}

TEST(Look, BevelsStretchWithTheWindow)
{
    MainWindow form;
    form.show();
    Find<QAction>(form, "mnOptions")->trigger(); // both lines in sight
    // The widths go down as well as up, so a line that grows with the window but does not shrink
    // again would be caught.
    for (int width : {700, 413, 1000, 520}) {
        form.resize(width, 513);
        // Lets the pending resize and layout work finish; without it the widths could still be
        // those of the round before.
        QApplication::processEvents();
        EXPECT_EQ(Find<QWidget>(form, "MainPanel")->width(), width);
        EXPECT_EQ(Find<QFrame>(form, "Bevel1")->width(), width);
        EXPECT_EQ(Find<QFrame>(form, "Bevel2")->width(), width);
    }
}

TEST(AboutBox, ShowsNameAndVersion)
{
    MainWindow form;
    AboutBox about(&form);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about.size(), QSize(233, 162));
    // Gathers the texts of all labels in the box, so the check depends on neither their names nor
    // their order.
    QStringList texts;
    for (QLabel* label : about.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Sortiva")));
    // The number is written out here, whereas the command-line test builds its text from kVersion,
    // so a new version in the box means changing this line.
    EXPECT_TRUE(texts.contains(QStringLiteral("Version 1.1")));
}

} // namespace
