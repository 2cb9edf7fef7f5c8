// Where the window stands from one start to the next. The test screen's
// windows have frames, so a frame's height mistaken for a move shows.

#include "FindWidget.h"
#include "MainWindow.h"
#include "UiTestHooks.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

using namespace sortiva;

namespace {

struct PlaceCase {
    const char* label;
    bool stayOnTop;
    QSize size;
};

class WindowPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(WindowPlace, EachStartPutsTheWindowWhereItWas)
{
    const PlaceCase& c = GetParam();
    QRect first;
    {
        MainWindow form;
        form.resize(c.size);
        form.move(150, 60);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        if (c.stayOnTop) // chosen from the menu, as a user does
            Find<QAction>(form, "mnStayOnTop")->trigger();
        QApplication::processEvents();
        first = form.frameGeometry();
        ASSERT_NE(first, form.geometry()); // the frame is there to be mistaken
        EXPECT_EQ(first.topLeft(), QPoint(150, 60)) << c.label;
    }
    for (int start = 2; start <= 4; ++start) {
        MainWindow form;
        EXPECT_EQ(Find<QAction>(form, "mnStayOnTop")->isChecked(), c.stayOnTop);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QApplication::processEvents();
        EXPECT_EQ(form.frameGeometry(), first) << c.label << ", start " << start;
        EXPECT_EQ(bool(form.windowFlags() & Qt::WindowStaysOnTopHint), c.stayOnTop);
    }
    EXPECT_TRUE(UiTestHooks::Errors.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Settings, WindowPlace,
                         ::testing::Values(PlaceCase{"StayOnTopDesign", true, {413, 513}},
                                           PlaceCase{"StayOnTopSmall", true, {413, 300}},
                                           PlaceCase{"StayOnTopLarge", true, {600, 530}},
                                           PlaceCase{"Ordinary", false, {413, 513}}),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) {
                             return std::string(info.param.label);
                         });

TEST(WindowPlaceToggle, StayOnTopNeitherMovesNorResizesTheShownWindow)
{
    MainWindow form;
    form.move(120, 40);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect before = form.frameGeometry();
    for (int k = 0; k < 4; ++k) {
        Find<QAction>(form, "mnStayOnTop")->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QApplication::processEvents();
        EXPECT_EQ(form.frameGeometry(), before) << k;
        EXPECT_TRUE(form.isVisible());
    }
}

} // namespace
