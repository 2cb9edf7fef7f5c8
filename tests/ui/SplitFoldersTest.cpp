#include "DropList.h"
#include "FileListModel.h"
#include "FindWidget.h"
#include "MainWindow.h"
#include "OptionsPanel.h"
#include "RunControl.h"
#include "TempFolder.h"
#include "UserEvents.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace sortiva;

namespace {

namespace fs = std::filesystem;

// What the list shows in its path column, and its tooltips, sorted.
std::pair<QStringList, QStringList> Shown(MainWindow& form)
{
    auto* rows = Find<FileListModel>(form, "Rows");
    QStringList shown, tips;
    for (int row = 0; row < rows->rowCount(); ++row) {
        shown << rows->data(rows->index(row, 0), Qt::DisplayRole).toString();
        tips << rows->data(rows->index(row, 0), Qt::ToolTipRole).toString();
    }
    shown.sort();
    tips.sort();
    return {shown, tips};
}

struct SplitDrop {
    const char* When;
    bool Click; // the box is ticked with a click
    QStringList Shown;
};

// A 1800-byte folder dropped with 1000-byte groups: with the box ticked it
// comes apart into pieces that fit, shown by their path from its name on,
// and the run groups every piece; without it the folder is one item.
TEST(SplitFoldersFromTheWindow, TheTickedBoxTakesADroppedFolderApart)
{
    const sortiva::testing::TempFolder folder("split-window");
    const fs::path& root = folder.Path();
    for (const auto& [name, size] : std::vector<std::pair<const char*, std::size_t>>{
             {"V/a", 600}, {"V/b", 600}, {"V/sub/c", 300}, {"V/sub/d", 300}}) {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name) << std::string(size, 'x');
    }
    const QString base = QString::fromStdString(root.string()) + QStringLiteral("/");
    const std::vector<SplitDrop> cases = {
        {"ticked", true, {"V/a", "V/b", "V/sub"}},
        {"not ticked", false, {base + "V"}},
    };
    for (const SplitDrop& c : cases) {
        SCOPED_TRACE(c.When);
        MainWindow::Store().clear();
        MainWindow form;
        form.show();
        if (!form.OptionsUnfolded())
            Find<QAction>(form, "mnOptions")->trigger();
        auto* box = Find<OptionsPanel>(form, "Options")->SplitFolders;
        ASSERT_TRUE(box->isVisible());
        if (c.Click)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        EXPECT_EQ(box->isChecked(), c.Click);
        Find<QComboBox>(form, "CbUnit")->setCurrentIndex(0); // bytes
        auto* size = Find<QLineEdit>(form, "Edit");
        size->clear();
        QTest::keyClicks(size, QStringLiteral("1000"));

        const auto urls = sortiva::testing::FileUrls({(root / "V").string()});
        ASSERT_TRUE(sortiva::testing::DragAndDrop(Find<DropList>(form, "FileList")->viewport(),
                                                  *urls, QPoint(10, 10))
                        .Dropped);
        EXPECT_EQ(Shown(form).first, c.Shown);
        if (c.Click) {
            // The tooltip names the source itself.
            EXPECT_EQ(Shown(form).second,
                      (QStringList{base + "V/a", base + "V/b", base + "V/sub"}));
        }

        QSignalSpy ended(Find<RunControl>(form, "Run"), &RunControl::RunEnded);
        QTest::mouseClick(Find<QToolButton>(form, "BtGroup"), Qt::LeftButton);
        ASSERT_TRUE(ended.wait(20000));
        ASSERT_EQ(form.Document().Items.size(), static_cast<std::size_t>(c.Shown.size()));
        for (const FileItem& item : form.Document().Items) {
            EXPECT_EQ(item.Group == form.Document().NotGroupedNumber, !c.Click)
                << form.Document().PathOf(item);
            EXPECT_EQ(form.Document().Paths.Kept(item.Id) != 0, c.Click)
                << form.Document().PathOf(item); // what a build keeps
        }
    }
    // The box is stored with the other options.
    const MainWindow again;
    EXPECT_FALSE(Find<OptionsPanel>(again, "Options")->SplitFolders->isChecked());
    {
        MainWindow form;
        form.show();
        if (!form.OptionsUnfolded())
            Find<QAction>(form, "mnOptions")->trigger();
        auto* box = Find<OptionsPanel>(form, "Options")->SplitFolders;
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
    const MainWindow later;
    EXPECT_TRUE(Find<OptionsPanel>(later, "Options")->SplitFolders->isChecked());
}

// On a FAT32 stick a project holding a 4 GiB disk image would be "Not
// grouped" whole; with the box ticked the drop takes its folders apart down
// to the image, which alone is left out. The image is sparse.
TEST(SplitFoldersFromTheWindow, OnlyAFileTheMediumCannotStoreIsLeftOut)
{
    const sortiva::testing::TempFolder folder("split-window-fat");
    const fs::path& root = folder.Path();
    fs::create_directories(root / "P/vm");
    fs::create_directories(root / "P/src");
    std::ofstream(root / "P/vm/disk.img") << "";
    fs::resize_file(root / "P/vm/disk.img", std::uintmax_t{1} << 32);
    std::ofstream(root / "P/vm/notes.txt") << "n";
    std::ofstream(root / "P/src/main.c") << "int main;";

    MainWindow::Store().clear();
    MainWindow::Store().setValue(QStringLiteral("Medium"), QStringLiteral("fat32-32k"));
    MainWindow form;
    form.show();
    if (!form.OptionsUnfolded())
        Find<QAction>(form, "mnOptions")->trigger();
    auto* box = Find<OptionsPanel>(form, "Options")->SplitFolders;
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    ASSERT_TRUE(box->isChecked());
    Find<QComboBox>(form, "CbUnit")->setCurrentIndex(3); // Gb
    auto* size = Find<QLineEdit>(form, "Edit");
    size->clear();
    QTest::keyClicks(size, QStringLiteral("30"));

    const auto urls = sortiva::testing::FileUrls({(root / "P").string()});
    ASSERT_TRUE(sortiva::testing::DragAndDrop(Find<DropList>(form, "FileList")->viewport(), *urls,
                                              QPoint(10, 10))
                    .Dropped);
    EXPECT_EQ(Shown(form).first, (QStringList{"P/src", "P/vm/disk.img", "P/vm/notes.txt"}));

    QSignalSpy ended(Find<RunControl>(form, "Run"), &RunControl::RunEnded);
    QTest::mouseClick(Find<QToolButton>(form, "BtGroup"), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(20000));
    ASSERT_EQ(form.Document().Items.size(), 3u);
    for (const FileItem& item : form.Document().Items)
        EXPECT_EQ(item.Group == form.Document().NotGroupedNumber,
                  form.Document().PathOf(item).ends_with("disk.img"))
            << form.Document().PathOf(item);
    MainWindow::Store().clear();
}

} // namespace
