#include "core/media/media_library.h"

#include "core/media/tests/media_fixture.h"
#include "core/media/media_library_internal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

namespace fenk::core {
namespace {

using namespace fenk::core::testing;

const MediaCapability* rowNamed(std::string_view extension)
{
    for (const MediaCapability& row : mediaCapabilities) {
        if (row.extension == extension) {
            return &row;
        }
    }
    return nullptr;
}

TEST(MediaKinds, TableShape)
{
    ASSERT_EQ(mediaCapabilities.size(), 14u);
    EXPECT_EQ(mediaCapabilities[6].extension, "mp3");
    EXPECT_EQ(mediaCapabilities[6].cdgPairing, CdgPairing::Required);
    EXPECT_EQ(mediaCapabilities[6].lyricSource, MediaLyricSource::CompanionOrEmbedded);
    EXPECT_EQ(mediaCapabilities[12].container, MediaContainer::KaraokeZip);
    EXPECT_EQ(mediaCapabilities[13].kind, MediaKind::SongText);
    EXPECT_FALSE(mediaCapabilities[13].directMedia);
    for (std::size_t i = 0; i < mediaFileExtensions.size(); ++i) {
        EXPECT_EQ(mediaFileExtensions[i], mediaCapabilities[i].extension);
    }
}

TEST(MediaKinds, ClassificationByExtensionTouchesNoFile)
{
    TempDir dir;
    const fs::path missing = dir / "Song.MP3";
    EXPECT_EQ(mediaCapabilityForPath(missing), rowNamed("mp3")) << "no file needed";
    EXPECT_EQ(media::mediaFormatFromPath(missing), "mp3");
    EXPECT_EQ(media::mediaFormatFromPath(dir / "clip.Webm"), "webm");
    EXPECT_EQ(mediaCapabilityForPath(dir / "song.txt"), rowNamed("txt"));
    EXPECT_FALSE(media::hasSupportedMediaExtension(dir / "song.txt"));
    EXPECT_EQ(mediaCapabilityForPath(dir / "none"), nullptr) << "missing file without extension";
    EXPECT_EQ(mediaCapabilityForPath(dir / ".mp3"), nullptr) << "a leading dot is not an extension";
}

TEST(MediaKinds, HeaderSniffing)
{
    TempDir dir;
    writeFile(dir / "track.bin", mp4Bytes());
    EXPECT_EQ(mediaCapabilityForPath(dir / "track.bin"), rowNamed("mp4"));
    EXPECT_EQ(media::mediaFormatFromPath(dir / "track.bin"), "mp4");

    const std::string frame("\xFF\xFB\x90\x00", 4);
    writeFile(dir / "at1024", std::string(1024, '\0') + frame);
    writeFile(dir / "at1025", std::string(1025, '\0') + frame);
    EXPECT_EQ(mediaCapabilityForPath(dir / "at1024"), rowNamed("mp3"));
    EXPECT_EQ(mediaCapabilityForPath(dir / "at1025"), nullptr);
    EXPECT_EQ(media::mediaFormatFromPath(dir / "at1025"), "");

    // ID3v2 header with a 20-byte tag body.
    const std::string id3("ID3\x04\x00\x00\x00\x00\x00\x14", 10);
    struct Case {
        const char* name;
        std::string bytes;
        bool want;
    };
    const Case kCases[] = {
        {"frame right after the tag", id3 + std::string(20, 'x') + frame, true},
        {"junk right after the tag, frame later", id3 + std::string(20, 'x') + "junk" + frame, false},
        {"fewer than four bytes after the tag", id3 + std::string(20, 'x') + "ab", false},
        {"tag larger than the window", std::string("ID3\x04\x00\x00\x00\x00\x7F\x7F", 10) + std::string(100, 'x'), true},
        {"three bytes", std::string("\xFF\xFB\x90", 3), false},
        {"empty file", "", false},
    };
    for (const Case& c : kCases) {
        writeFile(dir / "sniff", c.bytes);
        EXPECT_EQ(media::isMp3File(dir / "sniff"), c.want) << c.name;
    }
}

TEST(MediaKinds, LinksAreNeverMedia)
{
    TempDir dir;
    writeFile(dir / "real.mp3", mp3Bytes());
    writeFile(dir / "real.bin", mp3Bytes());
    fs::create_symlink(dir / "real.mp3", dir / "link.mp3");
    fs::create_symlink(dir / "real.bin", dir / "linkbin");
    EXPECT_TRUE(isSupportedMediaPath(dir / "real.mp3"));
    EXPECT_FALSE(isSupportedMediaPath(dir / "link.mp3"));
    EXPECT_EQ(mediaCapabilityForPath(dir / "link.mp3"), rowNamed("mp3")) << "the row still comes from the name";
    EXPECT_EQ(mediaCapabilityForPath(dir / "linkbin"), nullptr) << "a link is never sniffed";
    EXPECT_TRUE(isSupportedMediaPath(dir / "real.bin"));
}

TEST(MediaKinds, ArchivesAndSongTextsMustRead)
{
    TempDir dir;
    writeFile(dir / "song.mp3", mp3Bytes());
    writeFile(dir / "song.txt", ultraStarText("Song", "Band", "song.mp3"));
    writeFile(dir / "notes.txt", "no audio here");
    writeFile(dir / "lost.txt", ultraStarText("Song", "Band", "missing.mp3"));
    EXPECT_TRUE(isSupportedMediaPath(dir / "song.txt"));
    EXPECT_FALSE(isSupportedMediaPath(dir / "notes.txt"));
    EXPECT_FALSE(isSupportedMediaPath(dir / "lost.txt"));
    EXPECT_EQ(media::mediaFormatFromPath(dir / "song.txt"), "") << "the naming sets ultrastar";

    fs::copy_file(fs::path(FENK_SOURCE_DIR) / "fuzz/seeds/karaoke_zip/stored-pair.zip", dir / "pair.zip");
    writeFile(dir / "broken.zip", "PK\x03\x04 not really");
    EXPECT_TRUE(isSupportedMediaPath(dir / "pair.zip"));
    EXPECT_EQ(mediaCapabilityForPath(dir / "broken.zip"), &mediaCapabilities[12]);
    EXPECT_FALSE(isSupportedMediaPath(dir / "broken.zip"));
}

TEST(MediaKinds, SpecialAndUnreadableFilesAnswerFalse)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0644), 0);
    EXPECT_FALSE(media::isMp3File(dir / "pipe")) << "must not block on a FIFO";
    EXPECT_FALSE(media::isMp4FamilyFile(dir / "pipe"));
    EXPECT_FALSE(media::isCdgFile(dir / "pipe"));
    EXPECT_EQ(mediaCapabilityForPath(dir / "pipe"), nullptr);
    EXPECT_FALSE(isSupportedMediaPath(dir / "pipe.mp3"));
    EXPECT_FALSE(isSupportedCdgPath(dir / "pipe"));
    EXPECT_FALSE(media::isMp3File(dir.path())) << "a folder";

    writeFile(dir / "locked", mp3Bytes());
    writeFile(dir / "locked.cdg.bin", cdgBytes(4));
    ::chmod((dir / "locked").c_str(), 0000);
    ::chmod((dir / "locked.cdg.bin").c_str(), 0000);
    EXPECT_EQ(runAsNobody([&] {
                  return (media::isMp3File(dir / "locked") ? 1 : 0) |
                         (mediaCapabilityForPath(dir / "locked") != nullptr ? 2 : 0) |
                         (media::isCdgFile(dir / "locked.cdg.bin") ? 4 : 0) |
                         (media::isMp3File(dir / "locked.cdg.bin") ? 8 : 0);
              }),
              0);
    EXPECT_TRUE(media::isMp3File(dir / "locked")) << "root still reads it";
}

// Runs `read` on `path` again and again in a child process while another
// thread keeps exchanging a regular file and a FIFO under that name, so some
// reads find the FIFO after their checks passed. True when the child ended
// in time: a read that opens the name with a blocking open hangs on the FIFO.
bool finishesWhileAFifoIsSwappedIn(const fs::path& path, const std::function<void(const fs::path&)>& read)
{
    const fs::path real = path.string() + ".real";
    const fs::path fifo = path.string() + ".fifo";
    writeFile(real, mp3Bytes());
    if (::mkfifo(fifo.c_str(), 0644) != 0) {
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        std::atomic<bool> stop{false};
        ::rename(real.c_str(), path.c_str());
        std::thread swapper([&] {
            while (!stop.load()) {
                ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE);
            }
        });
        for (int i = 0; i < 4000; ++i) {
            read(path);
        }
        stop = true;
        swapper.join();
        ::_exit(0);
    }
    for (int waited = 0; waited < 200; ++waited) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        ::usleep(50000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return false;
}

TEST(MediaKinds, AFifoSwappedInAfterTheChecksNeverHangsAReader)
{
    struct Case {
        const char* name;
        const char* file;
        std::function<void(const fs::path&)> read;
    };
    const Case kCases[] = {
        {"karaoke ZIP readability check", "song.zip", [](const fs::path& p) { (void)isSupportedMediaPath(p); }},
        {"karaoke ZIP identity reader", "song.zip",
         [](const fs::path& p) {
             try {
                 (void)karaokeZipIdentityForPath(p);
             } catch (const std::exception&) {
             }
         }},
        {"CD+G companion check", "song.cdg", [](const fs::path& p) { (void)isSupportedCdgPath(p); }},
        {"UltraStar song text", "song.txt", [](const fs::path& p) { (void)isSupportedMediaPath(p); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        EXPECT_TRUE(finishesWhileAFifoIsSwappedIn(dir / c.file, c.read));
    }
}

TEST(MediaKinds, CdgShape)
{
    TempDir dir;
    std::string mixed;
    for (int i = 0; i < 300; ++i) {
        mixed += std::string(24, '\0'); // not graphics
    }
    mixed += cdgBytes(1);
    struct Case {
        const char* name;
        std::string bytes;
        bool want;
    };
    const Case kCases[] = {
        {"one memory preset packet", cdgBytes(1), true},
        {"define transparent colour is not known", cdgBytes(1, 28), false},
        {"25 bytes", cdgBytes(1) + "x", false},
        {"empty", "", false},
        {"judged on the first 300 packets only", mixed, false},
        {"7224 bytes of graphics", cdgBytes(301), true},
        {"instruction bits above the six are masked", cdgBytes(2, 0xC1), true},
    };
    for (const Case& c : kCases) {
        writeFile(dir / "g.bin", c.bytes);
        EXPECT_EQ(media::isCdgFile(dir / "g.bin"), c.want) << c.name;
    }
    // Parity bytes of real CD+G rips can look like an MPEG frame header.
    writeFile(dir / "frames.cdg", mp3Bytes());
    EXPECT_EQ(mediaCapabilityForPath(dir / "frames.cdg"), nullptr) << "a .cdg file is never sniffed as a song";
    EXPECT_FALSE(isSupportedMediaPath(dir / "frames.cdg"));
    EXPECT_TRUE(isSupportedCdgPath(dir / "frames.cdg"));
    writeFile(dir / "EMPTY.CDG", "");
    EXPECT_TRUE(isSupportedCdgPath(dir / "EMPTY.CDG")) << "the extension alone is enough";
    fs::create_symlink(dir / "EMPTY.CDG", dir / "link.cdg");
    EXPECT_FALSE(isSupportedCdgPath(dir / "link.cdg"));
}

TEST(MediaKinds, CdgNeed)
{
    for (std::string_view yes : {"mp3", "MP3", ".mp3"}) {
        EXPECT_TRUE(songRequiresCdgPair(yes)) << yes;
    }
    for (std::string_view no : {"zip", "mp4", "cdg", "", "."}) {
        EXPECT_FALSE(songRequiresCdgPair(no)) << no;
    }
    Song video;
    video.format = "mp4";
    EXPECT_FALSE(songRequiresCdgPair(video));
    video.cdgPath = "/m/a.cdg";
    EXPECT_TRUE(songRequiresCdgPair(video));

    EXPECT_TRUE(mediaNeedsCdgPair(true, false, MediaLyricCapability::None));
    EXPECT_FALSE(mediaNeedsCdgPair(true, false, MediaLyricCapability::TimedCompanion));
    EXPECT_FALSE(mediaNeedsCdgPair(true, false, MediaLyricCapability::EmbeddedTag));
    EXPECT_TRUE(mediaNeedsCdgPair(false, true, MediaLyricCapability::None));
    EXPECT_FALSE(mediaNeedsCdgPair(false, false, MediaLyricCapability::None));
}

} // namespace
} // namespace fenk::core
