#include "TMainForm.h"

#include "BuildWindow.h"
#include "Dialogs.h"
#include "FileListModel.h"
#include "GroupBuilder.h"
#include "IntakeMeasure.h"
#include "KeyFilters.h"
#include "OptionsPanel.h"
#include "Pictures.h"
#include "Prompts.h"
#include "RunControl.h"
#include "SettingsStore.h"
#include "SummaryBox.h"
#include "TGroupTree.h"
#include "TreeListHandlers.h"
#include "WindowStyle.h"
#include "SizeText.h"
#include "TAboutBox.h"
#include "THelpBox.h"
#include "TListViewDropFile.h"
#include "Units.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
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
constexpr int UnfoldedHeight = 248;
constexpr int DesignWidth = 413;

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

} // namespace

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent), ownPrompts_(std::make_unique<Prompts>()), prompts_(ownPrompts_.get()),
      separator_(LocaleSeparator())
{
    UseSystemMenuFrame(*this, Qt::Window, QStringLiteral("Sortiva"));
    setFont(DialogFont(font(), 8));

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    MainPanel = new QWidget(central);
    MainPanel->setFixedHeight(UnfoldedHeight);
    column->addWidget(MainPanel);
    BuildCommandStrip();
    Options = new OptionsPanel(MainPanel, separator_);
    connect(Options->SpeedButton1, &QToolButton::clicked, this, &TMainForm::SelectDir);

    SplitterVert = new QSplitter(Qt::Horizontal, central);
    SplitterVert->setHandleWidth(3);
    SplitterVert->setChildrenCollapsible(false);
    TreeGroups = new TGroupTree(SplitterVert);
    FileList = new TListViewDropFile(SplitterVert);
    Rows = new FileListModel(session_.Items, FileList);
    Rows->SetDecimalSeparator(separator_);
    FileList->setModel(Rows);
    FileList->setRootIsDecorated(false);
    FileList->setUniformRowHeights(true);
    FileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FileList->setDragEnabled(true);
    FileList->setDefaultDropAction(Qt::CopyAction);
    FileList->setFocusPolicy(Qt::ClickFocus);
    FileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FileList->header()->setStretchLastSection(false);
    FileList->header()->resizeSection(0, 210);
    FileList->header()->resizeSection(1, 60);
    // A click on a column sorts by it; the columns keep their order.
    FileList->header()->setSectionsClickable(true);
    FileList->header()->setSectionsMovable(false);
    connect(FileList, &TListViewDropFile::FilesDropped, this, &TMainForm::DropFromExplorer);
    connect(FileList, &TListViewDropFile::PathsDropped, this,
            [this](const std::vector<std::string>& paths) { DropPaths(paths); });
    SplitterVert->addWidget(TreeGroups);
    SplitterVert->addWidget(FileList);
    SplitterVert->setStretchFactor(1, 1);
    SplitterVert->setSizes({128, DesignWidth - 128});
    column->addWidget(SplitterVert, 1);
    setCentralWidget(central);

    BuildMenu();
    BuildStatusBar();

    connect(BtBuild, &QToolButton::clicked, this, &TMainForm::BuildGroups);
    connect(mnBuild, &QAction::triggered, this, &TMainForm::BuildGroups);
    Handlers = new TreeListHandlers(session_, TreeGroups, FileList, Rows, this);
    connect(Handlers, &TreeListHandlers::TotalsChanged, this, &TMainForm::ShowTotals);
    RunControl::Widgets runWidgets;
    runWidgets.groupSize = Edit;
    runWidgets.unit = CbUnit;
    runWidgets.options = Options;
    runWidgets.groupButton = BtGroup;
    runWidgets.resting = {BtClear, BtCancel, BtQuit, TreeGroups, FileList, BtBuild};
    runWidgets.buildAction = mnBuild;
    runWidgets.list = FileList;
    runWidgets.rows = Rows;
    runWidgets.tree = TreeGroups;
    runWidgets.clock = StatusPanels[3];
    Run = new RunControl(session_, std::move(runWidgets), separator_, this);
    connect(Run, &RunControl::Starting, Handlers, &TreeListHandlers::Cancel);
    connect(Run, &RunControl::BusyChanged, Handlers, &TreeListHandlers::SetBusy);
    connect(Run, &RunControl::TotalsChanged, this, &TMainForm::ShowTotals);
    connect(Run, &RunControl::Problem, this, &TMainForm::Inform);
    connect(BtGroup, &QToolButton::clicked, Run, &RunControl::Sortiva);
    connect(BtCancel, &QToolButton::clicked, Handlers, &TreeListHandlers::Cancel);
    connect(BtClear, &QToolButton::clicked, Handlers, &TreeListHandlers::Clear);
    connect(TreeGroups, &QTreeWidget::currentItemChanged, Handlers, &TreeListHandlers::ShowFiles);
    TreeGroups->RowsTag = Rows->DragTag();
    // The Build button and its status panel stay as wide as the tree pane,
    // whether the splitter or a narrower window changed it.
    connect(TreeGroups, &TGroupTree::Resized, this, [this] { SplitMoved(TreeGroups->width()); });
    connect(TreeGroups, &TGroupTree::RowsDropped, Handlers, &TreeListHandlers::MoveFiles);
    connect(FileList, &TListViewDropFile::KeyPressed, Handlers, &TreeListHandlers::ProcessKey);
    connect(FileList, &TListViewDropFile::Resized, Handlers, &TreeListHandlers::ListResize);
    connect(FileList->header(), &QHeaderView::sectionClicked, Handlers, &TreeListHandlers::SortColumn);
    connect(SplitterVert, &QSplitter::splitterMoved, this, &TMainForm::SplitMoved);

    setMinimumWidth(DesignWidth);
    resize(DesignWidth, 513);
    move(200, 101);

    // FormCreate's own steps, after the design is in place.
    Options->ResetOptions();
    LoadSettings();

    MainPanel->installEventFilter(this);
    HelpBox = new THelpBox(this);
    HelpBox->hide();
    ShowTotals();
}

TMainForm::~TMainForm()
{
    SaveSettings();
    // The list's rows read the item table: they go before the table does,
    // not in the base class's destructor after it.
    delete takeCentralWidget();
}

void TMainForm::BuildCommandStrip()
{
    Bevel1 = Bevel(MainPanel, 0);
    BtClear = StripButton(MainPanel, QStringLiteral("Flush"), Pictures::FlushIcon(), {5, 7, 44, 42});
    BtCancel = StripButton(MainPanel, QStringLiteral("Cancel"), Pictures::CancelIcon(), {56, 7, 44, 42});
    auto* label1 = new QLabel(QStringLiteral("Group size"), MainPanel);
    label1->move(111, 8);
    Edit = new QLineEdit(MainPanel);
    Edit->setGeometry(111, 24, 77, 21);
    Edit->installEventFilter(new KeyFilter(KeyFilter::Decimal, separator_, Edit));
    auto* label2 = new QLabel(QStringLiteral("Unit"), MainPanel);
    label2->move(200, 8);
    CbUnit = new QComboBox(MainPanel);
    for (std::string_view name : UnitNames)
        CbUnit->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    CbUnit->setGeometry(200, 24, 56, 21);
    BtGroup = StripButton(MainPanel, QStringLiteral("Group"), Pictures::ListIcon(Pictures::Group),
                          {267, 7, 80, 42});
    BtGroup->setIconSize({16, 16});
    QFont bold = BtGroup->font();
    bold.setBold(true);
    BtGroup->setFont(bold);
    BtQuit = StripButton(MainPanel, QStringLiteral("Quit"), Pictures::QuitIcon(), {355, 7, 44, 42});
    connect(BtQuit, &QToolButton::clicked, this, &TMainForm::Quit);
    Bevel2 = Bevel(MainPanel, 56);
}

void TMainForm::BuildMenu()
{
    QMenu* groups = menuBar()->addMenu(QStringLiteral("&Groups"));
    mnOptions = groups->addAction(QStringLiteral("&Options ..."), this, &TMainForm::ShowOptions);
    mnOptions->setCheckable(true);
    mnStayOnTop = groups->addAction(QStringLiteral("&Stay on top"), this, &TMainForm::StayOnTop);
    mnStayOnTop->setCheckable(true);
    groups->addSeparator();
    mnBuild = groups->addAction(Pictures::ListIcon(Pictures::Build), QStringLiteral("&Build"));
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    Aide1 = help->addAction(QStringLiteral("Help"), this, &TMainForm::Aide1Click);
    Aide1->setShortcut(QKeySequence(Qt::Key_F1));
    help->addSeparator();
    Apropos2 = help->addAction(QStringLiteral("&About"), this, &TMainForm::About);
}

void TMainForm::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(true);
    bar->setFixedHeight(20);
    bar->setContentsMargins(0, 0, 0, 0);
    BtBuild = new QToolButton(bar);
    BtBuild->setText(QStringLiteral("Build"));
    BtBuild->setIcon(Pictures::ListIcon(Pictures::Build));
    BtBuild->setIconSize({16, 16});
    BtBuild->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BtBuild->setAutoRaise(true);
    BtBuild->setFixedSize(127, 16);
    StatusPanel0 = new QWidget(bar);
    StatusPanel0->setFixedWidth(129);
    BtBuild->setParent(StatusPanel0);
    BtBuild->move(1, 1);
    bar->addWidget(StatusPanel0);
    StatusPanels[0] = nullptr;
    const int widths[] = {0, 75, 75, 50};
    for (int i = 1; i < 4; ++i) {
        auto* panel = new QLabel(bar);
        panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        // At their widths while there is room. When the tree pane, and the
        // Build button with it, is made so wide that they cannot all fit,
        // they give way: fixed, they would be drawn over the button.
        panel->setMinimumWidth(1);
        panel->setMaximumWidth(widths[i]);
        panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        panel->setContentsMargins(2, 0, 2, 0);
        bar->addWidget(panel);
        StatusPanels[i] = panel;
    }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // The two etched lines stretch with the panel, once the layout has given
    // it its new width (the window's own resize comes before that).
    if (watched == MainPanel && event->type() == QEvent::Resize) {
        Bevel1->resize(MainPanel->width(), Bevel1->height());
        Bevel2->resize(MainPanel->width(), Bevel2->height());
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TMainForm::Busy() const
{
    return Run && Run->Busy();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (Busy()) // a run must end (or be stopped) first
        event->ignore();
    else
        QMainWindow::closeEvent(event);
}

bool TMainForm::OptionsUnfolded() const
{
    return MainPanel->height() == UnfoldedHeight;
}

void TMainForm::ShowOptions()
{
    // The check mark flips with the click; the panel follows it.
    MainPanel->setFixedHeight(mnOptions->isChecked() ? UnfoldedHeight : FoldedHeight);
}

void TMainForm::StayOnTop()
{
    const QRect frame = geometry();
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, mnStayOnTop->isChecked());
    setGeometry(frame); // neither moved nor resized
    if (visible)
        show();
}

void TMainForm::Aide1Click()
{
    const QRect main = frameGeometry();
    HelpBox->move(main.left() + main.width(), main.top());
    HelpBox->ShowFirstPage();
    HelpBox->show();
    HelpBox->raise();
}

void TMainForm::About()
{
    TAboutBox about(this);
    about.adjustSize();
    const QRect main = frameGeometry();
    const QSize own = about.frameGeometry().size();
    about.move(main.left() + static_cast<int>(std::trunc((main.width() - own.width()) / 2.0)),
               main.top() + static_cast<int>(std::trunc(main.height() / 4.0)));
    about.exec();
}

void TMainForm::Quit()
{
    close();
}

void TMainForm::SelectDir()
{
    const QString chosen =
        prompts_->BrowseForDirectory(this, QStringLiteral("Groups directory"), Options->DefGroupPath->text());
    if (!chosen.isEmpty())
        Options->DefGroupPath->setText(QDir::toNativeSeparators(chosen));
}

void TMainForm::BuildGroups()
{
    if (Busy())
        return; // the run owns the table and the tree until it ends
    if (!FolderExists(QFile::encodeName(Options->DefGroupPath->text()).toStdString()))
        Options->DefGroupPath->setText(OptionsPanel::DefaultGroupPath());
    BuildRequest request;
    request.Target = QFile::encodeName(Options->DefGroupPath->text()).toStdString();
    request.Move = Options->DefGroupType->checkedId() != 0;
    request.NodeCount = session_.NodeCount();
    request.NotGroupedNumber = session_.NotGroupedNumber;
    if (request.NodeCount < 2)
        return;
    BuildWindow window(this);
    const BuildReport report = window.Build(session_.Items, request);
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
            .arg(QFile::decodeName(QByteArray::fromStdString(WithoutTrailingSeparator(request.Target))),
                 request.Move ? QStringLiteral("moved") : QStringLiteral("copied"));
    if (summary.isEmpty())
        ShowBuilt(built);
    else // all built, some under another name: one box says both
        prompts_->Summary(this, built + QLatin1Char('\n') + summary);
}

void TMainForm::ShowBuilt(const QString& text)
{
    // Not modal: the user goes on at once and closes it when it suits.
    if (auto* old = findChild<QMessageBox*>(QStringLiteral("BuiltNote")))
        old->close();
    auto* note = new QMessageBox(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
    note->setObjectName(QStringLiteral("BuiltNote"));
    note->setAttribute(Qt::WA_DeleteOnClose);
    note->setWindowModality(Qt::NonModal);
    note->show();
}

bool TMainForm::DropPaths(std::vector<std::string> paths)
{
    if (Busy() || !FileList->DropsAllowed())
        return false;
    FileList->DropFiles(std::move(paths));
    return true;
}

void TMainForm::DropFromExplorer(TListViewDropFile* sender)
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
    IntakeMeasure measuring(this);
    const std::vector<ItemMeasure> measures = measuring.Measure(paths);

    // Every entry is filled before any row appears, so none stays blank.
    const auto first = static_cast<ItemIndex>(session_.Items.size());
    std::vector<ItemIndex> added;
    QStringList incomplete;
    for (std::size_t k = 0; k < paths.size(); ++k) {
        TFileItem item;
        item.Path = paths[k];
        item.Size = measures[k].Size;
        session_.Items.push_back(std::move(item));
        added.push_back(static_cast<ItemIndex>(first + k));
        if (measures[k].Folder)
            Rows->MarkFolder(paths[k]);
        if (!measures[k].Complete)
            incomplete << QFile::decodeName(QByteArray::fromStdString(paths[k])) + QStringLiteral("\n    ") +
                              QFile::decodeName(QByteArray::fromStdString(measures[k].Problem));
    }
    Rows->AppendRows(added);
    ShowTotals();
    QApplication::restoreOverrideCursor();
    if (!incomplete.isEmpty())
        ReportIncomplete(incomplete);
}

void TMainForm::ReportIncomplete(const QStringList& items)
{
    SummaryBox::Show(this, windowTitle(),
                     QStringLiteral("Some items could not be read in full. Their sizes count only what "
                                    "could be read, so a group holding them may not fit:"),
                     items.join(QLatin1Char('\n')));
}

ByteCount TMainForm::ShowTotals()
{
    const int count = Rows->rowCount();
    StatusPanels[1]->setText(QString::number(count) + QStringLiteral(" file") +
                             (count > 1 ? QStringLiteral("s") : QString()));
    const ByteCount total = Rows->Total();
    ShowTotalSize(total);
    return total;
}

void TMainForm::ShowTotalSize(ByteCount total)
{
    StatusPanels[2]->setText(QString::fromStdString(SizeToText(total, separator_)));
}

QSettings TMainForm::Store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Baltrine"),
                     QStringLiteral("Sortiva"));
}

void TMainForm::LoadSettings()
{
    // Whether or not anything is stored: folded, and the unit list on "bytes".
    CbUnit->setCurrentIndex(0);
    mnOptions->setChecked(false);
    MainPanel->setFixedHeight(FoldedHeight);
    QSettings store = Store();
    SettingsStore::Load(SettingsControls(), store);
}

void TMainForm::SaveSettings()
{
    QSettings store = Store();
    SettingsStore::Save(SettingsControls(), store);
}

SettingsStore::Controls TMainForm::SettingsControls()
{
    return {this, Edit, CbUnit, mnOptions, mnStayOnTop, Options, prompts_};
}

void TMainForm::SetPrompts(Prompts* prompts)
{
    prompts_ = prompts ? prompts : ownPrompts_.get();
}

void TMainForm::Inform(const QString& message)
{
    prompts_->Inform(this, message);
}

void TMainForm::SplitMoved(int left)
{
    StatusPanel0->setFixedWidth(left + 1);
    BtBuild->setFixedWidth(left - 1);
}

} // namespace sortiva
