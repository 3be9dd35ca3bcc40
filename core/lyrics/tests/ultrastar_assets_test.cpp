#include "core/lyrics/ultrastar_assets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fenk::core {
namespace {

namespace fs = std::filesystem;

std::string songText(std::string_view audio)
{
    return "#TITLE:T\n#ARTIST:A\n#MP3:" + std::string(audio) + "\n#BPM:15\n: 0 1 0 la\nE\n";
}

// A scratch song folder ("song") beside an "outside" folder, removed at the end.
class UltraStarAssetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "fenk-ultrastar-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        // Traversable by the unprivileged user of the permission tests.
        fs::permissions(m_root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::create_directories(song() / "sub");
        fs::create_directories(m_root / "outside");
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path song() const { return m_root / "song"; }
    fs::path outside() const { return m_root / "outside"; }

    static void write(const fs::path& path, std::string_view bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }

    fs::path writeSong(std::string_view audio)
    {
        const fs::path text = song() / "song.txt";
        write(text, songText(audio));
        return text;
    }

    // The message readUltraStarAssets throws, or "ok".
    static std::string outcome(const fs::path& text, const std::function<bool()>& cancelled = {})
    {
        try {
            readUltraStarAssets(text, cancelled);
            return "ok";
        } catch (const std::invalid_argument& error) {
            return error.what();
        }
    }

    fs::path m_root;
};

TEST_F(UltraStarAssetsTest, ReadsTextTimelineAndAudio)
{
    write(song() / "sub" / "song.mp3", "ID3");
    const fs::path text = writeSong("sub\\song.mp3");
    const UltraStarAssets assets = readUltraStarAssets(text, {});
    EXPECT_EQ(assets.audioPath, fs::canonical(song() / "sub" / "song.mp3"));
    EXPECT_EQ(assets.text, songText("sub\\song.mp3"));
    EXPECT_EQ(assets.timeline.audioReference, "sub\\song.mp3");
    EXPECT_EQ(assets.timeline.metadata.at("TITLE"), "T");
    ASSERT_EQ(assets.timeline.cues.size(), 1u);
    EXPECT_EQ(assets.timeline.cues[0].text, "la");
}

TEST_F(UltraStarAssetsTest, AudioChecks)
{
    write(song() / "song.MP3", "x");
    write(song() / "song.aac", "x");
    write(song() / "empty.mp3", "");
    fs::create_directories(song() / "folder.mp3");
    ASSERT_EQ(::mkfifo((song() / "pipe.mp3").c_str(), 0644), 0);
    {
        const int fd = ::open((song() / "huge.ogg").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 268435457), 0);
        ::close(fd);
        const int fd2 = ::open((song() / "largest.flac").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd2, 0);
        ASSERT_EQ(::ftruncate(fd2, 268435456), 0);
        ::close(fd2);
    }
    struct Case {
        const char* name;
        const char* audio;
        std::string want;
    };
    const Case kCases[] = {
        {"upper-case extension", "song.MP3", "ok"},
        {"dot component", "./song.MP3", "ok"},
        {"parent component refused by the parser", "./sub/../song.MP3", "UltraStar audio escapes asset root"},
        {"unsupported extension", "song.aac", "Unsupported UltraStar audio reference"},
        {"empty file", "empty.mp3", "UltraStar audio exceeds preload bounds"},
        {"one byte over the preload bound", "huge.ogg", "UltraStar audio exceeds preload bounds"},
        {"exactly the preload bound", "largest.flac", "ok"},
        {"missing file", "gone.mp3", "UltraStar audio is missing"},
        {"missing folder", "nowhere/song.mp3", "UltraStar audio is missing"},
        {"a file used as a folder", "song.MP3/x.mp3", "UltraStar audio is missing"},
        {"a folder", "folder.mp3", "UltraStar audio is missing"},
        {"a FIFO neither blocks nor passes", "pipe.mp3", "UltraStar audio is missing"},
        {"trailing separator", "sub/", "UltraStar audio is missing"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(outcome(writeSong(c.audio)), c.want) << c.name;
    }
}

TEST_F(UltraStarAssetsTest, SymbolicLinksAreNeverTraversed)
{
    write(song() / "real.mp3", "x");
    write(song() / "sub" / "real.mp3", "x");
    write(outside() / "out.mp3", "x");
    fs::create_directories(song() / "sub" / "deep");
    write(song() / "sub" / "deep" / "real.mp3", "x");
    fs::create_symlink("real.mp3", song() / "link.mp3");
    fs::create_symlink("sub", song() / "sublink");
    fs::create_symlink("deep", song() / "sub" / "deeplink");
    fs::create_symlink(outside() / "out.mp3", song() / "sub" / "out.mp3");
    fs::create_symlink("nothing.mp3", song() / "dangling.mp3");
    fs::create_symlink(outside(), song() / "outlink");
    struct Case {
        const char* name;
        const char* audio;
    };
    const Case kCases[] = {
        {"link as the file, target inside", "link.mp3"},
        {"link as the first folder, target inside", "sublink/real.mp3"},
        {"link as a deeper folder", "sub/deeplink/real.mp3"},
        {"link to a file outside", "sub/out.mp3"},
        {"link to a folder outside", "outlink/out.mp3"},
        {"dangling link", "dangling.mp3"},
        {"link written with backslashes", "sublink\\real.mp3"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(outcome(writeSong(c.audio)), "UltraStar audio cannot traverse symlinks") << c.name;
    }
    EXPECT_EQ(outcome(writeSong("sub/deep/real.mp3")), "ok");
}

TEST_F(UltraStarAssetsTest, SongTextChecks)
{
    write(song() / "a.mp3", "x");
    const fs::path text = writeSong("a.mp3");
    fs::create_symlink(text, song() / "linked.txt");
    EXPECT_EQ(outcome(song() / "linked.txt"), "UltraStar must be a regular file");
    EXPECT_EQ(outcome(song() / "sub"), "UltraStar must be a regular file");
    EXPECT_EQ(outcome(song() / "absent.txt"), "UltraStar must be a regular file");

    // The text at the size limit exactly, then one byte over.
    // Lines after the E line are ignored, so they pad the text.
    std::string full = songText("a.mp3");
    while (full.size() < 262144) {
        const std::size_t line = std::min<std::size_t>(8000, 262144 - full.size());
        full += std::string(line - 1, 'x') + "\n";
    }
    ASSERT_EQ(full.size(), 262144u);
    write(text, full);
    EXPECT_EQ(readUltraStarAssets(text, {}).text.size(), 262144u);
    write(text, full + "\n");
    EXPECT_EQ(outcome(text), "UltraStar exceeds text limit");

    write(text, "not a song");
    EXPECT_EQ(outcome(text), "UltraStar requires title/artist") << "parser errors pass through";

    // A text folder reached through a link is resolved: the folder itself is
    // the operator's choice, only the audio reference is held to it.
    write(text, songText("a.mp3"));
    fs::create_symlink(song(), m_root / "songlink");
    EXPECT_EQ(readUltraStarAssets(m_root / "songlink" / "song.txt", {}).audioPath, fs::canonical(song() / "a.mp3"));
}

TEST_F(UltraStarAssetsTest, Cancellation)
{
    write(song() / "sub" / "a.mp3", "x");
    const fs::path text = writeSong("sub/a.mp3");
    // Calls: 1 before the start, 2 before the first chunk, 3 before the end
    // of file, 4 and 5 before each audio component, 6 before returning.
    for (int stopAt = 1; stopAt <= 6; ++stopAt) {
        int calls = 0;
        EXPECT_EQ(outcome(text, [&] { return ++calls == stopAt; }), "UltraStar preparation cancelled")
            << "stop at call " << stopAt;
    }
    int calls = 0;
    EXPECT_EQ(outcome(text, [&] { return ++calls > 6; }), "ok");
    EXPECT_EQ(calls, 6);

    write(text, "garbage that would not parse");
    calls = 0;
    EXPECT_EQ(outcome(text, [&] { return ++calls == 2; }), "UltraStar preparation cancelled")
        << "cancelled while reading, before the parse";
}

// Swaps a checked folder for a link between two steps of the walk: the walk
// must go on in the folder it already holds, never through the new link.
TEST_F(UltraStarAssetsTest, FolderSwappedForLinkDuringWalk)
{
    write(song() / "sub" / "a.mp3", "inside");
    write(outside() / "a.mp3", "outside file");
    const fs::path text = writeSong("sub/a.mp3");
    int calls = 0;
    const UltraStarAssets assets = readUltraStarAssets(text, [&] {
        if (++calls == 5) { // before the last component
            fs::rename(song() / "sub", song() / "held");
            fs::create_symlink(outside(), song() / "sub");
        }
        return false;
    });
    EXPECT_EQ(assets.audioPath, fs::canonical(song() / "held" / "a.mp3"));
}

TEST_F(UltraStarAssetsTest, WalkerParentComponents)
{
    write(song() / "a.mp3", "x");
    write(song() / "sub" / "b.mp3", "x");
    write(outside() / "o.mp3", "x");
    const fs::path folder = fs::canonical(song());
    const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct Case {
        const char* name;
        const char* reference;
        std::string want;
    };
    const Case kCases[] = {
        {"down and back up", "sub/../a.mp3", (folder / "a.mp3").string()},
        {"dot and doubled separators", ".//sub/./b.mp3", (folder / "sub" / "b.mp3").string()},
        {"backslashes", "sub\\..\\sub\\b.mp3", (folder / "sub" / "b.mp3").string()},
        {"above the folder", "../outside/o.mp3", "UltraStar audio escapes song directory"},
        {"above after a descent", "sub/../../outside/o.mp3", "UltraStar audio escapes song directory"},
        {"ending in a parent", "sub/..", "UltraStar audio is missing"},
        {"empty reference", "", "UltraStar audio is missing"},
    };
    for (const Case& c : kCases) {
        std::string got;
        try {
            got = detail::openUltraStarAudio(fd, folder, c.reference, {}).path.string();
        } catch (const std::invalid_argument& error) {
            got = error.what();
        }
        EXPECT_EQ(got, c.want) << c.name;
    }
    ::close(fd);
}

// Permission failures run in a child that drops to an unprivileged user.
void dropPrivileges()
{
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        std::_Exit(3);
    }
}

TEST_F(UltraStarAssetsTest, UnreadableFiles)
{
    write(song() / "a.mp3", "x");
    const fs::path text = writeSong("a.mp3");
    fs::permissions(song(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(text, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(song() / "a.mp3", fs::perms::none);
    const auto run = [](const fs::path& path) {
        dropPrivileges();
        std::_Exit(outcome(path) == "UltraStar audio is unreadable" ? 0 : 1);
    };
    EXPECT_EXIT(run(text), ::testing::ExitedWithCode(0), "");

    fs::permissions(text, fs::perms::none);
    const auto runText = [](const fs::path& path) {
        dropPrivileges();
        std::_Exit(outcome(path) == "Unable to read UltraStar" ? 0 : 1);
    };
    EXPECT_EXIT(runText(text), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace fenk::core
