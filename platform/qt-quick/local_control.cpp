#include "platform/qt-quick/local_control.h"

namespace fenk::qtquick {

QJsonArray localControlCommandNames()
{
    return QJsonArray{
        QStringLiteral("state"),
        QStringLiteral("checkpoint"),
        QStringLiteral("pause"),
        QStringLiteral("resume"),
        QStringLiteral("stop"),
        QStringLiteral("quit"),
        QStringLiteral("singers"),
        QStringLiteral("queue"),
        QStringLiteral("playback"),
        QStringLiteral("activity"),
        QStringLiteral("diagnostic_snapshot"),
        QStringLiteral("smoke_progress"),
        QStringLiteral("force_checkpoint"),
        QStringLiteral("graceful_quit"),
        QStringLiteral("render_status"),
        QStringLiteral("playback_liveness"),
        QStringLiteral("failure_bundle"),
        QStringLiteral("singer_add"),
        QStringLiteral("singer_rename"),
        QStringLiteral("singer_delete"),
        QStringLiteral("singer_state"),
        QStringLiteral("singer_clear_queue"),
        QStringLiteral("singer_move"),
        QStringLiteral("queue_activate"),
        QStringLiteral("queue_remove"),
        QStringLiteral("queue_move"),
        QStringLiteral("queue_clear"),
        QStringLiteral("queue_to_singer"),
    };
}

} // namespace fenk::qtquick
