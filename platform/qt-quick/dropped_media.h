#pragma once

#include <QSet>
#include <QString>
#include <QVariant>

namespace fenk::qtquick {

// Any thread; reads the file system. The absolute path of a dropped value
// (a URL, a URL text or a plain path) when it names a readable regular file
// that is not a symbolic link, with a suffix of `extensions` (lower case) or
// an importable song text; else an empty text.
QString acceptedDroppedMediaPath(const QVariant& value, const QSet<QString>& extensions);

} // namespace fenk::qtquick
