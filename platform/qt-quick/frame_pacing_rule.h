#pragma once

#include <QString>

namespace fenk::qtquick {

// Pure; any thread. Frame pacing samples only while something moves on
// screen in time with the audio: karaoke playing, or a filler deck playing or
// fading ("fadingIn", "fadingOut"; compared case-sensitively).
bool framePacingActive(const QString& playbackStatus, const QString& fillerDeckAStatus,
                       const QString& fillerDeckBStatus);

} // namespace fenk::qtquick
