#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/audio_processor.h"
#include "platform/qt-quick/library_controller.h"

#include <utility>

namespace fenk::qtquick {

// The child controllers arrive with their subsystems; until then their
// properties read null, which QML bindings tolerate.

QObject* FenkQtQuickOperatorState::libraryController() const
{
    return m_libraryController;
}

void FenkQtQuickOperatorState::setLibraryProgressPercent(int percent)
{
    m_libraryController->setIndexProgressPercent(percent);
}

void FenkQtQuickOperatorState::libraryControllerChanged()
{
    emit m_libraryController->changed();
}

QObject* FenkQtQuickOperatorState::recordingController() const
{
    return nullptr;
}

QObject* FenkQtQuickOperatorState::adTracking() const
{
    return nullptr;
}

QObject* FenkQtQuickOperatorState::soundboardController() const
{
    // The interface binds to it and calls it: constant as a property, not as an object.
    return const_cast<FenkSoundboardController*>(&m_soundboardController);
}

QObject* FenkQtQuickOperatorState::mainAudioPipeline() const
{
    return m_mainAudioProcessor;
}

QObject* FenkQtQuickOperatorState::fillerAudioPipelineA() const
{
    return m_fillerAudioProcessorA;
}

QObject* FenkQtQuickOperatorState::fillerAudioPipelineB() const
{
    return m_fillerAudioProcessorB;
}

QObject* FenkQtQuickOperatorState::lyricPresentation() const
{
    return nullptr;
}

QObject* FenkQtQuickOperatorState::remoteAccess() const
{
    return m_remoteAccess;
}

// Each audio processor's own deck decoder, declared QObject* because Qt 6.4
// has no QAudioBufferOutput; null while the processor does not exist.
QObject* FenkQtQuickOperatorState::mainAudioBufferOutput() const
{
    return m_mainAudioProcessor ? m_mainAudioProcessor->bufferOutput() : nullptr;
}

QObject* FenkQtQuickOperatorState::fillerDeckAAudioBufferOutput() const
{
    return m_fillerAudioProcessorA ? m_fillerAudioProcessorA->bufferOutput() : nullptr;
}

QObject* FenkQtQuickOperatorState::fillerDeckBAudioBufferOutput() const
{
    return m_fillerAudioProcessorB ? m_fillerAudioProcessorB->bufferOutput() : nullptr;
}

void FenkQtQuickOperatorState::createDeckAudioProcessors()
{
    m_mainAudioProcessor = new FenkQtQuickAudioProcessor(this);
    m_fillerAudioProcessorA = new FenkQtQuickAudioProcessor(this);
    m_fillerAudioProcessorB = new FenkQtQuickAudioProcessor(this);

    connect(m_mainAudioProcessor, &FenkQtQuickAudioProcessor::routeError, this,
            &FenkQtQuickOperatorState::reportPlaybackError);
    connect(m_fillerAudioProcessorA, &FenkQtQuickAudioProcessor::routeError, this,
            [this](const QString& message) { reportFillerError(true, message); });
    connect(m_fillerAudioProcessorB, &FenkQtQuickAudioProcessor::routeError, this,
            [this](const QString& message) { reportFillerError(false, message); });

    const std::pair<FenkQtQuickAudioProcessor*, FenkMeterDeck> meterDecks[] = {
        {m_mainAudioProcessor, FenkMeterDeck::Main},
        {m_fillerAudioProcessorA, FenkMeterDeck::FillerDeckA},
        {m_fillerAudioProcessorB, FenkMeterDeck::FillerDeckB},
    };
    for (const auto& [processor, deck] : meterDecks) {
        connect(processor, &FenkQtQuickAudioProcessor::meterLevelsChanged, this, [this, processor, deck] {
            storeMeterLevels(deck, processor->meterLevels(), processor->peakAmplitude());
        });
    }
}

} // namespace fenk::qtquick
