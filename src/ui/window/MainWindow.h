#pragma once

#include "MediumChoice.h"
#include "Session.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QSettings;
class QSplitter;
class QToolButton;
class QWidget;

namespace sortiva {

class BuildWindow;
struct ItemMeasure;
class ElidedLabel;
class FileCalls;
class FileListModel;
class OptionsPanel;
class Prompts;
class RunControl;
namespace SettingsStore {
struct Controls;
}
class GroupTreeView;
class DropList;
class HelpBox;
class TreeListHandlers;

// The main window: the command strip with the foldable options panel, the
// group tree, the file list that takes drops, and the status bar.
class MainWindow : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // How the window tells and asks the user: its own boxes and folder
    // browser unless another is set (tests). Not owned; nullptr = its own.
    void SetPrompts(Prompts* prompts);
    // Takes these paths as one drop on the list: the same intake, measuring
    // and rows as dropping them from a file manager. Both a real drop and the
    // paths given on the command line come here. Refused (false) while a
    // grouping run owns the table.
    bool DropPaths(std::vector<std::string> paths);
    // Shows the list's row count and total in the status bar; returns the total.
    sortiva::ByteCount ShowTotals();

    // The session ends the program (a signal's number): the settings are
    // written, a build or a grouping run in progress is cancelled as Cancel
    // and Stop do, and the program leaves with 128 + the number.
    void EndSession(int signal);
    // How the program leaves; tests replace it.
    std::function<void(int code)> LeaveProgram;
    // The system calls a build goes through; tests only. Null: the system's own.
    sortiva::FileCalls* BuildCalls = nullptr;

    // The per-user settings store of the program.
    static QSettings Store();

    // A grouping run is in progress: it owns the table, the tree and the list.
    [[nodiscard]] bool Busy() const;

    // The locale's decimal mark, used for size texts and typed numbers.
    [[nodiscard]] char DecimalSeparator() const { return separator_; }
    [[nodiscard]] bool OptionsUnfolded() const;

    // The document every view reads: the items, the group totals, the
    // "Not grouped" number.
    [[nodiscard]] sortiva::Session& Document() { return session_; }
    [[nodiscard]] const sortiva::Session& Document() const { return session_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // What the intake found of one item: the run's list of items holding a
    // file the medium cannot hold is kept, and one that could not be read in
    // full goes into `incomplete` for ReportIncomplete.
    void Measured(const std::string& path, const sortiva::ItemMeasure& measure,
                  QStringList& incomplete);
    // The commands of the menu, the strip and the options panel.
    void ShowOptions();
    void LayOutNow();
    void StayOnTop();
    void ShowHelp();
    void About();
    void Quit();
    void SelectDir();
    void BuildGroups();
    void DropFromExplorer(DropList* sender);
    void ShowTotalSize(sortiva::ByteCount total);
    // Groups > Medium...: asks for the medium and puts it in force.
    void ChooseMedium();
    // Puts `choice` in force: the status bar names it and every listed item
    // is measured again for it; with `takeCapacity` a preset's capacity
    // becomes the group size.
    void ApplyMedium(const sortiva::MediumChoice& choice, bool takeCapacity);
    // Groups > Save lists...: one list per group for the writing tools.
    void SaveLists();

    void BuildCommandStrip();
    void BuildMenu();
    void BuildStatusBar();
    void NameControls();
    void LoadSettings();
    void SaveSettings();
    void ReportIncomplete(const QStringList& items);
    // A short note, not modal, that every group folder was built.
    void ShowNote(const QString& text);
    void Inform(const QString& message);
    // The Build button and its status panel stay as wide as the tree pane.
    void SplitMoved(int left);
    // Widens the tree pane, when a run's captions need it, as far as the
    // list's least width allows; never narrows it.
    void FitTreePane();
    // The width the status panels right of the Build button need.
    [[nodiscard]] int StatusRoom() const;
    void ShowSortIndicator();
    [[nodiscard]] SettingsStore::Controls SettingsControls();

    // The controls carry their design names (BtGroup, Edit, TreeGroups...) as
    // objectName, by which tests find them.
    QWidget* mainPanel_ = nullptr;
    QFrame* topLine_ = nullptr;
    QFrame* bottomLine_ = nullptr;
    QToolButton* flushButton_ = nullptr;
    QToolButton* cancelButton_ = nullptr;
    QLineEdit* groupSizeEdit_ = nullptr;
    QComboBox* unitBox_ = nullptr;
    QToolButton* groupButton_ = nullptr;
    QToolButton* quitButton_ = nullptr;
    OptionsPanel* options_ = nullptr;
    QSplitter* splitter_ = nullptr;
    GroupTreeView* tree_ = nullptr;
    DropList* list_ = nullptr;
    FileListModel* rows_ = nullptr;
    QToolButton* buildButton_ = nullptr;
    QWidget* buildPanel_ = nullptr; // carries the Build button
    QLabel* statusPanels_[4] = {};
    QAction* optionsAction_ = nullptr;
    QAction* stayOnTopAction_ = nullptr;
    QAction* buildAction_ = nullptr;
    QAction* mediumAction_ = nullptr;
    QAction* listsAction_ = nullptr;
    ElidedLabel* mediumPanel_ = nullptr; // which medium is in force
    QAction* helpAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    HelpBox* helpBox_ = nullptr;
    TreeListHandlers* handlers_ = nullptr;
    RunControl* run_ = nullptr;
    BuildWindow* building_ = nullptr; // the build in progress, if any
    bool ending_ = false;             // the session is ending the program
    bool keepStoredMedium_ = false;   // the stored medium could not be used: it stays stored
    int unfoldGrowth_ = 0;            // the height unfolding the options added to the window

    sortiva::Session session_;
    sortiva::MediumChoice medium_;
    std::unique_ptr<Prompts> ownPrompts_;
    Prompts* prompts_ = nullptr;
    char separator_ = '.';
};

} // namespace sortiva
