#pragma once

#include <QLabel>

namespace sortiva {

// A one-line label that shows as much of its text as its width allows, cut
// in the middle, and holds the whole text as its tooltip. It asks for no
// width of its own, so a long text never widens the window.
class ElidedLabel : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ElidedLabel)

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void SetFullText(const QString& text);
    [[nodiscard]] const QString& FullText() const { return full_; }

    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Fit();

    QString full_;
};

} // namespace sortiva
