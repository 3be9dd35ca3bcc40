#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace fenk::qtquick {

// One embedded stream as a player lists it; either text may be empty.
struct MediaStreamTrack {
    QString language;
    QString title;
};

// The picture and subtitle streams of one media, in stream order. Cover art
// (an attached picture, as in many MP3 tags) is not a video track.
struct MediaStreamTracks {
    std::vector<MediaStreamTrack> video;
    std::vector<MediaStreamTrack> subtitle;
};

// Reads a media's container header with FFmpeg's libavformat and lists its
// streams. A container that announces its streams in a header (MP4, MKV,
// AVI, ...) is read only that far, a few kilobytes, without decoding; one
// that has no header (MPEG program streams, ...) is read until its streams
// are known, bounded by FFmpeg's own analysis limits and five seconds.
// Blocks the calling thread: meant for a worker. `cancelled` (empty: never)
// is asked between reads. Anything that cannot be read, or a cancel, gives
// empty lists; nothing throws.
MediaStreamTracks probeMediaStreamsOfBytes(const QByteArray& bytes, const std::function<bool()>& cancelled);
MediaStreamTracks probeMediaStreamsOfFile(const QString& path, const std::function<bool()>& cancelled);

} // namespace fenk::qtquick
