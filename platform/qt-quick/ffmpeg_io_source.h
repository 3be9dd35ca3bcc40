#pragma once

#include <QByteArray>
#include <QIODevice>

#include <cstdint>

namespace fenk::qtquick {

// The media behind FFmpeg's custom I/O: exactly one of shared bytes in
// memory or the caller's open device, read from `deviceBase` on. The
// callbacks of an AVIOContext forward to `read` and `seek`; whoever owns the
// source checks its own stop conditions first. Used by one thread at a time.
struct FfmpegIoSource {
    QByteArray bytes;
    std::int64_t bytesPosition = 0;
    QIODevice* device = nullptr;
    std::int64_t deviceBase = 0;

    // The media's length, or -1 for a sequential device, which cannot seek.
    std::int64_t size() const;
    // FFmpeg's read callback: the count read, AVERROR_EOF at the end,
    // AVERROR(EIO) when the device fails.
    int read(std::uint8_t* buffer, int size);
    // FFmpeg's seek callback, AVSEEK_SIZE included: the new position, or
    // AVERROR(EINVAL) outside the media, AVERROR(ENOSYS) on a sequential
    // device.
    std::int64_t seek(std::int64_t offset, int whence);
};

} // namespace fenk::qtquick
