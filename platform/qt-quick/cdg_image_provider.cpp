#include "platform/qt-quick/cdg_image_provider.h"

#include <utility>

namespace fenk::qtquick {

FenkCdgImageProvider::FenkCdgImageProvider() : QQuickImageProvider(QQmlImageProviderBase::Image) {}

FenkCdgImageProvider::~FenkCdgImageProvider() = default;

QImage FenkCdgImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    Q_UNUSED(id);
    QImage frame;
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        frame = m_frame;
    }
    if (size != nullptr)
        *size = frame.size();
    if (requestedSize.width() > 0 && requestedSize.height() > 0 && !frame.isNull())
        return frame.scaled(requestedSize, Qt::KeepAspectRatio, Qt::FastTransformation);
    return frame;
}

void FenkCdgImageProvider::setFrame(QImage frame)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    // The swap leaves the previous frame in the parameter; it is released
    // here, still under the lock, so a reader either holds its own copy of
    // the old frame or sees the new one.
    m_frame = std::move(frame);
    frame = QImage();
}

void FenkCdgImageProvider::clear()
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_frame = QImage();
}

} // namespace fenk::qtquick
