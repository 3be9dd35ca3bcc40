#include "platform/qt-quick/qr_image_provider.h"

#include <qrcodegen/qrcodegen.hpp>

#include <QByteArray>
#include <QUrl>

#include <algorithm>

namespace fenk::qtquick {

namespace {

// The song-request address is short; a longer text would make modules too
// small to scan from across a room.
constexpr qsizetype kMaxQrTextLength = 256;
constexpr int kQuietZoneModules = 4;
constexpr int kMinQrPixels = 128;
constexpr int kMaxQrPixels = 2048;
constexpr int kDefaultQrPixels = 1024;

} // namespace

QImage fenkQrCodeImage(const QString& text, int requestedPixels)
{
    if (text.isEmpty() || text.size() > kMaxQrTextLength || text.contains(QChar(u'\0')))
        return {};
    const QByteArray utf8 = text.toUtf8();
    // 256 characters are at most 1024 bytes, well inside what level medium holds.
    const qrcodegen::QrCode code = qrcodegen::QrCode::encodeText(utf8.constData(), qrcodegen::QrCode::Ecc::MEDIUM);
    const int modules = code.getSize() + 2 * kQuietZoneModules;
    const int moduleSize = std::max(1, std::clamp(requestedPixels, kMinQrPixels, kMaxQrPixels) / modules);
    QImage image(modules * moduleSize, modules * moduleSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRgb black = qRgb(0, 0, 0);
    for (int y = 0; y < code.getSize(); ++y) {
        for (int x = 0; x < code.getSize(); ++x) {
            if (!code.getModule(x, y))
                continue;
            const int left = (x + kQuietZoneModules) * moduleSize;
            const int top = (y + kQuietZoneModules) * moduleSize;
            for (int row = top; row < top + moduleSize; ++row) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
                std::fill(line + left, line + left + moduleSize, black);
            }
        }
    }
    return image;
}

FenkQrImageProvider::FenkQrImageProvider() : QQuickImageProvider(QQmlImageProviderBase::Image) {}

QImage FenkQrImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const QString text = QUrl::fromPercentEncoding(id.toUtf8());
    const QImage image = fenkQrCodeImage(text, requestedSize.width() < 1 ? kDefaultQrPixels : requestedSize.width());
    if (size != nullptr)
        *size = image.size();
    return image;
}

} // namespace fenk::qtquick
