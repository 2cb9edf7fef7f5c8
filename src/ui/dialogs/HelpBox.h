#pragma once

#include "HelpPageText.h"

#include <QDialog>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QScrollArea;
class QToolButton;

namespace sortiva {

// The help window: three pages of text, chosen by three exclusive buttons,
// drawn onto a fresh picture inside a vertically scrolling box. Closing it
// hides it; it lives as long as the program.
class HelpBox : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpBox)

public:
    explicit HelpBox(QWidget* parent = nullptr);

    void ShowFirstPage();
    void DrawSortiva();
    void DrawOptions();
    void DrawPrinciple();
    void RenderPage(const HelpPageText& text);

    // The page drawn last: its height and its lines as drawn (for tests).
    [[nodiscard]] int PageHeight() const;
    [[nodiscard]] const std::vector<StyledLine>& DrawnLines() const { return drawn_; }

    QScrollArea* ScrollBox = nullptr;
    QLabel* PageImage = nullptr;
    QToolButton* btSortiva = nullptr;
    QToolButton* btOptions = nullptr;
    QToolButton* btPrinciple = nullptr;
    QToolButton* btOK = nullptr;
    HelpPageText* TextSortiva = nullptr;
    HelpPageText* TextOptions = nullptr;
    HelpPageText* TextPrinciple = nullptr;

private:
    void ResetPage();
    QPixmap page_;
    std::vector<StyledLine> drawn_;
};

} // namespace sortiva
