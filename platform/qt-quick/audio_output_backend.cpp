#include "platform/qt-quick/audio_output_backend.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>

namespace fenk::qtquick {

namespace {

QAudioDevice deviceFor(const QByteArray& id)
{
    if (id.isEmpty())
        return QMediaDevices::defaultAudioOutput();
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    for (const QAudioDevice& device : outputs) {
        if (device.id() == id)
            return device;
    }
    return {};
}

class QtAudioOutputSink final : public AudioOutputSink {
public:
    QtAudioOutputSink(const QAudioDevice& device, const QAudioFormat& format)
        : m_sink(std::make_unique<QAudioSink>(device, format))
    {
        QObject::connect(m_sink.get(), &QAudioSink::stateChanged, m_sink.get(), [this](QAudio::State state) {
            if (stateChanged)
                stateChanged(state);
        });
    }
    ~QtAudioOutputSink() override
    {
        m_sink->disconnect();
        m_sink->stop();
    }

    void setBufferSize(qsizetype bytes) override { m_sink->setBufferSize(bytes); }
    qsizetype bufferSize() const override { return m_sink->bufferSize(); }
    qsizetype bytesFree() const override { return m_sink->bytesFree(); }
    QIODevice* start() override { return m_sink->start(); }
    void stop() override { m_sink->stop(); }
    void suspend() override { m_sink->suspend(); }
    void resume() override { m_sink->resume(); }
    QAudio::State state() const override { return m_sink->state(); }
    QAudio::Error error() const override { return m_sink->error(); }
    void setVolume(double volume) override { m_sink->setVolume(volume); }
    double volume() const override { return m_sink->volume(); }

private:
    std::unique_ptr<QAudioSink> m_sink;
};

class QtAudioOutputBackend final : public AudioOutputBackend {
public:
    AudioOutputEndpoint findOutput(const QByteArray& id) override
    {
        const QAudioDevice device = deviceFor(id);
        if (device.isNull())
            return {};
        return {true, device.id(), device.description()};
    }

    bool isFormatSupported(const AudioOutputEndpoint& endpoint, const QAudioFormat& format) override
    {
        const QAudioDevice device = deviceFor(endpoint.id);
        return !device.isNull() && device.isFormatSupported(format);
    }

    std::unique_ptr<AudioOutputSink> createSink(const AudioOutputEndpoint& endpoint,
                                                const QAudioFormat& format) override
    {
        return std::make_unique<QtAudioOutputSink>(deviceFor(endpoint.id), format);
    }
};

} // namespace

std::shared_ptr<AudioOutputBackend> systemAudioOutputBackend()
{
    return std::make_shared<QtAudioOutputBackend>();
}

} // namespace fenk::qtquick
