#include "OptionsPanel.h"
#include "TempFolder.h"
#include "RunControl.h"
#include "TListViewDropFile.h"
#include "TMainForm.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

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
    TMainForm form;
    QStringList summaries;
    form.ReportSummary = [&](const QString& s) { summaries << s; };
    form.FileList->DropFiles({(root_ / "x/readme.txt").string(), (root_ / "y/readme.txt").string(),
                              (root_ / "big.bin").string()});
    form.Edit->setText(QStringLiteral("1"));
    form.CbUnit->setCurrentIndex(1); // 1 Kb: big.bin goes under "Not grouped"
    QSignalSpy ended(form.Run, &RunControl::RunEnded);
    form.BtGroup->click();
    ASSERT_TRUE(ended.wait(10000));

    form.Options->DefGroupPath->setText(QString::fromStdString((root_ / "out").string() + "/"));
    form.BtBuild->click();
    EXPECT_TRUE(fs::exists(root_ / "out/Sortiva.1/readme.txt"));
    EXPECT_TRUE(fs::exists(root_ / "out/Sortiva.1/readme (2).txt"));
    EXPECT_FALSE(fs::exists(root_ / "out/Sortiva.2")); // the "Not grouped" node
    ASSERT_EQ(summaries.size(), 1);
    EXPECT_TRUE(summaries[0].contains(QStringLiteral("readme (2).txt")));
    EXPECT_TRUE(fs::exists(root_ / "x/readme.txt")); // copied

    // Move: the items leave their places.
    SelectItem(form.Options->DefGroupType, 1);
    fs::remove_all(root_ / "out/Sortiva.1");
    summaries.clear();
    form.BtBuild->click();
    EXPECT_FALSE(fs::exists(root_ / "x/readme.txt"));
    EXPECT_TRUE(fs::exists(root_ / "out/Sortiva.1/readme.txt"));
}

TEST_F(WindowBuild, TargetThatIsNoFolderIsReplacedVisibly)
{
    TMainForm form;
    form.Options->DefGroupPath->setText(QString::fromStdString((root_ / "missing").string()));
    form.BuildGroups(); // no groups: only the path check happens
    EXPECT_EQ(form.Options->DefGroupPath->text(), OptionsPanel::DefaultGroupPath());
}

} // namespace
