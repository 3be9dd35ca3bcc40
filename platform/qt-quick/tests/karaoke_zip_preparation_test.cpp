#include "platform/qt-quick/karaoke_zip_preparation.h"

#include "platform/qt-quick/tests/karaoke_zip_fixtures.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace fenk::qtquick::testing;
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// Points the system temporary folder at a folder of the test's own, so the
// staging folders that a preparation makes (and leaves) can be counted.
class PrivateTemp {
public:
    PrivateTemp() : m_previous(qgetenv("TMPDIR")) { qputenv("TMPDIR", m_root.path().toUtf8()); }
    ~PrivateTemp() { qputenv("TMPDIR", m_previous); }
    PrivateTemp(const PrivateTemp&) = delete;
    PrivateTemp& operator=(const PrivateTemp&) = delete;
    QString path() const { return m_root.path(); }
    QStringList staging() const { return foldersIn(m_root.path()); }

private:
    QTemporaryDir m_root;
    QByteArray m_previous;
};

QString directoryMessage(const QString& path)
{
    try {
        readPair(path);
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    }
    return {};
}

int modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(path.toUtf8().constData(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

TEST(KaraokeZipPreparation, StagesTheMembersOfArchivesFromBothTools)
{
    KaraokeParts parts;
    const QString tool = parts.dir.filePath(u"tool"_s);
    ASSERT_TRUE(QDir().mkpath(tool));
    // Odd member names: the staged names never depend on them. Info-ZIP
    // marks no name as UTF-8, so its names stay ASCII.
    ASSERT_TRUE(QFile::copy(parts.mp3, tool + u"/My Song (Live) #2.mp3"_s));
    ASSERT_TRUE(QFile::copy(parts.cdg, tool + u"/My Song (Live) #2.cdg"_s));
    const QStringList toolNames{u"My Song (Live) #2.mp3"_s, u"My Song (Live) #2.cdg"_s};
    const QString toolDeflated = parts.dir.filePath(u"tool-deflated.zip"_s);
    const QString toolStored = parts.dir.filePath(u"tool-stored.zip"_s);
    const QString toolDescriptors = parts.dir.filePath(u"tool-descriptors.zip"_s);
    writeZipWithZipTool(toolDeflated, tool, toolNames, u"-9"_s);
    writeZipWithZipTool(toolStored, tool, toolNames, u"-0"_s);
    writeZipWithZipTool(toolDescriptors, tool, toolNames, u"-fd"_s);

    struct Case {
        const char* name;
        QString archive;
        std::uint16_t method;
    };
    const Case kCases[] = {
        {"zipfile, deflated", parts.archive(u"py-deflated.zip"_s), 8},
        {"zipfile, stored", parts.archive(u"py-stored.zip"_s, false), 0},
        {"zipfile, any member names", parts.archive(u"py-names.zip"_s, true, u"Ämber (Live) #2.mp3"_s, u"Ämber (Live) #2.cdg"_s), 8},
        {"zip, deflated", toolDeflated, 8},
        {"zip, stored", toolStored, 0},
        {"zip, data descriptors", toolDescriptors, 8},
    };
    const QByteArray mp3 = readFile(parts.mp3);
    const QByteArray cdg = readFile(parts.cdg);
    for (const Case& c : kCases) {
        PrivateTemp temp;
        const FenkZipPreparation p = fenkPrepareKaraokeZip(c.archive, {}, {});
        ASSERT_TRUE(p.error.isEmpty()) << c.name << ": " << p.error.toStdString();
        EXPECT_EQ(p.archivePath, QFileInfo(c.archive).canonicalFilePath()) << c.name;
        EXPECT_EQ(p.pair.audio.method, c.method) << c.name;
        ASSERT_TRUE(p.stagingDirectory) << c.name;
        const QString folder = p.stagingDirectory->path();
        EXPECT_EQ(QFileInfo(folder).absolutePath(), QFileInfo(temp.path()).absoluteFilePath()) << c.name;
        EXPECT_EQ(modeOf(folder), 0700) << c.name;
        EXPECT_EQ(p.audioPath, folder + u"/audio.mp3"_s) << c.name;
        EXPECT_EQ(p.graphicsPath, folder + u"/graphics.cdg"_s) << c.name;
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{u"audio.mp3"_s, u"graphics.cdg"_s}))
            << c.name;
        EXPECT_EQ(readFile(p.audioPath), mp3) << c.name;
        EXPECT_EQ(readFile(p.graphicsPath), cdg) << c.name;
        FenkZipPreparation moved = p;
        // The folder goes with the last owner.
        moved = {};
        EXPECT_TRUE(QFileInfo::exists(folder)) << c.name;
    }
    // Every record released: no staging folder is left.
    PrivateTemp temp;
    { const FenkZipPreparation p = fenkPrepareKaraokeZip(kCases[0].archive, {}, {}); EXPECT_EQ(temp.staging().size(), 1); }
    EXPECT_TRUE(temp.staging().isEmpty());
}

TEST(KaraokeZipPreparation, RefusesWithOneSentenceAndLeavesNoStaging)
{
    KaraokeParts parts;
    const QString archive = parts.archive(u"song.zip"_s);
    const QString stored = parts.archive(u"stored.zip"_s, false);
    const QString link = parts.dir.filePath(u"link.zip"_s);
    ASSERT_TRUE(QFile::link(archive, link));
    const QString tiny = parts.dir.filePath(u"21.zip"_s);
    writeFile(tiny, QByteArray(21, 'x'));
    const QString small = parts.dir.filePath(u"22.zip"_s);
    writeFile(small, QByteArray(22, 'x'));
    const QString folder = parts.dir.filePath(u"folder.zip"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString oversized = parts.dir.filePath(u"oversized.zip"_s);
    {
        QFile file(oversized);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(536'870'913));
    }
    // Stored member data altered after the directory was written.
    const core::KaraokeZipPair storedPair = readPair(stored);
    QByteArray corrupted = readFile(stored);
    corrupted[storedPair.audio.dataOffset + 50] = static_cast<char>(corrupted[storedPair.audio.dataOffset + 50] ^ 0x33);
    const QString altered = parts.dir.filePath(u"altered.zip"_s);
    writeFile(altered, corrupted);

    const QJsonObject identity = fenkKaraokeZipIdentity(readPair(archive));
    QJsonObject reencoded = identity;
    QJsonObject audio = reencoded.value(u"audio"_s).toObject();
    audio.insert(u"crc32"_s, audio.value(u"crc32"_s).toDouble() == 1.0 ? 2.0 : 1.0);
    reencoded.insert(u"audio"_s, audio);
    QJsonObject resized = identity;
    QJsonObject graphics = resized.value(u"graphics"_s).toObject();
    graphics.insert(u"bytes"_s, graphics.value(u"bytes"_s).toDouble() + 24);
    resized.insert(u"graphics"_s, graphics);

    const QString bounded = u"Karaoke ZIP must be a bounded regular file"_s;
    const QString changed = u"Karaoke archive members changed since the saved performance"_s;
    const QString smallMessage = directoryMessage(small);
    ASSERT_FALSE(smallMessage.isEmpty());
    EXPECT_NE(smallMessage, bounded);

    struct Case {
        const char* name;
        QString path;
        QJsonObject expected;
        bool cancelled;
        QString error;
        bool archivePathSet;
    };
    const Case kCases[] = {
        {"a symbolic link to a valid archive", link, {}, false, bounded, false},
        {"21 bytes", tiny, {}, false, bounded, false},
        {"22 bytes pass the size check and reach the directory reader", small, {}, false, smallMessage, true},
        {"a folder", folder, {}, false, bounded, false},
        {"a missing file", parts.dir.filePath(u"missing.zip"_s), {}, false, bounded, false},
        {"more than 512 MiB", oversized, {}, false, bounded, false},
        {"members re-encoded with another CRC-32", archive, reencoded, false, changed, true},
        {"members re-encoded with another size", archive, resized, false, changed, true},
        {"member data altered after the directory was written", altered, {}, false,
         u"ZIP payload size/CRC mismatch"_s, true},
        {"cancelled before it starts", archive, {}, true, u"ZIP preparation cancelled"_s, false},
    };
    for (const Case& c : kCases) {
        PrivateTemp temp;
        const FenkZipPreparation p =
            fenkPrepareKaraokeZip(c.path, std::make_shared<std::atomic<bool>>(c.cancelled), c.expected);
        EXPECT_EQ(p.error, c.error) << c.name;
        EXPECT_EQ(!p.archivePath.isEmpty(), c.archivePathSet) << c.name;
        EXPECT_TRUE(p.audioPath.isEmpty()) << c.name;
        EXPECT_TRUE(p.graphicsPath.isEmpty()) << c.name;
        EXPECT_FALSE(p.stagingDirectory) << c.name;
        EXPECT_TRUE(temp.staging().isEmpty()) << c.name;
    }
}

TEST(KaraokeZipPreparation, ComparesOnlyAgainstAGivenIdentity)
{
    KaraokeParts parts;
    const QString archive = parts.archive(u"song.zip"_s);
    const core::KaraokeZipPair pair = readPair(archive);
    const QJsonObject identity = fenkKaraokeZipIdentity(pair);
    // The expanded sizes, not the compressed ones.
    const QJsonObject want{
        {u"audio"_s, QJsonObject{{u"name"_s, u"song.mp3"_s},
                                 {u"crc32"_s, double(pair.audio.crc32)},
                                 {u"bytes"_s, double(QFileInfo(parts.mp3).size())}}},
        {u"graphics"_s, QJsonObject{{u"name"_s, u"song.cdg"_s},
                                    {u"crc32"_s, double(pair.graphics.crc32)},
                                    {u"bytes"_s, double(QFileInfo(parts.cdg).size())}}},
    };
    EXPECT_EQ(identity, want);
    EXPECT_NE(pair.audio.compressedSize, pair.audio.uncompressedSize);

    struct Case {
        const char* name;
        QJsonObject expected;
    };
    const Case kCases[] = {
        {"an empty expected identity makes no comparison", {}},
        {"the same identity passes", identity},
    };
    for (const Case& c : kCases) {
        PrivateTemp temp;
        const FenkZipPreparation p = fenkPrepareKaraokeZip(archive, {}, c.expected);
        EXPECT_TRUE(p.error.isEmpty()) << c.name << ": " << p.error.toStdString();
        EXPECT_TRUE(p.stagingDirectory) << c.name;
    }
}

// Sets the flag from another thread as soon as a staged file is in place:
// while the graphics member extracts, or once the last flush wrote it out.
TEST(KaraokeZipPreparation, CancelDuringAndAfterExtractionDeletesTheStaging)
{
    KaraokeParts parts(1.0, 400'000); // about 9.6 MB of CD+G
    const QString archive = parts.archive(u"song.zip"_s);
    const qint64 graphicsBytes = QFileInfo(parts.cdg).size();

    struct Case {
        const char* name;
        qint64 graphicsSizeToWaitFor; // -1: as soon as the file exists
        std::set<QString> allowed;
        QString mustSee;
    };
    const Case kCases[] = {
        {"cancel while the graphics member extracts", -1, {u"ZIP extraction cancelled"_s},
         u"ZIP extraction cancelled"_s},
        // The flush puts the last bytes on disk just before the final check;
        // a cancel that lands a little earlier is the extraction's.
        {"cancel just after the last flush", graphicsBytes,
         {u"ZIP extraction cancelled"_s, u"ZIP preparation cancelled"_s, QString()}, u"ZIP preparation cancelled"_s},
    };
    for (const Case& c : kCases) {
        bool seen = false;
        for (int attempt = 0; attempt < 200 && !seen; ++attempt) {
            PrivateTemp temp;
            const CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
            std::atomic<bool> done{false};
            std::thread watcher([&] {
                while (!done.load()) {
                    const QStringList folders = temp.staging();
                    if (!folders.isEmpty()) {
                        const QFileInfo staged(temp.path() + u'/' + folders.first() + u"/graphics.cdg"_s);
                        if (staged.exists() && (c.graphicsSizeToWaitFor < 0 || staged.size() >= c.graphicsSizeToWaitFor)) {
                            cancel->store(true);
                            return;
                        }
                    }
                }
            });
            const FenkZipPreparation p = fenkPrepareKaraokeZip(archive, cancel, {});
            done.store(true);
            watcher.join();
            EXPECT_TRUE(c.allowed.count(p.error) == 1) << c.name << ": " << p.error.toStdString();
            if (!p.error.isEmpty()) {
                EXPECT_FALSE(p.stagingDirectory) << c.name;
                EXPECT_TRUE(temp.staging().isEmpty()) << c.name;
            }
            seen = p.error == c.mustSee;
        }
        EXPECT_TRUE(seen) << c.name << ": never saw " << c.mustSee.toStdString();
    }
}

// Archives from a ZIP library's regression suite: valid, damaged,
// encrypted, ZIP64, odd extra fields. Each is prepared or refused with the
// directory reader's sentence or one of the extraction's own.
TEST(KaraokeZipPreparation, RegressionArchivesArePreparedOrRefusedCleanly)
{
    const QString folder = QStringLiteral(FENK_SOURCE_DIR "/../shared/testdata/zip-regress");
    if (!QFileInfo(folder).isDir())
        GTEST_SKIP() << "no test material in " << folder.toStdString();
    const std::set<QString> extraction{
        u"Invalid ZIP extraction extent/method"_s, u"Stored ZIP size mismatch"_s, u"Truncated stored ZIP payload"_s,
        u"Truncated deflated ZIP payload"_s, u"ZIP exceeds declared expanded size"_s,
        u"Unable to write ZIP staging asset"_s, u"Unable to initialize ZIP inflate"_s,
        u"Invalid or truncated ZIP deflate stream"_s, u"Trailing bytes in ZIP deflate member"_s,
        u"ZIP inflate made no progress"_s, u"ZIP payload size/CRC mismatch"_s};
    int files = 0;
    QDirIterator it(folder, {u"*.zip"_s}, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        ++files;
        PrivateTemp temp;
        const FenkZipPreparation p = fenkPrepareKaraokeZip(path, {}, {});
        const QString name = QFileInfo(path).fileName();
        const QFileInfo info(path);
        if (info.size() < 22 || info.size() > 536'870'912) {
            EXPECT_EQ(p.error, u"Karaoke ZIP must be a bounded regular file"_s) << name.toStdString();
            continue;
        }
        const QString directory = directoryMessage(path);
        if (!directory.isEmpty()) {
            EXPECT_EQ(p.error, directory) << name.toStdString();
        } else if (!p.error.isEmpty()) {
            EXPECT_EQ(extraction.count(p.error), 1u) << name.toStdString() << ": " << p.error.toStdString();
        } else {
            EXPECT_TRUE(QFileInfo(p.audioPath).isFile()) << name.toStdString();
            EXPECT_TRUE(QFileInfo(p.graphicsPath).isFile()) << name.toStdString();
        }
        if (!p.error.isEmpty()) {
            EXPECT_TRUE(temp.staging().isEmpty()) << name.toStdString();
        }
    }
    EXPECT_GT(files, 100);
}

} // namespace
} // namespace fenk::qtquick
