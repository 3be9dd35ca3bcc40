#include "platform/qt-quick/karaoke_media_player.h"

#include "platform/qt-quick/deck_decoder.h"

namespace fenk::qtquick {

FenkKaraokeMediaPlayer::FenkKaraokeMediaPlayer(QObject* parent) : QObject(parent) {}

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
        // Both come from the decode thread; the player's state is the GUI
        // thread's.
        connect(m_deck, &FenkDeckDecoder::endOfMedia, this, [this] {
            setPlaybackState(StoppedState);
            setMediaStatus(EndOfMedia);
        }, Qt::QueuedConnection);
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

} // namespace fenk::qtquick
