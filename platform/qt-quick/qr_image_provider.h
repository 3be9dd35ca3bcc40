#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

namespace fenk::qtquick {

// The QR code of a text as an image: error correction level medium, black
// modules on white with a quiet zone of four modules, each module a whole
// number of pixels (at least 1) chosen so the code fits inside
// `requestedPixels`, which is clamped to 128..2048. A null image for an empty
// text, one longer than 256 characters, or one holding U+0000 (the encoder
// reads a NUL-terminated text, so the code would hold a shorter one). Pure;
// any thread.
QImage fenkQrCodeImage(const QString& text, int requestedPixels);

// Serves QR codes to the interface under the image provider id "fenk-qr":
// "image://fenk-qr/" followed by the percent-encoded text. The engine that
// registers it owns it.
class FenkQrImageProvider : public QQuickImageProvider {
public:
    FenkQrImageProvider();

    // Any thread. The id is percent-decoded as UTF-8 and drawn for the
    // requested width (1024 when none is asked for); `size` (when given)
    // receives the image's size.
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace fenk::qtquick
