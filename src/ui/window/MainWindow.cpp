#include "MainWindow.h"

#include "AboutBox.h"
#include "BuildWindow.h"
#include "Dialogs.h"
#include "DropList.h"
#include "ElidedLabel.h"
#include "FileListModel.h"
#include "GroupBuilder.h"
#include "GroupListWriter.h"
#include "GroupTreeView.h"
#include "HelpBox.h"
#include "Intake.h"
#include "IntakeMeasure.h"
#include "KeyFilter.h"
#include "MediumDialog.h"
#include "MediumSettings.h"
#include "OptionsPanel.h"
#include "OptionTable.h"
#include "Pictures.h"
#include "Prompts.h"
#include "RunControl.h"
#include "SessionEnd.h"
#include "SettingsStore.h"
#include "SizeText.h"
#include "SummaryBox.h"
#include "TreeListHandlers.h"
#include "Units.h"
#include "WindowStyle.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace sortiva {

namespace {

constexpr int FoldedHeight = 54;
constexpr int UnfoldedHeight = 268;
constexpr int DesignWidth = 413;
constexpr int DesignTreeWidth = 128;

QToolButton* StripButton(QWidget* parent, const QString& caption, const QIcon& icon, QRect geometry)
{
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setIcon(icon);
    button->setIconSize({20, 20});
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setGeometry(geometry);
    return button;
}

QFrame* Bevel(QWidget* parent, int top)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(0, top, 404, 2);
    return line;
}

char LocaleSeparator()
{
    const QString mark = QLocale().decimalPoint();
    return mark.size() == 1 && mark[0].unicode() < 128 ? static_cast<char>(mark[0].unicode()) : '.';
}

// A path measured incompletely and why, for the "could not be read in full" report.
QString IncompleteLine(const std::string& path, const ItemMeasure& measure)
{
    return QFile::decodeName(QByteArray::fromStdString(path)) + QStringLiteral("\n    ") +
           QFile::decodeName(QByteArray::fromStdString(measure.Problem));
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), ownPrompts_(std::make_unique<Prompts>()), prompts_(ownPrompts_.get()),
      separator_(LocaleSeparator())
{
    UseSystemMenuFrame(*this, Qt::Window, QStringLiteral("Sortiva"));
    setFont(DialogFont(font(), 8));

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    mainPanel_ = new QWidget(central);
    mainPanel_->setFixedHeight(UnfoldedHeight);
    column->addWidget(mainPanel_);
    BuildCommandStrip();
    options_ = new OptionsPanel(mainPanel_, separator_);
    connect(options_->SpeedButton1, &QToolButton::clicked, this, &MainWindow::SelectDir);

    splitter_ = new QSplitter(Qt::Horizontal, central);
    splitter_->setHandleWidth(3);
    splitter_->setChildrenCollapsible(false);
    tree_ = new GroupTreeView(splitter_);
    list_ = new DropList(splitter_);
    rows_ = new FileListModel(session_.Items, session_.Paths, list_);
    rows_->SetDecimalSeparator(separator_);
    list_->setModel(rows_);
    list_->setMinimumWidth(80); // raised to the status bar's room once it is built
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setDragEnabled(true);
    list_->setDefaultDropAction(Qt::CopyAction);
    list_->setFocusPolicy(Qt::ClickFocus);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->header()->setStretchLastSection(false);
    list_->header()->resizeSection(0, 210);
    list_->header()->resizeSection(1, 60);
    // A click on a column sorts by it; the columns keep their order.
    list_->header()->setSectionsClickable(true);
    list_->header()->setSectionsMovable(false);
    connect(list_, &DropList::FilesDropped, this, &MainWindow::DropFromExplorer);
    connect(list_, &DropList::PathsDropped, this,
            [this](const std::vector<std::string>& paths) { DropPaths(paths); });
    splitter_->addWidget(tree_);
    splitter_->addWidget(list_);
    // Both panes take their share when the window grows or shrinks, each in
    // proportion to its width.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 1);
    // The design's width, or more where this font needs it for "Not grouped"
    // and a two-digit group's widest caption.
    const int pane = std::max(
        DesignTreeWidth,
        tree_->WidthShowing({QStringLiteral("Not grouped"),
                             QString::fromStdString(GroupCaption(99, 999'999'999, separator_))}));
    splitter_->setSizes({pane, DesignWidth - splitter_->handleWidth() - pane});
    column->addWidget(splitter_, 1);
    // The medium in force, on a line of its own above the status bar: its
    // name is too long to share the bar with the counters.
    mediumPanel_ = new ElidedLabel(central);
    mediumPanel_->setContentsMargins(4, 1, 4, 1);
    mediumPanel_->hide();
    column->addWidget(mediumPanel_);
    setCentralWidget(central);

    BuildMenu();
    BuildStatusBar();
    list_->setMinimumWidth(StatusRoom() - 2); // the splitter's handle and the panel's border

    connect(buildButton_, &QToolButton::clicked, this, &MainWindow::BuildGroups);
    connect(buildAction_, &QAction::triggered, this, &MainWindow::BuildGroups);
    handlers_ = new TreeListHandlers(session_, tree_, list_, rows_, this);
    connect(handlers_, &TreeListHandlers::TotalsChanged, this, &MainWindow::ShowTotals);
    RunControl::Widgets runWidgets;
    runWidgets.form = this;
    runWidgets.groupSize = groupSizeEdit_;
    runWidgets.options = options_;
    runWidgets.groupButton = groupButton_;
    runWidgets.resting = {flushButton_, cancelButton_, quitButton_, tree_, list_, buildButton_};
    runWidgets.restingActions = {buildAction_, mediumAction_, listsAction_};
    runWidgets.list = list_;
    runWidgets.rows = rows_;
    runWidgets.tree = tree_;
    runWidgets.clock = statusPanels_[3];
    run_ = new RunControl(session_, std::move(runWidgets), separator_, this);
    connect(run_, &RunControl::Starting, handlers_, &TreeListHandlers::Cancel);
    connect(run_, &RunControl::BusyChanged, handlers_, &TreeListHandlers::SetBusy);
    connect(run_, &RunControl::TotalsChanged, this, &MainWindow::ShowTotals);
    connect(run_, &RunControl::Problem, this, &MainWindow::Inform);
    connect(run_, &RunControl::RunEnded, this, &MainWindow::FitTreePane);
    connect(groupButton_, &QToolButton::clicked, run_, &RunControl::Sortiva);
    connect(cancelButton_, &QToolButton::clicked, handlers_, &TreeListHandlers::Cancel);
    connect(flushButton_, &QToolButton::clicked, handlers_, &TreeListHandlers::Clear);
    // Flush leaves nothing of the last run: its time goes too.
    connect(flushButton_, &QToolButton::clicked, statusPanels_[3], &QLabel::clear);
    connect(tree_, &QTreeWidget::currentItemChanged, handlers_, &TreeListHandlers::ShowFiles);
    tree_->RowsTag = rows_->DragTag();
    // The Build button and its status panel stay as wide as the tree pane,
    // whether the splitter or a narrower window changed it.
    connect(tree_, &GroupTreeView::Resized, this, [this] { SplitMoved(tree_->width()); });
    connect(tree_, &GroupTreeView::RowsDropped, handlers_, &TreeListHandlers::MoveFiles);
    connect(list_, &DropList::KeyPressed, handlers_, &TreeListHandlers::ProcessKey);
    connect(list_, &DropList::Resized, handlers_, &TreeListHandlers::ListResize);
    connect(list_->header(), &QHeaderView::sectionClicked, handlers_,
            &TreeListHandlers::SortColumn);
    // The header shows the sort column and direction while the rows stand in
    // that order; the header's own flip on a click is overruled.
    list_->header()->setSortIndicatorShown(true);
    connect(list_->header(), &QHeaderView::sectionClicked, this, &MainWindow::ShowSortIndicator);
    connect(rows_, &FileListModel::OrderChanged, this, &MainWindow::ShowSortIndicator);
    ShowSortIndicator();
    connect(splitter_, &QSplitter::splitterMoved, this, &MainWindow::SplitMoved);

    setMinimumWidth(DesignWidth);
    const OptionValues design; // the frame's defaults are its design
    resize(design.Integer(Option::Width), design.Integer(Option::Height));
    move(design.Integer(Option::Left), design.Integer(Option::Top));

    LeaveProgram = [](int code) { QCoreApplication::exit(code); };
    connect(new SessionEnd(this), &SessionEnd::Ending, this, &MainWindow::EndSession);
    // A logout asks first: the settings are kept then, as the session may end
    // the program without another word.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { SaveSettings(); });

    // The options are bound to their controls by these names.
    NameControls();
    // FormCreate's own steps, after the design is in place.
    options_->ResetOptions();
    LoadSettings();

    mainPanel_->installEventFilter(this);
    helpBox_ = new HelpBox(this);
    helpBox_->setObjectName(QStringLiteral("HelpBox"));
    helpBox_->hide();
    ShowTotals();
}

MainWindow::~MainWindow()
{
    SaveSettings();
    // The list's rows read the item table: they go before the table does,
    // not in the base class's destructor after it.
    delete takeCentralWidget();
}

void MainWindow::BuildCommandStrip()
{
    topLine_ = Bevel(mainPanel_, 0);
    flushButton_ =
        StripButton(mainPanel_, QStringLiteral("Flush"), Pictures::FlushIcon(), {5, 7, 44, 42});
    cancelButton_ =
        StripButton(mainPanel_, QStringLiteral("Cancel"), Pictures::CancelIcon(), {56, 7, 44, 42});
    auto* label1 = new QLabel(QStringLiteral("Group size"), mainPanel_);
    label1->move(111, 8);
    groupSizeEdit_ = new QLineEdit(mainPanel_);
    groupSizeEdit_->setGeometry(111, 24, 77, 21);
    groupSizeEdit_->installEventFilter(
        new KeyFilter(KeyFilter::Decimal, separator_, groupSizeEdit_));
    // Enter starts the run from the size just typed; this filter, installed
    // last, sees the key before the decimal filter discards it.
    groupSizeEdit_->installEventFilter(this);
    auto* label2 = new QLabel(QStringLiteral("Unit"), mainPanel_);
    label2->move(200, 8);
    unitBox_ = new QComboBox(mainPanel_);
    for (std::string_view name : UnitNames)
        unitBox_->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    unitBox_->setGeometry(200, 24, 56, 21);
    groupButton_ = StripButton(mainPanel_, QStringLiteral("Group"),
                               Pictures::ListIcon(Pictures::Group), {267, 7, 80, 42});
    groupButton_->setIconSize({16, 16});
    QFont bold = groupButton_->font();
    bold.setBold(true);
    groupButton_->setFont(bold);
    groupButton_->installEventFilter(this); // Enter presses it, as Space does
    quitButton_ =
        StripButton(mainPanel_, QStringLiteral("Quit"), Pictures::QuitIcon(), {355, 7, 44, 42});
    connect(quitButton_, &QToolButton::clicked, this, &MainWindow::Quit);
    bottomLine_ = Bevel(mainPanel_, 56);
}

void MainWindow::BuildMenu()
{
    QMenu* groups = menuBar()->addMenu(QStringLiteral("&Groups"));
    optionsAction_ =
        groups->addAction(QStringLiteral("&Options ..."), this, &MainWindow::ShowOptions);
    optionsAction_->setCheckable(true);
    optionsAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    stayOnTopAction_ =
        groups->addAction(QStringLiteral("&Stay on top"), this, &MainWindow::StayOnTop);
    stayOnTopAction_->setCheckable(true);
    stayOnTopAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    groups->addSeparator();
    buildAction_ = groups->addAction(Pictures::ListIcon(Pictures::Build), QStringLiteral("&Build"));
    buildAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    groups->addSeparator();
    mediumAction_ =
        groups->addAction(QStringLiteral("&Medium..."), this, &MainWindow::ChooseMedium);
    mediumAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    listsAction_ =
        groups->addAction(QStringLiteral("Save &lists..."), this, &MainWindow::SaveLists);
    listsAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    helpAction_ = help->addAction(QStringLiteral("Help"), this, &MainWindow::ShowHelp);
    helpAction_->setShortcut(QKeySequence(Qt::Key_F1));
    help->addSeparator();
    aboutAction_ = help->addAction(QStringLiteral("&About"), this, &MainWindow::About);
    aboutAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1));
}

void MainWindow::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(true);
    bar->setFixedHeight(20);
    bar->setContentsMargins(0, 0, 0, 0);
    buildButton_ = new QToolButton(bar);
    buildButton_->setText(QStringLiteral("Build"));
    buildButton_->setIcon(Pictures::ListIcon(Pictures::Build));
    buildButton_->setIconSize({16, 16});
    buildButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    buildButton_->setAutoRaise(true);
    buildButton_->setFixedSize(127, 16);
    buildPanel_ = new QWidget(bar);
    buildPanel_->setFixedWidth(129);
    buildButton_->setParent(buildPanel_);
    buildButton_->move(1, 1);
    bar->addWidget(buildPanel_);
    statusPanels_[0] = nullptr;
    // Each panel is as wide as its longest text, never squeezed: the list
    // keeps enough width (StatusRoom) that the tree pane, and the Build button
    // under it, cannot push them out.
    const int widths[] = {0, 75, 75, 50};
    const QString longest[] = {{},
                               QStringLiteral("999999 files"),
                               QStringLiteral("1023.9 Gb"),
                               QStringLiteral("00:00:00")};
    for (int i = 1; i < 4; ++i) {
        auto* panel = new QLabel(bar);
        panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        panel->setContentsMargins(2, 0, 2, 0);
        const int frame = 2 * panel->frameWidth() + 4 + 2;
        panel->setFixedWidth(
            std::max(widths[i], panel->fontMetrics().horizontalAdvance(longest[i]) + frame));
        bar->addWidget(panel);
        statusPanels_[i] = panel;
    }
}

int MainWindow::StatusRoom() const
{
    // The panels, the bar's spacing between them and the size grip's corner.
    constexpr int Spacing = 6;
    constexpr int Corner = 20;
    int room = Corner;
    for (int i = 1; i < 4; ++i)
        room += statusPanels_[i]->width() + Spacing;
    return room;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == groupSizeEdit_ || watched == groupButton_) &&
        event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (groupButton_->isEnabled())
                groupButton_->click();
            return true;
        }
    }
    // The two etched lines stretch with the panel, once the layout has given
    // it its new width (the window's own resize comes before that).
    if (watched == mainPanel_ && event->type() == QEvent::Resize) {
        topLine_->resize(mainPanel_->width(), topLine_->height());
        bottomLine_->resize(mainPanel_->width(), bottomLine_->height());
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::Busy() const
{
    return run_ && run_->Busy();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (Busy()) // a run must end (or be stopped) first
        event->ignore();
    else
        QMainWindow::closeEvent(event);
}

bool MainWindow::OptionsUnfolded() const
{
    return mainPanel_->height() == UnfoldedHeight;
}

void MainWindow::ShowOptions()
{
    // The check mark flips with the click; the panel follows it. The window
    // keeps its size unless it is too short for the unfolded panel: then it
    // grows, and folding gives that height back.
    const bool whole = isMaximized() || isFullScreen();
    if (optionsAction_->isChecked()) {
        const int before = height();
        mainPanel_->setFixedHeight(UnfoldedHeight);
        LayOutNow(); // the window's least height, with the panel
        unfoldGrowth_ = whole ? 0 : std::max(0, minimumHeight() - before);
        return;
    }
    mainPanel_->setFixedHeight(FoldedHeight);
    LayOutNow();
    if (unfoldGrowth_ > 0 && !whole)
        resize(width(), std::max(minimumHeight(), height() - unfoldGrowth_));
    unfoldGrowth_ = 0;
}

void MainWindow::LayOutNow()
{
    // A panel's new height reaches the window's layout through posted
    // events; this takes it in at once, the window's least size included.
    // The inner layout first: activating it tells the outer one.
    centralWidget()->layout()->activate();
    layout()->activate();
}

void MainWindow::StayOnTop()
{
    // The frame stays where it is: move() places the frame, as the stored
    // place is the frame's, where setGeometry() would place the inside there
    // and push the frame up by its title bar at every start.
    const QPoint place = pos();
    const QSize inside = size();
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, stayOnTopAction_->isChecked());
    move(place);
    resize(inside);
    if (visible)
        show();
}

void MainWindow::ShowHelp()
{
    const QRect main = frameGeometry();
    helpBox_->move(main.left() + main.width(), main.top());
    helpBox_->ShowFirstPage();
    helpBox_->show();
    helpBox_->raise();
}

void MainWindow::About()
{
    AboutBox about(this);
    about.adjustSize();
    const QRect main = frameGeometry();
    const QSize own = about.frameGeometry().size();
    about.move(main.left() + static_cast<int>(std::trunc((main.width() - own.width()) / 2.0)),
               main.top() + static_cast<int>(std::trunc(main.height() / 4.0)));
    about.exec();
}

void MainWindow::EndSession(int signal)
{
    if (ending_)
        return;
    ending_ = true;
    if (building_)
        building_->Cancel();
    if (Busy())
        run_->Flags.StopRequested = true;
    SaveSettings();
    LeaveProgram(128 + signal);
}

void MainWindow::Quit()
{
    close();
}

void MainWindow::SelectDir()
{
    const QString chosen = prompts_->BrowseForDirectory(this, QStringLiteral("Groups directory"),
                                                        options_->DefGroupPath->text());
    if (!chosen.isEmpty())
        options_->DefGroupPath->setText(QDir::toNativeSeparators(chosen));
}

void MainWindow::BuildGroups()
{
    if (Busy())
        return; // the run owns the table and the tree until it ends
    if (!FolderExists(QFile::encodeName(options_->DefGroupPath->text()).toStdString()))
        options_->DefGroupPath->setText(OptionsPanel::DefaultGroupPath());
    BuildRequest request;
    request.Target = QFile::encodeName(options_->DefGroupPath->text()).toStdString();
    // Only the user's own choice of Move moves: with neither item selected (a
    // hand-edited or damaged setting) the sources stay where they are.
    request.Move = options_->DefGroupType->checkedId() == 1;
    request.NodeCount = session_.NodeCount();
    request.NotGroupedNumber = session_.NotGroupedNumber;
    if (request.NodeCount < 2)
        return;
    BuildWindow window(this);
    building_ = &window;
    const BuildReport report = window.Build(session_.Items, session_.Paths, request, BuildCalls);
    building_ = nullptr;
    if (ending_)
        return; // no box: the program is leaving
    const QString summary = BuildWindow::Summary(report);
    if (!report.Problems.empty() || report.Cancelled) {
        prompts_->Summary(this, summary);
        return;
    }
    const auto folders = static_cast<qsizetype>(report.Folders.size());
    const QString built =
        QStringLiteral("Built %1 group folder%2 in %3 (items %4).")
            .arg(folders)
            .arg(folders == 1 ? QString() : QStringLiteral("s"))
            .arg(QFile::decodeName(
                     QByteArray::fromStdString(WithoutTrailingSeparator(request.Target))),
                 request.Move ? QStringLiteral("moved") : QStringLiteral("copied"));
    if (summary.isEmpty())
        ShowNote(built);
    else // all built, some under another name: one box says both
        prompts_->Summary(this, built + QLatin1Char('\n') + summary);
}

void MainWindow::Measured(const std::string& path, const ItemMeasure& measure,
                          QStringList& incomplete)
{
    if (HoldsUnstorable(measure, medium_.Figures))
        run_->Unstorable.insert(path);
    else
        run_->Unstorable.erase(path);
    if (!measure.Complete)
        incomplete << IncompleteLine(path, measure);
}

void MainWindow::ShowNote(const QString& text)
{
    // Not modal: the user goes on at once and closes it when it suits.
    if (auto* old = findChild<QMessageBox*>(QStringLiteral("BuiltNote")))
        old->close();
    auto* note =
        new QMessageBox(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
    note->setObjectName(QStringLiteral("BuiltNote"));
    note->setAttribute(Qt::WA_DeleteOnClose);
    note->setWindowModality(Qt::NonModal);
    note->show();
}

bool MainWindow::DropPaths(std::vector<std::string> paths)
{
    if (Busy() || !list_->DropsAllowed())
        return false;
    list_->DropFiles(std::move(paths));
    return true;
}

void MainWindow::DropFromExplorer(DropList* sender)
{
    if (Busy())
        return; // the run's result is about to replace the table
    activateWindow();
    raise();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    repaint();

    // Pull every name first, then measure them all off the window thread.
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(std::max(sender->FileCount, 0)));
    while (!sender->NoMoreFiles) {
        paths.push_back(sender->FileName);
        sender->NextFile();
    }
    // Folders that do not fit are taken apart for the size typed now; a
    // size that is no size yet takes nothing apart.
    const ByteCount groupSize =
        options_->SplitFolders->isChecked() ? run_->GroupSizeNow().value_or(0) : 0;
    IntakeMeasure measuring(this);
    const std::vector<std::vector<ItemPiece>> pieces =
        measuring.Pieces(paths, {groupSize > 0, groupSize, medium_.Figures});

    // Every entry is filled before any row appears, so none stays blank.
    std::vector<ItemIndex> added;
    QStringList incomplete;
    for (const std::vector<ItemPiece>& dropped : pieces)
        for (const ItemPiece& piece : dropped) {
            FileItem item;
            item.Id = session_.Paths.Add(piece.Path, piece.Kept);
            item.Size = piece.Measure.OnMedium;
            Measured(piece.Path, piece.Measure, incomplete);
            added.push_back(static_cast<ItemIndex>(session_.Items.size()));
            session_.Items.push_back(item);
            if (piece.Measure.Folder)
                rows_->MarkFolder(piece.Path);
        }
    rows_->AppendRows(added);
    ShowTotals();
    QApplication::restoreOverrideCursor();
    if (!incomplete.isEmpty())
        ReportIncomplete(incomplete);
}

void MainWindow::ChooseMedium()
{
    if (Busy())
        return; // the run's table is about to replace this one
    if (const auto choice = MediumDialog::Ask(this, medium_)) {
        keepStoredMedium_ = false; // the user's choice replaces what could not be used
        ApplyMedium(*choice, true);
    }
}

void MainWindow::ApplyMedium(const MediumChoice& choice, bool takeCapacity)
{
    const bool changed = !(choice.Figures == medium_.Figures);
    medium_ = choice;
    run_->Medium = choice.Figures;
    if (choice.IsNone()) {
        mediumPanel_->SetFullText(QString());
        mediumPanel_->hide();
    } else {
        const MediumPreset* preset = FindMediumPreset(choice.Name);
        const QString name =
            preset ? QString::fromUtf8(preset->DisplayName.data(),
                                       static_cast<qsizetype>(preset->DisplayName.size()))
                   : QStringLiteral("own figures");
        mediumPanel_->SetFullText(QStringLiteral("Medium: ") + name);
        mediumPanel_->show();
    }
    if (takeCapacity && choice.Capacity != 0) {
        // The capacity exactly, in the largest unit that divides it.
        int unit = static_cast<int>(UnitNames.size()) - 1;
        while (unit > 0 && choice.Capacity % static_cast<ByteCount>(UnitFactor(unit)) != 0)
            --unit;
        groupSizeEdit_->setText(
            QString::number(choice.Capacity / static_cast<ByteCount>(UnitFactor(unit))));
        unitBox_->setCurrentIndex(unit);
    }
    if (!changed)
        return;

    // Sizes change with the medium: groups made for the old sizes are
    // dissolved as Cancel does, and every listed item is measured again.
    handlers_->Cancel();
    std::vector<ItemIndex> measured;
    std::vector<ListedPiece> pieces;
    for (std::size_t k = 0; k < session_.Items.size(); ++k) {
        const FileItem& item = session_.Items[k];
        if (!item.Removed && item.Package == 0) {
            measured.push_back(static_cast<ItemIndex>(k));
            const ItemPath& path = session_.Paths[item.Id];
            pieces.push_back({path.Path, path.Kept});
        }
    }
    if (pieces.empty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    IntakeMeasure measuring(this);
    const std::vector<ItemMeasure> measures = measuring.Measure(pieces, medium_.Figures);
    QStringList incomplete;
    for (std::size_t k = 0; k < measured.size(); ++k) {
        session_.Items[measured[k]].Size = measures[k].OnMedium;
        Measured(pieces[k].Path, measures[k], incomplete);
    }
    const std::vector<ItemIndex> listed = rows_->Rows();
    rows_->Clear();
    rows_->AppendRows(listed);
    ShowTotals();
    QApplication::restoreOverrideCursor();
    if (!incomplete.isEmpty())
        ReportIncomplete(incomplete);
}

void MainWindow::SaveLists()
{
    if (Busy())
        return;
    if (session_.NodeCount() == 0) {
        Inform(QStringLiteral("There are no groups to list: group the files first."));
        return;
    }
    const QString folder =
        prompts_->BrowseForDirectory(this, QStringLiteral("Save lists in"), QString());
    if (folder.isEmpty())
        return;
    const QStringList formats{QStringLiteral("plain"), QStringLiteral("nul"),
                              QStringLiteral("graft")};
    bool ok = false;
    const QString format = QInputDialog::getItem(this, QStringLiteral("Save lists"),
                                                 QStringLiteral("Format"), formats, 0, false, &ok);
    if (!ok)
        return;
    ListRequest request;
    request.Folder = QFile::encodeName(folder).toStdString();
    request.Format = ListFormatFromName(format.toStdString()).value_or(ListFormat::Plain);
    request.NodeCount = session_.NodeCount();
    request.NotGroupedNumber = session_.NotGroupedNumber;
    const ListReport report = WriteGroupLists(session_.Items, session_.Paths, request);
    const auto text = [](const std::string& bytes) {
        return QFile::decodeName(QByteArray::fromStdString(bytes));
    };
    QStringList lines;
    for (const ListProblem& problem : report.Problems)
        lines << text(problem.Path) + QStringLiteral("\n    ") +
                     QString::fromStdString(problem.What);
    for (const auto& [path, name] : report.Renamed)
        lines << text(path) + QStringLiteral("\n    stands at the root as ") + text(name);
    for (const std::string& stale : report.Stale)
        lines << text(stale) +
                     QStringLiteral("\n    is an earlier list of no group now; left as it is");
    if (!report.Problems.empty()) {
        prompts_->Summary(this, QStringLiteral("Some lists were not written:\n\n") +
                                    lines.join(QStringLiteral("\n")));
        return;
    }
    if (!lines.isEmpty())
        prompts_->Summary(
            this, QStringLiteral("%1 lists written, with notes:\n\n").arg(report.Written.size()) +
                      lines.join(QStringLiteral("\n")));
    else // a note, not a status message: that would hide the Build button while it shows
        ShowNote(QStringLiteral("%1 lists written in %2.").arg(report.Written.size()).arg(folder));
}

void MainWindow::ReportIncomplete(const QStringList& items)
{
    SummaryBox::Show(
        this, windowTitle(),
        QStringLiteral("Some items could not be read in full. Their sizes count only what "
                       "could be read, so a group holding them may not fit:"),
        items.join(QLatin1Char('\n')));
}

ByteCount MainWindow::ShowTotals()
{
    const int count = rows_->rowCount();
    statusPanels_[1]->setText(QString::number(count) + QStringLiteral(" file") +
                              (count > 1 ? QStringLiteral("s") : QString()));
    const ByteCount total = rows_->Total();
    ShowTotalSize(total);
    return total;
}

void MainWindow::ShowTotalSize(ByteCount total)
{
    statusPanels_[2]->setText(QString::fromStdString(SizeToText(total, separator_)));
}

QSettings MainWindow::Store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Baltrine"),
                     QStringLiteral("Sortiva"));
}

void MainWindow::LoadSettings()
{
    // Whether or not anything is stored: folded, and the unit list on "bytes".
    unitBox_->setCurrentIndex(0);
    optionsAction_->setChecked(false);
    mainPanel_->setFixedHeight(FoldedHeight);
    unfoldGrowth_ = 0;
    QSettings store = Store();
    const MediumSettings::Loaded medium = MediumSettings::Load(store);
    keepStoredMedium_ = !medium.problem.isEmpty();
    SettingsStore::Load(SettingsControls(), store,
                        keepStoredMedium_ ? QStringList{medium.problem} : QStringList{});
    ApplyMedium(medium.choice, false);
}

void MainWindow::SaveSettings()
{
    QSettings store = Store();
    if (SettingsStore::Save(SettingsControls(), store))
        MediumSettings::Save(store, medium_, keepStoredMedium_);
}

SettingsStore::Controls MainWindow::SettingsControls()
{
    return {this, options_, prompts_};
}

void MainWindow::SetPrompts(Prompts* prompts)
{
    prompts_ = prompts ? prompts : ownPrompts_.get();
}

void MainWindow::Inform(const QString& message)
{
    prompts_->Inform(this, message);
}

void MainWindow::ShowSortIndicator()
{
    QHeaderView* header = list_->header();
    const int column = handlers_->SortedColumn;
    if (!rows_->InSortOrder() || column < 0) {
        header->setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    // Names ascend with direction +1; sizes come largest first.
    const bool ascending = (column == 0) == (handlers_->SortDirection > 0);
    header->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void MainWindow::FitTreePane()
{
    const QList<int> sizes = splitter_->sizes();
    const int need = tree_->WidthShowingAll();
    if (sizes.size() != 2 || need <= sizes[0])
        return;
    // As wide as the captions need, while the list keeps its least width.
    const int both = sizes[0] + sizes[1];
    const int pane = std::min(need, both - list_->minimumWidth());
    if (pane > sizes[0])
        splitter_->setSizes({pane, both - pane});
}

void MainWindow::SplitMoved(int left)
{
    buildPanel_->setFixedWidth(left + 1);
    buildButton_->setFixedWidth(left - 1);
}

void MainWindow::NameControls()
{
    const auto name = [](QObject* object, const char* design) {
        object->setObjectName(QLatin1String(design));
    };
    name(this, "MainForm");
    name(mainPanel_, "MainPanel");
    name(topLine_, "Bevel1");
    name(bottomLine_, "Bevel2");
    name(flushButton_, "BtClear");
    name(cancelButton_, "BtCancel");
    name(groupSizeEdit_, "Edit");
    name(unitBox_, "CbUnit");
    name(groupButton_, "BtGroup");
    name(quitButton_, "BtQuit");
    name(options_, "Options");
    name(splitter_, "SplitterVert");
    name(tree_, "TreeGroups");
    name(list_, "FileList");
    name(rows_, "Rows");
    name(buildButton_, "BtBuild");
    name(buildPanel_, "StatusPanel0");
    name(statusPanels_[1], "StatusPanel1");
    name(statusPanels_[2], "StatusPanel2");
    name(statusPanels_[3], "StatusPanel3");
    name(optionsAction_, "mnOptions");
    name(stayOnTopAction_, "mnStayOnTop");
    name(buildAction_, "mnBuild");
    name(mediumAction_, "mnMedium");
    name(listsAction_, "mnSaveLists");
    name(mediumPanel_, "MediumPanel");
    name(helpAction_, "Aide1");
    name(aboutAction_, "Apropos2");
    name(handlers_, "Handlers");
    name(run_, "Run");
}

} // namespace sortiva
