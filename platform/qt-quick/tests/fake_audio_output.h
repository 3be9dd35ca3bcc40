#pragma once

// An output device the test plays by hand: it takes bytes up to its buffer
// size, gives them back as "heard" when the test says time passed, and goes
// idle the way a push-mode sink does when its buffer runs empty.

#include "platform/qt-quick/audio_output_backend.h"

#include <QIODevice>

#include <memory>
#include <mutex>
#include <vector>

namespace fenk::qtquick::testing {

struct FakeOutputRecord {
    std::mutex mutex;
    // Outputs present now: id -> description; the first is the default.
    std::vector<std::pair<QByteArray, QString>> outputs{{QByteArrayLiteral("fake-0"), QStringLiteral("Fake Output")}};
    // Formats refused by isFormatSupported, by sample rate.
    std::vector<int> refusedRates;
    bool failStart = false;
    int sinksOpened = 0;
    QAudioFormat lastFormat;
    QByteArray lastDeviceId;
    qsizetype lastBufferSize = 0;
    // Everything the device played, as float samples.
    std::vector<float> heard;
    double volume = -1;
    class FakeSink* current = nullptr;
};

class FakePushDevice final : public QIODevice {
public:
    explicit FakePushDevice(class FakeSink& sink) : m_sink(sink) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

private:
    class FakeSink& m_sink;
};

class FakeSink final : public AudioOutputSink {
public:
    FakeSink(std::shared_ptr<FakeOutputRecord> record, QAudioFormat format)
        : m_record(std::move(record)), m_format(format)
    {
        std::lock_guard lock(m_record->mutex);
        m_record->current = this;
    }
    ~FakeSink() override
    {
        std::lock_guard lock(m_record->mutex);
        if (m_record->current == this)
            m_record->current = nullptr;
    }

    void setBufferSize(qsizetype bytes) override
    {
        m_bufferSize = bytes;
        std::lock_guard lock(m_record->mutex);
        m_record->lastBufferSize = bytes;
    }
    qsizetype bufferSize() const override { return m_bufferSize; }
    qsizetype bytesFree() const override
    {
        return m_state == QAudio::StoppedState ? 0 : m_bufferSize - static_cast<qsizetype>(m_held.size());
    }
    QIODevice* start() override
    {
        {
            std::lock_guard lock(m_record->mutex);
            if (m_record->failStart)
                return nullptr;
        }
        m_device = std::make_unique<FakePushDevice>(*this);
        changeState(QAudio::IdleState);
        return m_device.get();
    }
    void stop() override { changeState(QAudio::StoppedState); }
    void suspend() override { changeState(QAudio::SuspendedState); }
    void resume() override { changeState(m_held.empty() ? QAudio::IdleState : QAudio::ActiveState); }
    QAudio::State state() const override { return m_state; }
    QAudio::Error error() const override { return m_error; }
    void setVolume(double volume) override
    {
        m_volume = volume;
        std::lock_guard lock(m_record->mutex);
        m_record->volume = volume;
    }
    double volume() const override { return m_volume; }

    // The device plays `frames` frames (fewer when it holds less); an empty
    // buffer while active is an underrun, reported as the idle state.
    void play(qsizetype frames)
    {
        if (m_state != QAudio::ActiveState)
            return;
        const qsizetype bytes = std::min<qsizetype>(frames * m_format.bytesPerFrame(), m_held.size());
        {
            std::lock_guard lock(m_record->mutex);
            const auto* samples = reinterpret_cast<const float*>(m_held.data());
            m_record->heard.insert(m_record->heard.end(), samples, samples + bytes / sizeof(float));
        }
        m_held.erase(m_held.begin(), m_held.begin() + bytes);
        if (m_held.empty())
            changeState(QAudio::IdleState);
    }
    void fail() { m_error = QAudio::IOError; }

    qint64 take(const char* data, qint64 length)
    {
        if (m_failWrites)
            return -1;
        const qint64 taken = std::min<qint64>(length, bytesFree());
        m_held.insert(m_held.end(), data, data + taken);
        if (taken > 0 && m_state == QAudio::IdleState)
            changeState(QAudio::ActiveState);
        return taken;
    }
    bool m_failWrites = false;

private:
    void changeState(QAudio::State state)
    {
        if (state == m_state)
            return;
        m_state = state;
        if (stateChanged)
            stateChanged(state);
    }

    std::shared_ptr<FakeOutputRecord> m_record;
    QAudioFormat m_format;
    std::unique_ptr<FakePushDevice> m_device;
    std::vector<char> m_held;
    qsizetype m_bufferSize = 0;
    QAudio::State m_state = QAudio::StoppedState;
    QAudio::Error m_error = QAudio::NoError;
    double m_volume = 1.0;
};

inline qint64 FakePushDevice::writeData(const char* data, qint64 length)
{
    return m_sink.take(data, length);
}

class FakeOutputBackend final : public AudioOutputBackend {
public:
    explicit FakeOutputBackend(std::shared_ptr<FakeOutputRecord> record) : m_record(std::move(record)) {}

    AudioOutputEndpoint findOutput(const QByteArray& id) override
    {
        std::lock_guard lock(m_record->mutex);
        for (const auto& [outputId, description] : m_record->outputs) {
            if (id.isEmpty() || id == outputId)
                return {true, outputId, description};
        }
        return {};
    }
    bool isFormatSupported(const AudioOutputEndpoint&, const QAudioFormat& format) override
    {
        std::lock_guard lock(m_record->mutex);
        return std::find(m_record->refusedRates.begin(), m_record->refusedRates.end(), format.sampleRate()) ==
               m_record->refusedRates.end();
    }
    std::unique_ptr<AudioOutputSink> createSink(const AudioOutputEndpoint& endpoint,
                                                const QAudioFormat& format) override
    {
        {
            std::lock_guard lock(m_record->mutex);
            ++m_record->sinksOpened;
            m_record->lastFormat = format;
            m_record->lastDeviceId = endpoint.id;
        }
        return std::make_unique<FakeSink>(m_record, format);
    }

private:
    std::shared_ptr<FakeOutputRecord> m_record;
};

} // namespace fenk::qtquick::testing
