#include "platform/qt-quick/zip_member_extraction.h"

#include <QIODevice>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr qint64 kChunkBytes = 65'536;
// Karaoke members never come near this; larger declared sizes are refused
// before anything is read or allocated.
constexpr std::uint32_t kMaxMemberBytes = 536'870'912;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;
// Raw deflate: the member data carry neither a zlib nor a gzip header.
constexpr int kRawDeflateWindowBits = -15;

const QString kCancelled = QStringLiteral("ZIP extraction cancelled");
const QString kInvalidExtent = QStringLiteral("Invalid ZIP extraction extent/method");
const QString kStoredSizeMismatch = QStringLiteral("Stored ZIP size mismatch");
const QString kTruncatedStored = QStringLiteral("Truncated stored ZIP payload");
const QString kTruncatedDeflated = QStringLiteral("Truncated deflated ZIP payload");
const QString kExceedsExpanded = QStringLiteral("ZIP exceeds declared expanded size");
const QString kWriteFailed = QStringLiteral("Unable to write ZIP staging asset");
const QString kInflateInit = QStringLiteral("Unable to initialize ZIP inflate");
const QString kInvalidDeflate = QStringLiteral("Invalid or truncated ZIP deflate stream");
const QString kTrailingBytes = QStringLiteral("Trailing bytes in ZIP deflate member");
const QString kNoProgress = QStringLiteral("ZIP inflate made no progress");
const QString kPayloadMismatch = QStringLiteral("ZIP payload size/CRC mismatch");

struct Extraction {
    QIODevice& archive;
    QIODevice& target;
    const fenk::core::KaraokeZipMember& member;
    const std::shared_ptr<std::atomic<bool>>& cancel;
    std::vector<Bytef> input = std::vector<Bytef>(kChunkBytes, 0);
    std::vector<Bytef> output = std::vector<Bytef>(kChunkBytes, 0);
    uLong crc = crc32(0L, Z_NULL, 0);
    std::uint64_t remaining = 0;
    std::uint64_t written = 0;

    bool cancelled() const { return cancel && cancel->load(); }

    // Writes `size` bytes of `data` unless that would pass the declared size.
    QString put(const Bytef* data, qint64 size)
    {
        if (written + static_cast<std::uint64_t>(size) > member.uncompressedSize)
            return kExceedsExpanded;
        if (size > 0 && target.write(reinterpret_cast<const char*>(data), size) != size)
            return kWriteFailed;
        crc = crc32(crc, data, static_cast<uInt>(size));
        written += static_cast<std::uint64_t>(size);
        return {};
    }

    QString stored()
    {
        if (member.compressedSize != member.uncompressedSize)
            return kStoredSizeMismatch;
        while (remaining > 0) {
            if (cancelled())
                return kCancelled;
            const qint64 want = static_cast<qint64>(std::min<std::uint64_t>(remaining, kChunkBytes));
            if (archive.read(reinterpret_cast<char*>(input.data()), want) != want)
                return kTruncatedStored;
            if (cancelled())
                return kCancelled;
            if (QString failure = put(input.data(), want); !failure.isNull())
                return failure;
            remaining -= static_cast<std::uint64_t>(want);
        }
        return {};
    }

    QString deflated()
    {
        z_stream stream{};
        if (inflateInit2(&stream, kRawDeflateWindowBits) != Z_OK)
            return kInflateInit;
        QString failure = inflateAll(stream);
        inflateEnd(&stream);
        return failure;
    }

    QString inflateAll(z_stream& stream)
    {
        for (;;) {
            if (cancelled())
                return kCancelled;
            if (stream.avail_in == 0 && remaining > 0) {
                const qint64 want = static_cast<qint64>(std::min<std::uint64_t>(remaining, kChunkBytes));
                if (archive.read(reinterpret_cast<char*>(input.data()), want) != want)
                    return kTruncatedDeflated;
                stream.next_in = input.data();
                stream.avail_in = static_cast<uInt>(want);
                remaining -= static_cast<std::uint64_t>(want);
            }
            stream.next_out = output.data();
            stream.avail_out = static_cast<uInt>(kChunkBytes);
            const uInt pendingBefore = stream.avail_in;
            const int status = inflate(&stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END)
                return kInvalidDeflate;
            if (cancelled())
                return kCancelled;
            const qint64 produced = kChunkBytes - static_cast<qint64>(stream.avail_out);
            if (QString failure = put(output.data(), produced); !failure.isNull())
                return failure;
            if (status == Z_STREAM_END)
                return remaining > 0 || stream.avail_in > 0 ? kTrailingBytes : QString();
            if (produced == 0 && stream.avail_in >= pendingBefore)
                return kNoProgress;
        }
    }
};

} // namespace

QString fenkExtractZipMember(QIODevice& archive, QIODevice& target, const fenk::core::KaraokeZipMember& member,
                             const std::shared_ptr<std::atomic<bool>>& cancel)
{
    if (cancel && cancel->load())
        return kCancelled;
    // The end is summed in 64 bits: a data offset near 2^32 plus any size
    // must not wrap round to something inside the archive.
    const std::uint64_t end = std::uint64_t{member.dataOffset} + member.compressedSize;
    if ((member.method != kMethodStored && member.method != kMethodDeflated) ||
        member.uncompressedSize > kMaxMemberBytes || member.compressedSize > kMaxMemberBytes ||
        archive.isSequential() || archive.size() < 0 || static_cast<std::uint64_t>(archive.size()) < end ||
        !archive.seek(member.dataOffset))
        return kInvalidExtent;

    Extraction extraction{archive, target, member, cancel};
    extraction.remaining = member.compressedSize;
    const QString failure = member.method == kMethodStored ? extraction.stored() : extraction.deflated();
    if (!failure.isNull())
        return failure;
    if (extraction.written != member.uncompressedSize || extraction.crc != member.crc32)
        return kPayloadMismatch;
    if (extraction.cancelled())
        return kCancelled;
    return {};
}
