#pragma once

#include "platform/qt-quick/audio_handoff.h"

#include <QAudioBuffer>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QIODevice;

namespace fenk::qtquick {

// The buffer tap of one deck: decodes the deck's media with FFmpeg on a
// thread of its own and hands each decoded block to whoever is connected to
// `audioBufferReceived` (the deck processor's admission, a direct
// connection). Blocks are interleaved 32-bit float, 20 to 50 ms long, with
// their start time in microseconds of media time.
//
// Decoding is paced by what the deck has not yet played: while the deck's
// handoff queue plus the worker's pending audio hold about 100 ms or more,
// the thread waits for the worker to take audio out. So the handoff's bounds
// are never met and a control change is heard within that headroom.
//
// Every public function is GUI thread only, except `position()` and
// `duration()` (any thread, non-blocking).
class FenkDeckDecoder : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY durationChanged)

public:
    // Audio not yet played above which the decoder waits.
    static constexpr std::int64_t kHeadroomMicroseconds = 100'000;

    explicit FenkDeckDecoder(QObject* parent = nullptr);
    ~FenkDeckDecoder() override;

    // What the deck's player would be given. A QBuffer's bytes are shared,
    // not copied, and read on the decode thread; the device object itself
    // never leaves the GUI thread. Any other device, or none, means the file
    // of `url`. An empty source stops decoding.
    void setSource(QIODevice* device, const QUrl& url);
    void play();
    void pause();
    // Stops decoding and returns to the start of the media.
    void stop();
    // Runs `beforeSeek` (the processor's reset: a new stream generation)
    // while no block can be handed over, then decodes from `positionMs`;
    // frames before the target are dropped.
    void seek(qint64 positionMs);

    // Media time in ms of the audio now heard (the worker's clock), or of
    // the last block handed over when no worker reports one.
    qint64 position() const;
    // -1 until known.
    qint64 duration() const;

    // The pacing partners. Without a handoff the decoder runs freely.
    void setHandoff(std::shared_ptr<AudioHandoff> handoff);
    std::shared_ptr<DeckPlayout> playout() const { return m_playout; }
    // Called with the decoder's lock held, so it must not call back into the
    // decoder.
    void setBeforeSeek(std::function<void()> beforeSeek);

signals:
    // Emitted on the decode thread.
    void audioBufferReceived(const QAudioBuffer& buffer);
    void positionChanged(qint64 positionMs);
    void durationChanged(qint64 durationMs);
    // The media was decoded to its end while playing. Emitted on the GUI
    // thread, and only while the source, the position and the play state
    // the end was decoded under still hold: an end that was on its way when
    // a new source, a seek or a stop came is dropped.
    void endOfMedia();
    // From the decode thread to the decoder's own GUI-thread check; listen
    // to endOfMedia instead.
    void decodedToEnd();
    void errorOccurred(const QString& message);

private:
    struct Source {
        QByteArray bytes;
        QString filePath;
    };

    void run();
    void publishPosition();
    void announceEnd();
    std::int64_t unplayedMicroseconds();
    void wakeThread();

    std::shared_ptr<DeckPlayout> m_playout = std::make_shared<DeckPlayout>();
    QTimer m_positionTimer;
    qint64 m_reportedPositionMs = -1;

    // Guards everything down to `m_quit`; held by the decode thread while it
    // hands a block over, so a seek never lets an older block through.
    std::mutex m_mutex;
    std::shared_ptr<AudioHandoff> m_handoff;
    std::function<void()> m_beforeSeek;
    Source m_source;
    std::uint64_t m_sourceSerial = 0;
    // Advanced by every new source, seek and stop; an end records the value
    // it was decoded under, and zero once announced.
    std::uint64_t m_controlSerial = 1;
    std::uint64_t m_endedControlSerial = 0;
    bool m_playing = false;
    bool m_rewindPending = false;
    std::int64_t m_seekTargetMicroseconds = -1;
    bool m_quit = false;

    std::atomic<std::int64_t> m_handedPositionMicroseconds{0};
    std::atomic<std::int64_t> m_durationMicroseconds{-1};
    std::thread m_thread;
};

} // namespace fenk::qtquick
