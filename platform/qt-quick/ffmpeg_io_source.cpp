#include "platform/qt-quick/ffmpeg_io_source.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fenk::qtquick {

std::int64_t FfmpegIoSource::size() const
{
    if (device == nullptr)
        return bytes.size();
    return device->isSequential() ? -1 : device->size() - deviceBase;
}

int FfmpegIoSource::read(std::uint8_t* buffer, int size)
{
    if (device == nullptr) {
        const std::int64_t remaining = bytes.size() - bytesPosition;
        if (remaining <= 0)
            return AVERROR_EOF;
        const int count = static_cast<int>(std::min<std::int64_t>(remaining, size));
        std::memcpy(buffer, bytes.constData() + bytesPosition, static_cast<std::size_t>(count));
        bytesPosition += count;
        return count;
    }
    const qint64 got = device->read(reinterpret_cast<char*>(buffer), size);
    if (got > 0)
        return static_cast<int>(got);
    return got == 0 || device->atEnd() ? AVERROR_EOF : AVERROR(EIO);
}

std::int64_t FfmpegIoSource::seek(std::int64_t offset, int whence)
{
    const std::int64_t total = size();
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return total >= 0 ? total : AVERROR(ENOSYS);
    if (total < 0)
        return AVERROR(ENOSYS);
    const std::int64_t current = device == nullptr ? bytesPosition : device->pos() - deviceBase;
    std::int64_t target = -1;
    if (whence == SEEK_SET)
        target = offset;
    else if (whence == SEEK_CUR)
        target = current + offset;
    else if (whence == SEEK_END)
        target = total + offset;
    if (target < 0 || target > total)
        return AVERROR(EINVAL);
    if (device == nullptr)
        bytesPosition = target;
    else if (!device->seek(deviceBase + target))
        return AVERROR(EIO);
    return target;
}

} // namespace fenk::qtquick
