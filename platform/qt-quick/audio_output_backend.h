#pragma once

#include <QAudio>
#include <QAudioFormat>
#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>

namespace fenk::qtquick {

// An output device as the worker sees it.
struct AudioOutputEndpoint {
    bool found = false;
    QByteArray id;
    QString description;
};

// One open push-mode output. The Qt implementation wraps a QAudioSink; tests
// put a fake device behind the same calls. Worker thread only.
class AudioOutputSink {
public:
    virtual ~AudioOutputSink() = default;
    virtual void setBufferSize(qsizetype bytes) = 0;
    virtual qsizetype bufferSize() const = 0;
    virtual qsizetype bytesFree() const = 0;
    // Push mode: the device processed bytes are written to; null on failure.
    virtual QIODevice* start() = 0;
    virtual void stop() = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
    virtual QAudio::State state() const = 0;
    virtual QAudio::Error error() const = 0;
    virtual void setVolume(double volume) = 0;
    virtual double volume() const = 0;

    // Called on the worker thread on every state change of the device.
    std::function<void(QAudio::State)> stateChanged;
};

// Where outputs come from: the system's outputs through QMediaDevices, or a
// test's fake.
class AudioOutputBackend {
public:
    virtual ~AudioOutputBackend() = default;
    // An empty id asks for the system default output. Not found: no such
    // output is present now.
    virtual AudioOutputEndpoint findOutput(const QByteArray& id) = 0;
    virtual bool isFormatSupported(const AudioOutputEndpoint& endpoint, const QAudioFormat& format) = 0;
    virtual std::unique_ptr<AudioOutputSink> createSink(const AudioOutputEndpoint& endpoint,
                                                        const QAudioFormat& format) = 0;
};

// The outputs of the running system (Qt Multimedia).
std::shared_ptr<AudioOutputBackend> systemAudioOutputBackend();

} // namespace fenk::qtquick
