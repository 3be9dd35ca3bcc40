#include "platform/qt-quick/cdg_image_provider.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace fenk::qtquick {
namespace {

struct FrameKind {
    QSize size;
    QColor colour;
};

// Each kind has its own size and colour, so a reader can tell a whole frame
// from a half-replaced one.
const std::array<FrameKind, 3> kKinds{{
    {{300, 216}, QColor(255, 0, 0)},
    {{288, 192}, QColor(0, 255, 0)},
    {{48, 32}, QColor(0, 0, 255)},
}};

int kindOf(const QImage& image)
{
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        if (image.size() == kKinds[i].size)
            return static_cast<int>(i);
    }
    return -1;
}

// Qt Quick's image loaders ask from their own threads while the GUI thread
// publishes frames and clears between songs.
TEST(CdgImageProviderThreads, LoadersSeeWholeFramesWhileTheGuiThreadSetsThem)
{
    FenkCdgImageProvider provider;
    std::vector<QImage> frames;
    for (const FrameKind& kind : kKinds) {
        QImage frame(kind.size, QImage::Format_RGB32);
        frame.fill(kind.colour);
        frames.push_back(frame);
    }

    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<int> served{0};
    std::vector<std::thread> loaders;
    for (int t = 0; t < 4; ++t) {
        loaders.emplace_back([&, t] {
            const QString id = QStringLiteral("live/%1/0").arg(t);
            while (!stop.load()) {
                QSize reported;
                const QSize requested = (t % 2 == 0) ? QSize(600, 600) : QSize();
                const QImage image = provider.requestImage(id, &reported, requested);
                if (image.isNull()) {
                    if (!reported.isEmpty())
                        torn.fetch_add(1);
                    continue;
                }
                // The reported size names one kind; the pixels must be that
                // kind's colour at whatever size was asked for.
                QImage own = image;
                if (requested.isValid())
                    own = image.scaled(reported, Qt::IgnoreAspectRatio, Qt::FastTransformation);
                const int kind = kindOf(own);
                if (kind < 0 || own.pixelColor(own.width() / 2, own.height() / 2) != kKinds[kind].colour)
                    torn.fetch_add(1);
                served.fetch_add(1);
            }
        });
    }

    // The GUI thread keeps publishing until the loaders have asked many
    // times, so requests and replacements overlap.
    for (int i = 0; served.load() < 2000; ++i) {
        if (i % 7 == 6)
            provider.clear();
        else
            provider.setFrame(frames[static_cast<std::size_t>(i) % frames.size()]);
    }
    stop.store(true);
    for (std::thread& loader : loaders)
        loader.join();

    EXPECT_EQ(torn.load(), 0);
    EXPECT_GE(served.load(), 2000);
}

} // namespace
} // namespace fenk::qtquick
