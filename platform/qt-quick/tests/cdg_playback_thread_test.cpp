#include "platform/qt-quick/cdg_playback.h"

#include "platform/qt-quick/tests/core_use_guard.h"
#include "platform/qt-quick/tests/generated_cdg.h"
#include "platform/qt-quick/tests/work_queue_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace fenk::qtquick {
namespace {

using namespace std::chrono_literals;
using Frame = FenkCdgPlayback::Frame;
using testing::cdgTileStream;
using testing::writeCdg;
using test::spinFor;
using test::spinUntil;

// Files shared by every test: a short one, and one long enough that a
// render at its end, without checkpoints, keeps the worker busy for a while.
struct CdgFiles {
    QTemporaryDir dir;
    QString shortFile = writeCdg(dir, QStringLiteral("short.cdg"), cdgTileStream(30));
    QString longFile = writeCdg(dir, QStringLiteral("long.cdg"), cdgTileStream(40 * 60));
};

const CdgFiles& files()
{
    static const CdgFiles shared;
    return shared;
}

// A loaded renderer that records on which thread it was freed.
struct LoadedRenderer {
    FenkCdgPlayback::Renderer renderer;
    std::shared_ptr<std::atomic<std::thread::id>> freedOn = std::make_shared<std::atomic<std::thread::id>>();
};

LoadedRenderer loaded(const QString& path)
{
    LoadedRenderer r;
    fenk_cdg_renderer* raw = fenk_cdg_renderer_create();
    EXPECT_NE(raw, nullptr);
    EXPECT_EQ(fenk_cdg_renderer_load(raw, path.toUtf8().constData()), 1) << path.toStdString();
    auto freedOn = r.freedOn;
    r.renderer = FenkCdgPlayback::Renderer(raw, [freedOn](fenk_cdg_renderer* p) {
        freedOn->store(std::this_thread::get_id());
        fenk_cdg_renderer_destroy(p);
    });
    return r;
}

// The frames the GUI thread received, in order.
struct Received {
    std::vector<Frame> frames;
    FenkCdgPlayback::FrameCallback callback()
    {
        return [this](Frame frame) { frames.push_back(std::move(frame)); };
    }
};

bool rendered(double seconds)
{
    const std::vector<double> all = test::cdgRenderSeconds();
    return std::find(all.begin(), all.end(), seconds) != all.end();
}

// Requests at the end of the long file until the worker is inside that render.
void occupyWorker(FenkCdgPlayback& playback)
{
    ASSERT_TRUE(playback.request(40.0 * 60 * 1000 - 100, 71997));
    ASSERT_TRUE(spinUntil([] { return rendered((40.0 * 60 * 1000 - 100) / 1000); }));
}

TEST(FenkCdgPlaybackTest, OnlyTheNewestRequestIsRenderedWhenTheWorkerWakes)
{
    Received received;
    FenkCdgPlayback playback(received.callback());
    LoadedRenderer r = loaded(files().longFile);
    playback.adopt(r.renderer, 1);
    test::clearJournal();
    occupyWorker(playback);
    ASSERT_TRUE(playback.request(1000, 30));
    ASSERT_TRUE(playback.request(1033, 30));
    ASSERT_TRUE(playback.request(1066, 31));
    ASSERT_TRUE(spinUntil([&] { return !received.frames.empty(); }));
    spinFor(50ms);
    EXPECT_EQ(test::cdgRenderSeconds(), (std::vector<double>{(40.0 * 60 * 1000 - 100) / 1000, 1.066}));
    ASSERT_EQ(received.frames.size(), 1U);
    EXPECT_EQ(received.frames[0].frameIndex, 31);
    EXPECT_EQ(received.frames[0].generation, 1U);
    EXPECT_FALSE(received.frames[0].image.isNull());
    EXPECT_EQ(received.frames[0].image.size(), QSize(300, 216));
    EXPECT_EQ(received.frames[0].image.format(), QImage::Format_RGBA8888);
}

TEST(FenkCdgPlaybackTest, AnEarlierRequestStartsANewEpochAndDropsTheLaterFrame)
{
    Received received;
    FenkCdgPlayback playback(received.callback());
    LoadedRenderer r = loaded(files().shortFile);
    playback.adopt(r.renderer, 7);
    test::clearJournal();
    ASSERT_TRUE(playback.request(5000, 150));
    // The worker took the 5000 ms request; its frame is being made or waits.
    ASSERT_TRUE(spinUntil([] { return rendered(5.0); }, 10s));
    ASSERT_TRUE(playback.request(4000, 120));
    ASSERT_TRUE(spinUntil([&] { return !received.frames.empty(); }));
    spinFor(50ms);
    ASSERT_EQ(received.frames.size(), 1U);
    EXPECT_EQ(received.frames[0].frameIndex, 120);
    EXPECT_EQ(received.frames[0].generation, 7U);
}

struct JumpCase {
    const char* name;
    double first;
    double second;
    bool newEpoch;
};

const JumpCase kJumpCases[] = {
    {"251 ms later is a jump", 1000, 1251, true},
    {"250 ms later is playback", 1000, 1250, false},
    {"the same time again is playback", 1000, 1000, false},
    {"1 ms earlier is a jump", 1000, 999, true},
};

TEST(FenkCdgPlaybackTest, ARequestMoreThan250MillisecondsLaterOrEarlierStartsANewEpoch)
{
    LoadedRenderer r = loaded(files().shortFile);
    for (const JumpCase& row : kJumpCases) {
        SCOPED_TRACE(row.name);
        Received received;
        FenkCdgPlayback playback(received.callback());
        playback.adopt(r.renderer, 1);
        ASSERT_TRUE(playback.request(row.first, static_cast<int>(row.first * 30 / 1000)));
        ASSERT_TRUE(spinUntil([&] { return received.frames.size() == 1; }));
        ASSERT_TRUE(playback.request(row.second, static_cast<int>(row.second * 30 / 1000)));
        ASSERT_TRUE(spinUntil([&] { return received.frames.size() == 2; }));
        EXPECT_EQ(received.frames[1].epoch != received.frames[0].epoch, row.newEpoch);
        EXPECT_GT(received.frames[1].sequence, received.frames[0].sequence);
    }
}

TEST(FenkCdgPlaybackTest, AdoptingWhileTheOldRendererRendersDropsItsFrameAndFreesItOnTheWorker)
{
    Received received;
    FenkCdgPlayback playback(received.callback());
    std::weak_ptr<fenk_cdg_renderer> old;
    std::shared_ptr<std::atomic<std::thread::id>> oldFreedOn;
    {
        LoadedRenderer first = loaded(files().longFile);
        old = first.renderer;
        oldFreedOn = first.freedOn;
        playback.adopt(std::move(first.renderer), 1);
    }
    test::clearJournal();
    occupyWorker(playback);
    LoadedRenderer second = loaded(files().shortFile);
    playback.adopt(second.renderer, 2);
    EXPECT_FALSE(old.expired()) << "the worker still renders with the old renderer";
    ASSERT_TRUE(playback.request(2000, 60));
    ASSERT_TRUE(spinUntil([&] { return !received.frames.empty(); }));
    ASSERT_TRUE(spinUntil([&] { return old.expired(); }));
    spinFor(50ms);
    for (const Frame& frame : received.frames)
        EXPECT_EQ(frame.generation, 2U) << "frame " << frame.frameIndex;
    EXPECT_EQ(received.frames.back().frameIndex, 60);
    EXPECT_NE(oldFreedOn->load(), std::thread::id());
    EXPECT_NE(oldFreedOn->load(), std::this_thread::get_id()) << "freed by the worker when it let go";
}

TEST(FenkCdgPlaybackTest, RequestsAreRefusedWithoutARendererAndAfterStop)
{
    LoadedRenderer r = loaded(files().shortFile);
    Received received;
    {
        FenkCdgPlayback playback(received.callback());
        EXPECT_FALSE(playback.request(1000, 30)) << "nothing adopted";
        playback.adopt(r.renderer, 3);
        EXPECT_TRUE(playback.request(1000, 30));
        playback.clear();
        EXPECT_FALSE(playback.request(1100, 33)) << "after clear";
        playback.adopt(r.renderer, 4);
        EXPECT_TRUE(playback.request(1200, 36));
        playback.stop();
        playback.stop();
        EXPECT_FALSE(playback.request(1300, 39)) << "after stop";
        playback.adopt(r.renderer, 5);
        EXPECT_FALSE(playback.request(1400, 42)) << "a renderer adopted after stop is not rendered";
    }
    spinFor(50ms);
    for (const Frame& frame : received.frames)
        EXPECT_EQ(frame.generation, 3U) << "only the first renderer's frame can have arrived before clear";
}

TEST(FenkCdgPlaybackTest, InvalidateDropsTheFinishedFrame)
{
    LoadedRenderer r = loaded(files().shortFile);
    Received received;
    FenkCdgPlayback playback(received.callback());
    playback.adopt(r.renderer, 1);
    test::clearJournal();
    ASSERT_TRUE(playback.request(3000, 90));
    // The frame is finished and its delivery posted, but the event loop has
    // not run it yet.
    while (!rendered(3.0))
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(50ms);
    playback.invalidate();
    spinFor(50ms);
    EXPECT_TRUE(received.frames.empty()) << "the frame made before the invalidation";
    ASSERT_TRUE(playback.request(3000, 90));
    ASSERT_TRUE(spinUntil([&] { return received.frames.size() == 1; }));
    EXPECT_EQ(received.frames[0].frameIndex, 90);
}

} // namespace
} // namespace fenk::qtquick
