#include "platform/qt-quick/zip_member_extraction.h"

#include "platform/qt-quick/tests/karaoke_zip_fixtures.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <zlib.h>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace fenk::qtquick::testing;
using Member = core::KaraokeZipMember;
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// A device that reports itself sequential, as a pipe would.
class SequentialBuffer : public QBuffer {
public:
    bool isSequential() const override { return true; }
};

// A target that runs `onWrite` before taking each chunk.
class WatchedBuffer : public QBuffer {
public:
    std::function<void()> onWrite;
    int writes = 0;

protected:
    qint64 writeData(const char* data, qint64 size) override
    {
        ++writes;
        if (onWrite)
            onWrite();
        return QBuffer::writeData(data, size);
    }
};

// Bytes that deflate well, so a small member expands to many chunks.
QByteArray patternBytes(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>("karaoke"[i % 7] + (i / 4096) % 3);
    return bytes;
}

quint32 crcOf(const QByteArray& bytes)
{
    return static_cast<quint32>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()), static_cast<uInt>(bytes.size())));
}

// Two archives of the same members: the audio is 3 MiB of pattern bytes.
struct Archives {
    Archives()
    {
        audio = patternBytes(3 * 1'048'576);
        writeFile(dir.filePath(u"song.mp3"_s), audio);
        writeFile(dir.filePath(u"song.cdg"_s), cdgStream(100));
        deflated = dir.filePath(u"deflated.zip"_s);
        stored = dir.filePath(u"stored.zip"_s);
        writeZipWithPython(deflated, {{u"song.mp3"_s, dir.filePath(u"song.mp3"_s), true},
                                      {u"song.cdg"_s, dir.filePath(u"song.cdg"_s), true}});
        writeZipWithPython(stored, {{u"song.mp3"_s, dir.filePath(u"song.mp3"_s), false},
                                    {u"song.cdg"_s, dir.filePath(u"song.cdg"_s), false}});
        deflatedAudio = readPair(deflated).audio;
        storedAudio = readPair(stored).audio;
    }
    QTemporaryDir dir;
    QByteArray audio;
    QString deflated;
    QString stored;
    Member deflatedAudio;
    Member storedAudio;
};

const Archives& archives()
{
    static const Archives made;
    return made;
}

struct Outcome {
    QString error;
    QByteArray written;
};

Outcome extract(const QString& archivePath, const Member& member, const CancelFlag& cancel = {})
{
    QFile archive(archivePath);
    EXPECT_TRUE(archive.open(QIODevice::ReadOnly));
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    const QString error = fenkExtractZipMember(archive, target, member, cancel);
    return {error, target.data()};
}

// A copy of `source` cut to `size` bytes, or with one byte flipped at `flip`.
QString alteredCopy(const QString& source, const QString& name, qint64 size, qint64 flip = -1)
{
    QByteArray bytes = readFile(source);
    if (size >= 0)
        bytes.truncate(size);
    if (flip >= 0)
        bytes[flip] = static_cast<char>(bytes[flip] ^ 0x5A);
    const QString path = archives().dir.filePath(name);
    writeFile(path, bytes);
    return path;
}

TEST(ZipMemberExtraction, AdmitsProvesAndRefusesMembers)
{
    const Archives& a = archives();
    ASSERT_FALSE(a.deflatedAudio.name.empty());
    ASSERT_EQ(a.deflatedAudio.method, 8);
    ASSERT_EQ(a.storedAudio.method, 0);
    const Member deflated = a.deflatedAudio;
    const Member stored = a.storedAudio;
    const auto with = [](Member m, const std::function<void(Member&)>& change) {
        change(m);
        return m;
    };
    const QString invalid = u"Invalid ZIP extraction extent/method"_s;
    const QString cutArchive =
        alteredCopy(a.deflated, u"cut.zip"_s, qint64{deflated.dataOffset} + deflated.compressedSize - 1);
    const QString alteredStored = alteredCopy(a.stored, u"altered.zip"_s, -1, qint64{stored.dataOffset} + 100);

    struct Case {
        const char* name;
        QString archive;
        Member member;
        QString error;         // null for success
        qint64 maxWritten;     // the most the target may hold
    };
    const Case kCases[] = {
        {"a deflated member is inflated exactly", a.deflated, deflated, QString(), a.audio.size()},
        {"a stored member is copied exactly", a.stored, stored, QString(), a.audio.size()},
        {"method 12 is refused before any byte", a.deflated, with(deflated, [](Member& m) { m.method = 12; }),
         invalid, 0},
        {"method 14 is refused before any byte", a.deflated, with(deflated, [](Member& m) { m.method = 14; }),
         invalid, 0},
        {"method 1 is refused", a.stored, with(stored, [](Member& m) { m.method = 1; }), invalid, 0},
        {"data past the end of a cut archive", cutArchive, deflated, invalid, 0},
        {"an offset near 2^32 does not wrap into the archive", a.deflated,
         with(deflated, [](Member& m) { m.dataOffset = 0xFFFFFF00u; m.compressedSize = 0x200; }), invalid, 0},
        {"an expanded size above 512 MiB", a.deflated,
         with(deflated, [](Member& m) { m.uncompressedSize = 536'870'913u; }), invalid, 0},
        {"a compressed size above 512 MiB", a.deflated,
         with(deflated, [](Member& m) { m.compressedSize = 536'870'913u; }), invalid, 0},
        {"an expanded size of exactly 512 MiB passes admission", a.deflated,
         with(deflated, [](Member& m) { m.uncompressedSize = 536'870'912u; }), u"ZIP payload size/CRC mismatch"_s,
         a.audio.size()},
        {"a stored member of 0 bytes with CRC-32 0", a.stored,
         with(stored, [](Member& m) { m.compressedSize = 0; m.uncompressedSize = 0; m.crc32 = 0; }), QString(), 0},
        {"a stored member whose sizes differ", a.stored,
         with(stored, [](Member& m) { m.uncompressedSize -= 1; }), u"Stored ZIP size mismatch"_s, 0},
        {"stored data altered after the directory was written", alteredStored, stored,
         u"ZIP payload size/CRC mismatch"_s, a.audio.size()},
        {"a deflated member decoding to more than declared", a.deflated,
         with(deflated, [](Member& m) { m.uncompressedSize -= 1'000; }), u"ZIP exceeds declared expanded size"_s,
         a.audio.size() - 1'000},
        {"extra bytes inside the compressed size after the stream", a.deflated,
         with(deflated, [](Member& m) { m.compressedSize += 16; }), u"Trailing bytes in ZIP deflate member"_s,
         a.audio.size()},
        {"a deflated member of compressed size 0", a.deflated,
         with(deflated, [](Member& m) { m.compressedSize = 0; }), u"Invalid or truncated ZIP deflate stream"_s, 0},
        {"a deflate stream cut short", a.deflated, with(deflated, [](Member& m) { m.compressedSize -= 10; }),
         u"Invalid or truncated ZIP deflate stream"_s, a.audio.size()},
        {"a wrong CRC-32", a.deflated, with(deflated, [](Member& m) { m.crc32 ^= 1; }),
         u"ZIP payload size/CRC mismatch"_s, a.audio.size()},
    };
    for (const Case& c : kCases) {
        const Outcome outcome = extract(c.archive, c.member);
        EXPECT_EQ(outcome.error, c.error) << c.name;
        EXPECT_EQ(outcome.error.isNull(), c.error.isNull()) << c.name;
        EXPECT_LE(outcome.written.size(), c.maxWritten) << c.name;
        if (c.error.isNull()) {
            EXPECT_EQ(outcome.written.size(), qsizetype(c.member.uncompressedSize)) << c.name;
            EXPECT_EQ(crcOf(outcome.written), c.member.crc32) << c.name;
            EXPECT_TRUE(a.audio.startsWith(outcome.written)) << c.name;
        }
    }
}

TEST(ZipMemberExtraction, RefusesDevicesItCannotUse)
{
    const Archives& a = archives();
    const QByteArray archiveBytes = readFile(a.deflated);

    SequentialBuffer sequential;
    sequential.setData(archiveBytes);
    sequential.open(QIODevice::ReadOnly);
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    EXPECT_EQ(fenkExtractZipMember(sequential, target, a.deflatedAudio, {}), u"Invalid ZIP extraction extent/method"_s);
    EXPECT_TRUE(target.data().isEmpty());

    QFile archive(a.stored);
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_EQ(fenkExtractZipMember(archive, readOnly, a.storedAudio, {}), u"Unable to write ZIP staging asset"_s);
    QFile deflatedArchive(a.deflated);
    ASSERT_TRUE(deflatedArchive.open(QIODevice::ReadOnly));
    EXPECT_EQ(fenkExtractZipMember(deflatedArchive, readOnly, a.deflatedAudio, {}),
              u"Unable to write ZIP staging asset"_s);
}

TEST(ZipMemberExtraction, CancelTakesEffectWithinOneChunk)
{
    const Archives& a = archives();
    struct Case {
        const char* name;
        QString archive;
        Member member;
        int cancelAtWrite; // 0: set before the call
    };
    const Case kCases[] = {
        {"set before the call, deflated", a.deflated, a.deflatedAudio, 0},
        {"set before the call, stored", a.stored, a.storedAudio, 0},
        {"set while a large member inflates", a.deflated, a.deflatedAudio, 3},
        {"set while a large member is copied", a.stored, a.storedAudio, 3},
    };
    for (const Case& c : kCases) {
        const CancelFlag cancel = std::make_shared<std::atomic<bool>>(c.cancelAtWrite == 0);
        QFile archive(c.archive);
        ASSERT_TRUE(archive.open(QIODevice::ReadOnly)) << c.name;
        WatchedBuffer target;
        target.open(QIODevice::WriteOnly);
        target.onWrite = [&] {
            if (target.writes == c.cancelAtWrite)
                cancel->store(true);
        };
        EXPECT_EQ(fenkExtractZipMember(archive, target, c.member, cancel), u"ZIP extraction cancelled"_s) << c.name;
        // The chunk being written when the flag was set is the last one.
        EXPECT_EQ(target.writes, c.cancelAtWrite) << c.name;
        EXPECT_LE(target.data().size(), qsizetype(c.cancelAtWrite) * 65'536) << c.name;
    }
}

} // namespace
} // namespace fenk::qtquick
