#include "platform/qt-quick/karaoke_media_player.h"

#include "platform/qt-quick/deck_decoder.h"
#include "platform/qt-quick/media_stream_probe.h"

#include <QBuffer>
#include <QVariantMap>

#include <utility>

namespace fenk::qtquick {
namespace {

QVariantList trackList(const std::vector<MediaStreamTrack>& tracks)
{
    QVariantList list;
    for (const MediaStreamTrack& track : tracks)
        list.append(QVariantMap{{QStringLiteral("language"), track.language}, {QStringLiteral("title"), track.title}});
    return list;
}

} // namespace

FenkKaraokeMediaPlayer::FenkKaraokeMediaPlayer(QObject* parent) : QObject(parent) {}

FenkKaraokeMediaPlayer::~FenkKaraokeMediaPlayer()
{
    {
        std::lock_guard lock(m_probeMutex);
        m_probeQuit = true;
    }
    m_probeWake.notify_all();
    if (m_probeThread.joinable())
        m_probeThread.join();
}

QObject* FenkKaraokeMediaPlayer::deck() const
{
    return m_deck;
}

void FenkKaraokeMediaPlayer::setDeck(QObject* deck)
{
    auto* decoder = qobject_cast<FenkDeckDecoder*>(deck);
    if (decoder == m_deck)
        return;
    if (m_deck)
        disconnect(m_deck, nullptr, this, nullptr);
    m_deck = decoder;
    if (m_deck) {
        connect(m_deck, &FenkDeckDecoder::positionChanged, this, &FenkKaraokeMediaPlayer::positionChanged);
        connect(m_deck, &FenkDeckDecoder::durationChanged, this, &FenkKaraokeMediaPlayer::durationChanged);
        // The end arrives on the GUI thread; the error comes from the decode
        // thread, and the player's state is the GUI thread's.
        connect(m_deck, &FenkDeckDecoder::endOfMedia, this, [this] {
            // The decoder still counts as playing; left so, the seek to the
            // start that follows a finished song would decode the whole
            // file again into a stopped deck.
            m_deck->pause();
            setPlaybackState(StoppedState);
            setMediaStatus(EndOfMedia);
        });
        connect(m_deck, &FenkDeckDecoder::errorOccurred, this, [this](const QString& message) {
            setPlaybackState(StoppedState);
            setMediaStatus(InvalidMedia);
            emit errorOccurred(ResourceError, message);
        }, Qt::QueuedConnection);
    }
    emit deckChanged();
}

qint64 FenkKaraokeMediaPlayer::position() const
{
    return m_deck ? std::max<qint64>(0, m_deck->position()) : 0;
}

qint64 FenkKaraokeMediaPlayer::duration() const
{
    return m_deck ? std::max<qint64>(0, m_deck->duration()) : 0;
}

void FenkKaraokeMediaPlayer::setActiveVideoTrack(int track)
{
    if (track == m_activeVideoTrack)
        return;
    m_activeVideoTrack = track;
    emit activeTracksChanged();
}

void FenkKaraokeMediaPlayer::setActiveSubtitleTrack(int track)
{
    if (track == m_activeSubtitleTrack)
        return;
    m_activeSubtitleTrack = track;
    emit activeTracksChanged();
}

void FenkKaraokeMediaPlayer::setPlaybackRate(double rate)
{
    if (!(rate > 0) || rate == m_playbackRate)
        return;
    m_playbackRate = rate;
    emit playbackRateChanged();
}

void FenkKaraokeMediaPlayer::setSourceDevice(QIODevice* device, const QUrl& url)
{
    const bool attached = device != nullptr || !url.isEmpty();
    if (m_deck)
        m_deck->setSource(device, url);
    setPlaybackState(StoppedState);
    setMediaStatus(attached && m_deck ? LoadedMedia : NoMedia);
    m_source = url;
    // The old media's tracks must not be chosen for the new one while its
    // streams are read.
    if (!m_videoTracks.isEmpty() || !m_subtitleTracks.isEmpty()) {
        m_videoTracks.clear();
        m_subtitleTracks.clear();
        emit tracksChanged();
    }
    requestTrackProbe(device, url);
    emit sourceChanged();
    emit positionChanged();
    emit durationChanged();
}

void FenkKaraokeMediaPlayer::play()
{
    if (!m_deck || m_mediaStatus == NoMedia || m_mediaStatus == InvalidMedia)
        return;
    if (m_mediaStatus == EndOfMedia)
        m_deck->seek(0);
    m_deck->play();
    setPlaybackState(PlayingState);
    setMediaStatus(BufferedMedia);
}

void FenkKaraokeMediaPlayer::pause()
{
    if (!m_deck || m_mediaStatus == NoMedia || m_mediaStatus == InvalidMedia)
        return;
    m_deck->pause();
    setPlaybackState(PausedState);
}

void FenkKaraokeMediaPlayer::stop()
{
    if (!m_deck)
        return;
    m_deck->stop();
    setPlaybackState(StoppedState);
    if (m_mediaStatus == BufferedMedia || m_mediaStatus == EndOfMedia)
        setMediaStatus(LoadedMedia);
    emit positionChanged();
}

void FenkKaraokeMediaPlayer::setPosition(qint64 positionMs)
{
    if (!m_deck || !seekable())
        return;
    m_deck->seek(std::max<qint64>(0, positionMs));
    if (m_mediaStatus == EndOfMedia)
        setMediaStatus(m_playbackState == PlayingState ? BufferedMedia : LoadedMedia);
    emit positionChanged();
}

void FenkKaraokeMediaPlayer::setPlaybackState(PlaybackState state)
{
    if (state == m_playbackState)
        return;
    m_playbackState = state;
    emit playbackStateChanged();
}

void FenkKaraokeMediaPlayer::setMediaStatus(MediaStatus status)
{
    if (status == m_mediaStatus)
        return;
    m_mediaStatus = status;
    emit mediaStatusChanged();
}

// The source is read as the deck decoder reads it: a QBuffer's shared bytes,
// else the local file of `url`.
void FenkKaraokeMediaPlayer::requestTrackProbe(QIODevice* device, const QUrl& url)
{
    QByteArray bytes;
    QString path;
    if (auto* buffer = qobject_cast<QBuffer*>(device))
        bytes = buffer->data();
    else if (url.isLocalFile())
        path = url.toLocalFile();
    {
        std::lock_guard lock(m_probeMutex);
        m_probeBytes = std::move(bytes);
        m_probePath = std::move(path);
        ++m_probeSerial;
        if (m_probeBytes.isEmpty() && m_probePath.isEmpty() && !m_probeThread.joinable())
            return;
    }
    if (!m_probeThread.joinable())
        m_probeThread = std::thread([this] { runTrackProbes(); });
    m_probeWake.notify_all();
}

void FenkKaraokeMediaPlayer::takeTrackProbe()
{
    MediaStreamTracks tracks;
    {
        std::lock_guard lock(m_probeMutex);
        if (m_probeResultSerial != m_probeSerial)
            return;
        tracks = std::exchange(m_probeResult, {});
    }
    if (tracks.video.empty() && tracks.subtitle.empty())
        return;
    m_videoTracks = trackList(tracks.video);
    m_subtitleTracks = trackList(tracks.subtitle);
    emit tracksChanged();
}

// The probe thread: takes the newest request, reads it with a cancel that
// fires on a newer request or on shut-down, and hands the lists to the GUI
// thread.
void FenkKaraokeMediaPlayer::runTrackProbes()
{
    std::unique_lock lock(m_probeMutex);
    for (;;) {
        m_probeWake.wait(lock, [this] { return m_probeQuit || m_probeSerial != m_probeTakenSerial; });
        if (m_probeQuit)
            return;
        const std::uint64_t serial = m_probeSerial;
        m_probeTakenSerial = serial;
        // Taken out, so the slot holds no media bytes the state has let go.
        const QByteArray bytes = std::exchange(m_probeBytes, {});
        const QString path = std::exchange(m_probePath, {});
        lock.unlock();
        const auto cancelled = [this, serial] {
            std::lock_guard check(m_probeMutex);
            return m_probeQuit || m_probeSerial != serial;
        };
        MediaStreamTracks tracks;
        if (!bytes.isEmpty())
            tracks = probeMediaStreamsOfBytes(bytes, cancelled);
        else if (!path.isEmpty())
            tracks = probeMediaStreamsOfFile(path, cancelled);
        lock.lock();
        if (!tracks.video.empty() || !tracks.subtitle.empty()) {
            // The lists pass through the slot under the mutex; the queued
            // call only says they are there. It is dropped with the player
            // if that goes first: the destructor joins this thread.
            m_probeResult = std::move(tracks);
            m_probeResultSerial = serial;
            QMetaObject::invokeMethod(this, &FenkKaraokeMediaPlayer::takeTrackProbe, Qt::QueuedConnection);
        }
    }
}

} // namespace fenk::qtquick
