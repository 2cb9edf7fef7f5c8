#pragma once

#include <QDialog>

namespace sortiva {

// The About window: the program's name and version. Made for each showing.
class TAboutBox : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAboutBox)

public:
    explicit TAboutBox(QWidget* owner);
};

} // namespace sortiva
