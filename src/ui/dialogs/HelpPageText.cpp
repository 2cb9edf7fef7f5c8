#include "HelpPageText.h"

namespace sortiva {

StyledLine ParseStyledLine(const QString& line)
{
    const qsizetype marker = line.indexOf(QChar(StyleMarker));
    if (marker < 0)
        return {line};
    const QString letters = line.left(marker);
    return {line.mid(marker + 1), letters.contains(u'B'), letters.contains(u'U')};
}

} // namespace sortiva
