#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/cdg_image_provider.h"
#include "core/api/fenk_api.h"

#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace fenk::qtquick {
namespace {

// The first frame after a load is taken from here on, so that a song paused
// at its start shows its title screen rather than the blank first packets.
constexpr double kFirstFrameMilliseconds = 250.0;

struct RendererRelease {
    void operator()(fenk_cdg_renderer* renderer) const { fenk_cdg_renderer_destroy(renderer); }
};

// Filled by the load job on lane 0 and emptied by its completion; a
// renderer that is never adopted is freed with the last of the two.
struct CdgRendererSlot {
    std::unique_ptr<fenk_cdg_renderer, RendererRelease> renderer;
};

// Asked by the checkpoint pass every 1500 packets (any thread).
int cdgLoadCancelled(void* user)
{
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

} // namespace

void FenkQtQuickOperatorState::setCdgImageProvider(FenkCdgImageProvider* provider)
{
    m_cdgImageProvider = provider;
}

void FenkQtQuickOperatorState::updatePresentationTime(double sourceMilliseconds)
{
    if (m_shutdownPrepared->load() || !std::isfinite(sourceMilliseconds))
        return;
    const double time = std::max(sourceMilliseconds, 0.0);
    if (time != m_transport.presentationPositionMilliseconds) {
        m_transport.presentationPositionMilliseconds = time;
        emit presentationTimeChanged();
    }
    forwardToFeature(FenkOperatorFeature::Playback, "setSourceTime",
                     {time + static_cast<double>(m_lyrics.lyricsSyncMilliseconds)});
    renderCdgFrame(time);
}

bool FenkQtQuickOperatorState::renderCdgFrame(double milliseconds)
{
    if (m_cdgPlayback == nullptr || m_cdg.adoptedCdgPath.isEmpty())
        return false;
    const CdgRenderRequestPlan plan = plannedCdgRenderRequest(
        milliseconds, static_cast<double>(m_lyrics.lyricsSyncMilliseconds), m_cdg.lastRequestedCdgFrame);
    if (!plan.render || !m_cdgPlayback->request(plan.sourceMilliseconds, plan.frameIndex))
        return false;
    m_cdg.lastRequestedCdgFrame = plan.frameIndex;
    return true;
}

void FenkQtQuickOperatorState::clearCdgPresentation()
{
    if (m_cdg.cdgLoadCancel)
        m_cdg.cdgLoadCancel->store(true);
    m_cdg.cdgLoadCancel.reset();
    m_cdg.loadingCdgPath.clear();
    ++m_cdg.cdgRendererGeneration;
    if (m_cdgPlayback != nullptr)
        m_cdgPlayback->clear();
    m_cdg.adoptedCdgPath.clear();
    m_transport.cdgFrameDataUrl.clear();
    m_cdg.lastRequestedCdgFrame = -1;
    m_cdg.lastPublishedCdgFrameVersion = -1;
    if (m_cdgImageProvider != nullptr)
        m_cdgImageProvider->clear();
}

void FenkQtQuickOperatorState::prepareCdgRenderer()
{
    if (m_shutdownPrepared->load() || !m_lyrics.mediaPreparationError.isEmpty() || m_cdgPlayback == nullptr)
        return;
    // The companion file, or the graphics staged from the current karaoke archive.
    const QString path = currentCdgPath();
    if (path == m_cdg.adoptedCdgPath || (!path.isEmpty() && path == m_cdg.loadingCdgPath))
        return;

    clearCdgPresentation();
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_cdg.cdgLoadCancel = cancelled;
    const qulonglong generation = m_cdg.cdgRendererGeneration;
    m_cdg.loadingCdgPath = path;
    emit cdgFrameChanged();
    m_cdg.framesReceived = 0;
    m_cdg.renderMillisecondsSum = 0.0;
    m_cdg.renderMillisecondsMax = 0.0;
    m_cdg.lastFrameTimeMilliseconds = -1;
    m_cdg.frameIntervalSumMilliseconds = 0;
    m_cdg.frameIntervalMaxMilliseconds = 0;
    m_cdg.frameClock.invalidate();
    if (path.isEmpty())
        return;

    auto slot = std::make_shared<CdgRendererSlot>();
    const QByteArray pathUtf8 = path.toUtf8();
    // A load refused only because lane 0 is full is submitted again, so the
    // picture does not stay blank until the next refresh.
    runActiveMediaWork(
        [pathUtf8, cancelled, slot] {
            QElapsedTimer timer;
            timer.start();
            slot->renderer.reset(fenk_cdg_renderer_create());
            bool loaded = false;
            if (slot->renderer && fenk_cdg_renderer_load(slot->renderer.get(), pathUtf8.constData()) == 1)
                loaded = fenk_cdg_renderer_prepare_seek_checkpoints(slot->renderer.get(), cdgLoadCancelled,
                                                                     cancelled.get()) == 1;
            return QVariantMap{{QStringLiteral("loaded"), loaded},
                               {QStringLiteral("prepareMs"), static_cast<double>(timer.nsecsElapsed()) / 1e6}};
        },
        [this, path, generation, slot](const QVariantMap& result) {
            if (m_cdg.cdgRendererGeneration != generation || currentCdgPath() != path)
                return;
            m_cdg.loadingCdgPath.clear();
            if (!result.value(QStringLiteral("loaded")).toBool() || !slot->renderer)
                return;
            recordTiming(QStringLiteral("Playback.CDGPrepare"), result.value(QStringLiteral("prepareMs")).toDouble(),
                         QStringLiteral("worker load and checkpoint preparation"));
            m_cdgPlayback->adopt(FenkCdgPlayback::Renderer(slot->renderer.release(), RendererRelease()), generation);
            m_cdg.adoptedCdgPath = path;
            renderCdgFrame(std::max(m_transport.playbackPositionMilliseconds, kFirstFrameMilliseconds));
        },
        cancelled);
}

void FenkQtQuickOperatorState::publishCdgFrame(const FenkCdgPlayback::Frame& frame)
{
    if (m_shutdownPrepared->load() || frame.generation != m_cdg.cdgRendererGeneration || m_cdg.adoptedCdgPath.isEmpty())
        return;
    const QImage& image = frame.image;
    const CdgFramePublicationPlan plan = plannedCdgFramePublication(
        image.width(), image.height(), image.sizeInBytes(), fenk_settings_max_cdg_frame_bytes(), frame.contentPixels,
        !image.isNull(), m_cdgImageProvider != nullptr, frame.frameVersion, m_cdg.lastPublishedCdgFrameVersion,
        frame.generation);
    // Also for a frame that is not shown: a nearly blank screen is consumed
    // and the previous picture stays.
    if (plan.versionChanged)
        m_cdg.lastPublishedCdgFrameVersion = frame.frameVersion;
    if (plan.publish) {
        m_cdgImageProvider->setFrame(image);
        m_transport.cdgFrameDataUrl = plan.url;
    }

    if (!m_cdg.frameClock.isValid())
        m_cdg.frameClock.start();
    const qint64 now = m_cdg.frameClock.elapsed();
    ++m_cdg.framesReceived;
    m_cdg.renderMillisecondsSum += frame.renderMilliseconds;
    m_cdg.renderMillisecondsMax = std::max(m_cdg.renderMillisecondsMax, frame.renderMilliseconds);
    if (m_cdg.lastFrameTimeMilliseconds >= 0) {
        const qint64 interval = now - m_cdg.lastFrameTimeMilliseconds;
        m_cdg.frameIntervalSumMilliseconds += interval;
        m_cdg.frameIntervalMaxMilliseconds = std::max(m_cdg.frameIntervalMaxMilliseconds, interval);
    }
    m_cdg.lastFrameTimeMilliseconds = now;
    recordTiming(QStringLiteral("Playback.CDGRender"), frame.renderMilliseconds, QStringLiteral("worker decode and copy"));

    emit cdgFrameSampled();
    if (plan.publish)
        emit cdgFrameChanged();
}

} // namespace fenk::qtquick
