#pragma once

#include <QObject>
#include <QString>

namespace sortiva {

// The numeric boxes refuse, silently, any key that would make their text
// unreadable. The trial always appends the key to the whole text, wherever
// the caret is: a key typed mid-text is judged as if typed at the end. The
// boxes have always behaved so; it is kept as it is.

// Digits, "." and "," pass when the text with the key appended still reads
// as a decimal number; backspace always passes; anything else is refused.
[[nodiscard]] bool CheckFloat(const QString& text, QChar key, char decimalSeparator);
// Digits pass when the text with the key appended reads as a 32-bit integer;
// backspace always passes; anything else is refused.
[[nodiscard]] bool CheckInteger(const QString& text, QChar key);

// Applies one of the two rules to the key presses of a QLineEdit. Keys that
// type nothing (arrows, Home, End, Delete, Tab) are not characters and pass.
class KeyFilter : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyFilter)

public:
    enum Kind { Decimal, Integer };
    KeyFilter(Kind kind, char decimalSeparator, QObject* parent)
        : QObject(parent), kind_(kind), separator_(decimalSeparator)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Kind kind_;
    char separator_;
};

} // namespace sortiva
