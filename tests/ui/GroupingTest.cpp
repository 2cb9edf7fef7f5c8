#include "DropList.h"
#include "FileListModel.h"
#include "FindWidget.h"
#include "GroupTreeView.h"
#include "MainWindow.h"
#include "OptionsPanel.h"
#include "Pictures.h"
#include "RecordingPrompts.h"
#include "RunControl.h"
#include "TempFolder.h"
#include "UserEvents.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unistd.h>

using namespace sortiva;

namespace {

using sortiva::ByteCount;
using sortiva::ItemIndex;
using sortiva::testing::DragAndDrop;
using sortiva::testing::DragOutcome;
using sortiva::testing::FileUrls;
using sortiva::testing::MouseDrag;

// Items put straight into the window, as a drop would leave them.
void Fill(MainWindow& form, const std::vector<std::pair<std::string, ByteCount>>& items)
{
    std::vector<ItemIndex> rows;
    for (const auto& [path, size] : items) {
        sortiva::FileItem item;
        item.Id = form.Document().Paths.Add(path);
        item.Size = size;
        rows.push_back(static_cast<ItemIndex>(form.Document().Items.size()));
        form.Document().Items.push_back(item);
    }
    Find<FileListModel>(form, "Rows")->AppendRows(rows);
    form.ShowTotals();
}

// Bytes, no tolerance, no merging.
void ExactBytes(MainWindow& form, const QString& size)
{
    Find<QLineEdit>(form, "Edit")->setText(size);
    Find<QComboBox>(form, "CbUnit")->setCurrentIndex(0);
    SelectItem(Find<OptionsPanel>(form, "Options")->DefAcceptType, 2);
    SelectItem(Find<OptionsPanel>(form, "Options")->DefSmallType, 2);
}

bool RunAndWait(MainWindow& form)
{
    QSignalSpy ended(Find<RunControl>(form, "Run"), &RunControl::RunEnded);
    Find<QToolButton>(form, "BtGroup")->click();
    return ended.wait(20000);
}

std::vector<ItemIndex> Groups(const sortiva::ItemTable& items)
{
    std::vector<ItemIndex> groups;
    for (const auto& item : items)
        groups.push_back(item.Group);
    return groups;
}

QStringList Listed(MainWindow& form)
{
    QStringList paths;
    for (int r = 0; r < Find<FileListModel>(form, "Rows")->rowCount(); ++r)
        paths << Find<FileListModel>(form, "Rows")->index(r, 0).data().toString();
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
    MainWindow form;
    std::vector<std::string> drop;
    for (const char* name : {"a", "b", "c", "d", "e"})
        drop.push_back((root / name).string());
    Find<DropList>(form, "FileList")->DropFiles(drop);
    Find<QLineEdit>(form, "Edit")->setText(QStringLiteral("1"));
    Find<QComboBox>(form, "CbUnit")->setCurrentIndex(1); // 1 Kb, default tolerance and merging

    sortiva::ItemTable engineTable = form.Document().Items;
    const sortiva::PathList enginePaths = form.Document().Paths;
    sortiva::RunFlags flags;
    sortiva::OptionValues typed; // the defaults, 1 Kb
    typed[sortiva::Option::GroupSize] = "1";
    typed.SetInteger(sortiva::Option::Unit, 1);
    const sortiva::RunResult engine =
        GroupingRun(engineTable, ReadRunOptions(typed), flags, sortiva::RunClock());

    ASSERT_TRUE(RunAndWait(form));
    // The same entries in the same order; the window numbers its ids anew.
    const sortiva::ItemTable& windowTable = form.Document().Items;
    ASSERT_EQ(windowTable.size(), engineTable.size());
    for (std::size_t k = 0; k < windowTable.size(); ++k) {
        sortiva::FileItem renumbered = engineTable[k];
        renumbered.Id = windowTable[k].Id;
        EXPECT_EQ(windowTable[k], renumbered) << "entry " << k;
        EXPECT_EQ(form.Document().Paths[windowTable[k].Id], enginePaths[engineTable[k].Id])
            << "entry " << k;
    }
    EXPECT_EQ(form.Document().NotGroupedNumber, engine.NotGroupedNumber);
    ASSERT_EQ(Find<GroupTreeView>(form, "TreeGroups")->topLevelItemCount(), 1);
    QTreeWidgetItem* root0 = Find<GroupTreeView>(form, "TreeGroups")->Root();
    EXPECT_EQ(root0->text(0), QStringLiteral("Groups"));
    EXPECT_TRUE(root0->isExpanded());
    ASSERT_EQ(static_cast<std::size_t>(root0->childCount()), engine.Tree.Nodes.size() - 1);
    for (int i = 0; i < root0->childCount(); ++i) {
        EXPECT_EQ(root0->child(i)->text(0).toStdString(), engine.Tree.Nodes[i + 1].Caption);
        EXPECT_EQ(GroupTreeView::NodeTotal(root0->child(i)), engine.Tree.Nodes[i + 1].Data);
    }
    EXPECT_EQ(root0->child(root0->childCount() - 1)->text(0), QStringLiteral("Not grouped"));
    EXPECT_EQ(Find<FileListModel>(form, "Rows")->rowCount(), 0); // the list is emptied
    EXPECT_EQ(Find<QToolButton>(form, "BtGroup")->text(), QStringLiteral("Group"));
    EXPECT_TRUE(Find<QLabel>(form, "StatusPanel3")->text().endsWith(QStringLiteral(" ms")));
}

// The run works in bytes and writes its captions with a full stop; the
// window reads the group size typed with the locale's comma and shows every
// size with it, the tree's captions as the status bar's total.
TEST(GroupingFromTheWindow, ALocaleWithADecimalCommaReadsAndShowsIt)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        MainWindow form;
        form.show();
        ASSERT_EQ(form.DecimalSeparator(), ',');
        const ByteCount mib = 1048576;
        Fill(form, {{"a", mib + mib / 2}, {"b", mib}, {"c", mib / 2}});
        Find<QLineEdit>(form, "Edit")->setText(QStringLiteral("1,5"));
        Find<QComboBox>(form, "CbUnit")->setCurrentIndex(2);
        ASSERT_TRUE(RunAndWait(form));
        QTreeWidgetItem* root = Find<GroupTreeView>(form, "TreeGroups")->Root();
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->childCount(), 2);
        EXPECT_EQ(root->child(0)->text(0), QStringLiteral("1.  1,5 Mb"));
        EXPECT_EQ(root->child(1)->text(0), QStringLiteral("2.  1,5 Mb"));
        EXPECT_EQ(Find<QLabel>(form, "StatusPanel2")->text(), QStringLiteral("0 Kb"));
        auto* tree = Find<GroupTreeView>(form, "TreeGroups");
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->visualItemRect(root->child(0)).center());
        EXPECT_EQ(Find<QLabel>(form, "StatusPanel2")->text(), QStringLiteral("1,5 Mb"));
    }
    QLocale::setDefault(before);
}

TEST(GroupingFromTheWindow, FlushClearsTheClock)
{
    MainWindow form;
    form.show();
    Fill(form, {{"/data/a", 60}, {"/data/b", 40}, {"/data/c", 70}});
    ExactBytes(form, QStringLiteral("100"));
    ASSERT_TRUE(RunAndWait(form));
    auto* clock = Find<QLabel>(form, "StatusPanel3");
    ASSERT_TRUE(clock->text().endsWith(QStringLiteral(" ms"))) << clock->text().toStdString();
    QTest::mouseClick(Find<QToolButton>(form, "BtClear"), Qt::LeftButton);
    EXPECT_EQ(clock->text(), QString());
    EXPECT_EQ(Find<QLabel>(form, "StatusPanel1")->text(), QStringLiteral("0 file"));
    EXPECT_EQ(Find<QLabel>(form, "StatusPanel2")->text(), QStringLiteral("0 Kb"));
    // The next run shows its own time again.
    Fill(form, {{"/data/d", 100}});
    ASSERT_TRUE(RunAndWait(form));
    EXPECT_TRUE(clock->text().endsWith(QStringLiteral(" ms"))) << clock->text().toStdString();
}

TEST(GroupingFromTheWindow, StopEndsTheSearchAndRestoresTheTable)
{
    MainWindow form;
    // Packages of small files, an item above the group, and a search that
    // has to think: the hard mix without tolerance.
    Fill(form, {{"big", 5000},
                {"s1", 3},
                {"s2", 2},
                {"h1", 190},
                {"h2", 170},
                {"h3", 150},
                {"h4", 130},
                {"h5", 110},
                {"h6", 95}});
    ExactBytes(form, QStringLiteral("1000"));
    SelectItem(Find<OptionsPanel>(form, "Options")->DefSmallType, 1);
    Find<OptionsPanel>(form, "Options")->DefSmallSize->setText(QStringLiteral("4"));
    Find<OptionsPanel>(form, "Options")->DefSmallUnit->setCurrentIndex(0);
    Gate gate;
    Find<RunControl>(form, "Run")->Hooks = &gate;

    QSignalSpy ended(Find<RunControl>(form, "Run"), &RunControl::RunEnded);
    Find<QToolButton>(form, "BtGroup")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.Reached(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Find<QToolButton>(form, "BtGroup")->text() == QStringLiteral("Stop"); },
        5000));
    EXPECT_FALSE(Find<QToolButton>(form, "BtClear")->isEnabled());
    EXPECT_FALSE(Find<QToolButton>(form, "BtCancel")->isEnabled());
    EXPECT_FALSE(Find<QToolButton>(form, "BtQuit")->isEnabled());
    EXPECT_FALSE(Find<DropList>(form, "FileList")->DropsAllowed());
    EXPECT_FALSE(Find<QToolButton>(form, "BtBuild")->isEnabled());
    EXPECT_FALSE(form.close());                  // refused while the run goes on
    Find<QToolButton>(form, "BtGroup")->click(); // Stop
    EXPECT_TRUE(Find<RunControl>(form, "Run")->Flags.StopRequested);
    gate.Release();
    ASSERT_TRUE(ended.wait(10000));

    EXPECT_EQ(Find<QToolButton>(form, "BtGroup")->text(), QStringLiteral("Group"));
    EXPECT_TRUE(Find<QToolButton>(form, "BtQuit")->isEnabled());
    ASSERT_EQ(form.Document().Items.size(), 9u);
    EXPECT_EQ(form.Document().PathOf(form.Document().Items.back()), "big");
    EXPECT_EQ(form.Document().Items.back().Group, form.Document().NotGroupedNumber);
    EXPECT_EQ(Find<GroupTreeView>(form, "TreeGroups")->Root()->child(0)->text(0),
              QStringLiteral("Not grouped"));
    for (const auto& item : form.Document().Items) {
        EXPECT_EQ(item.Package, 0u); // packages split again
        if (form.Document().PathOf(item) != "big") {
            EXPECT_EQ(item.Group, 0u); // the stopped cycle committed nothing
        }
    }
    // Selecting the root lists what the stop left in no group.
    Find<GroupTreeView>(form, "TreeGroups")
        ->setCurrentItem(Find<GroupTreeView>(form, "TreeGroups")->Root());
    EXPECT_EQ(Find<FileListModel>(form, "Rows")->rowCount(), 8);
}

TEST(GroupingFromTheWindow, TimeLimitWithAnInjectedClockCommitsTheBest)
{
    MainWindow form;
    Fill(form, {{"a", 70}, {"b", 45}, {"c", 28}, {"d", 25}, {"e", 24}});
    ExactBytes(form, QStringLiteral("100"));
    Find<OptionsPanel>(form, "Options")->DefTimeOut->setChecked(true);
    Find<OptionsPanel>(form, "Options")->DefMaxTime->setText(QStringLiteral("1"));
    std::int64_t now = 1000;
    Find<RunControl>(form, "Run")->Clock = sortiva::RunClock([&now] { return now; });
    Gate gate;
    gate.AtGate = [&now] { now += 61000; }; // the first best arrives a minute later
    Find<RunControl>(form, "Run")->Hooks = &gate;

    QSignalSpy ended(Find<RunControl>(form, "Run"), &RunControl::RunEnded);
    Find<QToolButton>(form, "BtGroup")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.Reached(); }, 10000));
    Find<RunControl>(form, "Run")->ClockTick(); // the timer's tick, on the window thread
    EXPECT_EQ(Find<QLabel>(form, "StatusPanel3")->text(), QStringLiteral("00:01:01"));
    EXPECT_TRUE(Find<RunControl>(form, "Run")->Flags.TimeUp);
    gate.Release();
    ASSERT_TRUE(ended.wait(10000));
    // The best so far, 70 + 28, is committed at once; then 45 + 25 + 24.
    EXPECT_EQ(Groups(form.Document().Items), (std::vector<ItemIndex>{1, 2, 1, 2, 2}));
    EXPECT_EQ(Find<QLabel>(form, "StatusPanel3")->text(),
              QStringLiteral("00:01:01")); // longer than a second
}

TEST(GroupingFromTheWindow, EmptyMinutesBecomeZeroAndBadSizesStartNoRun)
{
    MainWindow form;
    Fill(form, {{"a", 5}});
    RecordingPrompts prompts;
    form.SetPrompts(&prompts);
    Find<QLineEdit>(form, "Edit")->setText(QStringLiteral("1.2.3")); // pasted
    Find<QToolButton>(form, "BtGroup")->click();
    EXPECT_FALSE(form.Busy());
    ASSERT_EQ(prompts.Informed.size(), 1);
    EXPECT_TRUE(prompts.Informed[0].contains(QStringLiteral("not a number")));
    EXPECT_EQ(Find<GroupTreeView>(form, "TreeGroups")->topLevelItemCount(), 0);

    // An empty box is 0: everything with a size is set aside.
    Find<QLineEdit>(form, "Edit")->clear();
    Find<OptionsPanel>(form, "Options")->DefMaxTime->clear();
    ASSERT_TRUE(RunAndWait(form));
    EXPECT_EQ(Find<OptionsPanel>(form, "Options")->DefMaxTime->text(), QStringLiteral("0"));
    EXPECT_EQ(form.Document().Items[0].Group, 1u);
    EXPECT_EQ(Find<GroupTreeView>(form, "TreeGroups")->Root()->child(0)->text(0),
              QStringLiteral("Not grouped"));
}

// A shown window with five files and 100-byte groups, whose run will wait
// at `gate` once it has started.
void PrepareHeldRun(MainWindow& form, Gate& gate)
{
    form.show();
    Fill(form, {{"a", 70}, {"b", 45}, {"c", 28}, {"d", 25}, {"e", 24}});
    ExactBytes(form, QStringLiteral("100"));
    Find<RunControl>(form, "Run")->Hooks = &gate;
}

TEST(GroupingFromTheWindow, DropsAreRefusedFromThePressOfGroup)
{
    namespace fs = std::filesystem;
    const sortiva::testing::TempFolder folder("late-drop");
    const std::string late = (folder.Path() / "late").string();
    std::ofstream(late) << "late";
    const std::unique_ptr<QMimeData> files = FileUrls({late});

    struct Moment {
        const char* when;
        bool running; // the Group button already shows Stop
    };
    for (const Moment m :
         {Moment{"between the press and the start", false}, Moment{"during the run", true}}) {
        MainWindow form;
        Gate gate;
        PrepareHeldRun(form, gate);
        QSignalSpy ended(Find<RunControl>(form, "Run"), &RunControl::RunEnded);
        QTest::mouseClick(Find<QToolButton>(form, "BtGroup"), Qt::LeftButton);
        if (m.running)
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return Find<QToolButton>(form, "BtGroup")->text() == QStringLiteral("Stop");
                },
                5000));
        else
            ASSERT_EQ(Find<QToolButton>(form, "BtGroup")->text(),
                      QStringLiteral("Group")); // the run has not started yet

        const DragOutcome drop =
            DragAndDrop(Find<DropList>(form, "FileList")->viewport(), *files, QPoint(10, 10));
        EXPECT_FALSE(drop.Entered) << m.when; // the no-drop cursor
        EXPECT_FALSE(drop.Hovered) << m.when;
        EXPECT_FALSE(drop.Dropped) << m.when;
        EXPECT_EQ(form.Document().Items.size(), 5u) << m.when;
        EXPECT_EQ(Find<FileListModel>(form, "Rows")->rowCount(), 5) << m.when;
        EXPECT_FALSE(form.DropPaths({late})) << m.when; // nor do paths handed over otherwise
        EXPECT_EQ(form.Document().Items.size(), 5u) << m.when;

        ASSERT_TRUE(QTest::qWaitFor([&] { return gate.Reached(); }, 10000));
        gate.Release();
        ASSERT_TRUE(ended.wait(10000));
        ASSERT_EQ(form.Document().Items.size(), 5u) << m.when;
        for (const auto& item : form.Document().Items)
            EXPECT_NE(form.Document().PathOf(item), late) << m.when;

        // Once the result is in, the same drop is taken.
        EXPECT_TRUE(
            DragAndDrop(Find<DropList>(form, "FileList")->viewport(), *files, QPoint(10, 10))
                .Dropped)
            << m.when;
        ASSERT_EQ(form.Document().Items.size(), 6u) << m.when;
        EXPECT_EQ(form.Document().PathOf(form.Document().Items.back()), late);
    }
}

// While a run works, the menu entries that would change every size (the
// medium) or read the half-made groups (Build, Save lists) are greyed; they
// come back with the result.
TEST(GroupingFromTheWindow, MenuEntriesOnTheGroupsRestDuringTheRun)
{
    MainWindow form;
    Gate gate;
    PrepareHeldRun(form, gate);
    QSignalSpy ended(Find<RunControl>(form, "Run"), &RunControl::RunEnded);
    const char* const entries[] = {"mnMedium", "mnBuild", "mnSaveLists"};
    for (const char* entry : entries)
        ASSERT_TRUE(Find<QAction>(form, entry)->isEnabled()) << entry;

    QTest::mouseClick(Find<QToolButton>(form, "BtGroup"), Qt::LeftButton);
    const bool running = QTest::qWaitFor(
        [&] {
            return gate.Reached() &&
                   Find<QToolButton>(form, "BtGroup")->text() == QStringLiteral("Stop");
        },
        10000);
    EXPECT_TRUE(running);
    for (const char* entry : entries)
        EXPECT_FALSE(Find<QAction>(form, entry)->isEnabled()) << entry << " during the run";

    gate.Release(); // also when the run was not seen: the worker must not wait forever
    ASSERT_TRUE(ended.wait(10000));
    for (const char* entry : entries)
        EXPECT_TRUE(Find<QAction>(form, entry)->isEnabled()) << entry << " after the run";
}

// Records where the tree draws each node: its row and the text of its caption.
class NodePainting : public QProxyStyle {
public:
    struct Drawn {
        QString Caption;
        QRect Row;     // the node's rectangle in the viewport
        int TextRight; // where the caption's last character ends
        bool Whole;    // drawn without an ellipsis
    };
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_ItemViewItem)
            if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option)) {
                const QRect text = subElementRect(SE_ItemViewItemText, item, widget);
                const int margin = pixelMetric(PM_FocusFrameHMargin, option, widget) + 1;
                const int advance = item->fontMetrics.horizontalAdvance(item->text);
                Nodes.push_back({item->text, item->rect, text.left() + margin + advance,
                                 advance <= text.width() - 2 * margin});
            }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    mutable std::vector<Drawn> Nodes;
};

// Every node the tree shows now, as the user sees it: drawn with its caption
// whole and ending inside the visible viewport.
std::vector<NodePainting::Drawn> DrawnNodes(GroupTreeView* tree)
{
    NodePainting style;
    tree->setStyle(&style);
    QApplication::processEvents();
    (void)tree->viewport()->grab();
    tree->setStyle(nullptr);
    QApplication::processEvents();
    return style.Nodes;
}

// A run of `groups` groups of `mb` Mb each and one item too large for any.
void GroupInto(MainWindow& form, int groups, int mb = 1)
{
    const ByteCount size = ByteCount(mb) << 20;
    std::vector<std::pair<std::string, ByteCount>> items{{"/data/huge", 3 * size}};
    for (int i = 0; i < groups; ++i)
        items.emplace_back("/data/f" + std::to_string(i), size - 1000 * ByteCount(i % 7));
    Fill(form, items);
    Find<QLineEdit>(form, "Edit")->setText(QString::number(mb));
    Find<QComboBox>(form, "CbUnit")->setCurrentIndex(2); // Mb
    ASSERT_TRUE(RunAndWait(form));
    QTreeWidgetItem* root = Find<GroupTreeView>(form, "TreeGroups")->Root();
    ASSERT_EQ(root->childCount(), groups + 1);
    ASSERT_EQ(root->child(groups)->text(0), QStringLiteral("Not grouped"));
}

TEST(Layout, TreeCaptionsShowWholeAtTheDesignSizeAndLarger)
{
    struct SizeCase {
        const char* label;
        int groups, mb;
        QSize window;
    };
    // Twelve groups fit the pane's height at the design size; sixty need the
    // vertical scroll bar beside the captions; "120.  949.9 Mb" needs more
    // than a start's pane.
    const SizeCase cases[] = {{"design", 12, 1, {413, 513}},
                              {"wider", 12, 1, {800, 513}},
                              {"large", 12, 1, {1200, 800}},
                              {"many, design", 60, 1, {413, 513}},
                              {"many, wide", 60, 1, {900, 600}},
                              {"short", 12, 1, {413, 250}},
                              {"three digits, design", 120, 950, {413, 513}},
                              {"three digits, wide", 120, 950, {1000, 700}}};
    for (const SizeCase& c : cases) {
        MainWindow form;
        form.show();
        GroupInto(form, c.groups, c.mb);
        form.resize(c.window);
        QApplication::processEvents();
        auto* tree = Find<GroupTreeView>(form, "TreeGroups");
        // Seen from the top, and from the bottom after the End key.
        std::vector<NodePainting::Drawn> drawn = DrawnNodes(tree);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->visualItemRect(tree->Root()).center());
        QTest::keyClick(tree, Qt::Key_End);
        for (const NodePainting::Drawn& node : DrawnNodes(tree))
            drawn.push_back(node);
        QStringList seen;
        for (const NodePainting::Drawn& node : drawn) {
            seen << node.Caption;
            EXPECT_TRUE(node.Whole) << c.label << ": " << node.Caption.toStdString();
            EXPECT_LE(node.TextRight, tree->viewport()->width())
                << c.label << ": " << node.Caption.toStdString();
            // The rows span the pane, and so do the fill bars drawn along them.
            EXPECT_EQ(node.Row.right(), tree->viewport()->width() - 1)
                << c.label << ": " << node.Caption.toStdString();
        }
        QTreeWidgetItem* root = tree->Root();
        for (const QTreeWidgetItem* node : {root->child(9), root->child(c.groups - 1)})
            EXPECT_TRUE(seen.contains(node->text(0)))
                << c.label << ": " << node->text(0).toStdString();
        EXPECT_TRUE(seen.contains(QStringLiteral("Not grouped"))) << c.label;
        EXPECT_EQ(tree->horizontalScrollBar()->maximum(), 0) << c.label; // nothing to scroll to
        // The pane takes its share of the window's width.
        EXPECT_GE(tree->width() * 413, 128 * form.width()) << c.label;
    }
}

TEST(Layout, TreePaneGrowsAndShrinksWithTheWindow)
{
    MainWindow form;
    form.show();
    GroupInto(form, 12);
    auto* tree = Find<GroupTreeView>(form, "TreeGroups");
    auto* list = Find<DropList>(form, "FileList");
    const double share = double(tree->width()) / (tree->width() + list->width());
    int last = 0;
    for (int width : {600, 900, 1280}) {
        form.resize(width, 600);
        QApplication::processEvents();
        EXPECT_GT(tree->width(), last) << width;
        EXPECT_NEAR(double(tree->width()) / (tree->width() + list->width()), share, 0.01) << width;
        last = tree->width();
    }
    form.resize(413, 513);
    QApplication::processEvents();
    EXPECT_NEAR(double(tree->width()) / (tree->width() + list->width()), share, 0.01);
}

TEST(GroupingFromTheWindow, EveryCaptionCanBeReadInANarrowPane)
{
    MainWindow form;
    form.show();
    GroupInto(form, 12);
    QTreeWidget* tree = Find<GroupTreeView>(form, "TreeGroups");
    QTreeWidgetItem* root = Find<GroupTreeView>(form, "TreeGroups")->Root();
    // The user pulls the pane as narrow as it goes: nothing is cut, each node
    // has the room its picture and caption need, and the pane scrolls
    // sideways to the widest.
    QSplitterHandle* handle = Find<QSplitter>(form, "SplitterVert")->handle(1);
    MouseDrag(handle, handle->rect().center(), handle->rect().center() - QPoint(300, 0));
    QApplication::processEvents();
    ASSERT_EQ(tree->width(), 64);
    const QModelIndex top = tree->model()->index(0, 0);
    std::vector<std::pair<QTreeWidgetItem*, QModelIndex>> nodes{{root, top}};
    for (int i = 0; i < root->childCount(); ++i)
        nodes.emplace_back(root->child(i), tree->model()->index(i, 0, top));
    for (const auto& [node, index] : nodes) {
        EXPECT_GE(tree->visualItemRect(node).width(), tree->sizeHintForIndex(index).width())
            << node->text(0).toStdString();
        // Each says its caption in its tooltip; "Not grouped", past the group
        // size by nature, carries no warning.
        EXPECT_EQ(node->toolTip(0), node->text(0));
    }
    ASSERT_GT(tree->columnWidth(0), tree->viewport()->width());
    EXPECT_GE(tree->horizontalScrollBar()->maximum(),
              tree->columnWidth(0) - tree->viewport()->width());
}

// The user's hand on the list and the tree.

QPoint RowPoint(MainWindow& form, int row)
{
    return Find<DropList>(form, "FileList")
        ->visualRect(Find<FileListModel>(form, "Rows")->index(row, 0))
        .center();
}

// Clicks the first of the named rows and Ctrl+clicks the others.
void SelectRows(MainWindow& form, const QStringList& names)
{
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    for (int r = 0; r < Find<FileListModel>(form, "Rows")->rowCount(); ++r) {
        if (!names.contains(Find<FileListModel>(form, "Rows")->index(r, 0).data().toString()))
            continue;
        QTest::mouseClick(Find<DropList>(form, "FileList")->viewport(), Qt::LeftButton, modifiers,
                          RowPoint(form, r));
        modifiers = Qt::ControlModifier;
    }
}

QStringList SelectedNames(MainWindow& form)
{
    QStringList names;
    for (int r = 0; r < Find<FileListModel>(form, "Rows")->rowCount(); ++r)
        if (Find<DropList>(form, "FileList")->selectionModel()->isRowSelected(r, {}))
            names << Find<FileListModel>(form, "Rows")->index(r, 0).data().toString();
    return names;
}

void ClickHeader(MainWindow& form, int column)
{
    QHeaderView* header = Find<DropList>(form, "FileList")->header();
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, Qt::NoModifier,
        QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
               header->height() / 2));
}

// group 1 (100) lists 10, 20 and 70; group 2 holds 50. The window shows:
// clicks and drags need its geometry.
struct TwoGroups : ::testing::Test {
    MainWindow form;
    void SetUp() override
    {
        form.show();
        Fill(form, {{"seventy", 70}, {"fifty", 50}, {"twenty", 20}, {"ten", 10}});
        ExactBytes(form, QStringLiteral("100"));
        ASSERT_TRUE(RunAndWait(form));
        ASSERT_EQ(Group(1)->text(0), QStringLiteral("1.  100"));
        ASSERT_EQ(Group(2)->text(0), QStringLiteral("2.  50"));
        ClickNode(Group(1));
        ASSERT_EQ(Find<GroupTreeView>(form, "TreeGroups")->currentItem(), Group(1));
    }
    QTreeWidgetItem* Group(int n)
    {
        return Find<GroupTreeView>(form, "TreeGroups")->Root()->child(n - 1);
    }
    QPoint PointOf(QTreeWidgetItem* node)
    {
        return Find<GroupTreeView>(form, "TreeGroups")->visualItemRect(node).center();
    }
    void ClickNode(QTreeWidgetItem* node)
    {
        QTest::mouseClick(Find<GroupTreeView>(form, "TreeGroups")->viewport(), Qt::LeftButton,
                          Qt::NoModifier, PointOf(node));
    }
    // What the list hands to the drag when the user pulls its selected rows.
    std::unique_ptr<QMimeData> DraggedRows()
    {
        QMimeData* rows =
            Find<FileListModel>(form, "Rows")
                ->mimeData(Find<DropList>(form, "FileList")->selectionModel()->selectedIndexes());
        return std::unique_ptr<QMimeData>(rows ? rows : new QMimeData);
    }
    DragOutcome DragRowsTo(QPoint point)
    {
        return DragAndDrop(Find<GroupTreeView>(form, "TreeGroups")->viewport(), *DraggedRows(),
                           point);
    }
    DragOutcome DragRowsTo(QTreeWidgetItem* node) { return DragRowsTo(PointOf(node)); }
};

TEST_F(TwoGroups, RowsDraggedOntoANodeMoveThere)
{
    EXPECT_EQ(Listed(form), (QStringList{"seventy", "twenty", "ten"}));
    SelectRows(form, {"twenty", "ten"});

    // Refused: the node already shown, empty tree space, files from a file
    // manager, rows of another Sortiva window.
    const DragOutcome ontoItself = DragRowsTo(Group(1));
    EXPECT_FALSE(ontoItself.Hovered);
    EXPECT_FALSE(ontoItself.Dropped);
    EXPECT_FALSE(
        DragRowsTo(QPoint(5, Find<GroupTreeView>(form, "TreeGroups")->viewport()->height() - 2))
            .Dropped);
    EXPECT_FALSE(DragAndDrop(Find<GroupTreeView>(form, "TreeGroups")->viewport(),
                             *FileUrls({"/tmp"}), PointOf(Group(2)))
                     .Entered);
    QMimeData foreign;
    foreign.setData(FileListModel::RowsFormat, QByteArray("1:1"));
    EXPECT_FALSE(
        DragAndDrop(Find<GroupTreeView>(form, "TreeGroups")->viewport(), foreign, PointOf(Group(2)))
            .Entered);
    EXPECT_EQ(Listed(form), (QStringList{"seventy", "twenty", "ten"}));
    EXPECT_EQ(Group(2)->text(0), QStringLiteral("2.  50"));

    const DragOutcome moved = DragRowsTo(Group(2));
    EXPECT_TRUE(moved.Entered && moved.Hovered && moved.Dropped);
    EXPECT_EQ(Group(1)->text(0), QStringLiteral("1.  70"));
    EXPECT_EQ(Group(2)->text(0), QStringLiteral("2.  80"));
    EXPECT_EQ(Listed(form), QStringList{"seventy"});
    EXPECT_EQ(Find<QLabel>(form, "StatusPanel1")->text(), QStringLiteral("1 file"));
    EXPECT_EQ(Find<QLabel>(form, "StatusPanel2")->text(), QStringLiteral("70"));
    EXPECT_EQ(form.Document().Items[2].Group, 2u);

    // Onto the root: group 0, and the root keeps its caption.
    SelectRows(form, {"seventy"});
    EXPECT_TRUE(DragRowsTo(Find<GroupTreeView>(form, "TreeGroups")->Root()).Dropped);
    EXPECT_EQ(form.Document().Items[0].Group, 0u);
    EXPECT_EQ(Find<GroupTreeView>(form, "TreeGroups")->Root()->text(0), QStringLiteral("Groups"));
    EXPECT_EQ(GroupTreeView::NodeTotal(Find<GroupTreeView>(form, "TreeGroups")->Root()), 70u);
    EXPECT_EQ(Group(1)->text(0), QStringLiteral("1.  0 Kb"));
}

TEST_F(TwoGroups, AGroupFilledPastTheGroupSizeShowsAWarning)
{
    const QImage plain = Pictures::ListIcon(Pictures::GroupNode).pixmap(16, 16).toImage();
    const auto looksPlain = [&](QTreeWidgetItem* node) {
        return node->icon(0).pixmap(16, 16).toImage() == plain;
    };
    for (QTreeWidgetItem* node : {Group(1), Group(2)}) {
        EXPECT_TRUE(looksPlain(node));
        EXPECT_EQ(node->toolTip(0), node->text(0));
    }

    // Group 2's 50 bytes dragged into group 1 (100 of 100).
    ClickNode(Group(2));
    SelectRows(form, {"fifty"});
    ASSERT_TRUE(DragRowsTo(Group(1)).Dropped);
    EXPECT_EQ(Group(1)->text(0), QStringLiteral("1.  150")); // the caption as ever
    EXPECT_FALSE(looksPlain(Group(1)));
    EXPECT_EQ(Group(1)->toolTip(0), QStringLiteral("1.  150\n50 bytes over the group size"));
    EXPECT_TRUE(looksPlain(Group(2)));
    EXPECT_EQ(Group(2)->toolTip(0), QStringLiteral("2.  0 Kb"));

    // Taking some back out still leaves it over; taking enough ends the warning.
    struct Step {
        QStringList rows;
        const char* caption;
        bool over;
    };
    const Step steps[] = {{{"ten"}, "1.  140", true}, {{"seventy"}, "1.  70", false}};
    ClickNode(Group(1));
    for (const Step& s : steps) {
        SelectRows(form, s.rows);
        ASSERT_TRUE(DragRowsTo(Group(2)).Dropped);
        EXPECT_EQ(Group(1)->text(0), QString::fromLatin1(s.caption));
        EXPECT_EQ(looksPlain(Group(1)), !s.over) << s.caption;
        EXPECT_EQ(Group(1)->toolTip(0).contains(QStringLiteral("over the group size")), s.over)
            << s.caption;
    }
    // Group 2 (ten and seventy, 80) takes the fifty: over by 30. Deleting a
    // row from it ends that.
    SelectRows(form, {"fifty"});
    ASSERT_TRUE(DragRowsTo(Group(2)).Dropped);
    EXPECT_EQ(Group(2)->toolTip(0), QStringLiteral("2.  130\n30 bytes over the group size"));
    EXPECT_FALSE(looksPlain(Group(2)));
    ClickNode(Group(2));
    SelectRows(form, {"seventy"});
    QTest::keyClick(Find<DropList>(form, "FileList"), Qt::Key_Delete);
    EXPECT_TRUE(looksPlain(Group(2)));
    EXPECT_EQ(Group(2)->toolTip(0), QStringLiteral("2.  60"));
}

// The length of the fill bar drawn along the bottom of a node's row, and
// whether it is in the warning's colour.
struct DrawnBar {
    int length = 0;
    bool over = false;
};

DrawnBar BarOf(GroupTreeView* tree, QTreeWidgetItem* node)
{
    const QImage image = tree->viewport()->grab().toImage();
    const QRect row = tree->visualItemRect(node);
    const int y = row.bottom();
    DrawnBar bar;
    for (int x = row.left(); x <= row.right() && x < image.width(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        if (pixel == GroupTreeView::FillColor())
            ++bar.length;
        else if (pixel == GroupTreeView::OverfilledColor())
            ++bar.length, bar.over = true;
    }
    return bar;
}

TEST_F(TwoGroups, EachGroupShowsHowFullItIs)
{
    auto* tree = Find<GroupTreeView>(form, "TreeGroups");
    for (const QSize size : {QSize(413, 513), QSize(413, 300), QSize(1200, 800)}) {
        form.resize(size);
        QApplication::processEvents();
        const int width = tree->visualItemRect(Group(1)).width();
        const DrawnBar full = BarOf(tree, Group(1)); // 100 of 100
        const DrawnBar half = BarOf(tree, Group(2)); // 50 of 100
        EXPECT_NEAR(full.length, width, 1) << size.width();
        EXPECT_NEAR(half.length, width / 2, 1) << size.width();
        EXPECT_FALSE(full.over || half.over);
        EXPECT_EQ(BarOf(tree, tree->Root()).length, 0); // the root has no group size
    }

    // The fifty dragged into group 1: 150 of 100 shows a full orange bar,
    // and group 2 an empty one.
    ClickNode(Group(2));
    SelectRows(form, {"fifty"});
    ASSERT_TRUE(DragRowsTo(Group(1)).Dropped);
    QApplication::processEvents();
    const DrawnBar over = BarOf(tree, Group(1));
    EXPECT_TRUE(over.over);
    EXPECT_NEAR(over.length, tree->visualItemRect(Group(1)).width(), 1);
    EXPECT_EQ(BarOf(tree, Group(2)).length, 0);
}

TEST_F(TwoGroups, DeleteAndSelectAllKeys)
{
    struct KeyCase {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int selectedAfter;
    };
    const KeyCase cases[] = {
        {Qt::Key_A, Qt::ControlModifier, 3},
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, 0},
        {Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, 0},
    };
    for (const KeyCase& c : cases) {
        Find<DropList>(form, "FileList")->clearSelection();
        QTest::keyClick(Find<DropList>(form, "FileList"), c.key, c.modifiers);
        EXPECT_EQ(Find<DropList>(form, "FileList")->selectionModel()->selectedRows().size(),
                  c.selectedAfter);
    }
    SelectRows(form, {"ten"});
    QTest::keyClick(Find<DropList>(form, "FileList"), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(Listed(form), (QStringList{"seventy", "twenty"}));
    EXPECT_TRUE(form.Document().Items[3].Removed);
    EXPECT_EQ(Group(1)->text(0), QStringLiteral("1.  90"));
    SelectRows(form, {"twenty"});
    QTest::keyClick(Find<DropList>(form, "FileList"), Qt::Key_Delete);
    EXPECT_EQ(Listed(form), QStringList{"seventy"});
    EXPECT_EQ(Find<QLabel>(form, "StatusPanel1")->text(), QStringLiteral("1 file"));
    EXPECT_EQ(Group(1)->text(0), QStringLiteral("1.  70"));

    // Cancel lists every item that is not removed, in table order, in group 0.
    QTest::mouseClick(Find<QToolButton>(form, "BtCancel"), Qt::LeftButton);
    EXPECT_EQ(Find<GroupTreeView>(form, "TreeGroups")->topLevelItemCount(), 0);
    EXPECT_EQ(Listed(form), (QStringList{"seventy", "fifty"}));
    EXPECT_EQ(form.Document().Items[0].Group, 0u);
    EXPECT_EQ(form.Document().Items[3].Group, 1u); // removed entries keep theirs
    QTest::mouseClick(Find<QToolButton>(form, "BtCancel"),
                      Qt::LeftButton); // nothing to dissolve: nothing changes
    EXPECT_EQ(Listed(form), (QStringList{"seventy", "fifty"}));

    QTest::mouseClick(Find<QToolButton>(form, "BtClear"), Qt::LeftButton);
    EXPECT_TRUE(form.Document().Items.empty());
    EXPECT_EQ(Find<FileListModel>(form, "Rows")->rowCount(), 0);
    EXPECT_EQ(Find<QLabel>(form, "StatusPanel1")->text(), QStringLiteral("0 file"));
    EXPECT_EQ(Find<QLabel>(form, "StatusPanel2")->text(), QStringLiteral("0 Kb"));
}

TEST(ListSorting, HeaderClicksSortAndTheSelectionStaysOnItsItems)
{
    MainWindow form;
    form.show();
    Fill(form, {{"beta", 5}, {"Alpha", 50}, {"_z", 500}, {"alpha2", 50}, {"B", 7}});
    QHeaderView* header = Find<DropList>(form, "FileList")->header();
    EXPECT_EQ(header->sortIndicatorSection(), -1); // not sorted yet: no arrow
    struct SortCase {
        int column;
        QStringList order;
        Qt::SortOrder shown; // the header's arrow: ascending = smallest, or "a", first
    };
    const SortCase cases[] = {
        // largest first; equal sizes keep their order
        {1, {"_z", "Alpha", "alpha2", "B", "beta"}, Qt::DescendingOrder},
        {1, {"beta", "B", "Alpha", "alpha2", "_z"}, Qt::AscendingOrder}, // reversed
        // a-z as capitals; "_" (95) after "Z" (90)
        {0, {"Alpha", "alpha2", "B", "beta", "_z"}, Qt::AscendingOrder},
        {0, {"_z", "beta", "B", "alpha2", "Alpha"}, Qt::DescendingOrder},
    };
    for (const SortCase& c : cases) {
        ClickHeader(form, c.column);
        EXPECT_EQ(Listed(form), c.order);
        EXPECT_TRUE(header->isSortIndicatorShown());
        EXPECT_EQ(header->sortIndicatorSection(), c.column);
        EXPECT_EQ(header->sortIndicatorOrder(), c.shown) << c.order.join(' ').toStdString();
    }

    // Two rows selected, a sort that moves them, then Delete: those two go.
    SelectRows(form, {"beta", "_z"});
    ClickHeader(form, 1);
    ASSERT_EQ(Listed(form), (QStringList{"_z", "alpha2", "Alpha", "B", "beta"}));
    EXPECT_EQ(SelectedNames(form), (QStringList{"_z", "beta"}));
    QTest::keyClick(Find<DropList>(form, "FileList"), Qt::Key_Delete);
    EXPECT_EQ(Listed(form), (QStringList{"alpha2", "Alpha", "B"}));
    EXPECT_TRUE(form.Document().Items[0].Removed);
    EXPECT_TRUE(form.Document().Items[2].Removed);
    EXPECT_FALSE(form.Document().Items[1].Removed || form.Document().Items[3].Removed ||
                 form.Document().Items[4].Removed);
    // Deleting keeps the order, and the arrow; a drop appends out of order.
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    Fill(form, {{"gamma", 1}});
    EXPECT_EQ(header->sortIndicatorSection(), -1);
}

// Records what the list's rows are drawn with.
class RowPainting : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_ItemViewItem)
            if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option))
                if (item->index.column() == 0) {
                    const QRect text = subElementRect(SE_ItemViewItemText, item, widget);
                    // The style's own margin on either side of an item's text.
                    const int margin = pixelMetric(PM_FocusFrameHMargin, option, widget) + 1;
                    Shown << item->fontMetrics.elidedText(item->text, item->textElideMode,
                                                          text.width() - 2 * margin);
                    Whole << (item->fontMetrics.horizontalAdvance(item->text) <=
                              text.width() - 2 * margin);
                }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    mutable QStringList Shown;
    mutable QList<bool> Whole;
};

TEST(Layout, ALongPathKeepsItsFileNameInSight)
{
    struct SizeCase {
        const char* label;
        QSize window;
    };
    const std::string path = "/home/user/" + std::string(40, 'd') + "/" + std::string(40, 'e') +
                             "/holiday-2026-final.jpg";
    for (const SizeCase c : {SizeCase{"design", {413, 513}}, SizeCase{"large", {1200, 800}}}) {
        MainWindow form;
        form.resize(c.window);
        form.show();
        Fill(form, {{path, 10}});
        auto* list = Find<DropList>(form, "FileList");
        RowPainting style;
        list->setStyle(&style);
        QApplication::processEvents();
        (void)list->viewport()->grab();
        list->setStyle(nullptr);
        ASSERT_FALSE(style.Shown.isEmpty()) << c.label;
        const QString shown = style.Shown.last();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("holiday-2026-final.jpg")))
            << c.label << ": " << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("/home/"))) << c.label;
        EXPECT_TRUE(style.Whole.last()) << c.label;
    }
}

// Whether anything is drawn in the middle of the list, where the hint stands.
bool DrawnInTheMiddle(QWidget* viewport)
{
    const QImage image = viewport->grab().toImage();
    const QRgb base = viewport->palette().color(QPalette::Base).rgb();
    const int y = image.height() / 2;
    for (int dy = -8; dy <= 8; ++dy)
        for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x)
            if (image.pixel(x, y + dy) != base)
                return true;
    return false;
}

TEST(Layout, AnEmptyListSaysWhereFilesGo)
{
    sortiva::testing::TempFolder folder("hint");
    std::ofstream(folder.Path() / "one") << "x";
    for (const QSize size : {QSize(413, 513), QSize(413, 300), QSize(1200, 800)}) {
        MainWindow form;
        form.resize(size);
        form.show();
        QApplication::processEvents();
        auto* list = Find<DropList>(form, "FileList");
        EXPECT_TRUE(DrawnInTheMiddle(list->viewport())) << size.width() << "x" << size.height();
        EXPECT_FALSE(list->EmptyHint().isEmpty());
        ASSERT_TRUE(DragAndDrop(list->viewport(), *FileUrls({(folder.Path() / "one").string()}),
                                list->viewport()->rect().center())
                        .Dropped);
        QApplication::processEvents();
        EXPECT_EQ(Find<FileListModel>(form, "Rows")->rowCount(), 1);
        EXPECT_FALSE(DrawnInTheMiddle(list->viewport())) << size.width() << "x" << size.height();
        // Flush empties the list: the hint is back.
        QTest::mouseClick(Find<QToolButton>(form, "BtClear"), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(DrawnInTheMiddle(list->viewport())) << size.width() << "x" << size.height();
    }
}

TEST(Layout, ListColumnsFillTheListAndKeepTheirOrder)
{
    MainWindow form;
    form.show();
    form.resize(700, 500);
    QApplication::processEvents();
    QHeaderView* header = Find<DropList>(form, "FileList")->header();
    EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1),
              Find<DropList>(form, "FileList")->viewport()->width());
    EXPECT_EQ(header->sectionSize(1), 60);

    // Either header pulled past the other: no column floats along with the
    // pointer (Qt shows a moving column as a picture over the header), and
    // the columns keep their order.
    const int y = header->height() / 2;
    const QPoint files(header->sectionViewportPosition(0) + header->sectionSize(0) / 2, y);
    const QPoint size(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, y);
    const std::pair<QPoint, QPoint> pulls[] = {{files, size + QPoint(25, 0)}, {size, files}};
    for (auto [from, to] : pulls) {
        int floating = -1;
        // Small steps: the pull of "Size" starts within its narrow header.
        MouseDrag(
            header->viewport(), from, to,
            [&] {
                floating = 0;
                for (const QWidget* child : header->viewport()->findChildren<QWidget*>())
                    floating += child->isVisible();
            },
            40);
        EXPECT_EQ(floating, 0) << from.x();
        EXPECT_EQ(header->visualIndex(0), 0);
        EXPECT_EQ(header->visualIndex(1), 1);
    }
}

TEST(Layout, BuildButtonFollowsTheTreePaneAtEverySplitterPosition)
{
    MainWindow form;
    form.show();
    QApplication::processEvents();
    const int windowWidth = form.width();
    const auto followsThePane = [&](const char* where) {
        QApplication::processEvents();
        const int pane = Find<GroupTreeView>(form, "TreeGroups")->width();
        EXPECT_EQ(Find<QWidget>(form, "StatusPanel0")->width(), pane + 1) << where;
        EXPECT_EQ(Find<QToolButton>(form, "BtBuild")->width(), pane - 1) << where;
        // All of it shows: inside the status bar, under no other panel.
        const QRect button(
            Find<QToolButton>(form, "BtBuild")->mapTo(form.statusBar(), QPoint(0, 0)),
            Find<QToolButton>(form, "BtBuild")->size());
        EXPECT_TRUE(form.statusBar()->rect().contains(button)) << where;
        for (int i = 1; i < 4; ++i)
            EXPECT_FALSE(Find<QLabel>(form, qPrintable(QStringLiteral("StatusPanel%1").arg(i)))
                             ->geometry()
                             .intersects(button))
                << where << " panel " << i;
        EXPECT_EQ(form.width(), windowWidth) << where; // the window did not grow
    };
    // The design's width, or what a group's caption needs in this font.
    const int start = Find<GroupTreeView>(form, "TreeGroups")->width();
    EXPECT_GE(start, 128);
    followsThePane("design");

    struct Move {
        const char* where;
        int by;          // pixels the user drags the splitter's handle
        int least, most; // where the pane's width ends up
    };
    // As far right as it goes leaves the list room for the status panels
    // beside the button.
    const Move moves[] = {{"a little right", 20, start + 18, start + 22},
                          {"as far left as it goes", -400, 64, 64},
                          {"as far right as it goes", 600, 150, 250},
                          {"back to the middle", -50, 100, 200}};
    QSplitterHandle* handle = Find<QSplitter>(form, "SplitterVert")->handle(1);
    for (const Move& m : moves) {
        const QPoint grip = handle->rect().center();
        MouseDrag(handle, grip, grip + QPoint(m.by, 0));
        followsThePane(m.where);
        EXPECT_GE(Find<GroupTreeView>(form, "TreeGroups")->width(), m.least) << m.where;
        EXPECT_LE(Find<GroupTreeView>(form, "TreeGroups")->width(), m.most) << m.where;
    }

    // A wide pane in a window made narrower again: the splitter squeezes the
    // pane, the button follows.
    form.resize(900, form.height());
    QApplication::processEvents();
    const QPoint grip = handle->rect().center();
    MouseDrag(handle, grip, grip + QPoint(700, 0));
    QApplication::processEvents();
    form.resize(413, form.height());
    QApplication::processEvents();
    ASSERT_LT(Find<GroupTreeView>(form, "TreeGroups")->width(), 413);
    const int pane = Find<GroupTreeView>(form, "TreeGroups")->width();
    EXPECT_EQ(Find<QWidget>(form, "StatusPanel0")->width(), pane + 1);
    EXPECT_EQ(Find<QToolButton>(form, "BtBuild")->width(), pane - 1);
}

} // namespace
