#include "platform/qt-quick/cdg_presentation_plans.h"

#include <gtest/gtest.h>

#include <limits>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(CdgRenderRequestPlan, PositionPlusOffsetGivesTheFrameAt30PerSecond)
{
    struct Case {
        const char* name;
        double position;
        double offset;
        int last;
        CdgRenderRequestPlan want;
    };
    const Case kCases[] = {
        {"1016 ms with a -50 ms offset asks for frame 28 at 966 ms", 1016, -50, -1, {true, 966, 28, false}},
        {"a negative sum asks for frame 0 at 0 ms", 20, -50, -1, {true, 0, 0, false}},
        {"a sum of exactly 0 asks for frame 0", 50, -50, 5, {true, 0, 0, true}},
        {"a position that is not a number asks for frame 0", kNaN, 0, -1, {true, 0, 0, false}},
        {"an infinite position asks for frame 0", kInf, 0, 3, {true, 0, 0, true}},
        {"the frame already requested is not asked again", 1000, 0, 30, {false, 1000, 30, false}},
        {"the last millisecond of a frame", 1033, 0, 30, {false, 1033, 30, false}},
        {"the first millisecond of the next frame", 1034, 0, 30, {true, 1034, 31, false}},
        {"an earlier frame is backwards", 500, 0, 30, {true, 500, 15, true}},
        {"-1 forces the request", 1000, 0, -1, {true, 1000, 30, false}},
        {"a position beyond the int range is held at the largest index", 1e300, 0, -1,
         {true, 1e300, std::numeric_limits<int>::max(), false}},
    };
    for (const Case& c : kCases) {
        const CdgRenderRequestPlan got = plannedCdgRenderRequest(c.position, c.offset, c.last);
        EXPECT_EQ(got.render, c.want.render) << c.name;
        EXPECT_EQ(got.sourceMilliseconds, c.want.sourceMilliseconds) << c.name;
        EXPECT_EQ(got.frameIndex, c.want.frameIndex) << c.name;
        EXPECT_EQ(got.backwards, c.want.backwards) << c.name;
    }
}

TEST(CdgFramePublicationPlan, OnlyNewPossibleAndFilledFramesArePublished)
{
    struct Case {
        const char* name;
        int width;
        int height;
        qint64 bytes;
        int content;
        bool hasImage;
        bool hasProvider;
        qint64 version;
        qint64 last;
        CdgFramePublicationPlan want;
    };
    const qint64 kFrame = 300 * 216 * 4;
    const qint64 kMax = 67'108'864;
    const Case kCases[] = {
        {"a new filled frame", 300, 216, kFrame, 810, true, true, 5, 4,
         {true, true, 259200, u"image://fenk-cdg/live/3/5"_s}},
        {"809 content pixels keep the previous picture but consume the version", 300, 216, kFrame, 809, true, true, 6,
         5, {true, false, 259200, QString()}},
        {"the version already published", 300, 216, kFrame, 5000, true, true, 5, 5, {false, false, 0, QString()}},
        {"no provider", 300, 216, kFrame, 5000, true, false, 5, 4, {true, false, 259200, QString()}},
        {"no image", 300, 216, kFrame, 5000, false, true, 5, 4, {true, false, 259200, QString()}},
        {"a byte count that does not match the size", 300, 216, kFrame - 4, 5000, true, true, 5, 4,
         {true, false, 259200, QString()}},
        {"a width of 0", 0, 216, 0, 5000, true, true, 5, 4, {true, false, 0, QString()}},
        {"a height above 4096", 300, 4097, 300LL * 4097 * 4, 5000, true, true, 5, 4, {true, false, 0, QString()}},
        {"4096 x 4096 is exactly the 64 MiB cap", 4096, 4096, kMax, 4096 * 4096 / 80, true, true, 9, 4,
         {true, true, 67108864, u"image://fenk-cdg/live/3/9"_s}},
    };
    for (const Case& c : kCases) {
        const CdgFramePublicationPlan got = plannedCdgFramePublication(
            c.width, c.height, c.bytes, kMax, c.content, c.hasImage, c.hasProvider, c.version, c.last, 3);
        EXPECT_EQ(got.versionChanged, c.want.versionChanged) << c.name;
        EXPECT_EQ(got.publish, c.want.publish) << c.name;
        EXPECT_EQ(got.expectedBytes, c.want.expectedBytes) << c.name;
        EXPECT_EQ(got.url, c.want.url) << c.name;
    }
    const CdgFramePublicationPlan capped =
        plannedCdgFramePublication(300, 216, kFrame, kFrame - 1, 5000, true, true, 5, 4, 3);
    EXPECT_TRUE(capped.versionChanged);
    EXPECT_FALSE(capped.publish) << "a frame above the byte cap";
}

} // namespace
} // namespace fenk::qtquick
