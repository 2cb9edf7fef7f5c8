#pragma once

#include <QObject>
#include <QStringList>

namespace sortiva {

// The text of one help page: a list of lines. A line holding the marker
// "\u00a4" is styled: the letters before the first marker ("B" bold, "U"
// underline) set the style of the text after it.
class HelpPageText : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpPageText)

public:
    explicit HelpPageText(QStringList lines, QObject* owner = nullptr)
        : QObject(owner), Lines(std::move(lines))
    {
    }
    QStringList Lines;
};

// The marker character of styled lines (code 164 of the Western code page).
inline constexpr char16_t StyleMarker = u'\u00a4';

// One line as drawn: its text and style.
struct StyledLine {
    QString Text;
    bool Bold = false;
    bool Underline = false;
};
[[nodiscard]] StyledLine ParseStyledLine(const QString& line);

} // namespace sortiva
