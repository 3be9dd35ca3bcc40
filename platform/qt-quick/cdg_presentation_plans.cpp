#include "platform/qt-quick/cdg_presentation_plans.h"

#include <cmath>
#include <limits>

namespace fenk::qtquick {
namespace {

constexpr double kFramesPerSecond = 30.0;
constexpr int kMaxFrameSide = 4096;
// One pixel in this many must differ from the background for a frame to count.
constexpr int kContentPixelDivisor = 80;

} // namespace

CdgRenderRequestPlan plannedCdgRenderRequest(double positionMilliseconds, double syncOffsetMilliseconds,
                                             int lastFrameIndex)
{
    CdgRenderRequestPlan plan;
    const double source = positionMilliseconds + syncOffsetMilliseconds;
    if (std::isfinite(positionMilliseconds) && std::isfinite(source) && source > 0) {
        plan.sourceMilliseconds = source;
        // Held at the largest int: a position beyond it would overflow the index.
        const double index = std::floor(kFramesPerSecond * source / 1000.0);
        plan.frameIndex = index >= static_cast<double>(std::numeric_limits<int>::max())
                              ? std::numeric_limits<int>::max()
                              : static_cast<int>(index);
    }
    plan.render = plan.frameIndex != lastFrameIndex;
    plan.backwards = lastFrameIndex >= 0 && plan.frameIndex < lastFrameIndex;
    return plan;
}

CdgFramePublicationPlan plannedCdgFramePublication(int width, int height, qint64 byteCount, qint64 maximumBytes,
                                                   int contentPixels, bool hasImage, bool hasProvider,
                                                   qint64 frameVersion, qint64 lastPublishedVersion,
                                                   qulonglong generation)
{
    CdgFramePublicationPlan plan;
    plan.versionChanged = frameVersion != lastPublishedVersion;
    if (!plan.versionChanged || width < 1 || width > kMaxFrameSide || height < 1 || height > kMaxFrameSide)
        return plan;
    plan.expectedBytes = width * height * 4;
    plan.publish = byteCount == plan.expectedBytes && hasImage && byteCount <= maximumBytes &&
                   contentPixels >= width * height / kContentPixelDivisor && hasProvider;
    if (plan.publish)
        plan.url = QStringLiteral("image://fenk-cdg/live/%1/%2").arg(generation).arg(frameVersion);
    return plan;
}

} // namespace fenk::qtquick
