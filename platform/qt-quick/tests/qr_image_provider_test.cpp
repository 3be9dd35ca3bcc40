#include "platform/qt-quick/qr_image_provider.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;

// "http://192.168.1.5:8080/" is 24 bytes in byte mode: a version 2 code of
// 25 modules at level medium, 33 with the quiet zone.
const QString kAddress = u"http://192.168.1.5:8080/"_s;
const QString kEncodedAddress = u"http%3A%2F%2F192.168.1.5%3A8080%2F"_s;
constexpr int kAddressModules = 33;

bool moduleIsBlack(const QImage& image, int moduleSize, int x, int y)
{
    return image.pixel(x * moduleSize + moduleSize / 2, y * moduleSize + moduleSize / 2) == qRgb(0, 0, 0);
}

TEST(QrImageProvider, TheCodeFitsTheRequestedWidthInWholePixelsPerModule)
{
    struct Case {
        const char* name;
        QString id;
        QSize requested;
        int wantSide; // 0: a null image
    };
    const Case kCases[] = {
        {"a width of 1024 gives 31 pixels a module", kEncodedAddress, {1024, 1024}, kAddressModules * 31},
        {"no requested size draws for 1024", kEncodedAddress, {0, 0}, kAddressModules * 31},
        {"a width of 50 is drawn for 128", kEncodedAddress, {50, 50}, kAddressModules * 3},
        {"a width of 5000 is drawn for 2048", kEncodedAddress, {5000, 5000}, kAddressModules * 62},
        {"only the requested width counts", kEncodedAddress, {600, 20}, kAddressModules * 18},
        {"256 characters are drawn", QString(256, u'a'), {1024, 1024}, -1},
        {"257 characters give no image", QString(257, u'a'), {1024, 1024}, 0},
        {"an empty id gives no image", QString(), {1024, 1024}, 0},
        {"a decoded NUL gives no image", u"http%3A%2F%2Fa%00b"_s, {1024, 1024}, 0},
    };
    for (const Case& c : kCases) {
        FenkQrImageProvider provider;
        QSize reported(-5, -5);
        const QImage image = provider.requestImage(c.id, &reported, c.requested);
        EXPECT_EQ(reported, image.size()) << c.name;
        if (c.wantSide == 0) {
            EXPECT_TRUE(image.isNull()) << c.name;
            continue;
        }
        ASSERT_FALSE(image.isNull()) << c.name;
        EXPECT_EQ(image.width(), image.height()) << c.name;
        EXPECT_LE(image.width(), c.requested.width() < 1 ? 1024 : std::clamp(c.requested.width(), 128, 2048)) << c.name;
        if (c.wantSide > 0) {
            EXPECT_EQ(image.width(), c.wantSide) << c.name;
        }
    }
}

TEST(QrImageProvider, TheIdIsPercentDecodedAndDrawnWithAQuietZoneAndFinderPatterns)
{
    FenkQrImageProvider provider;
    const QImage image = provider.requestImage(kEncodedAddress, nullptr, QSize(1024, 1024));
    EXPECT_EQ(image, fenkQrCodeImage(kAddress, 1024));
    EXPECT_NE(image, fenkQrCodeImage(kEncodedAddress, 1024)) << "the encoded text is not what is drawn";
    const int moduleSize = image.width() / kAddressModules;
    ASSERT_EQ(moduleSize, 31);
    struct Case {
        const char* name;
        int x;
        int y;
        bool black;
    };
    const Case kCases[] = {
        {"the quiet zone's corner is white", 0, 0, false},
        {"the quiet zone's last module is white", 3, 3, false},
        {"the top-left finder's outer ring is black", 4, 4, true},
        {"the top-left finder's inner ring is white", 5, 5, false},
        {"the top-left finder's centre is black", 7, 7, true},
        {"the top-right finder's corner is black", kAddressModules - 5, 4, true},
        {"the bottom-left finder's corner is black", 4, kAddressModules - 5, true},
        {"the quiet zone at the far corner is white", kAddressModules - 1, kAddressModules - 1, false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(moduleIsBlack(image, moduleSize, c.x, c.y), c.black) << c.name;
}

} // namespace
} // namespace fenk::qtquick
