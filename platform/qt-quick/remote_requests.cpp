#include "platform/qt-quick/remote_requests.h"

#include "core/api/fenk_api.h"

namespace fenk::qtquick {

QString remoteSingerNameKey(const QString& name)
{
    const QString cut = name.left(fenk_settings_max_remote_text_characters());
    QString kept;
    kept.reserve(cut.size());
    for (const QChar c : cut) {
        const char16_t u = c.unicode();
        const bool control = u <= 0x08 || u == 0x0B || u == 0x0C || (u >= 0x0E && u <= 0x1F) || u == 0x7F;
        if (!control)
            kept.append(c);
    }
    return kept.simplified().toCaseFolded();
}

} // namespace fenk::qtquick
