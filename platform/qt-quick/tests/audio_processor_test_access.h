#pragma once

// Test access to a deck processor's handoff and worker.

#include "platform/qt-quick/audio_processor.h"

#include <memory>

namespace fenk::qtquick {

struct AudioProcessorTestAccess {
    static std::shared_ptr<AudioHandoff> handoff(FenkQtQuickAudioProcessor& processor)
    {
        return processor.m_handoff;
    }
    static FenkQtQuickAudioWorker* worker(FenkQtQuickAudioProcessor& processor) { return processor.m_worker; }
    // Publishes a meter report as the worker's would arrive on the GUI thread.
    static void publishPeak(FenkQtQuickAudioProcessor& processor, double peakAmplitude)
    {
        processor.m_peakAmplitude = peakAmplitude;
        emit processor.meterLevelsChanged();
    }
};

} // namespace fenk::qtquick
