#include "OptionsPanel.h"
#include "TMainForm.h"
#include "UiTestHooks.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

void Store(const std::vector<std::pair<const char*, QVariant>>& values)
{
    QSettings store = TMainForm::Store();
    for (const auto& [name, value] : values)
        store.setValue(QLatin1String(name), value);
    store.sync();
}

TEST(Settings, FirstStartKeepsTheDefaultsAndTheEndWritesAll21)
{
    {
        TMainForm form;
        EXPECT_FALSE(form.OptionsUnfolded());
        EXPECT_EQ(form.CbUnit->currentText(), QStringLiteral("bytes"));
        EXPECT_EQ(form.Options->DefAcceptCoef->text(), QStringLiteral("0.001"));
        EXPECT_EQ(form.width(), 413);
        EXPECT_EQ(form.pos(), QPoint(200, 101));
        EXPECT_TRUE(UiTestHooks::Errors.isEmpty());
    }
    QSettings store = TMainForm::Store();
    const QStringList expected{"GroupSize", "Unit", "Options", "AcceptType", "AcceptCoef", "AcceptSize",
                               "AcceptUnit", "SmallCoef", "SmallType", "SmallSize", "SmallUnit",
                               "Priority", "Top", "Left", "Width", "Height", "TimeOut", "MaxTime",
                               "StayOnTop", "GroupType", "GroupPath"};
    QStringList keys = store.allKeys();
    keys.sort();
    QStringList sorted = expected;
    sorted.sort();
    EXPECT_EQ(keys, sorted);
    EXPECT_EQ(store.value("Options").toInt(), 0); // booleans as integers
    EXPECT_EQ(store.value("AcceptCoef").toString(), QStringLiteral("0.001"));
}

TEST(Settings, OnlyGroupSizeAndUnitStored)
{
    Store({{"GroupSize", QStringLiteral("1,44")}, {"Unit", 2}});
    TMainForm form;
    EXPECT_EQ(form.Edit->text(), QStringLiteral("1,44")); // kept as typed
    EXPECT_EQ(form.CbUnit->currentIndex(), 2);
    EXPECT_EQ(form.Options->DefAcceptCoef->text(), QStringLiteral("0.001"));
    EXPECT_EQ(form.Options->PriorityTrack->value(), 1);
}

TEST(Settings, RoundTripOfEveryValue)
{
    {
        TMainForm form;
        form.Edit->setText(QStringLiteral("1,44"));
        form.CbUnit->setCurrentIndex(2);
        form.mnOptions->trigger();
        SelectItem(form.Options->DefAcceptType, 1);
        form.Options->DefAcceptSize->setText(QStringLiteral("2,5"));
        form.Options->DefSmallUnit->setCurrentIndex(3);
        form.Options->PriorityTrack->setValue(2);
        form.Options->DefTimeOut->setChecked(true);
        form.Options->DefMaxTime->setText(QStringLiteral("12"));
        SelectItem(form.Options->DefGroupType, 1);
        form.Options->DefGroupPath->setText(QStringLiteral("/media/stick"));
        form.move(300, 150);
        form.resize(600, 520);
    }
    TMainForm form;
    EXPECT_EQ(form.Edit->text(), QStringLiteral("1,44"));
    EXPECT_EQ(form.CbUnit->currentIndex(), 2);
    EXPECT_TRUE(form.OptionsUnfolded());
    EXPECT_TRUE(form.mnOptions->isChecked());
    EXPECT_EQ(form.Options->DefAcceptType->checkedId(), 1);
    EXPECT_TRUE(form.Options->DefAcceptSize->isEnabled());
    EXPECT_EQ(form.Options->DefAcceptSize->text(), QStringLiteral("2,5"));
    EXPECT_EQ(form.Options->DefSmallUnit->currentIndex(), 3);
    EXPECT_EQ(form.Options->PriorityTrack->value(), 2);
    EXPECT_EQ(form.Options->PriorityLabel->text(), QStringLiteral("(high)"));
    EXPECT_TRUE(form.Options->DefTimeOut->isChecked());
    EXPECT_TRUE(form.Options->DefMaxTime->isEnabled());
    EXPECT_EQ(form.Options->TimeUnit->text(), QStringLiteral("minutes"));
    EXPECT_EQ(form.Options->DefGroupType->checkedId(), 1);
    EXPECT_EQ(form.Options->DefGroupPath->text(), QStringLiteral("/media/stick"));
    EXPECT_EQ(form.pos(), QPoint(300, 150));
    EXPECT_EQ(form.size(), QSize(600, 520));
}

TEST(Settings, WrongTypeStopsTheLoadingThere)
{
    Store({{"GroupSize", QStringLiteral("650")},
           {"AcceptCoef", QStringLiteral("0.01")},
           {"Priority", QStringLiteral("high")},
           {"TimeOut", 1},
           {"GroupPath", QStringLiteral("/data")}});
    TMainForm form;
    ASSERT_EQ(UiTestHooks::Errors.size(), 1);
    EXPECT_TRUE(UiTestHooks::Errors[0].contains(QStringLiteral("Priority")));
    EXPECT_EQ(form.Edit->text(), QStringLiteral("650"));                  // before it: applied
    EXPECT_EQ(form.Options->DefAcceptCoef->text(), QStringLiteral("0.01"));
    EXPECT_FALSE(form.Options->DefTimeOut->isChecked());                 // after it: defaults
    EXPECT_EQ(form.Options->DefGroupPath->text(), OptionsPanel::DefaultGroupPath());
}

TEST(Settings, MaxTimeThatIsNotAnIntegerStopsTheLoading)
{
    Store({{"MaxTime", QStringLiteral("1x")}, {"GroupPath", QStringLiteral("/data")}});
    TMainForm form;
    ASSERT_EQ(UiTestHooks::Errors.size(), 1);
    EXPECT_EQ(form.Options->DefMaxTime->text(), QStringLiteral("1x"));
    EXPECT_EQ(form.Options->DefGroupPath->text(), OptionsPanel::DefaultGroupPath());
}

TEST(Settings, OutOfRangeValuesAndTheCriticalQuestion)
{
    Store({{"Unit", 9}, {"AcceptType", 7}, {"SmallType", -5}, {"GroupType", 3},
           {"Priority", 3}, {"Width", 200}, {"StayOnTop", 1}});
    UiTestHooks::CriticalAnswer = false;
    TMainForm form;
    EXPECT_EQ(form.CbUnit->currentIndex(), -1);
    EXPECT_EQ(form.Options->DefAcceptType->checkedId(), 2); // above the last: the last
    EXPECT_EQ(form.Options->DefSmallType->checkedId(), -1); // below -1: none
    EXPECT_EQ(form.Options->DefGroupType->checkedId(), 1);
    EXPECT_EQ(UiTestHooks::CriticalAsked, 1);               // asked while loading
    EXPECT_EQ(form.Options->PriorityTrack->value(), 1);     // answered No
    EXPECT_EQ(form.width(), 413);
    EXPECT_TRUE(form.mnStayOnTop->isChecked());
    EXPECT_TRUE(UiTestHooks::Errors.isEmpty());
}

} // namespace
