#include "platform/qt-quick/dropped_media.h"

#include "platform/qt-quick/media_preparation.h"

#include <QFileInfo>
#include <QUrl>

namespace fenk::qtquick {

QString acceptedDroppedMediaPath(const QVariant& value, const QSet<QString>& extensions)
{
    const QUrl url = value.metaType() == QMetaType::fromType<QUrl>() ? value.toUrl() : QUrl(value.toString());
    const QString path = url.isLocalFile() ? url.toLocalFile() : value.toString();
    const QFileInfo info(path);
    if (path.isEmpty() || info.isSymLink() || !info.isFile() || !info.isReadable())
        return {};
    const QString suffix = info.suffix().toLower();
    if (!extensions.contains(suffix) && !(suffix == QLatin1String("txt") && supportsUltraStarImport(path)))
        return {};
    return info.absoluteFilePath();
}

} // namespace fenk::qtquick
