#include "ui/file_icons.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QMutexLocker>

namespace lokra::ui {

namespace {

QMimeType TypeOf(const QFileInfo& info) { return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension); }

}  // namespace

QIcon NameOnlyIcons::icon(IconType type) const { return QFileIconProvider::icon(type); }

QIcon NameOnlyIcons::icon(const QFileInfo& info) const {
    if (info.isRoot()) return icon(Drive);
    if (info.isDir()) return icon(Folder);
    const QMimeType type = TypeOf(info);
    const QMutexLocker lock(&Mutex);
    const auto known = Themed.constFind(type.name());
    if (known != Themed.constEnd()) return *known;
    QIcon themed = QIcon::fromTheme(type.iconName());
    if (themed.isNull()) themed = QIcon::fromTheme(type.genericIconName());
    if (themed.isNull()) themed = icon(File);
    Themed.insert(type.name(), themed);
    return themed;
}

QString NameOnlyIcons::type(const QFileInfo& info) const {
    if (info.isDir()) return QFileIconProvider::type(info);  // "Folder", "Drive"
    const QMimeType type = TypeOf(info);
    const QMutexLocker lock(&Mutex);
    const auto known = Comments.constFind(type.name());
    if (known != Comments.constEnd()) return *known;
    const QString comment = type.comment().isEmpty() ? type.name() : type.comment();
    Comments.insert(type.name(), comment);
    return comment;
}

}  // namespace lokra::ui
