#pragma once

#include <QHash>
#include <QIcon>
#include <QMimeDatabase>

#include <string>

namespace sortiva {

// Row icons from the desktop's icon theme, chosen by the name's type alone:
// the file itself is never opened. Icons are cached per type.
class FileIcons {
public:
    QIcon For(const std::string& path, bool folder);

private:
    QMimeDatabase mimes_;
    QHash<QString, QIcon> cache_;
    QIcon folder_;
};

} // namespace sortiva
