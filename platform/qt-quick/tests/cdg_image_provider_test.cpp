#include "platform/qt-quick/cdg_image_provider.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include <gtest/gtest.h>

#include <optional>

namespace fenk::qtquick {
namespace {

QImage filledFrame(int width, int height, QColor colour)
{
    QImage frame(width, height, QImage::Format_RGB32);
    frame.fill(colour);
    return frame;
}

// What the provider holds before a request.
enum class Held { Nothing, Frame300x216, FrameThenCleared };

struct Case {
    const char* name;
    Held held;
    QSize requested;
    QSize wantImage;   // (0, 0) for a null image
    QSize wantReported;
};

const Case kCases[] = {
    {"before the first frame a sized request is null", Held::Nothing, {600, 600}, {0, 0}, {0, 0}},
    {"before the first frame an unsized request is null", Held::Nothing, {0, 0}, {0, 0}, {0, 0}},
    {"a square request keeps the aspect ratio", Held::Frame300x216, {600, 600}, {600, 432}, {300, 216}},
    {"a wide request fits the height", Held::Frame300x216, {900, 216}, {300, 216}, {300, 216}},
    {"a smaller request scales down", Held::Frame300x216, {150, 150}, {150, 108}, {300, 216}},
    {"a 0 by 0 request gives the frame's own size", Held::Frame300x216, {0, 0}, {300, 216}, {300, 216}},
    {"a zero width gives the frame's own size", Held::Frame300x216, {0, 600}, {300, 216}, {300, 216}},
    {"a zero height gives the frame's own size", Held::Frame300x216, {600, 0}, {300, 216}, {300, 216}},
    {"a negative width gives the frame's own size", Held::Frame300x216, {-1, 600}, {300, 216}, {300, 216}},
    {"an invalid requested size gives the frame's own size", Held::Frame300x216, {-1, -1}, {300, 216}, {300, 216}},
    {"after clear a sized request is null", Held::FrameThenCleared, {600, 600}, {0, 0}, {0, 0}},
    {"after clear an unsized request is null", Held::FrameThenCleared, {0, 0}, {0, 0}, {0, 0}},
};

TEST(CdgImageProvider, RequestImageRows)
{
    for (const Case& row : kCases) {
        SCOPED_TRACE(row.name);
        FenkCdgImageProvider provider;
        if (row.held != Held::Nothing)
            provider.setFrame(filledFrame(300, 216, Qt::blue));
        if (row.held == Held::FrameThenCleared)
            provider.clear();
        QSize reported(-7, -7);
        const QImage image = provider.requestImage(QStringLiteral("live/1/2"), &reported, row.requested);
        EXPECT_EQ(image.isNull(), row.wantImage.isEmpty());
        EXPECT_EQ(image.size(), row.wantImage);
        EXPECT_EQ(reported, row.wantReported);
        if (!image.isNull()) {
            EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), QColor(Qt::blue));
        }
    }
}

TEST(CdgImageProvider, ProvidesImagesToTheEngine)
{
    FenkCdgImageProvider provider;
    EXPECT_EQ(provider.imageType(), QQmlImageProviderBase::Image);
    EXPECT_EQ(provider.flags(), QQmlImageProviderBase::Flags());
}

TEST(CdgImageProvider, ScalingKeepsPixelsSharp)
{
    // Two CD+G pixels side by side: nearest-pixel scaling copies them, a
    // smoothing filter would blend the colours where they meet.
    QImage frame(2, 1, QImage::Format_RGB32);
    frame.setPixelColor(0, 0, Qt::red);
    frame.setPixelColor(1, 0, Qt::blue);
    FenkCdgImageProvider provider;
    provider.setFrame(frame);
    const QImage image = provider.requestImage(QStringLiteral("live/0/0"), nullptr, QSize(8, 4));
    ASSERT_EQ(image.size(), QSize(8, 4));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            SCOPED_TRACE(x);
            EXPECT_EQ(image.pixelColor(x, y), x < 4 ? QColor(Qt::red) : QColor(Qt::blue));
        }
    }
}

TEST(CdgImageProvider, EveryIdYieldsTheSameFrame)
{
    FenkCdgImageProvider provider;
    const QImage frame = filledFrame(300, 216, Qt::green);
    provider.setFrame(frame);
    const QImage first = provider.requestImage(QStringLiteral("live/3/17"), nullptr, QSize());
    const QImage second = provider.requestImage(QStringLiteral("something/else"), nullptr, QSize());
    // The unscaled answer is the stored frame itself, shared, not a copy.
    EXPECT_EQ(first.cacheKey(), frame.cacheKey());
    EXPECT_EQ(second.cacheKey(), frame.cacheKey());
}

TEST(CdgImageProvider, ANewFrameReplacesTheOld)
{
    FenkCdgImageProvider provider;
    provider.setFrame(filledFrame(300, 216, Qt::red));
    provider.setFrame(filledFrame(288, 192, Qt::yellow));
    QSize reported;
    const QImage image = provider.requestImage(QStringLiteral("live/1/1"), &reported, QSize(600, 600));
    EXPECT_EQ(reported, QSize(288, 192));
    EXPECT_EQ(image.size(), QSize(600, 400));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::yellow));
}

TEST(CdgImageProvider, AFrameAfterClearIsServedAgain)
{
    FenkCdgImageProvider provider;
    provider.setFrame(filledFrame(300, 216, Qt::red));
    provider.clear();
    provider.setFrame(filledFrame(300, 216, Qt::cyan));
    const QImage image = provider.requestImage(QStringLiteral("live/2/2"), nullptr, QSize());
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::cyan));
}

} // namespace
} // namespace fenk::qtquick
