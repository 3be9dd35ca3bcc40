#include "platform/qt-quick/media_preload.h"

#include "platform/qt-quick/tests/generated_media.h"
#include "platform/qt-quick/tests/helper_process.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fenk::qtquick {
namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}

// A sparse file of the given size: reading it costs page faults, not disk.
QString sparseFile(const QTemporaryDir& dir, const QString& name, qint64 size)
{
    const QString path = dir.filePath(name);
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, size), 0);
    // One byte at each end, so a wrong offset shows in the bytes.
    EXPECT_EQ(::pwrite(fd, "A", 1, 0), 1);
    EXPECT_EQ(::pwrite(fd, "Z", 1, size - 1), 1);
    ::close(fd);
    return path;
}

TEST(ReadMediaPreload, ShapesBySizeAndKind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString empty = writeFile(dir, QStringLiteral("empty.mp3"), {});
    const QString small = writeFile(dir, QStringLiteral("small.mp3"), QByteArrayLiteral("ID3 tiny"));
    const QString exact = sparseFile(dir, QStringLiteral("exact.mp3"), kMediaPreloadLimitBytes);
    const QString over = sparseFile(dir, QStringLiteral("over.mp3"), kMediaPreloadLimitBytes + 1);
    QDir(dir.path()).mkdir(QStringLiteral("folder.mp3"));
    const QString link = dir.filePath(QStringLiteral("link.mp3"));
    ASSERT_TRUE(QFile::link(small, link));
    const QString dangling = dir.filePath(QStringLiteral("dangling.mp3"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.mp3")), dangling));

    struct Case {
        const char* name;
        QString path;
        const char* reason; // null: success
        qint64 sizeOrLength;
    };
    const Case kCases[] = {
        {"an empty file is refused for its size", empty, "size", 0},
        {"a directory is unreadable", dir.filePath(QStringLiteral("folder.mp3")), "unreadable", -1},
        {"a missing file is unreadable", dir.filePath(QStringLiteral("missing.mp3")), "unreadable", -1},
        {"a dangling link is unreadable", dangling, "unreadable", -1},
        {"a small file is read whole", small, nullptr, 8},
        {"a link is followed", link, nullptr, 8},
        {"exactly the limit is read", exact, nullptr, kMediaPreloadLimitBytes},
        {"one byte more is refused with its size", over, "size", kMediaPreloadLimitBytes + 1},
    };
    for (const Case& c : kCases) {
        const QVariantMap result = readMediaPreload(c.path, kMediaPreloadLimitBytes, nullptr);
        EXPECT_FALSE(result.contains(QStringLiteral("cancelled"))) << c.name;
        if (!c.reason) {
            EXPECT_EQ(result.size(), 2) << c.name;
            EXPECT_TRUE(result.value(QStringLiteral("ok")).toBool()) << c.name;
            const QByteArray bytes = result.value(QStringLiteral("bytes")).toByteArray();
            ASSERT_EQ(bytes.size(), c.sizeOrLength) << c.name;
            if (c.sizeOrLength == kMediaPreloadLimitBytes) {
                EXPECT_EQ(bytes.front(), 'A');
                EXPECT_EQ(bytes.back(), 'Z');
            }
            continue;
        }
        EXPECT_FALSE(result.value(QStringLiteral("ok"), true).toBool()) << c.name;
        EXPECT_EQ(result.value(QStringLiteral("reason")).toString(), QString::fromLatin1(c.reason)) << c.name;
        if (c.sizeOrLength >= 0) {
            const QVariant size = result.value(QStringLiteral("bytes"));
            EXPECT_EQ(size.typeId(), QMetaType::LongLong) << c.name;
            EXPECT_EQ(size.toLongLong(), c.sizeOrLength) << c.name;
        } else {
            EXPECT_FALSE(result.contains(QStringLiteral("bytes"))) << c.name;
        }
    }
}

TEST(ReadMediaPreload, CancelledBeforeAndDuringTheRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = sparseFile(dir, QStringLiteral("long.mp3"), 100 * 1'048'576);

    const auto already = std::make_shared<std::atomic<bool>>(true);
    EXPECT_EQ(readMediaPreload(path, kMediaPreloadLimitBytes, already), QVariantMap({{QStringLiteral("cancelled"), true}}));

    // How long the whole read takes here: on a loaded machine one chunk can
    // take longer than a fixed bound, so the bound also scales with it.
    const auto fullReadFrom = std::chrono::steady_clock::now();
    readMediaPreload(path, kMediaPreloadLimitBytes, std::make_shared<std::atomic<bool>>(false));
    const auto fullRead = std::chrono::steady_clock::now() - fullReadFrom;

    // Set the flag from another thread while the 100 MiB are read; each
    // chunk read is checked, so the reader stops within about one chunk of
    // the flag being set, far sooner than the whole read, and only the
    // cancelled shape comes back.
    const auto flag = std::make_shared<std::atomic<bool>>(false);
    std::chrono::steady_clock::time_point setAt;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        setAt = std::chrono::steady_clock::now();
        flag->store(true);
    });
    const QVariantMap result = readMediaPreload(path, kMediaPreloadLimitBytes, flag);
    const auto returnedAt = std::chrono::steady_clock::now();
    canceller.join();
    ASSERT_EQ(result, QVariantMap({{QStringLiteral("cancelled"), true}}))
        << "the read finished before the flag was set; a slower machine is needed for this row";
    EXPECT_LT(returnedAt - setAt,
              std::max<std::chrono::steady_clock::duration>(std::chrono::milliseconds(250), fullRead / 2));
}

// Truncation and growth during a read depend on when the other thread acts,
// so each row runs until the race lands inside the read; every outcome seen
// on the way must still be one of the legal shapes.
TEST(ReadMediaPreload, FileChangedWhileRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr qint64 kSize = 64 * 1'048'576;
    struct Case {
        const char* name;
        qint64 newSize;
        const char* wanted;
    };
    const Case kCases[] = {
        {"truncated to half while read", kSize / 2, "short-read"},
        {"grown while read", kSize + 4096, "changed"},
    };
    for (const Case& c : kCases) {
        bool seen = false;
        for (int attempt = 0; attempt < 40 && !seen; ++attempt) {
            const QString path = sparseFile(dir, QStringLiteral("changing.mp3"), kSize);
            std::thread changer([&] {
                std::this_thread::sleep_for(std::chrono::microseconds(200 + 300 * (attempt % 10)));
                ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), c.newSize), 0);
            });
            const QVariantMap result = readMediaPreload(path, kMediaPreloadLimitBytes, nullptr);
            changer.join();
            const QString reason = result.value(QStringLiteral("reason")).toString();
            if (reason == QLatin1String(c.wanted) || reason == QLatin1String("changed")) {
                seen = seen || reason == QLatin1String(c.wanted);
                EXPECT_FALSE(result.contains(QStringLiteral("bytes"))) << c.name;
                continue;
            }
            // The change came before the size was taken or after the read
            // returned: one whole file was read.
            ASSERT_TRUE(result.value(QStringLiteral("ok")).toBool()) << c.name << ": " << reason.toStdString();
            const qint64 length = result.value(QStringLiteral("bytes")).toByteArray().size();
            EXPECT_TRUE(length == c.newSize || length == kSize) << c.name << ": " << length;
        }
        EXPECT_TRUE(seen) << c.name;
    }
}

QByteArray wholeFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

TEST(ReadQualifiedAudioPreload, ShapesOfKaraokeAudio)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString mp3 = testing::makeTone(dir, QStringLiteral("tone.mp3"), 1, 44'100, 2,
                                          {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")});
    const QString link = dir.filePath(QStringLiteral("link.mp3"));
    ASSERT_TRUE(QFile::link(mp3, link));
    const QString text = writeFile(dir, QStringLiteral("words.mp3"), QByteArrayLiteral("Just the words of the song.\n"));
    const QString empty = writeFile(dir, QStringLiteral("empty.mp3"), {});

    struct Case {
        const char* name;
        QString path;
        bool cancelled;
        const char* reason; // null: success with the file's bytes
    };
    const Case kCases[] = {
        {"a decodable MP3 is read and qualified", mp3, false, nullptr},
        {"a link to it is refused before reading", link, false, "Audio symlinks are not supported"},
        {"a text file named .mp3 cannot be decoded", text, false,
         "Audio cannot be decoded: Invalid data found when processing input"},
        {"read failures pass through", empty, false, "size"},
        {"missing files pass through", dir.filePath(QStringLiteral("gone.mp3")), false, "unreadable"},
        {"a set flag wins over everything", link, true, nullptr},
    };
    for (const Case& c : kCases) {
        const auto flag = std::make_shared<std::atomic<bool>>(c.cancelled);
        const QVariantMap result = readQualifiedAudioPreload(c.path, kMediaPreloadLimitBytes, flag);
        if (c.cancelled) {
            EXPECT_EQ(result, QVariantMap({{QStringLiteral("cancelled"), true}})) << c.name;
        } else if (!c.reason) {
            EXPECT_TRUE(result.value(QStringLiteral("ok")).toBool()) << c.name;
            EXPECT_EQ(result.value(QStringLiteral("bytes")).toByteArray(), wholeFile(c.path)) << c.name;
        } else {
            EXPECT_FALSE(result.value(QStringLiteral("ok"), true).toBool()) << c.name;
            EXPECT_EQ(result.value(QStringLiteral("reason")).toString(), QString::fromUtf8(c.reason)) << c.name;
        }
    }
    // The plain read follows the same link.
    EXPECT_TRUE(readMediaPreload(link, kMediaPreloadLimitBytes, nullptr).value(QStringLiteral("ok")).toBool());
}

TEST(QualifyPreparedAudio, SharesTheBytesItQualifies)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray flac = wholeFile(testing::makeTone(dir, QStringLiteral("tone.flac"), 1, 44'100, 2,
                                                        {QStringLiteral("-c:a"), QStringLiteral("flac")}));
    const QVariantMap ok = qualifyPreparedAudio(flac, nullptr);
    ASSERT_TRUE(ok.value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(ok.value(QStringLiteral("bytes")).toByteArray().constData(), flac.constData());

    EXPECT_EQ(qualifyPreparedAudio(flac, std::make_shared<std::atomic<bool>>(true)),
              QVariantMap({{QStringLiteral("cancelled"), true}}));
    const QVariantMap empty = qualifyPreparedAudio({}, nullptr);
    EXPECT_EQ(empty, QVariantMap({{QStringLiteral("ok"), false},
                                  {QStringLiteral("reason"),
                                   QStringLiteral("Audio cannot be decoded: Prepared audio must be nonempty and "
                                                  "within the 256 MiB playback limit")}}));
}

// CI runs as root, which reads anything: the refusal is checked as nobody.
TEST(ReadQualifiedAudioPreload, AFileTheUserCannotReadIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString mp3 = testing::makeTone(dir, QStringLiteral("tone.mp3"), 1, 44'100, 2,
                                          {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")});
    const QString closed = dir.filePath(QStringLiteral("closed.mp3"));
    ASSERT_TRUE(QFile::copy(mp3, closed));
    ASSERT_EQ(::chmod(QFile::encodeName(mp3).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0600), 0);
    struct Case {
        const char* name;
        QString path;
        QByteArray read, qualified, probe;
    };
    const Case kCases[] = {
        {"a file nobody may read", mp3, "ok", "ok", "ok"},
        {"a file only its owner may read", closed, "unreadable", "unreadable",
         "Audio must be a readable regular nonsymlink file within the 256 MiB playback limit"},
    };
    for (const Case& c : kCases) {
        HelperProcess helper(QStringLiteral("setpriv"),
                             {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                              QStringLiteral("--clear-groups"), QStringLiteral(FENK_CHILD_HELPER),
                              QStringLiteral("read-media"), c.path});
        ASSERT_TRUE(helper.started()) << c.name;
        EXPECT_EQ(helper.readLine(QProcess::StandardOutput), c.read) << c.name;
        EXPECT_EQ(helper.readLine(QProcess::StandardOutput), c.qualified) << c.name;
        EXPECT_EQ(helper.readLine(QProcess::StandardOutput), c.probe) << c.name;
        EXPECT_TRUE(helper.finish()) << c.name;
    }
}

TEST(StandaloneVideoMediaPath, BySuffixInAnyCase)
{
    struct Case {
        const char* path;
        bool video;
    };
    const Case kCases[] = {
        {"/songs/SONG.MKV", true}, {"/songs/a.mp4", true}, {"/songs/a.m4v", true}, {"/songs/a.Mov", true},
        {"/songs/a.webm", true},   {"/songs/a.avi", true}, {"/songs/a.mp3", false}, {"/songs/noext", false},
        {"/songs/a.cdg", false},   {"/songs/a.mkv.zip", false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(isStandaloneVideoMediaPath(QString::fromUtf8(c.path)), c.video) << c.path;
}

} // namespace
} // namespace fenk::qtquick
