#include "FileIcons.h"

#include <QApplication>
#include <QFile>
#include <QStyle>

namespace sortiva {

QIcon FileIcons::For(const std::string& path, bool folder)
{
    if (folder) {
        if (folder_.isNull())
            folder_ = QIcon::fromTheme(QStringLiteral("folder"),
                                       QApplication::style()->standardIcon(QStyle::SP_DirIcon));
        return folder_;
    }
    const QString name = QFile::decodeName(QByteArray::fromStdString(path));
    const QMimeType type = mimes_.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    auto cached = cache_.constFind(type.name());
    if (cached != cache_.cend())
        return *cached;
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    cache_.insert(type.name(), icon);
    return icon;
}

} // namespace sortiva
