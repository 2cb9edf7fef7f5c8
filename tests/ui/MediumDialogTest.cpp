// The Medium dialog, driven as a user drives it: clicks on the list and the
// buttons, keys typed into the fields.

#include "MediumDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using sortiva::MediumChoice;
using sortiva::MediumDialog;

QListWidgetItem* Row(const MediumDialog& dialog, const QString& text)
{
    const auto found = dialog.Presets->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

void ClickRow(MediumDialog& dialog, const QString& text)
{
    QListWidgetItem* item = Row(dialog, text);
    ASSERT_NE(item, nullptr) << text.toStdString();
    dialog.Presets->scrollToItem(item);
    QTest::mouseClick(dialog.Presets->viewport(), Qt::LeftButton, {},
                      dialog.Presets->visualItemRect(item).center());
}

// Replaces what a field holds, as a user selecting all and typing does.
void Type(QLineEdit* field, const QString& text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

QPushButton* Ok(const MediumDialog& dialog)
{
    return dialog.Buttons->button(QDialogButtonBox::Ok);
}

const sortiva::MediumPreset& Preset(const char* name)
{
    return *sortiva::FindMediumPreset(name);
}

class MediumDialogTest : public ::testing::Test {
protected:
    void Open(const MediumChoice& current)
    {
        dialog_ = std::make_unique<MediumDialog>(nullptr, current);
        dialog_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    }
    std::unique_ptr<MediumDialog> dialog_;
};

TEST_F(MediumDialogTest, ListsNoneThenEveryPreset)
{
    Open({});
    EXPECT_EQ(dialog_->windowTitle(), "Medium");
    ASSERT_EQ(dialog_->Presets->count(), static_cast<int>(sortiva::MediumPresets().size()) + 1);
    EXPECT_EQ(dialog_->Presets->item(0)->text(), "None");
    EXPECT_EQ(dialog_->Presets->item(3)->text(), "CD-R 700 MB (80 min)");
}

// Choosing a preset fills the fields; OK gives the preset whole, capacity
// included, whatever was chosen before.
TEST_F(MediumDialogTest, ChoosingAPresetFillsTheFields)
{
    const struct {
        const char* name;
        const char* unit;
        const char* entry;
        const char* reserve;
    } cases[] = {
        {"cd700", "2048", "190", "442368"},
        {"fat32-32k", "32768", "32", "4211728"},
        {"diskette", "512", "32", "8710"},
    };
    for (const auto& c : cases) {
        Open(sortiva::ChoiceOfPreset(Preset("exfat-256k")));
        const sortiva::MediumPreset& preset = Preset(c.name);
        ClickRow(*dialog_, QString::fromUtf8(preset.DisplayName.data(),
                                             static_cast<qsizetype>(preset.DisplayName.size())));
        EXPECT_EQ(dialog_->AllocationUnit->text(), c.unit) << c.name;
        EXPECT_EQ(dialog_->EntryOverhead->text(), c.entry) << c.name;
        EXPECT_EQ(dialog_->Reserve->text(), c.reserve) << c.name;
        QTest::mouseClick(Ok(*dialog_), Qt::LeftButton);
        EXPECT_EQ(dialog_->result(), QDialog::Accepted) << c.name;
        EXPECT_EQ(dialog_->Choice(), sortiva::ChoiceOfPreset(preset)) << c.name;
    }
}

// The dialog opens on the choice in force, figures of one's own included,
// and gives it back unchanged when nothing is touched.
TEST_F(MediumDialogTest, OpensOnTheCurrentChoice)
{
    MediumChoice larger = sortiva::ChoiceOfPreset(Preset("fat32-32k"));
    larger.Capacity = 64ull << 30;
    larger.Figures.Reserve = 0;
    MediumChoice own;
    own.Figures.AllocationUnit = 4096;
    own.Figures.EntryOverhead = 100;
    own.Capacity = 1 << 20;
    const struct {
        MediumChoice current;
        int row;
        const char* unit;
        const char* reserve;
    } cases[] = {
        {{}, 0, "1", "0"},
        {larger, 1 + 10, "32768", "0"},
        // Figures of one's own are "None" with figures typed over it.
        {own, 0, "4096", "0"},
    };
    for (const auto& c : cases) {
        Open(c.current);
        EXPECT_EQ(dialog_->Presets->currentRow(), c.row) << c.unit;
        EXPECT_EQ(dialog_->AllocationUnit->text(), c.unit);
        EXPECT_EQ(dialog_->Reserve->text(), c.reserve);
        QTest::mouseClick(Ok(*dialog_), Qt::LeftButton);
        EXPECT_EQ(dialog_->Choice(), c.current) << c.unit;
    }
    ASSERT_EQ(sortiva::MediumPresets()[10].Name, "fat32-32k");
}

// A figure typed over a preset's replaces only that figure: the same kind of
// medium, its name and capacity kept. Over "None" it makes a medium of one's
// own from no overhead.
TEST_F(MediumDialogTest, TypedFiguresReplaceThePresets)
{
    Open({});
    ClickRow(*dialog_, "CD-R 650 MB (74 min)");
    Type(dialog_->AllocationUnit, "4096");
    Type(dialog_->Reserve, "1000");
    QTest::mouseClick(Ok(*dialog_), Qt::LeftButton);
    MediumChoice expected = sortiva::ChoiceOfPreset(Preset("cd650"));
    expected.Figures.AllocationUnit = 4096;
    expected.Figures.Reserve = 1000;
    EXPECT_EQ(dialog_->Choice(), expected);

    Open(sortiva::ChoiceOfPreset(Preset("dvd")));
    ClickRow(*dialog_, "None");
    Type(dialog_->EntryOverhead, "64");
    QTest::mouseClick(Ok(*dialog_), Qt::LeftButton);
    const MediumChoice own = dialog_->Choice();
    EXPECT_EQ(own.Name, "");
    EXPECT_EQ(own.Capacity, 0u);
    EXPECT_FALSE(own.IsNone());
    sortiva::Medium figures;
    figures.EntryOverhead = 64;
    EXPECT_EQ(own.Figures, figures);
}

// Figures that are no medium cannot be accepted: OK stays disabled and a
// line says why; letters never get into a field.
TEST_F(MediumDialogTest, FiguresThatAreNoMediumCannotBeAccepted)
{
    const struct {
        const char* preset;
        QLineEdit* MediumDialog::*field;
        const char* typed;
        const char* problem;
    } cases[] = {
        {"None", &MediumDialog::AllocationUnit, "0",
         "The allocation unit must be at least 1 byte."},
        {"None", &MediumDialog::EntryOverhead, "", "Each figure is a whole number of bytes."},
        {"Diskette 1.44 MB (FAT12)", &MediumDialog::Reserve, "1474560",
         "The medium would keep all of its 1474560 bytes for itself."},
    };
    for (const auto& c : cases) {
        Open({});
        ClickRow(*dialog_, c.preset);
        ASSERT_TRUE(Ok(*dialog_)->isEnabled());
        Type((*dialog_).*c.field, c.typed);
        EXPECT_FALSE(Ok(*dialog_)->isEnabled()) << c.problem;
        EXPECT_EQ(dialog_->Problem->text(), c.problem);
        EXPECT_TRUE(dialog_->Problem->isVisible());
        QTest::mouseClick(Ok(*dialog_), Qt::LeftButton);
        EXPECT_TRUE(dialog_->isVisible()) << c.problem;
        // Back to a usable figure, OK is offered again.
        Type((*dialog_).*c.field, "1");
        EXPECT_TRUE(Ok(*dialog_)->isEnabled()) << c.problem;
        EXPECT_FALSE(dialog_->Problem->isVisible());
    }
    Open({});
    Type(dialog_->Reserve, "12k4");
    EXPECT_EQ(dialog_->Reserve->text(), "124");
}

// Through the modal call: OK gives the choice, Escape and Cancel nothing.
TEST(MediumDialogAsk, OkGivesTheChoiceCancelNothing)
{
    const auto answer = [](const std::function<void(MediumDialog&)>& act) {
        QTimer::singleShot(0, [act] {
            auto* dialog = qobject_cast<MediumDialog*>(QApplication::activeModalWidget());
            if (dialog)
                act(*dialog);
        });
        return MediumDialog::Ask(nullptr, sortiva::ChoiceOfPreset(Preset("bd25")));
    };
    const auto ok = answer([](MediumDialog& d) {
        ClickRow(d, "CD-R 700 MB (80 min)");
        QTest::mouseClick(Ok(d), Qt::LeftButton);
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, sortiva::ChoiceOfPreset(Preset("cd700")));
    EXPECT_FALSE(answer([](MediumDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }));
    EXPECT_FALSE(answer([](MediumDialog& d) {
        QTest::mouseClick(d.Buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    }));
}

} // namespace
