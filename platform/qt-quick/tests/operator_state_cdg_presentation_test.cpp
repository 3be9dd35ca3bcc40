#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/cdg_image_provider.h"
#include "platform/qt-quick/tests/generated_cdg.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/wait_for.h"

#include "core/api/fenk_api.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace fenk::qtquick {
namespace {

using testing::waitFor;

using namespace Qt::Literals::StringLiterals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;
using testing::CdgPacket;
using testing::cdgClear;
using testing::cdgColourTable;
using testing::cdgTile;
using testing::cdgTileStream;
using testing::writeCdg;

// The renderer's own frame at `seconds`.
QImage rendered(const QString& path, double seconds)
{
    fenk_cdg_renderer* renderer = fenk_cdg_renderer_create();
    EXPECT_EQ(fenk_cdg_renderer_load(renderer, path.toUtf8().constData()), 1);
    EXPECT_EQ(fenk_cdg_renderer_render(renderer, seconds), 1);
    const QImage image = QImage(fenk_cdg_renderer_rgba(renderer), 300, 216, 1200, QImage::Format_RGBA8888).copy();
    fenk_cdg_renderer_destroy(renderer);
    return image;
}

// A state showing CD+G into its own provider; the URLs published, in order.
struct Presentation {
    State state;
    FenkCdgImageProvider provider;
    QStringList urls;
    int sampled = 0;

    Presentation()
    {
        state.setCdgImageProvider(&provider);
        QObject::connect(&state, &State::cdgFrameChanged, [this] {
            if (!state.cdgFrameDataUrl().isEmpty())
                urls.append(state.cdgFrameDataUrl());
        });
        QObject::connect(&state, &State::cdgFrameSampled, [this] { ++sampled; });
    }
    void show(const QString& path)
    {
        Access::transport(state).loadedCdgPath = path;
        state.prepareCdgRenderer();
    }
    bool adopted(const QString& path)
    {
        return waitFor([&] { return Access::cdg(state).adoptedCdgPath == path; });
    }
    QImage shown()
    {
        QSize size;
        return provider.requestImage(QString(), &size, QSize());
    }
};

TEST(CdgPresentation, PausedAtTheStartTheFirstFrameShownIsTheOneAt250Milliseconds)
{
    QTemporaryDir dir;
    // Nineteen tiles in the first 250 ms, none at 0 ms.
    std::vector<CdgPacket> packets = cdgTileStream(5);
    for (std::uint8_t i = 0; i < 19; ++i)
        packets[static_cast<std::size_t>(2 + i)] = cdgTile(2, 5, i);
    const QString path = writeCdg(dir, u"title.cdg"_s, packets);
    Presentation p;
    Access::transport(p.state).playbackPositionMilliseconds = 0;
    p.show(path);
    EXPECT_EQ(Access::cdg(p.state).loadingCdgPath, path);
    ASSERT_TRUE(p.adopted(path));
    EXPECT_TRUE(Access::cdg(p.state).loadingCdgPath.isEmpty());
    EXPECT_EQ(Access::cdg(p.state).lastRequestedCdgFrame, 7);
    ASSERT_TRUE(waitFor([&] { return !p.urls.isEmpty(); }));
    const qulonglong generation = Access::cdg(p.state).cdgRendererGeneration;
    EXPECT_TRUE(p.urls.front().startsWith(u"image://fenk-cdg/live/%1/"_s.arg(generation))) << p.urls.front().toStdString();
    EXPECT_EQ(p.shown(), rendered(path, 0.25));
}

TEST(CdgPresentation, ThePresentationTimeShiftedByTheSyncOffsetPicksTheFrame)
{
    QTemporaryDir dir;
    const QString path = writeCdg(dir, u"sync.cdg"_s, cdgTileStream(10));
    Presentation p;
    p.show(path);
    ASSERT_TRUE(p.adopted(path));
    ASSERT_TRUE(waitFor([&] { return p.sampled > 0; }));
    Access::lyrics(p.state).lyricsSyncMilliseconds = -50;
    QSignalSpy times(&p.state, &State::presentationTimeChanged);
    p.state.updatePresentationTime(1016);
    EXPECT_EQ(times.count(), 1);
    EXPECT_EQ(p.state.presentationPositionMilliseconds(), 1016.0);
    EXPECT_EQ(Access::cdg(p.state).lastRequestedCdgFrame, 28);
    ASSERT_TRUE(waitFor([&] { return p.shown() == rendered(path, 0.966); }));
    // The same frame index again asks for nothing; a negative time counts as 0.
    EXPECT_FALSE(p.state.renderCdgFrame(1000));
    p.state.updatePresentationTime(-300);
    EXPECT_EQ(p.state.presentationPositionMilliseconds(), 0.0);
    EXPECT_EQ(Access::cdg(p.state).lastRequestedCdgFrame, 0);
}

TEST(CdgPresentation, ASongSwitchDuringALoadPublishesOnlyTheNewGeneration)
{
    QTemporaryDir dir;
    const QString first = writeCdg(dir, u"first.cdg"_s, cdgTileStream(40 * 60));
    const QString second = writeCdg(dir, u"second.cdg"_s, cdgTileStream(10));
    Presentation p;
    Access::transport(p.state).playbackPositionMilliseconds = 3000;
    p.show(first);
    const qulonglong firstGeneration = Access::cdg(p.state).cdgRendererGeneration;
    p.show(second);
    const qulonglong secondGeneration = Access::cdg(p.state).cdgRendererGeneration;
    EXPECT_GT(secondGeneration, firstGeneration);
    ASSERT_TRUE(p.adopted(second));
    ASSERT_TRUE(waitFor([&] { return !p.urls.isEmpty(); }));
    // The first load finishes after the switch; its renderer is never shown.
    ASSERT_TRUE(waitFor([&] { return !p.state.mediaWorkInProgress(); }, 60'000));
    p.state.updatePresentationTime(3100);
    p.state.updatePresentationTime(3200);
    waitFor([] { return false; }, 200);
    EXPECT_EQ(Access::cdg(p.state).adoptedCdgPath, second);
    for (const QString& url : p.urls)
        EXPECT_TRUE(url.startsWith(u"image://fenk-cdg/live/%1/"_s.arg(secondGeneration))) << url.toStdString();
    EXPECT_EQ(p.shown(), rendered(second, 3.2));
}

TEST(CdgPresentation, ABlankScreenKeepsThePreviousPictureAndConsumesItsVersion)
{
    QTemporaryDir dir;
    // Tiles for two seconds, then the screen is cleared and stays blank.
    std::vector<CdgPacket> packets = cdgTileStream(2);
    packets.resize(4 * 300, CdgPacket{});
    packets[3 * 300] = cdgClear(0);
    const QString path = writeCdg(dir, u"blank.cdg"_s, packets);
    Presentation p;
    Access::transport(p.state).playbackPositionMilliseconds = 1900;
    p.show(path);
    ASSERT_TRUE(p.adopted(path));
    ASSERT_TRUE(waitFor([&] { return p.urls.size() == 1; }));
    const QImage before = p.shown();
    EXPECT_EQ(before, rendered(path, 1.9));
    const int sampled = p.sampled;
    const qint64 version = Access::cdg(p.state).lastPublishedCdgFrameVersion;
    p.state.updatePresentationTime(3500);
    ASSERT_TRUE(waitFor([&] { return p.sampled > sampled; }));
    EXPECT_GT(Access::cdg(p.state).lastPublishedCdgFrameVersion, version) << "the blank frame's version is consumed";
    EXPECT_EQ(p.urls.size(), 1) << "no new picture";
    EXPECT_EQ(p.shown(), before) << "the previous picture stays";
}

TEST(CdgPresentation, AnEmptyPathOrARejectionClearsThePicture)
{
    QTemporaryDir dir;
    const QString path = writeCdg(dir, u"clear.cdg"_s, cdgTileStream(5));
    Presentation p;
    Access::transport(p.state).playbackPositionMilliseconds = 2000;
    p.show(path);
    ASSERT_TRUE(p.adopted(path));
    ASSERT_TRUE(waitFor([&] { return !p.urls.isEmpty(); }));
    // The shown file's own frame work ends first, so what runs after the
    // empty path is only what that path started.
    ASSERT_TRUE(waitFor([&] { return !p.state.mediaWorkInProgress(); }));
    p.show(QString());
    EXPECT_TRUE(p.state.cdgFrameDataUrl().isEmpty());
    EXPECT_TRUE(p.shown().isNull());
    EXPECT_FALSE(p.state.mediaWorkInProgress()) << "no job for an empty path";
    EXPECT_FALSE(p.state.renderCdgFrame(2500));

    const QString missing = dir.filePath(u"missing.cdg"_s);
    p.show(missing);
    ASSERT_TRUE(waitFor([&] { return Access::cdg(p.state).loadingCdgPath.isEmpty(); }));
    EXPECT_TRUE(Access::cdg(p.state).adoptedCdgPath.isEmpty()) << "a file that does not load shows nothing";
    EXPECT_TRUE(p.state.cdgFrameDataUrl().isEmpty());
}

} // namespace
} // namespace fenk::qtquick
