#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/media_preload.h"
#include "platform/qt-quick/session_trace.h"
#include "core/api/fenk_api.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>
#include <QTimer>

namespace fenk::qtquick {
namespace {

// Longer texts would only flood the status line.
constexpr qsizetype kRejectionMessageMaxLength = 2'048;
// Lane 0 holds one running and four waiting jobs while one activation
// submits up to three and the filler decks and soundboard share it: a burst
// can overflow it although every job is fine. Such a refusal is submitted
// again on later turns; only one that lasts counts as a failure.
constexpr int kLaneFullRetryMilliseconds = 10;
constexpr qint64 kLaneFullGiveUpMilliseconds = 2'000;

using CancelFlag = FenkMediaWorkQueue::CancelFlag;

void cancel(CancelFlag& flag)
{
    if (flag)
        flag->store(true);
    flag.reset();
}

bool refusedForFullLane(const QVariantMap& result)
{
    return result.value(QStringLiteral("error")).toString() == QLatin1String("Media work queue is full") &&
           !result.value(QStringLiteral("cancelled")).toBool();
}

// The trace names files, never folders.
QString traceName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// One filler deck's members, so both decks share one body.
struct FillerDeckBuffer {
    QString& bufferPath;
    QByteArray& bytes;
    QBuffer*& buffer;
    QString& loadingPath;
    CancelFlag& cancel;
};

FillerDeckBuffer fillerDeckBuffer(FenkMediaBufferState& m, bool deckA)
{
    if (deckA)
        return {m.fillerDeckABufferPath, m.fillerDeckAMediaBytes, m.fillerDeckAMediaBuffer, m.fillerDeckALoadingPath,
                m.fillerDeckACancel};
    return {m.fillerDeckBBufferPath, m.fillerDeckBMediaBytes, m.fillerDeckBMediaBuffer, m.fillerDeckBLoadingPath,
            m.fillerDeckBCancel};
}

QIODevice* openDeviceFor(const QString& bufferPath, QBuffer* buffer, const QString& trackPath)
{
    if (trackPath.trimmed().isEmpty() || buffer == nullptr || !buffer->isOpen() ||
        QFileInfo(trackPath).absoluteFilePath() != bufferPath)
        return nullptr;
    return buffer;
}

} // namespace

QIODevice* FenkQtQuickOperatorState::currentMediaDevice() const
{
    const FenkMediaBufferState& m = m_mediaBuffers;
    const QString& path = m_transport.currentPath;
    if (m_transport.loadedCdgPath.isEmpty() && isStandaloneVideoMediaPath(path))
        return nullptr;
    if (!path.isEmpty() && path == m.activeMediaBufferPath && m.activeMediaBuffer != nullptr &&
        m.activeMediaBuffer->isOpen())
        return m.activeMediaBuffer;
    return nullptr;
}

QUrl FenkQtQuickOperatorState::currentMediaUrl() const
{
    const QString& path = m_transport.currentPath;
    if (path.isEmpty())
        return {};
    if ((m_transport.loadedCdgPath.isEmpty() && isStandaloneVideoMediaPath(path)) || currentMediaDevice() != nullptr)
        return QUrl::fromLocalFile(path);
    return {};
}

QIODevice* FenkQtQuickOperatorState::fillerDeckAMediaDevice() const
{
    return openDeviceFor(m_mediaBuffers.fillerDeckABufferPath, m_mediaBuffers.fillerDeckAMediaBuffer, fillerDeckAPath());
}

QIODevice* FenkQtQuickOperatorState::fillerDeckBMediaDevice() const
{
    return openDeviceFor(m_mediaBuffers.fillerDeckBBufferPath, m_mediaBuffers.fillerDeckBMediaBuffer, fillerDeckBPath());
}

QUrl FenkQtQuickOperatorState::fillerDeckAMediaUrl() const
{
    return fillerDeckAMediaDevice() != nullptr ? QUrl::fromLocalFile(fillerDeckAPath()) : QUrl();
}

QUrl FenkQtQuickOperatorState::fillerDeckBMediaUrl() const
{
    return fillerDeckBMediaDevice() != nullptr ? QUrl::fromLocalFile(fillerDeckBPath()) : QUrl();
}

void FenkQtQuickOperatorState::runActiveMediaWork(FenkMediaWorkQueue::Work work,
                                                  FenkMediaWorkQueue::Completion completion, CancelFlag cancelled)
{
    if (!cancelled)
        cancelled = std::make_shared<std::atomic<bool>>(false);
    QElapsedTimer since;
    since.start();
    // Each attempt holds the next one alive only while it waits for its
    // answer or its timer; nothing holds the chain after the completion ran.
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [this, work = std::move(work), completion = std::move(completion), cancelled, since,
                self = std::weak_ptr(attempt)] {
        runMediaCheck(
            work,
            [this, completion, cancelled, since, again = self.lock()](const QVariantMap& result) {
                if (refusedForFullLane(result) && !cancelled->load() && since.elapsed() < kLaneFullGiveUpMilliseconds) {
                    QTimer::singleShot(kLaneFullRetryMilliseconds, this, [again] { (*again)(); });
                    return;
                }
                if (completion)
                    completion(result);
            },
            FenkMediaWorkQueue::ActiveMedia, cancelled);
    };
    (*attempt)();
}

void FenkQtQuickOperatorState::activateCurrentMediaBufferForPath(const QString& path)
{
    FenkMediaBufferState& m = m_mediaBuffers;
    cancel(m.activeMediaCancel);
    m.activeMediaLoadingPath.clear();
    m_archivePlayback.currentArchivePreparation.reset();
    clearMediaPreparationError();
    resetAuthoredPlaybackBounds();

    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("zip")) {
        prepareArchivePlayback(path);
        return;
    }
    if (suffix == QLatin1String("txt")) {
        prepareUltraStarPlayback(path);
        return;
    }
    if (path.trimmed().isEmpty()) {
        detachActiveMediaBuffer();
        return;
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (absolute.isEmpty() || (m_transport.loadedCdgPath.isEmpty() && isStandaloneVideoMediaPath(absolute))) {
        detachActiveMediaBuffer();
        return;
    }

    if (m.activeMediaBufferPath == absolute && m.activeMediaBuffer != nullptr && m.activeMediaBuffer->isOpen()) {
        // A fresh device over the same bytes starts the song from the beginning.
        const QByteArray bytes = m.activeMediaBytes;
        publishActiveMediaBuffer(absolute, bytes);
        recordSessionTrace(QStringLiteral("media.preload.activate"),
                           {{QStringLiteral("path"), traceName(absolute)},
                            {QStringLiteral("bytes"), bytes.size()},
                            {QStringLiteral("source"), QStringLiteral("active-rewind")}});
        return;
    }
    if (const auto cached = m.queuedMediaPreloads.constFind(absolute); cached != m.queuedMediaPreloads.constEnd()) {
        const QByteArray bytes = *cached;
        publishActiveMediaBuffer(absolute, bytes);
        recordSessionTrace(QStringLiteral("media.preload.activate"),
                           {{QStringLiteral("path"), traceName(absolute)},
                            {QStringLiteral("bytes"), bytes.size()},
                            {QStringLiteral("source"), QStringLiteral("preload")},
                            {QStringLiteral("cached"), m.queuedMediaPreloadOrder.size()}});
        return;
    }

    detachActiveMediaBuffer();
    recordSessionTrace(QStringLiteral("media.preload.miss"), {{QStringLiteral("path"), traceName(absolute)}});
    m.activeMediaLoadingPath = absolute;
    const CancelFlag flag = std::make_shared<std::atomic<bool>>(false);
    m.activeMediaCancel = flag;
    runActiveMediaWork(
        [absolute, flag] { return readQualifiedAudioPreload(absolute, kMediaPreloadLimitBytes, flag); },
        [this, absolute, flag](const QVariantMap& result) {
            FenkMediaBufferState& m = m_mediaBuffers;
            if (m.activeMediaCancel != flag || m.activeMediaLoadingPath != absolute ||
                m_transport.currentPath != absolute)
                return;
            m.activeMediaCancel.reset();
            m.activeMediaLoadingPath.clear();
            if (flag->load())
                return;
            if (result.value(QStringLiteral("ok")).toBool()) {
                const QByteArray bytes = result.value(QStringLiteral("bytes")).toByteArray();
                publishActiveMediaBuffer(absolute, bytes);
                recordSessionTrace(QStringLiteral("media.preload.activate"),
                                   {{QStringLiteral("path"), traceName(absolute)},
                                    {QStringLiteral("bytes"), bytes.size()},
                                    {QStringLiteral("source"), QStringLiteral("active-load")}});
                return;
            }
            const QString message = result.contains(QStringLiteral("reason"))
                                        ? result.value(QStringLiteral("reason")).toString()
                                    : result.contains(QStringLiteral("error"))
                                        ? result.value(QStringLiteral("error")).toString()
                                        : QStringLiteral("Unable to read audio");
            rejectActiveMediaPreparation(message);
        },
        flag);
}

void FenkQtQuickOperatorState::publishActiveMediaBuffer(const QString& path, const QByteArray& bytes)
{
    FenkMediaBufferState& m = m_mediaBuffers;
    QBuffer* const previous = m.activeMediaBuffer;
    auto* buffer = new QBuffer(this);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    m.activeMediaBufferPath = path;
    m.activeMediaBytes = bytes;
    m.activeMediaBuffer = buffer;
    emit currentMediaSourceChanged();
    // The player lets go of the old device when it hears the change above.
    if (previous != nullptr)
        previous->deleteLater();
}

void FenkQtQuickOperatorState::detachActiveMediaBuffer()
{
    FenkMediaBufferState& m = m_mediaBuffers;
    QBuffer* const previous = m.activeMediaBuffer;
    m.activeMediaBufferPath.clear();
    m.activeMediaBytes.clear();
    m.activeMediaBuffer = nullptr;
    emit currentMediaSourceChanged();
    if (previous != nullptr)
        previous->deleteLater();
}

void FenkQtQuickOperatorState::rejectActiveMediaPreparation(const QString& message)
{
    FenkMediaBufferState& m = m_mediaBuffers;
    cancel(m.activeMediaCancel);
    m.activeMediaLoadingPath.clear();

    cancelLyricPreparation();
    m_lyrics.lyricCues.clear();
    m_lyrics.lyricProfile.clear();
    m_lyrics.lyricLoadError.clear();
    m_lyrics.embeddedLyricChoices.clear();
    m_lyrics.embeddedLyricChoice = 0;

    clearCdgPresentation();

    m.activeMediaBufferPath.clear();
    m.activeMediaBytes.clear();
    emit currentMediaSourceChanged();
    // Closed, not deleted: the next publish replaces it.
    if (m.activeMediaBuffer != nullptr)
        m.activeMediaBuffer->close();

    m_archivePlayback.currentArchivePreparation.reset();
    resetAuthoredPlaybackBounds();

    const QString shown =
        message.isEmpty() ? QStringLiteral("Unable to prepare audio") : message.left(kRejectionMessageMaxLength);
    m_lyrics.mediaPreparationError = shown;
    m_status.status = shown;
    if (m_core != nullptr)
        fenk_stop(m_core);

    emit lyricTimelineChanged();
    emit cdgFrameChanged();
    emit mediaPreparationErrorChanged();
    refresh();
}

void FenkQtQuickOperatorState::activateFillerMediaBufferForDeck(bool deckA, bool rewind)
{
    FillerDeckBuffer deck = fillerDeckBuffer(m_mediaBuffers, deckA);
    const QString deckName = deckA ? QStringLiteral("A") : QStringLiteral("B");
    const QString path = deckA ? fillerDeckAPath() : fillerDeckBPath();
    cancel(deck.cancel);
    deck.loadingPath.clear();

    // The deck's decoder may still read the device it was given on a thread
    // of its own, so a device is never closed, refilled or rewound in place:
    // every change publishes a new one (or none), and the old one is deleted
    // through the event loop after the deck heard of the change.
    const auto publish = [this, deckA](const QString& bufferPath, const QByteArray& bytes, bool open) {
        FillerDeckBuffer deck = fillerDeckBuffer(m_mediaBuffers, deckA);
        QBuffer* const previous = deck.buffer;
        deck.bufferPath = bufferPath;
        deck.bytes = bytes;
        deck.buffer = nullptr;
        if (open) {
            deck.buffer = new QBuffer(this);
            deck.buffer->setData(bytes);
            deck.buffer->open(QIODevice::ReadOnly);
        }
        emit fillerMediaSourceChanged(deckA);
        if (previous != nullptr)
            previous->deleteLater();
    };

    if (path.trimmed().isEmpty()) {
        publish({}, {}, false);
        return;
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (deck.bufferPath == absolute && deck.buffer != nullptr && deck.buffer->isOpen()) {
        if (rewind)
            publish(absolute, QByteArray(deck.bytes), true);
        recordSessionTrace(QStringLiteral("filler.preload.activate"),
                           {{QStringLiteral("deck"), deckName},
                            {QStringLiteral("path"), traceName(absolute)},
                            {QStringLiteral("bytes"), deck.bytes.size()},
                            {QStringLiteral("source"), QStringLiteral("active-rewind")}});
        return;
    }
    const FenkMediaBufferState& m = m_mediaBuffers;
    if (const auto cached = m.fillerMediaPreloads.constFind(absolute); cached != m.fillerMediaPreloads.constEnd()) {
        const QByteArray bytes = *cached;
        publish(absolute, bytes, true);
        recordSessionTrace(QStringLiteral("filler.preload.activate"),
                           {{QStringLiteral("deck"), deckName},
                            {QStringLiteral("path"), traceName(absolute)},
                            {QStringLiteral("bytes"), bytes.size()},
                            {QStringLiteral("source"), QStringLiteral("preload")},
                            {QStringLiteral("cached"), m.fillerMediaPreloadOrder.size()}});
        return;
    }

    publish({}, {}, false);
    recordSessionTrace(QStringLiteral("filler.preload.miss"),
                       {{QStringLiteral("deck"), deckName}, {QStringLiteral("path"), traceName(absolute)}});
    deck.loadingPath = absolute;
    const CancelFlag flag = std::make_shared<std::atomic<bool>>(false);
    deck.cancel = flag;
    runActiveMediaWork(
        [absolute, flag] { return readMediaPreload(absolute, kMediaPreloadLimitBytes, flag); },
        [this, deckA, deckName, absolute, flag, publish](const QVariantMap& result) {
            FillerDeckBuffer deck = fillerDeckBuffer(m_mediaBuffers, deckA);
            const QString track = deckA ? fillerDeckAPath() : fillerDeckBPath();
            if (deck.cancel != flag || deck.loadingPath != absolute || QFileInfo(track).absoluteFilePath() != absolute)
                return;
            deck.cancel.reset();
            deck.loadingPath.clear();
            if (!flag->load() && result.value(QStringLiteral("ok")).toBool()) {
                const QByteArray bytes = result.value(QStringLiteral("bytes")).toByteArray();
                publish(absolute, bytes, true);
                recordSessionTrace(QStringLiteral("filler.preload.activate"),
                                   {{QStringLiteral("deck"), deckName},
                                    {QStringLiteral("path"), traceName(absolute)},
                                    {QStringLiteral("bytes"), bytes.size()},
                                    {QStringLiteral("source"), QStringLiteral("active-load")}});
                return;
            }
            const QString reason = result.value(QStringLiteral("reason")).toString();
            reportFillerError(deckA, QStringLiteral("Could not load media without disk streaming: %1")
                                         .arg(reason.isEmpty() ? QStringLiteral("read") : reason));
        },
        flag);
}

} // namespace fenk::qtquick
