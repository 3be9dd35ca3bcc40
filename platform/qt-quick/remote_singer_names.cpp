#include "platform/qt-quick/remote_singer_names.h"

#include "core/api/fenk_api.h"

namespace fenk::qtquick {
namespace {

// Tab, line feed and carriage return are white space the simplification
// turns into blanks; every other control character goes.
bool removedControl(QChar c)
{
    const char16_t u = c.unicode();
    return u <= 0x08 || u == 0x0B || u == 0x0C || (u >= 0x0E && u <= 0x1F) || u == 0x7F;
}

} // namespace

QString remoteSingerNameKey(const QString& name)
{
    QString key = name.left(fenk_settings_max_remote_text_characters());
    key.removeIf(removedControl);
    return key.simplified().toCaseFolded();
}

} // namespace fenk::qtquick
