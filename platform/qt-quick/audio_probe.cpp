#include "platform/qt-quick/audio_probe.h"

#include "core/primitives/extended_admission.h"
#include "platform/qt-quick/ffmpeg_audio_reader.h"
#include "platform/qt-quick/media_preload.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fenk::qtquick {
namespace {

// A decoder that has produced nothing by then is treated as unable to.
constexpr std::chrono::milliseconds kProbeTimeout{5'000};
// The first buffer must be small enough for the deck's hand-off to take.
constexpr std::int64_t kFirstBufferMaxBytes = 4'194'304;
constexpr std::int64_t kFirstBufferMaxMicroseconds = 2'000'000;
constexpr qsizetype kDecoderMessageMaxLength = 1'024;

const QString kUnreadableFileMessage =
    QStringLiteral("Audio must be a readable regular nonsymlink file within the 256 MiB playback limit");
const QString kBadBytesMessage = QStringLiteral("Prepared audio must be nonempty and within the 256 MiB playback limit");
const QString kCannotOpenBytesMessage = QStringLiteral("Cannot open prepared audio");
const QString kGeometryMessage = QStringLiteral("Decoded audio has unsupported or over-limit PCM geometry");
const QString kDecodingFailedMessage = QStringLiteral("Audio decoding failed");
const QString kNoFramesMessage = QStringLiteral("Audio contains no decodable PCM frames");
const QString kTimeoutMessage = QStringLiteral("Audio decoder did not produce a buffer within five seconds");
const QString kChangedMessage = QStringLiteral("Audio changed during decoder qualification");

bool isCancelled(const std::function<bool()>& cancelled)
{
    return cancelled && cancelled();
}

AudioProbeResult cancelledResult()
{
    AudioProbeResult result;
    result.status = AudioProbeStatus::Cancelled;
    return result;
}

AudioProbeResult failedResult(const QString& message)
{
    AudioProbeResult result;
    result.message = message;
    return result;
}

bool admittedFirstBuffer(const DecodedAudioBlock& block)
{
    if (block.frameCount < 1 || block.sampleRate < 1 || block.channelCount < 1 || block.sourceBytesPerSample == 0)
        return false;
    const auto frames = static_cast<std::uint64_t>(block.frameCount);
    const auto channels = static_cast<std::uint64_t>(block.channelCount);
    const auto bytesPerSample = static_cast<std::uint64_t>(block.sourceBytesPerSample);
    const auto rate = static_cast<std::uint64_t>(block.sampleRate);
    // A decoded frame holds at most a few million samples: no overflow.
    const std::uint64_t bytes = frames * channels * bytesPerSample;
    if (bytes > static_cast<std::uint64_t>(kFirstBufferMaxBytes) ||
        frames * 1'000'000 > static_cast<std::uint64_t>(kFirstBufferMaxMicroseconds) * rate)
        return false;
    fenk::core::PcmAdmission admission{};
    admission.sampleRate = rate;
    admission.channelCount = channels;
    admission.bytesPerSample = bytesPerSample;
    admission.frameCount = frames;
    admission.byteCount = bytes;
    return fenk::core::admitPcmBlock(admission);
}

} // namespace

AudioProbeResult probeAudioDevice(QIODevice& device, const std::function<bool()>& cancelled)
{
    AudioProbeResult result;
    const auto started = std::chrono::steady_clock::now();
    if (isCancelled(cancelled))
        return cancelledResult();

    FfmpegAudioReader reader(AudioReaderStop{cancelled, started + kProbeTimeout});
    AudioReadResult read = reader.openDevice(device);
    DecodedAudioBlock block;
    if (read.status == AudioReadStatus::Ok)
        read = reader.readBlock(block);
    switch (read.status) {
    case AudioReadStatus::Ok:
        if (admittedFirstBuffer(block)) {
            result.status = AudioProbeStatus::Decoded;
            result.sampleRate = block.sampleRate;
            result.channelCount = block.channelCount;
            result.frameCount = static_cast<int>(block.frameCount);
        } else {
            result.message = kGeometryMessage;
        }
        break;
    case AudioReadStatus::EndOfStream:
        result.message = kNoFramesMessage;
        break;
    case AudioReadStatus::Failed:
        result.message = read.message.isEmpty() ? kDecodingFailedMessage : read.message.left(kDecoderMessageMaxLength);
        break;
    case AudioReadStatus::DeadlineExpired:
        result.message = kTimeoutMessage;
        break;
    case AudioReadStatus::Cancelled:
        result.status = AudioProbeStatus::Cancelled;
        break;
    }
    if (isCancelled(cancelled)) {
        result.status = AudioProbeStatus::Cancelled;
        result.message.clear();
    }
    result.elapsedMilliseconds =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started)
                                .count()) /
        1'000'000.0;
    return result;
}

AudioProbeResult probeAudioFile(const QString& path, const std::function<bool()>& cancelled)
{
    if (isCancelled(cancelled))
        return cancelledResult();
    const QFileInfo info(path);
    const qint64 size = info.size();
    if (!info.isFile() || info.isSymLink() || size < 1 || size > kMediaPreloadLimitBytes)
        return failedResult(kUnreadableFileMessage);
    // The path was checked above but is opened here: refusing links and
    // anything but a regular file again at open time keeps a swapped-in link
    // or FIFO (which would block the worker) out.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failedResult(kUnreadableFileMessage);
    struct stat opened {};
    QFile file;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failedResult(kUnreadableFileMessage);
    }
    if (file.size() != size)
        return failedResult(kUnreadableFileMessage);

    AudioProbeResult result = probeAudioDevice(file, cancelled);
    if (result.status != AudioProbeStatus::Cancelled && (file.size() != size || QFileInfo(path).size() != size)) {
        result.status = AudioProbeStatus::Failed;
        result.message = kChangedMessage;
    }
    return result;
}

AudioProbeResult probeAudioBytes(const QByteArray& bytes, const std::function<bool()>& cancelled)
{
    if (isCancelled(cancelled))
        return cancelledResult();
    if (bytes.isEmpty() || bytes.size() > kMediaPreloadLimitBytes)
        return failedResult(kBadBytesMessage);
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return failedResult(kCannotOpenBytesMessage);
    return probeAudioDevice(buffer, cancelled);
}

} // namespace fenk::qtquick
