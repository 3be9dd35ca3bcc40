#include "platform/qt-quick/deck_decoder.h"

#include "platform/qt-quick/ffmpeg_audio_reader.h"

#include <QAudioFormat>
#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <vector>

namespace fenk::qtquick {

namespace {

// Blocks are cut to 20..50 ms: short enough that one block never holds up a
// control change, long enough that per-block work stays small.
constexpr std::int64_t kMinBlockMilliseconds = 20;
constexpr std::int64_t kMaxBlockMilliseconds = 50;
constexpr auto kPositionInterval = std::chrono::milliseconds(100);
// Safety nets: the worker and the commands wake the thread; these only bound
// a wait when a wake is missed (no worker connected, for instance).
constexpr auto kPacedWait = std::chrono::milliseconds(20);
constexpr auto kIdleWait = std::chrono::milliseconds(200);

std::uint64_t wakeCountOf(DeckPlayout& playout)
{
    std::lock_guard lock(playout.wakeMutex);
    return playout.wakeCount.load();
}

void waitForWake(DeckPlayout& playout, std::uint64_t seen, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(playout.wakeMutex);
    playout.wakeDecoder.wait_for(lock, timeout, [&] { return playout.wakeCount.load() != seen; });
}

} // namespace

FenkDeckDecoder::FenkDeckDecoder(QObject* parent) : QObject(parent)
{
    m_positionTimer.setInterval(kPositionInterval);
    connect(&m_positionTimer, &QTimer::timeout, this, &FenkDeckDecoder::publishPosition);
    connect(this, &FenkDeckDecoder::decodedToEnd, this, &FenkDeckDecoder::announceEnd, Qt::QueuedConnection);
    m_positionTimer.start();
    m_thread = std::thread([this] { run(); });
}

FenkDeckDecoder::~FenkDeckDecoder()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    wakeThread();
    m_thread.join();
}

void FenkDeckDecoder::setSource(QIODevice* device, const QUrl& url)
{
    Source source;
    if (auto* buffer = qobject_cast<QBuffer*>(device))
        source.bytes = buffer->data();
    else if (url.isLocalFile())
        source.filePath = url.toLocalFile();
    {
        std::lock_guard lock(m_mutex);
        m_source = std::move(source);
        ++m_sourceSerial;
        ++m_controlSerial;
        m_seekTargetMicroseconds = -1;
        m_rewindPending = false;
    }
    m_handedPositionMicroseconds.store(0);
    m_durationMicroseconds.store(-1);
    wakeThread();
}

void FenkDeckDecoder::play()
{
    {
        std::lock_guard lock(m_mutex);
        m_playing = true;
    }
    wakeThread();
}

void FenkDeckDecoder::pause()
{
    std::lock_guard lock(m_mutex);
    m_playing = false;
}

void FenkDeckDecoder::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_playing = false;
        m_rewindPending = true;
        ++m_controlSerial;
        m_seekTargetMicroseconds = -1;
    }
    m_handedPositionMicroseconds.store(0);
    wakeThread();
}

void FenkDeckDecoder::seek(qint64 positionMs)
{
    const std::int64_t target = std::max<qint64>(0, positionMs) * 1000;
    {
        std::lock_guard lock(m_mutex);
        if (m_beforeSeek)
            m_beforeSeek();
        m_seekTargetMicroseconds = target;
        ++m_controlSerial;
        m_rewindPending = false;
    }
    m_handedPositionMicroseconds.store(target);
    m_playout->positionMicroseconds.store(-1);
    wakeThread();
}

void FenkDeckDecoder::announceEnd()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_endedControlSerial != m_controlSerial)
            return;
        m_endedControlSerial = 0;
    }
    emit endOfMedia();
}

qint64 FenkDeckDecoder::position() const
{
    const std::int64_t heard = m_playout->positionMicroseconds.load();
    return (heard >= 0 ? heard : m_handedPositionMicroseconds.load()) / 1000;
}

qint64 FenkDeckDecoder::duration() const
{
    const std::int64_t duration = m_durationMicroseconds.load();
    return duration < 0 ? -1 : duration / 1000;
}

void FenkDeckDecoder::setHandoff(std::shared_ptr<AudioHandoff> handoff)
{
    {
        std::lock_guard lock(m_mutex);
        m_handoff = std::move(handoff);
    }
    wakeThread();
}

void FenkDeckDecoder::setBeforeSeek(std::function<void()> beforeSeek)
{
    std::lock_guard lock(m_mutex);
    m_beforeSeek = std::move(beforeSeek);
}

void FenkDeckDecoder::publishPosition()
{
    const qint64 now = position();
    if (now == m_reportedPositionMs)
        return;
    m_reportedPositionMs = now;
    emit positionChanged(now);
}

// Decode thread, with `m_mutex` held.
std::int64_t FenkDeckDecoder::unplayedMicroseconds()
{
    std::int64_t queued = 0;
    if (m_handoff) {
        std::lock_guard lock(m_handoff->mutex);
        queued = m_handoff->queuedDurationMicroseconds;
    }
    return queued + m_playout->workerPendingMicroseconds.load();
}

void FenkDeckDecoder::wakeThread()
{
    m_playout->notifyDecoder();
}

void FenkDeckDecoder::run()
{
    std::uint64_t openedSerial = 0;
    std::unique_ptr<FfmpegAudioReader> reader;
    std::unique_ptr<QFile> file;
    bool atEnd = false;

    // Decoded samples not yet handed over, all of one format.
    std::vector<float> pending;
    int pendingRate = 0;
    int pendingChannels = 0;
    std::int64_t pendingStartMicroseconds = 0;
    DecodedAudioBlock block;

    // With `m_mutex` held, so no seek slips between the check and the hand-over.
    const auto handOver = [&](std::int64_t frames) {
        const auto samples = static_cast<std::size_t>(frames * pendingChannels);
        QAudioFormat format;
        format.setSampleRate(pendingRate);
        format.setChannelCount(pendingChannels);
        format.setSampleFormat(QAudioFormat::Float);
        const QByteArray bytes(reinterpret_cast<const char*>(pending.data()),
                               static_cast<qsizetype>(samples * sizeof(float)));
        const QAudioBuffer buffer(bytes, format, pendingStartMicroseconds);
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(samples));
        pendingStartMicroseconds += frames * 1'000'000 / pendingRate;
        m_handedPositionMicroseconds.store(pendingStartMicroseconds);
        emit audioBufferReceived(buffer);
    };
    const auto pendingFrames = [&] {
        return pendingChannels > 0 ? static_cast<std::int64_t>(pending.size()) / pendingChannels : 0;
    };
    const auto handOverFull = [&] {
        const std::int64_t minimum = std::max<std::int64_t>(1, pendingRate * kMinBlockMilliseconds / 1000);
        const std::int64_t maximum = std::max<std::int64_t>(1, pendingRate * kMaxBlockMilliseconds / 1000);
        while (pendingFrames() >= minimum)
            handOver(std::min(pendingFrames(), maximum));
    };
    const auto handOverAll = [&] {
        if (pendingFrames() > 0)
            handOver(pendingFrames());
        pending.clear();
    };

    for (;;) {
        const std::uint64_t seenWakes = wakeCountOf(*m_playout);
        std::unique_lock lock(m_mutex);
        if (m_quit)
            break;

        if (m_sourceSerial != openedSerial) {
            openedSerial = m_sourceSerial;
            const Source source = m_source;
            lock.unlock();
            reader.reset();
            file.reset();
            pending.clear();
            pendingChannels = 0;
            pendingStartMicroseconds = 0;
            atEnd = false;
            if (source.bytes.isEmpty() && source.filePath.isEmpty())
                continue;
            const std::uint64_t serial = openedSerial;
            AudioReaderStop stop;
            // A new source or the end of the decoder abandons a slow open.
            stop.cancelled = [this, serial] {
                std::lock_guard check(m_mutex);
                return m_quit || m_sourceSerial != serial;
            };
            reader = std::make_unique<FfmpegAudioReader>(std::move(stop));
            AudioReadResult opened;
            if (!source.bytes.isEmpty()) {
                opened = reader->openBytes(source.bytes);
            } else {
                file = std::make_unique<QFile>(source.filePath);
                if (!file->open(QIODevice::ReadOnly))
                    opened = {AudioReadStatus::Failed, file->errorString()};
                else
                    opened = reader->openDevice(*file);
            }
            if (opened.status != AudioReadStatus::Ok) {
                reader.reset();
                file.reset();
                if (opened.status == AudioReadStatus::Failed)
                    emit errorOccurred(opened.message);
                continue;
            }
            m_durationMicroseconds.store(reader->durationMicroseconds());
            emit durationChanged(duration());
            continue;
        }

        if (m_rewindPending || m_seekTargetMicroseconds >= 0) {
            const std::int64_t target = m_rewindPending ? 0 : m_seekTargetMicroseconds;
            m_rewindPending = false;
            m_seekTargetMicroseconds = -1;
            lock.unlock();
            pending.clear();
            pendingChannels = 0;
            pendingStartMicroseconds = target;
            atEnd = false;
            if (reader) {
                const AudioReadResult sought = reader->seek(target);
                if (sought.status == AudioReadStatus::Failed)
                    emit errorOccurred(sought.message);
                atEnd = sought.status != AudioReadStatus::Ok;
            }
            continue;
        }

        if (!m_playing || !reader || atEnd) {
            lock.unlock();
            waitForWake(*m_playout, seenWakes, kIdleWait);
            continue;
        }
        if (unplayedMicroseconds() >= kHeadroomMicroseconds) {
            lock.unlock();
            waitForWake(*m_playout, seenWakes, kPacedWait);
            continue;
        }
        const std::uint64_t serial = m_sourceSerial;
        lock.unlock();

        const AudioReadResult read = reader->readBlock(block);

        lock.lock();
        if (m_quit || m_sourceSerial != serial || m_rewindPending || m_seekTargetMicroseconds >= 0)
            continue;
        switch (read.status) {
        case AudioReadStatus::Ok:
            if (block.frameCount <= 0 || block.sampleRate <= 0 || block.channelCount <= 0)
                break;
            if (block.sampleRate != pendingRate || block.channelCount != pendingChannels)
                handOverAll();
            if (pending.empty())
                pendingStartMicroseconds = block.startMicroseconds;
            pendingRate = block.sampleRate;
            pendingChannels = block.channelCount;
            pending.insert(pending.end(), block.samples.begin(), block.samples.end());
            handOverFull();
            break;
        case AudioReadStatus::EndOfStream:
            handOverAll();
            atEnd = true;
            m_endedControlSerial = m_controlSerial;
            emit decodedToEnd();
            break;
        case AudioReadStatus::Failed:
            atEnd = true;
            emit errorOccurred(read.message);
            break;
        case AudioReadStatus::Cancelled:
        case AudioReadStatus::DeadlineExpired:
            break;
        }
    }
}

} // namespace fenk::qtquick
