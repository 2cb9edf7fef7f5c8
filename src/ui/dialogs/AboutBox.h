#pragma once

#include <QDialog>

namespace sortiva {

// The About window: the program's name and version. Made for each showing.
class AboutBox : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutBox)

public:
    explicit AboutBox(QWidget* owner);
};

} // namespace sortiva
