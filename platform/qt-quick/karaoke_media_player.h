#pragma once

#include "platform/qt-quick/media_stream_probe.h"

#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace fenk::qtquick {

class FenkDeckDecoder;

// The main window's karaoke player on Qt 6.4, which has no decoded-audio tap
// on its media player: the surface of a media player over the main deck's
// own decoder, whose decoded audio goes straight to the deck processor. It
// never plays audio itself and never finishes the stream on its own: the
// window decides at the end of the media. GUI thread only.
//
// The video and subtitle track lists come from the media's own streams,
// read on a thread of the player's own after every attach: empty until the
// container has been read (then `tracksChanged`), and empty for media that
// cannot be read.
class FenkKaraokeMediaPlayer : public QObject {
    Q_OBJECT
    // The main deck's decoder (the operator state's main audio buffer output).
    Q_PROPERTY(QObject* deck READ deck WRITE setDeck NOTIFY deckChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(PlaybackState playbackState READ playbackState NOTIFY playbackStateChanged)
    Q_PROPERTY(MediaStatus mediaStatus READ mediaStatus NOTIFY mediaStatusChanged)
    Q_PROPERTY(bool seekable READ seekable NOTIFY mediaStatusChanged)
    Q_PROPERTY(QVariantList videoTracks READ videoTracks NOTIFY tracksChanged)
    Q_PROPERTY(QVariantList subtitleTracks READ subtitleTracks NOTIFY tracksChanged)
    Q_PROPERTY(int activeVideoTrack READ activeVideoTrack WRITE setActiveVideoTrack NOTIFY activeTracksChanged)
    Q_PROPERTY(int activeSubtitleTrack READ activeSubtitleTrack WRITE setActiveSubtitleTrack NOTIFY activeTracksChanged)
    // Scales only the clock: the processor applies the tempo to the audio.
    Q_PROPERTY(double playbackRate READ playbackRate WRITE setPlaybackRate NOTIFY playbackRateChanged)

public:
    enum PlaybackState { StoppedState, PlayingState, PausedState };
    Q_ENUM(PlaybackState)
    enum MediaStatus { NoMedia, LoadingMedia, LoadedMedia, BufferedMedia, EndOfMedia, InvalidMedia };
    Q_ENUM(MediaStatus)
    enum Error { NoError, ResourceError, FormatError };
    Q_ENUM(Error)

    explicit FenkKaraokeMediaPlayer(QObject* parent = nullptr);
    ~FenkKaraokeMediaPlayer() override;

    QObject* deck() const;
    void setDeck(QObject* deck);
    QUrl source() const { return m_source; }
    qint64 position() const;
    qint64 duration() const;
    PlaybackState playbackState() const { return m_playbackState; }
    MediaStatus mediaStatus() const { return m_mediaStatus; }
    bool seekable() const { return m_mediaStatus != NoMedia && m_mediaStatus != InvalidMedia; }
    // One map per track with its "language" and "title" (either may be empty).
    QVariantList videoTracks() const { return m_videoTracks; }
    QVariantList subtitleTracks() const { return m_subtitleTracks; }
    int activeVideoTrack() const { return m_activeVideoTrack; }
    void setActiveVideoTrack(int track);
    int activeSubtitleTrack() const { return m_activeSubtitleTrack; }
    void setActiveSubtitleTrack(int track);
    double playbackRate() const { return m_playbackRate; }
    void setPlaybackRate(double rate);

    // The one way media is attached or detached: an open in-memory device
    // with the file's URL as its name, a file URL alone, or neither.
    Q_INVOKABLE void setSourceDevice(QIODevice* device, const QUrl& url);
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void setPosition(qint64 positionMs);

signals:
    void deckChanged();
    void sourceChanged();
    void positionChanged();
    void durationChanged();
    void playbackStateChanged();
    void mediaStatusChanged();
    void tracksChanged();
    void activeTracksChanged();
    void playbackRateChanged();
    void errorOccurred(int error, const QString& errorString);

private:
    void setPlaybackState(PlaybackState state);
    void setMediaStatus(MediaStatus status);
    void requestTrackProbe(QIODevice* device, const QUrl& url);
    void takeTrackProbe();
    void runTrackProbes();

    QPointer<FenkDeckDecoder> m_deck;
    QUrl m_source;
    PlaybackState m_playbackState = StoppedState;
    MediaStatus m_mediaStatus = NoMedia;
    int m_activeVideoTrack = -1;
    int m_activeSubtitleTrack = -1;
    double m_playbackRate = 1.0;
    QVariantList m_videoTracks;
    QVariantList m_subtitleTracks;

    // The track probe's one request slot: a newer source replaces a request
    // not yet taken and cancels one being read. Guarded by `m_probeMutex`.
    std::mutex m_probeMutex;
    std::condition_variable m_probeWake;
    QByteArray m_probeBytes;
    QString m_probePath;
    std::uint64_t m_probeSerial = 0;
    std::uint64_t m_probeTakenSerial = 0;
    // The newest finished probe, waiting for the GUI thread to take it.
    MediaStreamTracks m_probeResult;
    std::uint64_t m_probeResultSerial = 0;
    bool m_probeQuit = false;
    std::thread m_probeThread;
};

} // namespace fenk::qtquick
