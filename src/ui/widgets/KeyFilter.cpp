#include "KeyFilter.h"

#include "ParseDecimal.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <charconv>

namespace sortiva {

namespace {

constexpr QChar Backspace(8);

bool Trial(const QString& text, QChar key, bool decimal, char separator)
{
    const std::string candidate = (text + key).toStdString();
    if (decimal) {
        try {
            (void)sortiva::ParseDecimal(candidate, separator);
            return true;
        } catch (const sortiva::ConversionError&) {
            return false;
        }
    }
    std::int32_t value = 0;
    const auto [end, ec] =
        std::from_chars(candidate.data(), candidate.data() + candidate.size(), value);
    return ec == std::errc{} && end == candidate.data() + candidate.size();
}

} // namespace

bool CheckFloat(const QString& text, QChar key, char decimalSeparator)
{
    if (key == Backspace)
        return true;
    if (!key.isDigit() && key != u'.' && key != u',')
        return false;
    if (key.unicode() > 127)
        return false; // digits of other scripts
    return Trial(text, key, true, decimalSeparator);
}

bool CheckInteger(const QString& text, QChar key)
{
    if (key == Backspace)
        return true;
    if (key.unicode() < '0' || key.unicode() > '9')
        return false;
    return Trial(text, key, false, '.');
}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* edit = qobject_cast<QLineEdit*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    if (!edit || key->text().isEmpty() || key->key() == Qt::Key_Delete ||
        key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false;
    if (key->key() == Qt::Key_Backspace)
        return false;
    const QChar typed = key->text().at(0);
    const bool pass = kind_ == Decimal ? CheckFloat(edit->text(), typed, separator_)
                                       : CheckInteger(edit->text(), typed);
    return !pass; // true swallows the key
}

} // namespace sortiva
