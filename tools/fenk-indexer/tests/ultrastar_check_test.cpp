#include "ultrastar_check.h"

#include "program_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace program_support;
namespace ultrastar = fenk_indexer::ultrastar;

constexpr std::size_t kTextCap = 262144;

const std::string kHeader = "#TITLE:Title\n#ARTIST:Artist\n#MP3:song.mp3\n#BPM:120\n";
const std::string kNote = ": 0 4 0 la\n";

// The song text `kHeader` + `body`, grown to exactly `size` bytes by lines
// after the end mark, which the reader ignores.
std::string paddedTo(const std::string& text, std::size_t size)
{
    std::string out = text;
    while (out.size() < size) {
        const std::size_t line = std::min<std::size_t>(size - out.size(), 100);
        out += std::string(line - 1, 'x') + "\n";
    }
    return out;
}

std::string notes(std::size_t count, const std::string& between)
{
    std::string body;
    for (std::size_t i = 0; i < count; ++i) {
        body += ": " + std::to_string(i) + " 1 0 a\n" + between;
    }
    return body;
}

TEST(UltraStarText, Rules)
{
    struct Row {
        const char* name;
        std::string text;
        bool accepted;
    };
    const std::vector<Row> rows{
        {"minimal song", kHeader + kNote + "E\n", true},
        {"no end mark", kHeader + kNote, true},
        {"byte-order mark before the header", "\xEF\xBB\xBF" + kHeader + kNote, true},
        {"carriage returns end lines too", "#TITLE:T\r\n#ARTIST:A\r#MP3:s.mp3\r\n#BPM:120\r\n: 0 4 0 la\r\n", true},
        {"text of exactly the cap", paddedTo(kHeader + kNote + "E\n", kTextCap), true},
        {"text one byte over the cap", paddedTo(kHeader + kNote + "E\n", kTextCap + 1), false},
        {"line of 8192 bytes", kHeader + kNote + "E\n" + std::string(8192, 'x') + "\n", true},
        {"line of 8193 bytes", kHeader + kNote + "E\n" + std::string(8193, 'x') + "\n", false},
        {"NUL byte", kHeader + kNote + std::string("E\n\0", 3), false},
        {"invalid UTF-8", kHeader + ": 0 4 0 \xff\n", false},
        {"keys ignore case: a duplicate", kHeader + "#title:Other\n" + kNote, false},
        {"empty value is ignored", kHeader + "#COVER:\n#COVER: \n" + kNote, true},
        {"header line without colon", kHeader + "#COVER\n" + kNote, false},
        {"empty key", kHeader + "#:x\n" + kNote, false},
        {"key with blanks only", kHeader + "# \t:x\n" + kNote, false},
        {"TITLE missing", "#ARTIST:A\n#MP3:s.mp3\n#BPM:120\n" + kNote, false},
        {"ARTIST missing", "#TITLE:T\n#MP3:s.mp3\n#BPM:120\n" + kNote, false},
        {"ARTIST with empty value counts as missing", "#TITLE:T\n#ARTIST:\n#MP3:s.mp3\n#BPM:120\n" + kNote, false},
        {"VERSION 1.0.0", "#VERSION:1.0.0\n" + kHeader + kNote, true},
        {"VERSION 2.0.0 with AUDIO", "#VERSION:2.0.0\n#AUDIO:s.mp3\n" + kHeader + kNote, true},
        {"VERSION 2.0.0 with MP3 only", "#VERSION:2.0.0\n" + kHeader + kNote, false},
        {"VERSION 0.3.0", "#VERSION:0.3.0\n" + kHeader + kNote, false},
        {"VERSION 3.0.0", "#VERSION:3.0.0\n" + kHeader + kNote, false},
        {"VERSION 1.0", "#VERSION:1.0\n" + kHeader + kNote, false},
        {"VERSION +1.0.0", "#VERSION:+1.0.0\n" + kHeader + kNote, false},
        {"VERSION 1.0.0.0", "#VERSION:1.0.0.0\n" + kHeader + kNote, false},
        {"VERSION 1.-1.0", "#VERSION:1.-1.0\n" + kHeader + kNote, false},
        {"AUDIO wins over MP3", "#AUDIO:other.ogg\n" + kHeader + kNote, true},
        {"audio climbing out", "#TITLE:T\n#ARTIST:A\n#MP3:../song.mp3\n#BPM:120\n" + kNote, false},
        {"audio climbing out behind a backslash", "#TITLE:T\n#ARTIST:A\n#MP3:a\\..\\song.mp3\n#BPM:120\n" + kNote,
         false},
        {"absolute audio", "#TITLE:T\n#ARTIST:A\n#MP3:/song.mp3\n#BPM:120\n" + kNote, false},
        {"audio after a backslash root", "#TITLE:T\n#ARTIST:A\n#MP3:\\song.mp3\n#BPM:120\n" + kNote, false},
        {"audio with a drive colon", "#TITLE:T\n#ARTIST:A\n#MP3:C:song.mp3\n#BPM:120\n" + kNote, false},
        {"BPM missing", "#TITLE:T\n#ARTIST:A\n#MP3:s.mp3\n" + kNote, false},
        {"BPM with a decimal comma", "#TITLE:T\n#ARTIST:A\n#MP3:s.mp3\n#BPM:300,5\n" + kNote, true},
        {"BPM with a decimal comma in version 1", "#VERSION:1.0.0\n#TITLE:T\n#ARTIST:A\n#MP3:s.mp3\n#BPM:300,5\n" + kNote,
         true},
        {"BPM with a decimal comma in version 2",
         "#VERSION:2.0.0\n#TITLE:T\n#ARTIST:A\n#AUDIO:s.mp3\n#BPM:300,5\n" + kNote, false},
        {"BPM 0", "#TITLE:T\n#ARTIST:A\n#MP3:s.mp3\n#BPM:0\n" + kNote, false},
        {"BPM at its cap", "#TITLE:T\n#ARTIST:A\n#MP3:s.mp3\n#BPM:100000\n" + kNote, true},
        {"BPM over its cap", "#TITLE:T\n#ARTIST:A\n#MP3:s.mp3\n#BPM:100000.5\n" + kNote, false},
        {"BPM with a sign", "#TITLE:T\n#ARTIST:A\n#MP3:s.mp3\n#BPM:-120\n" + kNote, false},
        {"negative GAP without VERSION", kHeader + "#GAP:-500\n" + kNote, true},
        {"negative GAP in version 1", "#VERSION:1.0.0\n" + kHeader + "#GAP:-500\n" + kNote, false},
        {"GAP of one day", kHeader + "#GAP:86400000\n" + ": -480 4 0 la\n", true},
        {"GAP past one day", kHeader + "#GAP:86400001\n" + kNote, false},
        {"START in seconds, END in milliseconds above it", kHeader + "#START:1.5\n#END:1501\n" + kNote, true},
        {"END equal to START", kHeader + "#START:1.5\n#END:1500\n" + kNote, false},
        {"START in milliseconds in version 2, rounded up",
         "#VERSION:2.0.0\n#AUDIO:s.mp3\n" + kHeader + "#START:1.5\n#END:2.4\n" + kNote, false},
        {"END above the rounded START in version 2",
         "#VERSION:2.0.0\n#AUDIO:s.mp3\n" + kHeader + "#START:1.5\n#END:2.6\n" + kNote, true},
        {"START past one day", kHeader + "#START:86401\n" + kNote, false},
        {"END past one day", kHeader + "#END:86400001\n" + kNote, false},
        {"RELATIVE yes", kHeader + "#RELATIVE:YeS\n" + kNote + "- 4 4\n: 0 4 0 b\n", true},
        {"RELATIVE with another value", kHeader + "#RELATIVE:maybe\n" + kNote, false},
        {"RELATIVE in a versioned file", "#VERSION:1.0.0\n" + kHeader + "#RELATIVE:no\n" + kNote, false},
        {"relative line break with one beat", kHeader + "#RELATIVE:yes\n" + kNote + "- 4\n" + kNote, false},
        {"relative offset moves the later notes", kHeader + "#RELATIVE:yes\n" + kNote + "- 0 700000\n" + kNote, false},
        {"line break keeps beats when not relative", kHeader + kNote + "- 700000\n" + kNote, true},
        {"note without syllable", kHeader + ": 0 4 0\n", false},
        {"note with a blank and nothing after it", kHeader + ": 0 4 0 \n", false},
        {"note whose syllable is a blank", kHeader + ": 0 4 0  \n", true},
        {"note with one separator and nothing after it", kHeader + ": 0 4 0\t", false},
        {"note of duration 0", kHeader + ": 0 0 5 x\n", false},
        {"note with a missing pitch", kHeader + ": 0 4 x\n", false},
        {"notes out of order in a sentence", kHeader + ": 4 2 0 a\n: 0 2 0 b\n", false},
        {"order restarts after a line break", kHeader + ": 4 2 0 a\n- 6\n: 0 2 0 b\n", true},
        {"line break with a stray field", kHeader + kNote + "- 6 7\n", false},
        {"line break with a bad beat", kHeader + kNote + "- x\n", false},
        {"header followed only by the end mark", kHeader + "E\n" + kNote, false},
        {"header without any body", kHeader, false},
        {"text after the end mark is ignored", kHeader + kNote + "E\nB 1 2\n#junk\n", true},
        {"tempo change", kHeader + kNote + "B 4 130\n", false},
        {"golden, freestyle, rap and golden rap notes", kHeader + "* 0 1 0 a\nF 1 1 0 b\nR 2 1 0 c\nG 3 1 0 d\n", true},
        {"unknown note type before version 2", kHeader + "X 0 4 0 la\n", false},
        {"any one-byte note type in version 2", "#VERSION:2.0.0\n#AUDIO:s.mp3\n" + kHeader + "X 0 4 0 la\n", true},
        {"a note type of two bytes", "#VERSION:2.0.0\n#AUDIO:s.mp3\n" + kHeader + "\xC3\xA9 0 4 0 la\n", false},
        {"negative beat without VERSION", kHeader + ": -1 4 0 la\n", true},
        {"negative beat in version 1", "#VERSION:1.0.0\n" + kHeader + ": -1 4 0 la\n", false},
        {"beat outside ten million", kHeader + ": 10000001 1 0 a\n", false},
        {"note time past one day", kHeader + ": 700000 1 0 a\n", false},
        {"player line without VERSION", kHeader + "P1\n" + kNote + "P2\n" + kNote, true},
        {"player line in version 1 without its header", "#VERSION:1.0.0\n" + kHeader + "P1\n" + kNote, false},
        {"player line in version 1 with its header", "#VERSION:1.0.0\n#P1:Alice\n" + kHeader + "P1\n" + kNote, true},
        {"player 0", kHeader + "P0\n" + kNote, false},
        {"players keep their own order", kHeader + "P1\n: 8 1 0 a\nP2\n: 0 1 0 b\n", true},
        {"16384 notes", kHeader + notes(16384, ""), true},
        {"16385 notes", kHeader + notes(16385, ""), false},
        {"4096 sentences", kHeader + notes(4096, "-\n"), true},
        {"4097 sentences", kHeader + notes(4097, "-\n"), false},
        {"4096 closed sentences and one open", kHeader + notes(4096, "-\n") + ": 5000 1 0 a\n", false},
    };
    for (const Row& row : rows) {
        const std::optional<ultrastar::SongText> song = ultrastar::parse(row.text);
        EXPECT_EQ(song.has_value(), row.accepted) << row.name;
    }
}

TEST(UltraStarText, HeaderValues)
{
    const auto song = ultrastar::parse("\xEF\xBB\xBF  #title : The Final Countdown \n#Artist:Europe\n#AUDIO: sub\\s.ogg\n"
                                       "#mp3:ignored.mp3\n#BPM:120\n" + kNote);
    ASSERT_TRUE(song.has_value());
    EXPECT_EQ(song->title, "The Final Countdown");
    EXPECT_EQ(song->artist, "Europe");
    EXPECT_EQ(song->audioName, "sub\\s.ogg");
}

TEST(UltraStarNumbers, Integer)
{
    struct Row {
        std::string text;
        std::optional<std::int64_t> value;
    };
    const std::vector<Row> rows{
        {"12", 12},
        {"-7", -7},
        {"007", 7},
        {"+1", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1a", std::nullopt},
        {" 1", std::nullopt},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", INT64_MIN},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ultrastar::integer(row.text), row.value) << row.text;
    }
}

TEST(UltraStarNumbers, Beat)
{
    struct Row {
        std::string line;
        std::optional<std::int64_t> value;
        std::string rest;
    };
    const std::vector<Row> rows{
        {" \t5 rest", 5, " rest"},
        {"5", 5, ""},
        {"10000000 x", 10000000, " x"},
        {"-10000000", -10000000, ""},
        {"10000001", std::nullopt, "10000001"},
        {"-10000001", std::nullopt, "-10000001"},
        {"   ", std::nullopt, "   "},
        {"x 5", std::nullopt, "x 5"},
        {"+5", std::nullopt, "+5"},
    };
    for (const Row& row : rows) {
        std::string_view cursor = row.line;
        EXPECT_EQ(ultrastar::beat(cursor), row.value) << row.line;
        EXPECT_EQ(cursor, row.rest) << row.line;
    }
}

TEST(UltraStarNumbers, Real)
{
    struct Row {
        std::string text;
        bool comma;
        bool sign;
        std::optional<double> value;
    };
    const std::vector<Row> rows{
        {"300,5", true, false, 300.5},
        {"300,5", false, false, std::nullopt},
        {"300.5", false, false, 300.5},
        {"-5", false, true, -5},
        {"-5", false, false, std::nullopt},
        {"1e3", false, false, std::nullopt},
        {"", true, true, std::nullopt},
        {"1.2.3", false, false, std::nullopt},
        {".5", false, false, 0.5},
        {"--5", false, true, std::nullopt},
        {" 5", false, false, std::nullopt},
        {std::string(400, '9'), false, false, std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ultrastar::real(row.text, row.comma, row.sign), row.value) << row.text;
    }
}

TEST(UltraStarNumbers, Trim)
{
    EXPECT_EQ(ultrastar::trim(" \t\r\nx y\n\r\t "), "x y");
    EXPECT_EQ(ultrastar::trim("\v x"), "\v x");
    EXPECT_EQ(ultrastar::trim(" \t"), "");
}

class UltraStarSong : public TempFolder {};

TEST_F(UltraStarSong, AudioFile)
{
    const fs::path song = work / "song";
    const std::string text = "#TITLE:T\n#ARTIST:A\n#BPM:120\n: 0 4 0 la\n";
    const auto songWith = [&](const std::string& audio) { spit(song / "notes.txt", "#AUDIO:" + audio + "\n" + text); };
    spit(song / "song.mp3", "audio");
    spit(song / "SONG.OPUS", "audio");
    spit(song / "sub" / "deep.flac", "audio");
    spit(song / "song.aac", "audio");
    spit(song / "empty.mp3", "");
    spit(work / "outside.mp3", "audio");
    fs::create_symlink(song / "song.mp3", song / "link.mp3");
    fs::create_symlink(song / "sub", song / "linkdir");
    fs::create_directories(song / "folder.mp3");
    struct Row {
        std::string audio;
        std::optional<fs::path> found;
    };
    const fs::path folder = fs::canonical(song);
    const std::vector<Row> rows{
        {"song.mp3", folder / "song.mp3"},
        {"SONG.OPUS", folder / "SONG.OPUS"},
        {"sub/deep.flac", folder / "sub" / "deep.flac"},
        {"sub\\deep.flac", folder / "sub" / "deep.flac"},
        {"./sub//deep.flac", folder / "sub" / "deep.flac"},
        {"link.mp3", std::nullopt},
        {"linkdir/deep.flac", std::nullopt},
        {"song.aac", std::nullopt},
        {"empty.mp3", std::nullopt},
        {"missing.mp3", std::nullopt},
        {"folder.mp3", std::nullopt},
        {"song.mp3/", std::nullopt},
    };
    for (const Row& row : rows) {
        songWith(row.audio);
        const auto found = ultrastar::inspect((song / "notes.txt").native());
        ASSERT_EQ(found.has_value(), row.found.has_value()) << row.audio;
        if (found) {
            EXPECT_EQ(found->audioPath, row.found->native()) << row.audio;
            EXPECT_EQ(found->title, "T");
            EXPECT_EQ(found->artist, "A");
        }
    }
}

TEST_F(UltraStarSong, SongText)
{
    const fs::path song = work / "song";
    spit(song / "song.mp3", "audio");
    const std::string text = "#TITLE:T\n#ARTIST:A\n#MP3:song.mp3\n#BPM:120\n: 0 4 0 la\n";
    spit(song / "notes.txt", text);
    fs::create_symlink(song / "notes.txt", song / "link.txt");
    spit(song / "big.txt", paddedTo(text + "E\n", kTextCap + 1));
    spit(song / "cap.txt", paddedTo(text + "E\n", kTextCap));
    struct Row {
        fs::path path;
        bool accepted;
    };
    const std::vector<Row> rows{
        {song / "notes.txt", true},
        {song / "cap.txt", true},
        {song / "big.txt", false},
        {song / "link.txt", false},
        {song / "missing.txt", false},
        {song, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ultrastar::inspect(row.path.native()).has_value(), row.accepted) << row.path;
    }
}

}  // namespace
