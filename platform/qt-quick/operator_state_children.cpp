#include "platform/qt-quick/operator_state.h"

namespace fenk::qtquick {

// The child controllers and audio processors arrive with their subsystems;
// until then every child property reads null, which QML bindings tolerate.

QObject* FenkQtQuickOperatorState::libraryController() const
{
    return nullptr;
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
    return nullptr;
}

QObject* FenkQtQuickOperatorState::mainAudioPipeline() const
{
    return nullptr;
}

QObject* FenkQtQuickOperatorState::fillerAudioPipelineA() const
{
    return nullptr;
}

QObject* FenkQtQuickOperatorState::fillerAudioPipelineB() const
{
    return nullptr;
}

QObject* FenkQtQuickOperatorState::lyricPresentation() const
{
    return nullptr;
}

QObject* FenkQtQuickOperatorState::remoteAccess() const
{
    return nullptr;
}

// Each audio processor's own deck decoder, declared QObject* because Qt 6.4
// has no QAudioBufferOutput; null while the processor does not exist.
QObject* FenkQtQuickOperatorState::mainAudioBufferOutput() const
{
    return nullptr;
}

QObject* FenkQtQuickOperatorState::fillerDeckAAudioBufferOutput() const
{
    return nullptr;
}

QObject* FenkQtQuickOperatorState::fillerDeckBAudioBufferOutput() const
{
    return nullptr;
}

} // namespace fenk::qtquick
