#pragma once

// Pure rules of the CD+G presentation: which frame a presentation time asks
// the render thread for, and whether a finished frame is published.

#include <QString>
#include <QtGlobal>

namespace fenk::qtquick {

struct CdgRenderRequestPlan {
    bool render = false;
    double sourceMilliseconds = 0.0;
    // 30 frames a second of source time.
    int frameIndex = 0;
    bool backwards = false;
};

// The source time is the position shifted by the sync offset; a position
// that is not finite, or a sum at or below 0, asks for frame 0 at 0 ms. A
// frame already requested (`lastFrameIndex`) is not asked for again; -1
// forces the next request.
CdgRenderRequestPlan plannedCdgRenderRequest(double positionMilliseconds, double syncOffsetMilliseconds,
                                             int lastFrameIndex);

struct CdgFramePublicationPlan {
    bool versionChanged = false;
    bool publish = false;
    int expectedBytes = 0;
    // "image://fenk-cdg/live/<generation>/<frame version>" when published.
    QString url;
};

// A frame is published when its version is new, its size is possible (1 to
// 4096 pixels a side, width x height x 4 bytes, not above `maximumBytes`),
// it has an image, an image provider exists, and at least one pixel in 80
// is content: a nearly blank screen keeps the previous picture.
CdgFramePublicationPlan plannedCdgFramePublication(int width, int height, qint64 byteCount, qint64 maximumBytes,
                                                   int contentPixels, bool hasImage, bool hasProvider,
                                                   qint64 frameVersion, qint64 lastPublishedVersion,
                                                   qulonglong generation);

} // namespace fenk::qtquick
