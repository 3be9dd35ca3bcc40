#pragma once

// The voice-effect settings of a deck, as the operator state routes them to
// the three pipelines. The pipeline admits every field (a non-finite value
// takes its default); echo, reverb and chorus run inside it.

namespace fenk::audio {

struct EffectsControls {
    // Wet level, admitted to 0..0.28.
    double echoMix = 0.0;
    // 40..2000 ms.
    double echoDelayMilliseconds = 320.0;
    // 0..0.55: a feedback that stays well below 1 keeps the echo decaying.
    double echoFeedback = 0.22;
    // Low-pass of the echoed signal, 0..0.95.
    double echoDamping = 0.35;
    // Wet level, 0..0.22.
    double reverbMix = 0.0;
    // 0..0.75: comb feedback 0.72..0.9075, always below 1.
    double reverbRoomSize = 0.5;
    // 0..0.95.
    double reverbDamping = 0.5;
    // Wet level, 0..0.2.
    double chorusMix = 0.0;
    // 0.05..3 Hz.
    double chorusRateHz = 0.8;
    // 0..12 ms.
    double chorusDepthMilliseconds = 8.0;
    // 3..45 ms.
    double chorusDelayMilliseconds = 18.0;
};

} // namespace fenk::audio
