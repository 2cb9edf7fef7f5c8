#include "FileListModel.h"
#include "TempFolder.h"
#include "OptionsPanel.h"
#include "RunControl.h"
#include "TGroupTree.h"
#include "TListViewDropFile.h"
#include "TMainForm.h"
#include "TreeListHandlers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unistd.h>

namespace {

using sortiva::ByteCount;
using sortiva::ItemIndex;

// Items put straight into the window, as a drop would leave them.
void Fill(TMainForm& form, const std::vector<std::pair<std::string, ByteCount>>& items)
{
    std::vector<ItemIndex> rows;
    for (const auto& [path, size] : items) {
        sortiva::TFileItem item;
        item.Path = path;
        item.Size = size;
        rows.push_back(static_cast<ItemIndex>(form.ItemTable.size()));
        form.ItemTable.push_back(item);
    }
    form.Rows->AppendRows(rows);
    form.ShowTotals();
}

// Bytes, no tolerance, no merging.
void ExactBytes(TMainForm& form, const QString& size)
{
    form.Edit->setText(size);
    form.CbUnit->setCurrentIndex(0);
    SelectItem(form.Options->DefAcceptType, 2);
    SelectItem(form.Options->DefSmallType, 2);
}

bool RunAndWait(TMainForm& form)
{
    QSignalSpy ended(form.Run, &RunControl::RunEnded);
    form.BtGroup->click();
    return ended.wait(20000);
}

std::vector<ItemIndex> Groups(const sortiva::ItemTable& items)
{
    std::vector<ItemIndex> groups;
    for (const auto& item : items)
        groups.push_back(item.Group);
    return groups;
}

QStringList Listed(TMainForm& form)
{
    QStringList paths;
    for (int r = 0; r < form.Rows->rowCount(); ++r)
        paths << form.Rows->index(r, 0).data().toString();
    return paths;
}

// Holds the search at its first new best combination until the test lets it go.
class Gate : public sortiva::SearchHooks {
public:
    std::function<void()> AtGate; // run on the worker while it waits
    void BestReplaced(sortiva::RunFlags&, ByteCount) override
    {
        std::unique_lock lock(mutex_);
        if (std::exchange(passed_, true))
            return;
        if (AtGate)
            AtGate();
        reached_ = true;
        wake_.notify_all();
        wake_.wait(lock, [this] { return released_; });
    }
    bool Reached()
    {
        std::lock_guard lock(mutex_);
        return reached_;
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
    bool passed_ = false, reached_ = false, released_ = false;
};

TEST(GroupingFromTheWindow, SameGroupsAsTheEngine)
{
    namespace fs = std::filesystem;
    const sortiva::testing::TempFolder folder("run");
    const fs::path& root = folder.Path();
    const std::pair<const char*, std::size_t> files[] = {
        {"a/one", 700}, {"a/two", 200}, {"b/three", 650}, {"c", 300}, {"d", 90}, {"e/f/g", 1500}};
    for (auto [name, bytes] : files) {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name) << std::string(bytes, 'x');
    }
    TMainForm form;
    std::vector<std::string> drop;
    for (const char* name : {"a", "b", "c", "d", "e"})
        drop.push_back((root / name).string());
    form.FileList->DropFiles(drop);
    form.Edit->setText(QStringLiteral("1"));
    form.CbUnit->setCurrentIndex(1); // 1 Kb, default tolerance and merging

    sortiva::ItemTable engineTable = form.ItemTable;
    sortiva::RunFlags flags;
    sortiva::RunSettings settings;
    settings.GroupSizeText = "1";
    settings.Unit = 1;
    const sortiva::RunResult engine = GroupingRun(engineTable, settings, flags, sortiva::RunClock());

    ASSERT_TRUE(RunAndWait(form));
    EXPECT_EQ(form.ItemTable, engineTable);
    EXPECT_EQ(form.NotGroupedNumber, engine.NotGroupedNumber);
    ASSERT_EQ(form.TreeGroups->topLevelItemCount(), 1);
    QTreeWidgetItem* root0 = form.TreeGroups->Root();
    EXPECT_EQ(root0->text(0), QStringLiteral("Groups"));
    EXPECT_TRUE(root0->isExpanded());
    ASSERT_EQ(static_cast<std::size_t>(root0->childCount()), engine.Tree.Nodes.size() - 1);
    for (int i = 0; i < root0->childCount(); ++i) {
        EXPECT_EQ(root0->child(i)->text(0).toStdString(), engine.Tree.Nodes[i + 1].Caption);
        EXPECT_EQ(TGroupTree::NodeTotal(root0->child(i)), engine.Tree.Nodes[i + 1].Data);
    }
    EXPECT_EQ(root0->child(root0->childCount() - 1)->text(0), QStringLiteral("Not grouped"));
    EXPECT_EQ(form.Rows->rowCount(), 0); // the list is emptied
    EXPECT_EQ(form.BtGroup->text(), QStringLiteral("Group"));
    EXPECT_TRUE(form.StatusPanels[3]->text().endsWith(QStringLiteral(" ms")));
}

TEST(GroupingFromTheWindow, StopEndsTheSearchAndRestoresTheTable)
{
    TMainForm form;
    // Packages of small files, an item above the group, and a search that
    // has to think: the hard mix without tolerance.
    Fill(form, {{"big", 5000}, {"s1", 3}, {"s2", 2}, {"h1", 190}, {"h2", 170}, {"h3", 150},
                {"h4", 130}, {"h5", 110}, {"h6", 95}});
    ExactBytes(form, QStringLiteral("1000"));
    SelectItem(form.Options->DefSmallType, 1);
    form.Options->DefSmallSize->setText(QStringLiteral("4"));
    form.Options->DefSmallUnit->setCurrentIndex(0);
    Gate gate;
    form.Run->Hooks = &gate;

    QSignalSpy ended(form.Run, &RunControl::RunEnded);
    form.BtGroup->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.Reached(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.BtGroup->text() == QStringLiteral("Stop"); }, 5000));
    EXPECT_FALSE(form.BtClear->isEnabled());
    EXPECT_FALSE(form.BtCancel->isEnabled());
    EXPECT_FALSE(form.BtQuit->isEnabled());
    EXPECT_FALSE(form.FileList->DropsAllowed());
    EXPECT_FALSE(form.BtBuild->isEnabled());
    EXPECT_FALSE(form.close()); // refused while the run goes on
    form.BtGroup->click();      // Stop
    EXPECT_TRUE(form.Run->Flags.StopRequested);
    gate.Release();
    ASSERT_TRUE(ended.wait(10000));

    EXPECT_EQ(form.BtGroup->text(), QStringLiteral("Group"));
    EXPECT_TRUE(form.BtQuit->isEnabled());
    ASSERT_EQ(form.ItemTable.size(), 9u);
    EXPECT_EQ(form.ItemTable.back().Path, "big");
    EXPECT_EQ(form.ItemTable.back().Group, form.NotGroupedNumber);
    EXPECT_EQ(form.TreeGroups->Root()->child(0)->text(0), QStringLiteral("Not grouped"));
    for (const auto& item : form.ItemTable) {
        EXPECT_EQ(item.Package, 0u); // packages split again
        if (item.Path != "big") {
            EXPECT_EQ(item.Group, 0u); // the stopped cycle committed nothing
        }
    }
    // Selecting the root lists what the stop left in no group.
    form.TreeGroups->setCurrentItem(form.TreeGroups->Root());
    EXPECT_EQ(form.Rows->rowCount(), 8);
}

TEST(GroupingFromTheWindow, TimeLimitWithAnInjectedClockCommitsTheBest)
{
    TMainForm form;
    Fill(form, {{"a", 70}, {"b", 45}, {"c", 28}, {"d", 25}, {"e", 24}});
    ExactBytes(form, QStringLiteral("100"));
    form.Options->DefTimeOut->setChecked(true);
    form.Options->DefMaxTime->setText(QStringLiteral("1"));
    std::int64_t now = 1000;
    form.Run->Clock = sortiva::RunClock([&now] { return now; });
    Gate gate;
    gate.AtGate = [&now] { now += 61000; }; // the first best arrives a minute later
    form.Run->Hooks = &gate;

    QSignalSpy ended(form.Run, &RunControl::RunEnded);
    form.BtGroup->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.Reached(); }, 10000));
    form.Run->ClockTick(); // the timer's tick, on the window thread
    EXPECT_EQ(form.StatusPanels[3]->text(), QStringLiteral("00:01:01"));
    EXPECT_TRUE(form.Run->Flags.TimeUp);
    gate.Release();
    ASSERT_TRUE(ended.wait(10000));
    // The best so far, 70 + 28, is committed at once; then 45 + 25 + 24.
    EXPECT_EQ(Groups(form.ItemTable), (std::vector<ItemIndex>{1, 2, 1, 2, 2}));
    EXPECT_EQ(form.StatusPanels[3]->text(), QStringLiteral("00:01:01")); // longer than a second
}

TEST(GroupingFromTheWindow, EmptyMinutesBecomeZeroAndBadSizesStartNoRun)
{
    TMainForm form;
    Fill(form, {{"a", 5}});
    QString reported;
    form.Run->Report = [&](const QString& m) { reported = m; };
    form.Edit->setText(QStringLiteral("1.2.3")); // pasted
    form.BtGroup->click();
    EXPECT_FALSE(form.Busy());
    EXPECT_TRUE(reported.contains(QStringLiteral("not a number")));
    EXPECT_EQ(form.TreeGroups->topLevelItemCount(), 0);

    // An empty box is 0: everything with a size is set aside.
    form.Edit->clear();
    form.Options->DefMaxTime->clear();
    ASSERT_TRUE(RunAndWait(form));
    EXPECT_EQ(form.Options->DefMaxTime->text(), QStringLiteral("0"));
    EXPECT_EQ(form.ItemTable[0].Group, 1u);
    EXPECT_EQ(form.TreeGroups->Root()->child(0)->text(0), QStringLiteral("Not grouped"));
}

// group 1 (100) lists 10, 20 and 70; group 2 holds 50.
struct TwoGroups : ::testing::Test {
    TMainForm form;
    void SetUp() override
    {
        Fill(form, {{"seventy", 70}, {"fifty", 50}, {"twenty", 20}, {"ten", 10}});
        ExactBytes(form, QStringLiteral("100"));
        ASSERT_TRUE(RunAndWait(form));
        ASSERT_EQ(Group(1)->text(0), QStringLiteral("1.  100"));
        ASSERT_EQ(Group(2)->text(0), QStringLiteral("2.  50"));
        form.TreeGroups->setCurrentItem(Group(1));
    }
    QTreeWidgetItem* Group(int n) { return form.TreeGroups->Root()->child(n - 1); }
    QPoint PointOf(QTreeWidgetItem* node) { return form.TreeGroups->visualItemRect(node).center(); }
    void Select(const QStringList& names)
    {
        form.FileList->clearSelection();
        for (int r = 0; r < form.Rows->rowCount(); ++r)
            if (names.contains(form.Rows->index(r, 0).data().toString()))
                form.FileList->selectionModel()->select(
                    form.Rows->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

TEST_F(TwoGroups, MovingRowsRewritesBothTotals)
{
    form.show();
    EXPECT_EQ(Listed(form), (QStringList{"seventy", "twenty", "ten"}));
    EXPECT_FALSE(form.Handlers->AcceptFiles(PointOf(Group(1)))); // the selected node
    EXPECT_FALSE(form.Handlers->AcceptFiles(QPoint(5, 1000)));   // empty space
    ASSERT_TRUE(form.Handlers->AcceptFiles(PointOf(Group(2))));

    Select({"twenty", "ten"});
    form.Handlers->MoveFiles(PointOf(Group(2)));
    EXPECT_EQ(Group(1)->text(0), QStringLiteral("1.  70"));
    EXPECT_EQ(Group(2)->text(0), QStringLiteral("2.  80"));
    EXPECT_EQ(Listed(form), QStringList{"seventy"});
    EXPECT_EQ(form.StatusPanels[1]->text(), QStringLiteral("1 file"));
    EXPECT_EQ(form.StatusPanels[2]->text(), QStringLiteral("70"));
    EXPECT_EQ(form.ItemTable[2].Group, 2u);

    // Onto the root: group 0, and the root keeps its caption.
    Select({"seventy"});
    form.Handlers->MoveFiles(PointOf(form.TreeGroups->Root()));
    EXPECT_EQ(form.ItemTable[0].Group, 0u);
    EXPECT_EQ(form.TreeGroups->Root()->text(0), QStringLiteral("Groups"));
    EXPECT_EQ(TGroupTree::NodeTotal(form.TreeGroups->Root()), 70u);
    EXPECT_EQ(Group(1)->text(0), QStringLiteral("1.  0 Kb"));
}

TEST_F(TwoGroups, DeleteAndSelectAllKeys)
{
    struct KeyCase {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int selectedAfter; // -1: rows were deleted
    };
    const KeyCase cases[] = {
        {Qt::Key_A, Qt::ControlModifier, 3},
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, 0},
        {Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, 0},
    };
    for (const KeyCase& c : cases) {
        form.FileList->clearSelection();
        form.Handlers->ProcessKey(c.key, c.modifiers);
        EXPECT_EQ(form.FileList->selectionModel()->selectedRows().size(), c.selectedAfter);
    }
    Select({"ten"});
    QTest::keyClick(form.FileList, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(Listed(form), (QStringList{"seventy", "twenty"}));
    EXPECT_TRUE(form.ItemTable[3].Removed);
    EXPECT_EQ(Group(1)->text(0), QStringLiteral("1.  90"));
    Select({"twenty"});
    QTest::keyClick(form.FileList, Qt::Key_Delete);
    EXPECT_EQ(Listed(form), QStringList{"seventy"});
    EXPECT_EQ(form.StatusPanels[1]->text(), QStringLiteral("1 file"));
    EXPECT_EQ(Group(1)->text(0), QStringLiteral("1.  70"));

    // Cancel lists every item that is not removed, in table order, in group 0.
    form.BtCancel->click();
    EXPECT_EQ(form.TreeGroups->topLevelItemCount(), 0);
    EXPECT_EQ(Listed(form), (QStringList{"seventy", "fifty"}));
    EXPECT_EQ(form.ItemTable[0].Group, 0u);
    EXPECT_EQ(form.ItemTable[3].Group, 1u); // removed entries keep theirs
    form.BtCancel->click();                 // nothing to dissolve: nothing changes
    EXPECT_EQ(Listed(form), (QStringList{"seventy", "fifty"}));

    form.BtClear->click();
    EXPECT_TRUE(form.ItemTable.empty());
    EXPECT_EQ(form.Rows->rowCount(), 0);
    EXPECT_EQ(form.StatusPanels[1]->text(), QStringLiteral("0 file"));
    EXPECT_EQ(form.StatusPanels[2]->text(), QStringLiteral("0 Kb"));
}

TEST(ListSorting, ColumnsAndDirections)
{
    TMainForm form;
    Fill(form, {{"beta", 5}, {"Alpha", 50}, {"_z", 500}, {"alpha2", 50}, {"B", 7}});
    struct SortCase {
        int column;
        QStringList order;
    };
    const SortCase cases[] = {
        {1, {"_z", "Alpha", "alpha2", "B", "beta"}}, // largest first; equal sizes keep their order
        {1, {"beta", "B", "Alpha", "alpha2", "_z"}}, // reversed
        {0, {"Alpha", "alpha2", "B", "beta", "_z"}}, // a-z as capitals; "_" (95) after "Z" (90)
        {0, {"_z", "beta", "B", "alpha2", "Alpha"}},
    };
    for (const SortCase& c : cases) {
        form.Handlers->SortColumn(c.column);
        EXPECT_EQ(Listed(form), c.order);
    }
    EXPECT_EQ(CompareText("abc", "ABD"), 'C' - 'D');
    EXPECT_EQ(CompareText("abc", "ABC"), 0);
    EXPECT_EQ(CompareText("ab", "abcd"), -2);
    EXPECT_EQ(CompareText("\xe9", "\xc9"), 0xe9 - 0xc9); // only a to z fold
}

TEST(Layout, ListColumnsAndSplitterFollowTheirRules)
{
    TMainForm form;
    form.show();
    form.resize(700, 500);
    QApplication::processEvents();
    QHeaderView* header = form.FileList->header();
    EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1), form.FileList->viewport()->width());
    EXPECT_EQ(header->sectionSize(1), 60);

    form.Handlers->SplitMoved(150);
    EXPECT_EQ(form.StatusPanel0->width(), 151);
    EXPECT_EQ(form.BtBuild->width(), 149);
}

} // namespace
