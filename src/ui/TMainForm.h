#pragma once

#include "ItemTable.h"

#include <QMainWindow>

class FileListModel;
class OptionsPanel;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QSplitter;
class QTreeWidget;
class QToolButton;
class QWidget;
class TListViewDropFile;
class THelpBox;

// The main window: the command strip with the foldable options panel, the
// group tree, the file list that takes drops, and the status bar.
class TMainForm : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMainForm)

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Handlers.
    void ShowOptions();
    void StayOnTop();
    void Aide1Click();
    void About();
    void Quit();
    void SelectDir();
    void DropFromExplorer(TListViewDropFile* sender);
    void AddFileRow(sortiva::ItemIndex index);
    sortiva::ByteCount ShowTotals();
    void ShowTotalSize(sortiva::ByteCount total);

    // The locale's decimal mark, used for size texts and typed numbers.
    [[nodiscard]] char DecimalSeparator() const { return separator_; }
    [[nodiscard]] bool OptionsUnfolded() const;

    sortiva::ItemTable ItemTable;

    QWidget* MainPanel = nullptr;
    QFrame* Bevel1 = nullptr;
    QFrame* Bevel2 = nullptr;
    QToolButton* BtClear = nullptr;
    QToolButton* BtCancel = nullptr;
    QLineEdit* Edit = nullptr;
    QComboBox* CbUnit = nullptr;
    QToolButton* BtGroup = nullptr;
    QToolButton* BtQuit = nullptr;
    OptionsPanel* Options = nullptr;
    QSplitter* SplitterVert = nullptr;
    QTreeWidget* TreeGroups = nullptr;
    TListViewDropFile* FileList = nullptr;
    FileListModel* Rows = nullptr;
    QToolButton* BtBuild = nullptr;
    QLabel* StatusPanels[4] = {};
    QAction* mnOptions = nullptr;
    QAction* mnStayOnTop = nullptr;
    QAction* mnBuild = nullptr;
    QAction* Aide1 = nullptr;
    QAction* Apropos2 = nullptr;
    THelpBox* HelpBox = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildCommandStrip();
    void BuildMenu();
    void BuildStatusBar();
    void LoadSettings();
    void SaveSettings();
    void ReportIncomplete(const QStringList& items);

    char separator_ = '.';
};
