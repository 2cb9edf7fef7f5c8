#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace sortiva {

// A report that may list many long paths: a line of explanation above a
// scrollable text in which every path shows whole, wrapped where it must be,
// never cut. The text can be selected and copied.
class SummaryBox : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SummaryBox)

public:
    SummaryBox(QWidget* owner, const QString& title, const QString& heading,
               const QString& details);

    // Shows the box modally and returns when the user closes it.
    static void Show(QWidget* owner, const QString& title, const QString& heading,
                     const QString& details);

    QPlainTextEdit* Details = nullptr;
};

} // namespace sortiva
