// The window driven from the keyboard: Enter starts a run, Tab stops at a
// radio group's chosen item, every menu command has a shortcut that works,
// and Escape closes what those commands open.

#include "AboutBox.h"
#include "FindWidget.h"
#include "HelpBox.h"
#include "MainWindow.h"
#include "MediumDialog.h"
#include "OptionsPanel.h"
#include "RecordingPrompts.h"
#include "RunControl.h"
#include "TempFolder.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>

using namespace sortiva;

namespace {

const QSize Sizes[] = {{413, 513}, {413, 300}, {1200, 800}};

QString SizeName(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

void ShowActive(MainWindow& form, QSize size)
{
    form.resize(size);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
}

struct EnterCase {
    const char* label;
    const char* focused; // the control the key goes to
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

class EnterKey : public ::testing::TestWithParam<EnterCase> {};

TEST_P(EnterKey, StartsTheRun)
{
    const EnterCase& c = GetParam();
    sortiva::testing::TempFolder folder("enter");
    std::ofstream(folder.Path() / "a") << std::string(600, 'a');
    std::ofstream(folder.Path() / "b") << std::string(600, 'b');
    for (const QSize size : Sizes) {
        MainWindow form;
        ShowActive(form, size);
        form.DropPaths({(folder.Path() / "a").string(), (folder.Path() / "b").string()});
        auto* edit = Find<QLineEdit>(form, "Edit");
        edit->clear(); // the size stored by the round before
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClicks(edit, QStringLiteral("1000"));
        ASSERT_EQ(edit->text(), QStringLiteral("1000"));
        QWidget* target = Find<QWidget>(form, c.focused);
        target->setFocus(Qt::TabFocusReason);
        QSignalSpy ended(Find<RunControl>(form, "Run"), &RunControl::RunEnded);
        QTest::keyClick(target, c.key, c.modifiers);
        ASSERT_TRUE(ended.count() > 0 || ended.wait(10000))
            << c.label << " " << SizeName(size).toStdString();
        EXPECT_EQ(form.Document().NodeCount(), 3u) << c.label; // two groups of 600 under 1000
        EXPECT_EQ(edit->text(), QStringLiteral("1000"));       // the key typed nothing
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EnterKey,
    ::testing::Values(EnterCase{"ReturnInTheSizeBox", "Edit", Qt::Key_Return, Qt::NoModifier},
                      EnterCase{"KeypadEnterInTheSizeBox", "Edit", Qt::Key_Enter,
                                Qt::KeypadModifier},
                      EnterCase{"ReturnOnGroup", "BtGroup", Qt::Key_Return, Qt::NoModifier},
                      EnterCase{"EnterOnGroup", "BtGroup", Qt::Key_Enter, Qt::KeypadModifier},
                      EnterCase{"SpaceOnGroup", "BtGroup", Qt::Key_Space, Qt::NoModifier}),
    [](const ::testing::TestParamInfo<EnterCase>& info) { return std::string(info.param.label); });

// The radio button that Tab (or Shift+Tab) lands on in that group, starting
// from the Group button and going round the window.
QAbstractButton* TabbedInto(MainWindow& form, QButtonGroup* group, bool backwards)
{
    Find<QToolButton>(form, "BtGroup")->setFocus(Qt::TabFocusReason);
    for (int k = 0; k < 80; ++k) {
        QTest::keyClick(QApplication::focusWidget(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        for (QAbstractButton* button : group->buttons())
            if (button->hasFocus())
                return button;
    }
    return nullptr;
}

TEST(Keys, TabReachesTheCheckedItemOfEachRadioGroup)
{
    for (const QSize size : Sizes) {
        MainWindow form;
        ShowActive(form, size);
        if (!form.OptionsUnfolded()) // the round before left them unfolded
            QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
        ASSERT_TRUE(form.OptionsUnfolded());
        OptionsPanel& o = *Find<OptionsPanel>(form, "Options");
        struct GroupCase {
            QButtonGroup* group;
            int chosen; // clicked by the user; -1 = none selected
        };
        for (const GroupCase g : {GroupCase{o.DefAcceptType, 2}, GroupCase{o.DefSmallType, 1},
                                  GroupCase{o.DefGroupType, 1}, GroupCase{o.DefGroupType, -1}}) {
            if (g.chosen >= 0)
                QTest::mouseClick(g.group->button(g.chosen), Qt::LeftButton);
            else
                SelectItem(g.group, -1); // as a damaged setting leaves it
            QAbstractButton* expected = g.group->button(std::max(g.chosen, 0));
            for (const bool backwards : {false, true}) {
                QAbstractButton* landed = TabbedInto(form, g.group, backwards);
                EXPECT_EQ(landed, expected) << SizeName(size).toStdString() << " chosen "
                                            << g.chosen << (backwards ? " backwards" : "");
                // One more Tab leaves the group instead of visiting its other items.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                for (QAbstractButton* button : g.group->buttons())
                    EXPECT_FALSE(button->hasFocus()) << g.chosen;
            }
        }
        // The arrows still move the choice within a group.
        QTest::mouseClick(o.DefGroupType->button(0), Qt::LeftButton);
        QTest::keyClick(o.DefGroupType->button(0), Qt::Key_Down);
        EXPECT_EQ(o.DefGroupType->checkedId(), 1);
        QAbstractButton* landed = TabbedInto(form, o.DefGroupType, false);
        EXPECT_EQ(landed, o.DefGroupType->button(1))
            << (landed ? landed->text().toStdString() : std::string("none"));
    }
}

// Presses Escape on the modal dialog once it is up; records what it was.
void EscapeTheModal(QString& seen)
{
    QTimer::singleShot(0, [&seen] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        seen = QString::fromLatin1(modal->metaObject()->className());
        QTest::keyClick(modal, Qt::Key_Escape);
    });
}

TEST(Keys, EveryMenuCommandHasAWorkingShortcutAndEscapeClosesWhatItOpens)
{
    MainWindow form;
    RecordingPrompts prompts;
    form.SetPrompts(&prompts);
    ShowActive(form, Sizes[0]);
    for (QAction* menu : form.menuBar()->actions())
        for (QAction* command : menu->menu()->actions())
            if (!command->isSeparator()) {
                EXPECT_FALSE(command->shortcut().isEmpty()) << command->text().toStdString();
            }

    // The fold and the stay-on-top state flip with their keys.
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(form.OptionsUnfolded());
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    EXPECT_FALSE(form.OptionsUnfolded());
    QTest::keyClick(&form, Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    QTest::keyClick(&form, Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    // The commands that open a modal dialog: Escape closes it.
    struct ModalCase {
        const char* action;
        const char* dialog;
    };
    for (const ModalCase c : {ModalCase{"mnMedium", "sortiva::MediumDialog"},
                              ModalCase{"Apropos2", "sortiva::AboutBox"}}) {
        auto* action = Find<QAction>(form, c.action);
        QSignalSpy triggered(action, &QAction::triggered);
        QString seen;
        EscapeTheModal(seen);
        QTest::keySequence(&form, action->shortcut());
        EXPECT_EQ(triggered.count(), 1) << c.action;
        EXPECT_EQ(seen, QString::fromLatin1(c.dialog)) << c.action;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.action;
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    // Save lists without groups says so; Build without groups does nothing.
    QTest::keySequence(&form, Find<QAction>(form, "mnSaveLists")->shortcut());
    EXPECT_EQ(prompts.Informed.size(), 1);
    QSignalSpy built(Find<QAction>(form, "mnBuild"), &QAction::triggered);
    QTest::keySequence(&form, Find<QAction>(form, "mnBuild")->shortcut());
    EXPECT_EQ(built.count(), 1);

    // F1 opens the help beside the window; Escape closes it.
    QTest::keyClick(&form, Qt::Key_F1);
    auto* help = Find<HelpBox>(form, "HelpBox");
    ASSERT_TRUE(help->isVisible());
    help->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    // As the system delivers the key: to the active window, wherever its focus is.
    QTest::keyClick(help->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(help->isVisible());
}

} // namespace
