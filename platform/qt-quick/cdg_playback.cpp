#include "platform/qt-quick/cdg_playback.h"

#include <QMetaObject>

#include <chrono>
#include <cstring>
#include <utility>

namespace fenk::qtquick {
namespace {

// A request this far past the previous one is a jump, not playback.
constexpr double kJumpMilliseconds = 250.0;
constexpr int kMaxFrameSide = 4096;

// A deep copy of the renderer's pixels, or a null image when its size or
// byte count is impossible or above the frame cap.
QImage copiedFrame(const fenk_cdg_renderer* renderer)
{
    const int width = fenk_cdg_renderer_width(renderer);
    const int height = fenk_cdg_renderer_height(renderer);
    const int bytes = fenk_cdg_renderer_rgba_size(renderer);
    const std::uint8_t* pixels = fenk_cdg_renderer_rgba(renderer);
    if (width < 1 || width > kMaxFrameSide || height < 1 || height > kMaxFrameSide || pixels == nullptr)
        return QImage();
    const qint64 expected = static_cast<qint64>(width) * height * 4;
    if (expected != bytes || expected > static_cast<qint64>(fenk_settings_max_cdg_frame_bytes()))
        return QImage();
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull())
        return QImage();
    const std::size_t lineBytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), pixels + static_cast<std::size_t>(y) * lineBytes, lineBytes);
    return image;
}

// Qt hands a posted call to the GUI thread through its own locks, which
// ThreadSanitizer cannot see; the call is posted and first run under this
// mutex, so the hand-off of its captured pointer is visible.
std::mutex& postedDeliveryMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

FenkCdgPlayback::FenkCdgPlayback(FrameCallback frameCallback, QObject* parent)
    : QObject(parent), m_frameCallback(std::move(frameCallback))
{
    m_worker = std::thread([this] { run(); });
}

FenkCdgPlayback::~FenkCdgPlayback()
{
    stop();
}

void FenkCdgPlayback::adopt(Renderer renderer, qulonglong generation)
{
    // Released after the lock: the last reference frees the renderer.
    Renderer retired;
    std::optional<Request> retiredRequest;
    {
        const std::lock_guard lock(m_mutex);
        retired = std::exchange(m_renderer, std::move(renderer));
        ++m_requestSequence;
        ++m_epoch;
        m_rendererGeneration = generation;
        m_hasLastRequest = false;
        retiredRequest = std::exchange(m_pendingRequest, std::nullopt);
        m_readyFrame.reset();
    }
    m_wakeCondition.notify_one();
}

void FenkCdgPlayback::clear()
{
    adopt(Renderer(), 0);
}

bool FenkCdgPlayback::request(double positionMilliseconds, int frameIndex)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping || !m_renderer)
            return false;
        if (m_hasLastRequest && (positionMilliseconds < m_lastRequestMilliseconds ||
                                 positionMilliseconds > m_lastRequestMilliseconds + kJumpMilliseconds)) {
            // The picture from before the jump must not be shown.
            ++m_epoch;
            m_readyFrame.reset();
        }
        m_hasLastRequest = true;
        m_lastRequestMilliseconds = positionMilliseconds;
        m_pendingRequest = Request{m_renderer, m_rendererGeneration, ++m_requestSequence, m_epoch,
                                   positionMilliseconds, frameIndex};
    }
    m_wakeCondition.notify_one();
    return true;
}

void FenkCdgPlayback::invalidate()
{
    std::optional<Request> retiredRequest;
    const std::lock_guard lock(m_mutex);
    ++m_epoch;
    m_hasLastRequest = false;
    retiredRequest = std::exchange(m_pendingRequest, std::nullopt);
    m_readyFrame.reset();
}

void FenkCdgPlayback::stop()
{
    Renderer retired;
    std::optional<Request> retiredRequest;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        retiredRequest = std::exchange(m_pendingRequest, std::nullopt);
        m_readyFrame.reset();
        retired = std::exchange(m_renderer, Renderer());
    }
    m_wakeCondition.notify_one();
    if (m_worker.joinable())
        m_worker.join();
}

void FenkCdgPlayback::deliver()
{
    std::optional<Frame> frame;
    {
        const std::lock_guard lock(m_mutex);
        m_deliveryQueued = false;
        if (m_readyFrame && m_readyFrame->generation == m_rendererGeneration && m_readyFrame->epoch == m_epoch)
            frame = std::move(m_readyFrame);
        m_readyFrame.reset();
    }
    if (frame && m_frameCallback)
        m_frameCallback(std::move(*frame));
}

void FenkCdgPlayback::run()
{
    // The renderer this thread last used, the image made from it and the
    // frame version that image shows; unchanged frames reuse the image.
    Renderer own;
    QImage cachedImage;
    qint64 cachedVersion = -1;
    const auto switchTo = [&](Renderer next) {
        own = std::move(next);
        cachedImage = QImage();
        cachedVersion = -1;
    };

    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_stopping) {
            lock.unlock();
            own.reset();
            return;
        }
        if (!m_pendingRequest) {
            if (m_renderer != own) {
                Renderer next = m_renderer;
                lock.unlock();
                switchTo(std::move(next));
                lock.lock();
            } else {
                m_wakeCondition.wait(lock);
            }
            continue;
        }
        std::optional<Request> request = std::exchange(m_pendingRequest, std::nullopt);
        lock.unlock();

        if (request->renderer != own)
            switchTo(request->renderer);
        const auto started = std::chrono::steady_clock::now();
        if (fenk_cdg_renderer_render(own.get(), request->positionMilliseconds / 1000.0) == 1) {
            const auto version = static_cast<qint64>(fenk_cdg_renderer_frame_version(own.get()));
            if (version != cachedVersion)
                cachedImage = copiedFrame(own.get());
            Frame frame;
            frame.image = cachedImage;
            frame.generation = request->generation;
            frame.sequence = request->sequence;
            frame.frameVersion = version;
            frame.epoch = request->epoch;
            frame.frameIndex = request->frameIndex;
            frame.contentPixels = fenk_cdg_renderer_content_pixels(own.get());
            frame.renderMilliseconds =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();

            lock.lock();
            cachedVersion = version;
            bool post = false;
            if (!m_stopping && m_renderer == request->renderer && m_rendererGeneration == request->generation &&
                m_epoch == request->epoch) {
                m_readyFrame = std::move(frame);
                post = !std::exchange(m_deliveryQueued, true);
            }
            lock.unlock();
            if (post) {
                const std::lock_guard posting(postedDeliveryMutex());
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        { const std::lock_guard handedOver(postedDeliveryMutex()); }
                        deliver();
                    },
                    Qt::QueuedConnection);
            }
        }
        request.reset();
        lock.lock();
    }
}

} // namespace fenk::qtquick
