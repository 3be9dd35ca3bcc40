#include "platform/qt-quick/operator_state.h"

#include "core/api/fenk_api.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

#include <array>
#include <memory>

namespace fenk::qtquick {
namespace {

constexpr int kReadAheadRows = 10;
constexpr int kPreviewCacheEntries = 24;
constexpr int kMaxFrameSide = 4096;
// Title screens usually show within the first seconds; the most filled of
// these samples is taken.
constexpr std::array<double, 7> kPreviewSampleSeconds = {1.0, 2.5, 4.0, 6.0, 8.0, 10.0, 12.0};

struct RendererRelease {
    void operator()(fenk_cdg_renderer* renderer) const { fenk_cdg_renderer_destroy(renderer); }
};

// Path, size and modification time: a file rewritten under the same path
// gets a new key and is rendered again.
QString previewCacheKey(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return path;
    return QStringLiteral("%1%2%3%2%4")
        .arg(info.absoluteFilePath(), QString(QChar(u'\0')), QString::number(info.size()),
             QString::number(info.lastModified().toMSecsSinceEpoch()));
}

} // namespace

void FenkQtQuickOperatorState::refreshQueuedPreviewAndPreloads()
{
    const QVariantList& rows = m_event.queueRows;
    QStringList readAhead;
    for (const QVariant& row : rows) {
        if (readAhead.size() >= kReadAheadRows)
            break;
        const QString path = row.toMap().value(QStringLiteral("path")).toString();
        if (!path.isEmpty())
            readAhead.append(path);
    }

    QVariantMap preview;
    const int retained = m_queueProjection.retainedCurrentQueueId;
    const int nextSinger = retained > 0 ? 0 : nextEligibleSingerId();
    for (const QVariant& value : rows) {
        const QVariantMap row = value.toMap();
        if (retained > 0 ? row.value(QStringLiteral("id")).toInt() == retained
                         : row.value(QStringLiteral("singerId")).toInt() == nextSinger && nextSinger > 0) {
            preview = row;
            break;
        }
    }
    // A loaded performance that has not started is what comes next.
    if (retained <= 0 && currentPerformanceStaged()) {
        preview = QVariantMap{{QStringLiteral("title"), m_transport.currentTitle},
                              {QStringLiteral("singer"), m_transport.currentSinger},
                              {QStringLiteral("cdgPath"), m_transport.loadedCdgPath}};
    }
    updateQueuedPreview(preview);
    scheduleQueuedMediaPreloads(readAhead);
    scheduleFillerMediaPreloads();
}

void FenkQtQuickOperatorState::updateQueuedPreview(const QVariantMap& preview)
{
    FenkQueuedPreviewState& shown = m_queuedPreview;
    FenkQueuedPreviewJobState& job = m_queuedPreviewJob;
    const QString title = preview.value(QStringLiteral("title")).toString();
    const QString singer = preview.value(QStringLiteral("singer")).toString();
    const QString path = preview.value(QStringLiteral("cdgPath")).toString();
    if (title == shown.queuedPreviewTitle && singer == shown.queuedPreviewSinger && path == shown.queuedPreviewCdgPath &&
        (path.isEmpty() || !shown.queuedPreviewCdgFrameDataUrl.isEmpty() || job.queuedPreviewFramePendingPath == path))
        return;

    if (job.queuedPreviewCancel)
        job.queuedPreviewCancel->store(true);
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    job.queuedPreviewCancel = cancelled;
    shown.queuedPreviewTitle = title;
    shown.queuedPreviewSinger = singer;
    shown.queuedPreviewCdgPath = path;
    shown.queuedPreviewCdgFrameDataUrl.clear();
    job.queuedPreviewFramePendingPath.clear();
    const qulonglong generation = ++job.queuedPreviewGeneration;
    if (path.isEmpty()) {
        emit changed();
        return;
    }

    job.queuedPreviewFramePendingPath = path;
    const QHash<QString, QString> cache = job.cdgPreviewFrameCache;
    runMediaCheck(
        [path, cache] {
            const QString key = previewCacheKey(path);
            const auto cached = cache.constFind(key);
            const QString frame = cached != cache.constEnd() ? cached.value() : cdgPreviewFrameDataUrl(path);
            return QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("frame"), frame}};
        },
        [this, path, generation](const QVariantMap& result) {
            FenkQueuedPreviewJobState& job = m_queuedPreviewJob;
            if (job.queuedPreviewGeneration != generation || m_queuedPreview.queuedPreviewCdgPath != path)
                return;
            job.queuedPreviewFramePendingPath.clear();
            const QString frame = result.value(QStringLiteral("frame")).toString();
            m_queuedPreview.queuedPreviewCdgFrameDataUrl = frame;
            if (!frame.isEmpty()) {
                const QString key = result.value(QStringLiteral("key")).toString();
                job.cdgPreviewFrameCache.insert(key, frame);
                job.cdgPreviewFrameCacheOrder.removeAll(key);
                job.cdgPreviewFrameCacheOrder.append(key);
                while (job.cdgPreviewFrameCacheOrder.size() > kPreviewCacheEntries)
                    job.cdgPreviewFrameCache.remove(job.cdgPreviewFrameCacheOrder.takeFirst());
            }
            emit changed();
        },
        FenkMediaWorkQueue::General, cancelled);
}

QString FenkQtQuickOperatorState::cdgPreviewFrameDataUrl(const QString& cdgPath)
{
    if (cdgPath.isEmpty())
        return QString();
    const std::unique_ptr<fenk_cdg_renderer, RendererRelease> renderer(fenk_cdg_renderer_create());
    if (!renderer || fenk_cdg_renderer_load(renderer.get(), cdgPath.toUtf8().constData()) != 1)
        return QString();
    QString best;
    int bestContent = 0;
    for (const double seconds : kPreviewSampleSeconds) {
        if (fenk_cdg_renderer_render(renderer.get(), seconds) != 1)
            continue;
        const int width = fenk_cdg_renderer_width(renderer.get());
        const int height = fenk_cdg_renderer_height(renderer.get());
        const int bytes = fenk_cdg_renderer_rgba_size(renderer.get());
        const std::uint8_t* pixels = fenk_cdg_renderer_rgba(renderer.get());
        if (width < 1 || width > kMaxFrameSide || height < 1 || height > kMaxFrameSide || pixels == nullptr)
            continue;
        const qint64 expected = static_cast<qint64>(width) * height * 4;
        if (expected != bytes || expected > fenk_settings_max_cdg_frame_bytes())
            continue;
        const int content = fenk_cdg_renderer_content_pixels(renderer.get());
        // Strictly more: on a tie the earlier time wins.
        if (content < width * height / 80 || content <= bestContent)
            continue;
        const QImage image = QImage(pixels, width, height, width * 4, QImage::Format_RGBA8888).copy();
        QByteArray png;
        QBuffer device(&png);
        if (!device.open(QIODevice::WriteOnly) || !image.save(&device, "PNG"))
            continue;
        best = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
        bestContent = content;
    }
    return best;
}

} // namespace fenk::qtquick
