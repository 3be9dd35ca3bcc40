#include "core/media/media_preflight.h"

#include "core/primitives/primitive_diagnostics.h"
#include "core/text/text_normalization.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <initializer_list>
#include <string>
#include <vector>

namespace fenk::core {
namespace {

// Concatenates without "literal" + std::string, which g++ 12 at -O3 warns
// about with a false -Wrestrict.
std::string cat(std::initializer_list<std::string_view> parts)
{
    std::string out;
    for (const std::string_view part : parts) {
        out += part;
    }
    return out;
}


namespace fs = std::filesystem;
using Issue = MediaPreflightIssue;

class TempDir {
public:
    TempDir()
    {
        static std::atomic<unsigned> counter{0};
        m_path = fs::temp_directory_path() /
                 cat({"fenk-preflight-test-", std::to_string(::getpid()), "-", std::to_string(counter++)});
        fs::remove_all(m_path);
        fs::create_directories(m_path);
        fs::permissions(m_path, fs::perms::all);
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    fs::path operator/(const std::string& name) const { return m_path / name; }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

void writeFile(const fs::path& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

Song songAt(const fs::path& path, std::int32_t id = 1, const fs::path& cdg = {})
{
    Song song;
    song.id = id;
    song.path = pathToUtf8(path);
    song.cdgPath = cdg.empty() ? std::string() : pathToUtf8(cdg);
    return song;
}

const std::string kLrc = "[00:01.00]Hello\n[00:02.00]World\n";
const std::string kSrt = "1\n00:00:01,000 --> 00:00:02,000\nHello\n";
const std::string kVtt = "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nHello\n";
const std::string kNotLyrics = "this is not a lyric file\n";
const std::string kId3 = std::string("ID3\x04\x00\x00\x00\x00\x00\x00", 10) + "audio";
const std::string kCdg(96, '\0');

TEST(MediaPreflight, IssuesOfOneSong)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::string media;
        std::string cdg; // the song's cdgPath, relative
        Issue want;
    };
    const Case kCases[] = {
        {"deleted media", {}, "gone.mp3", "", Issue::MissingMedia},
        {"media that is a folder", {{"dir.mp3/x", ""}}, "dir.mp3", "", Issue::MissingMedia},
        {"unsupported file", {{"notes.doc", "x"}}, "notes.doc", "", Issue::UnsupportedMedia},
        {"mp3 with a parsing LRC", {{"Song.mp3", "x"}, {"Song.lrc", kLrc}}, "Song.mp3", "", Issue::NoIssue},
        {"mp3 with an SRT", {{"Song.mp3", "x"}, {"song.SRT", kSrt}}, "Song.mp3", "", Issue::NoIssue},
        {"mp3 with a WebVTT", {{"Song.mp3", "x"}, {"Song.vtt", kVtt}}, "Song.mp3", "", Issue::NoIssue},
        {"mp3 with a broken LRC", {{"Song.mp3", "x"}, {"Song.lrc", kNotLyrics}}, "Song.mp3", "",
         Issue::InvalidLyrics},
        {"mp3 with an empty LRC", {{"Song.mp3", "x"}, {"Song.lrc", ""}}, "Song.mp3", "", Issue::InvalidLyrics},
        {"mp3 with two LRC candidates", {{"Song.mp3", "x"}, {"Song.lrc", kLrc}, {"SONG.LRC", kLrc}},
         "Song.mp3", "", Issue::InvalidLyrics},
        {"LRC wins over a broken SRT", {{"Song.mp3", "x"}, {"Song.lrc", kLrc}, {"Song.srt", kNotLyrics}},
         "Song.mp3", "", Issue::NoIssue},
        {"LRC too large", {{"Song.mp3", "x"}, {"Song.lrc", kLrc + std::string(262144, ' ')}}, "Song.mp3", "",
         Issue::InvalidLyrics},
        {"LRC that is a folder", {{"Song.mp3", "x"}, {"Song.lrc/x", ""}}, "Song.mp3", "", Issue::InvalidLyrics},
        {"mp3 with an ID3 tag and nothing else", {{"Song.mp3", kId3}}, "Song.mp3", "", Issue::MissingCdgWithTag},
        {"mp3 without a tag and nothing else", {{"Song.mp3", "xxxx"}}, "Song.mp3", "", Issue::MissingCdg},
        {"mp3 with its companion", {{"Song.mp3", "x"}, {"song.cdg", kCdg}}, "Song.mp3", "", Issue::NoIssue},
        {"mp3 with a tag and a companion", {{"Song.mp3", kId3}, {"Song.cdg", kCdg}}, "Song.mp3", "",
         Issue::NoIssue},
        {"mp3 with two companions", {{"Song.mp3", "x"}, {"Song.cdg", kCdg}, {"SONG.CDG", kCdg}}, "Song.mp3",
         "", Issue::AmbiguousCdg},
        {"mp3 naming its CD+G", {{"Song.mp3", "x"}, {"other.cdg", kCdg}, {"Song.lrc", kNotLyrics}},
         "Song.mp3", "other.cdg", Issue::NoIssue},
        {"mp3 naming a missing CD+G", {{"Song.mp3", "x"}}, "Song.mp3", "gone.cdg", Issue::MissingCdg},
        {"video without a CD+G path", {{"Clip.mkv", "x"}, {"Clip.lrc", kNotLyrics}}, "Clip.mkv", "",
         Issue::NoIssue},
        {"video naming a missing CD+G", {{"Clip.mkv", "x"}}, "Clip.mkv", "gone.cdg", Issue::MissingCdg},
        {"flac without lyrics or CD+G", {{"Tune.flac", "x"}}, "Tune.flac", "", Issue::NoIssue},
        {"flac with a broken LRC", {{"Tune.flac", "x"}, {"Tune.lrc", kNotLyrics}}, "Tune.flac", "",
         Issue::InvalidLyrics},
        {"karaoke ZIP that is not an archive", {{"Pack.zip", "not a zip"}}, "Pack.zip", "",
         Issue::InvalidKaraokeArchive},
        {"UltraStar text whose audio is missing",
         {{"Duet.txt", "#TITLE:T\n#ARTIST:A\n#MP3:missing.mp3\n#BPM:15\n: 0 4 5 la\nE\n"}}, "Duet.txt", "",
         Issue::InvalidLyrics},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / c.name;
        for (const auto& [name, bytes] : c.files) {
            writeFile(folder / name, bytes);
        }
        const Song song = songAt(folder / c.media, 1, c.cdg.empty() ? fs::path() : folder / c.cdg);
        EXPECT_EQ(mediaPreflightIssueForSong(song), c.want);
    }
}

TEST(MediaPreflight, SymbolicLinksAreNotMedia)
{
    TempDir dir;
    writeFile(dir / "real.mp3", "x");
    writeFile(dir / "real.cdg", kCdg);
    fs::create_symlink(dir / "real.mp3", dir / "link.mp3");
    fs::create_symlink(dir / "real.cdg", dir / "link.cdg");
    EXPECT_EQ(mediaPreflightIssueForSong(songAt(dir / "link.mp3")), Issue::MissingMedia);
    EXPECT_EQ(mediaPreflightIssueForSong(songAt(dir / "real.mp3", 1, dir / "link.cdg")), Issue::MissingCdg);
}

TEST(MediaPreflight, CrowdedFolderMakesTheLyricsInvalid)
{
    TempDir dir;
    writeFile(dir / "Song.mp3", "x");
    for (int i = 0; i < 10000; ++i) {
        const fs::path file = dir / cat({"f", std::to_string(i)});
        ::close(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    }
    // 10,001 entries with the media file itself.
    EXPECT_EQ(detail::mediaLyricCapabilityForSong(songAt(dir / "Song.mp3")), MediaLyricCapability::Invalid);
    EXPECT_EQ(mediaPreflightIssueForSong(songAt(dir / "Song.mp3")), Issue::InvalidLyrics);
    fs::remove(dir / "f0");
    EXPECT_EQ(detail::mediaLyricCapabilityForSong(songAt(dir / "Song.mp3")), MediaLyricCapability::None);
}

// Runs the check in a child without root's override of file modes.
Issue issueWithoutPrivileges(const Song& song)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(100);
        }
        ::_exit(static_cast<int>(mediaPreflightIssueForSong(song)));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return static_cast<Issue>(WIFEXITED(status) ? WEXITSTATUS(status) : 101);
}

TEST(MediaPreflight, UnreadableFiles)
{
    TempDir dir;
    writeFile(dir / "locked.mp3", "x");
    fs::permissions(dir / "locked.mp3", fs::perms::none);
    writeFile(dir / "open.mp3", "x");
    fs::permissions(dir / "open.mp3", fs::perms::all);
    writeFile(dir / "locked.cdg", kCdg);
    fs::permissions(dir / "locked.cdg", fs::perms::none);
    EXPECT_EQ(issueWithoutPrivileges(songAt(dir / "locked.mp3")), Issue::UnreadableMedia);
    EXPECT_EQ(issueWithoutPrivileges(songAt(dir / "open.mp3", 1, dir / "locked.cdg")), Issue::UnreadableCdg);
}

TEST(MediaPreflight, LyricFunction)
{
    TempDir dir;
    writeFile(dir / "Song.mp3", "x");
    writeFile(dir / "Song.lrc", kLrc);
    const std::vector<Song> songs = {songAt(dir / "Song.mp3", 7)};
    const MediaPreflightReport thrown = preflightSongs(songs, 10, [](const Song&) -> MediaLyricCapability {
        throw std::runtime_error("lyrics unavailable");
    });
    ASSERT_EQ(thrown.issues.size(), 1u);
    EXPECT_EQ(thrown.issues[0].songId, 7);
    EXPECT_EQ(thrown.issues[0].issue, Issue::InvalidLyrics);
    // The function's answer replaces the lyric finding of the folder.
    const MediaPreflightReport none =
        preflightSongs(songs, 10, [](const Song&) { return MediaLyricCapability::None; });
    ASSERT_EQ(none.issues.size(), 1u);
    EXPECT_EQ(none.issues[0].issue, Issue::MissingCdg);
    const MediaPreflightReport own = preflightSongs(songs, 10);
    EXPECT_TRUE(own.issues.empty());
    EXPECT_EQ(own.checked, 1u);
    EXPECT_FALSE(own.capped);
}

TEST(MediaPreflight, MaximumAndCapping)
{
    TempDir dir;
    std::vector<Song> songs;
    for (int i = 1; i <= 7; ++i) {
        const fs::path media = dir / cat({"s", std::to_string(i), ".flac"});
        if (i == 2 || i == 5) {
            writeFile(media, "x");
        }
        songs.push_back(songAt(media, i * 10));
    }
    struct Case {
        std::uint64_t maximum;
        std::vector<std::int32_t> ids;
        bool capped;
    };
    const Case kCases[] = {{2, {10, 30}, true}, {0, {}, true}, {5, {10, 30, 40, 60, 70}, false}, {9, {10, 30, 40, 60, 70}, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.maximum);
        const MediaPreflightReport report = preflightSongs(songs, c.maximum);
        std::vector<std::int32_t> ids;
        for (const MediaPreflightFinding& finding : report.issues) {
            ids.push_back(finding.songId);
            EXPECT_EQ(finding.issue, Issue::MissingMedia);
        }
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(report.checked, 7u);
        EXPECT_EQ(report.issueCount, c.ids.size());
        EXPECT_EQ(report.capped, c.capped);
    }
    const MediaPreflightReport empty = preflightSongs({}, 5);
    EXPECT_EQ(empty.checked, 0u);
    EXPECT_FALSE(empty.capped);
    EXPECT_TRUE(empty.issues.empty());
}

TEST(MediaPreflight, WorkerCount)
{
    struct Case {
        const char* name;
        const char* setting;
        std::size_t songs;
        unsigned want;
        std::uint64_t rejected;
    };
    const Case kCases[] = {
        {"below 10,000 songs", "8", 9999, 1, 0},
        {"8 workers need 40,000 songs", "8", 40000, 8, 0},
        {"39,999 songs allow 7", "8", 39999, 7, 0},
        {"capped at eight", "100", 80000, 8, 0},
        {"unset stays one", nullptr, 80000, 1, 0},
        {"zero records and stays one", "0", 80000, 1, 1},
        {"above 32 bits records and stays one", "4294967296", 80000, 1, 1},
        {"text records the parser failure", "x", 80000, 1, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.setting != nullptr) {
            ::setenv("FENK_PREFLIGHT_WORKERS", c.setting, 1);
        } else {
            ::unsetenv("FENK_PREFLIGHT_WORKERS");
        }
        PrimitiveDiagnostics diagnostics;
        {
            PrimitiveDiagnosticScope scope(diagnostics);
            EXPECT_EQ(detail::preflightWorkerCount(c.songs), c.want);
        }
        EXPECT_EQ(diagnostics.rejected, c.rejected);
        if (c.rejected > 0 && std::string_view(c.setting) == "0") {
            EXPECT_EQ(diagnostics.first, (PrimitiveFailure{1, 6, 0, 1, 4294967295u, 0, 0}));
        }
    }
    ::unsetenv("FENK_PREFLIGHT_WORKERS");
}

TEST(MediaPreflight, ParallelReportKeepsLibraryOrder)
{
    TempDir dir;
    writeFile(dir / "ok.flac", "x");
    std::vector<Song> songs;
    for (int i = 0; i < 40000; ++i) {
        // Every third song is missing; the rest share one good file.
        songs.push_back(songAt(i % 3 == 0 ? dir / cat({"gone", std::to_string(i), ".flac"}) : dir / "ok.flac", i + 1));
    }
    ::setenv("FENK_PREFLIGHT_WORKERS", "8", 1);
    const MediaPreflightReport report = preflightSongs(songs, 20000);
    ::unsetenv("FENK_PREFLIGHT_WORKERS");
    EXPECT_EQ(report.checked, 40000u);
    EXPECT_EQ(report.issueCount, 13334u);
    EXPECT_FALSE(report.capped);
    for (std::size_t k = 0; k < report.issues.size(); ++k) {
        ASSERT_EQ(report.issues[k].songId, static_cast<std::int32_t>(3 * k + 1));
    }
}

} // namespace
} // namespace fenk::core
