#include "platform/qt-quick/frame_pacing_rule.h"

namespace fenk::qtquick {
namespace {

bool deckMoving(const QString& status)
{
    return status == u"playing" || status.startsWith(u"fading");
}

} // namespace

bool framePacingActive(const QString& playbackStatus, const QString& fillerDeckAStatus,
                       const QString& fillerDeckBStatus)
{
    return playbackStatus == u"playing" || deckMoving(fillerDeckAStatus) || deckMoving(fillerDeckBStatus);
}

} // namespace fenk::qtquick
