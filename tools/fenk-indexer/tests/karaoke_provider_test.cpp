#include "karaoke_provider.h"

#include "fenk_plax_index.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace fenk_indexer::karaoke_provider {

void PrintTo(const Outcome& o, std::ostream* out)
{
    *out << (o.kind == Kind::Code ? "code " + o.code : o.kind == Kind::NoRecord ? "no record" : "rejected");
}

namespace {

using testing::TempDir;
using testing::writeFile;

std::string syncsafe(std::size_t n)
{
    return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
            static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
}

std::string plain32(std::size_t n)
{
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}

// A TXXX frame with UTF-8 text: description, NUL, value.
std::string txxx(std::uint8_t version, std::string_view description, std::string_view value,
                 std::uint8_t statusFlags = 0)
{
    std::string payload = "\x03";
    payload += description;
    payload.push_back('\0');
    payload += value;
    const std::string size = version == 4 ? syncsafe(payload.size()) : plain32(payload.size());
    return "TXXX" + size + std::string{static_cast<char>(statusFlags), '\0'} + payload;
}

// A leading ID3v2 tag around the frames, then a few bytes standing for audio.
std::string id3(std::uint8_t version, const std::string& frames, std::uint8_t headerFlags = 0)
{
    return std::string("ID3") + static_cast<char>(version) + '\0' + static_cast<char>(headerFlags) +
           syncsafe(frames.size()) + frames + "\xFF\xFB\x90\x00 audio";
}

Outcome code(std::string text) { return Outcome{Kind::Code, std::move(text)}; }
const Outcome kNoRecord{Kind::NoRecord, {}};
const Outcome kRejected{Kind::Rejected, {}};


TEST(ProviderReader, LeadingId3Tags)
{
    const std::string kField = "KARAOKE_PROVIDER";
    struct Case {
        const char* name;
        std::string file;
        std::string bytes;
        Outcome want;
    };
    const Case kCases[] = {
        {"v2.4 value with a blank each side", "a.mp3", id3(4, txxx(4, kField, " sc ")), code("SC")},
        {"v2.3 frame sizes", "a.mp3", id3(3, txxx(3, kField, "dk")), code("DK")},
        {"no-break space trimmed", "a.mp3", id3(4, txxx(4, kField, "\u00A0pi1")), code("PI1")},
        {"two records", "a.mp3", id3(4, txxx(4, kField, "sc") + txxx(4, kField, "sc")), kRejected},
        {"flagged record", "a.mp3", id3(4, txxx(4, kField, "sc", 0x40)), kRejected},
        {"four letters", "a.mp3", id3(4, txxx(4, kField, "abcd")), kRejected},
        {"empty value", "a.mp3", id3(4, txxx(4, kField, "")), kRejected},
        {"other description only", "a.mp3", id3(4, txxx(4, "PROVIDER", "sc")), kNoRecord},
        {"description in lower case", "a.mp3", id3(4, txxx(4, "karaoke_provider", "sc")), kNoRecord},
        {"unsynchronisation flag", "a.mp3", id3(4, txxx(4, kField, "sc"), 0x80), kNoRecord},
        {"version 2.2", "a.mp3", id3(2, txxx(4, kField, "sc")), kNoRecord},
        {"tag longer than the file", "a.mp3",
         std::string("ID3\x04\x00\x00", 6) + syncsafe(4096) + txxx(4, kField, "sc"), kNoRecord},
        {"leading tag whatever the extension", "a.FLAC", id3(4, txxx(4, kField, "zm")), code("ZM")},
        {"leading tag without an extension", "song", id3(4, txxx(4, kField, "zm")), code("ZM")},
        {"no leading tag", "a.mp3", std::string("\xFF\xFB\x90\x00 audio without a tag", 24), kNoRecord},
        {"shorter than a tag header", "a.mp3", "ID3\x04", kNoRecord},
        {"other type without a tag", "a.txt", "KARAOKE_PROVIDER=SC\n", kNoRecord},
    };
    for (const Case& c : kCases) {
        TempDir dir;
        writeFile(dir / c.file, c.bytes);
        EXPECT_EQ(read(dir / c.file), c.want) << c.name;
    }
    TempDir dir;
    EXPECT_EQ(read(dir / "missing.mp3"), kNoRecord);
    EXPECT_EQ(read(dir.path()), kNoRecord) << "a directory";
}

// MP3 files written by ffmpeg, whose ID3v2 muxer stores a metadata key it
// does not know as a TXXX frame of that description.
TEST(ProviderReader, Mp3MadeByFfmpeg)
{
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    struct Case {
        const char* name;
        std::string metadata;
        int id3Version;
        Outcome want;
    };
    const Case kCases[] = {
        {"v2.4 with blanks", "-metadata 'KARAOKE_PROVIDER= sc '", 4, code("SC")},
        {"v2.3", "-metadata KARAOKE_PROVIDER=cb", 3, code("CB")},
        {"not a code", "-metadata KARAOKE_PROVIDER=sunfly", 4, kRejected},
        {"no provider field", "-metadata artist=ABBA", 4, kNoRecord},
        {"no tag at all", "-write_id3v2 0", 4, kNoRecord},
    };
    for (const Case& c : kCases) {
        TempDir dir;
        const std::string out = dir / "song.mp3";
        const std::string command = "ffmpeg -v error -y -f lavfi -i anullsrc=r=44100:cl=mono -t 0.1 " + c.metadata +
                                    " -id3v2_version " + std::to_string(c.id3Version) + " '" + out + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(read(out), c.want) << c.name;
    }
}

// Other containers go through the tag library's media entry: Vorbis comments
// of FLAC and Ogg, the ID3 chunk of a WAV file.
TEST(ProviderReader, OtherContainersMadeByFfmpeg)
{
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    struct Case {
        const char* name;
        const char* file;
        std::string options;
        Outcome want;
    };
    const Case kCases[] = {
        {"FLAC comment", "song.flac", "-metadata 'KARAOKE_PROVIDER= sc '", code("SC")},
        {"FLAC comment not a code", "song.flac", "-metadata KARAOKE_PROVIDER=sunfly", kRejected},
        {"FLAC without the field", "song.flac", "-metadata artist=ABBA", kNoRecord},
        {"Ogg Vorbis comment", "song.ogg", "-c:a libvorbis -metadata KARAOKE_PROVIDER=zm", code("ZM")},
    };
    for (const Case& c : kCases) {
        TempDir dir;
        const std::string out = dir / c.file;
        const std::string command = "ffmpeg -v error -y -f lavfi -i anullsrc=r=44100:cl=mono -t 0.1 " + c.options +
                                    " '" + out + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(read(out), c.want) << c.name;
    }

    // ffmpeg keeps unknown keys out of a WAV file; mutagen writes the ID3
    // chunk with the TXXX frame a tag editor would.
    if (std::system("/usr/bin/python3 -c 'import mutagen' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "system python3 with mutagen is absent; the WAV row is skipped";
    }
    TempDir dir;
    const std::string wav = dir / "song.wav";
    const std::string make = "ffmpeg -v error -y -f lavfi -i anullsrc=r=44100:cl=mono -t 0.1 '" + wav +
                             "' && /usr/bin/python3 -c \"import sys; from mutagen.wave import WAVE; "
                             "from mutagen.id3 import TXXX; f = WAVE(sys.argv[1]); f.add_tags(); "
                             "f.tags.add(TXXX(encoding=3, desc='KARAOKE_PROVIDER', text=['cb'])); f.save()\" '" +
                             wav + "'";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    EXPECT_EQ(read(wav), code("CB")) << "WAV with an ID3 chunk";
}

TEST(ProviderReader, AdapterAnswers)
{
    const std::string kFreeform = "----:com.apple.iTunes:KARAOKE_PROVIDER";
    struct Case {
        const char* name;
        std::string answer;  // empty: nothing captured
        Outcome want;
    };
    const Case kCases[] = {
        {"mp4 freeform key", R"({"ok":true,"customNameStyle":"mp4","custom":[{"key":")" + kFreeform +
                                 R"(","values":["pi1"]}]})",
         code("PI1")},
        {"mp4 freeform key in lower case",
         R"({"ok":true,"customNameStyle":"mp4","custom":[{"key":"----:com.apple.itunes:karaoke_provider","values":["pi1"]}]})",
         kNoRecord},
        {"mp4 plain key", R"({"ok":true,"customNameStyle":"mp4","custom":[{"key":"KARAOKE_PROVIDER","values":["sc"]}]})",
         code("SC")},
        {"generic rule ignores case",
         R"({"ok":true,"customNameStyle":"vorbis","custom":[{"key":"karaoke_provider","values":["abc"]}]})",
         code("ABC")},
        {"generic rule with two values",
         R"({"ok":true,"customNameStyle":"vorbis","custom":[{"key":"karaoke_provider","values":["abc","def"]}]})",
         kRejected},
        {"generic rule without a style", R"({"ok":true,"custom":[{"key":"Karaoke_Provider","values":["sf"]}]})",
         code("SF")},
        {"style that is not text", R"({"ok":true,"customNameStyle":3,"custom":[{"key":"karaoke_provider","values":["sf"]}]})",
         code("SF")},
        {"id3 rule is exact", R"({"ok":true,"customNameStyle":"id3","custom":[{"key":"karaoke_provider","values":["sc"]}]})",
         kNoRecord},
        {"caf rule is exact", R"({"ok":true,"customNameStyle":"caf","custom":[{"key":"KARAOKE_PROVIDER","values":["sc"]}]})",
         code("SC")},
        {"mp4 rule refuses the freeform form of another name",
         R"({"ok":true,"customNameStyle":"mp4","custom":[{"key":"----:com.apple.iTunes:KARAOKE_PROVIDERS","values":["sc"]}]})",
         kNoRecord},
        {"four letters", R"({"ok":true,"custom":[{"key":"KARAOKE_PROVIDER","values":["abcd"]}]})", kRejected},
        {"value not text", R"({"ok":true,"custom":[{"key":"KARAOKE_PROVIDER","values":[12]}]})", kRejected},
        {"no values", R"({"ok":true,"custom":[{"key":"KARAOKE_PROVIDER","values":[]}]})", kRejected},
        {"values not an array", R"({"ok":true,"custom":[{"key":"KARAOKE_PROVIDER","values":"sc"}]})", kNoRecord},
        {"valid record then a twin",
         R"({"ok":true,"custom":[{"key":"KARAOKE_PROVIDER","values":["sc"]},{"key":"karaoke_provider","values":["sc"]}]})",
         kRejected},
        {"key that is not text is passed over",
         R"({"ok":true,"custom":[{"key":7,"values":["xx"]},{"key":"KARAOKE_PROVIDER","values":["sc"]}]})", code("SC")},
        {"other keys only", R"({"ok":true,"custom":[{"key":"ARTIST","values":["x"]}]})", kNoRecord},
        {"empty custom list", R"({"ok":true,"custom":[]})", kNoRecord},
        {"failed inspection", R"({"ok":false,"custom":[{"key":"KARAOKE_PROVIDER","values":["sc"]}]})", kNoRecord},
        {"nothing captured", "", kNoRecord},
    };
    for (const Case& c : kCases) {
        std::optional<nlohmann::json> slot;
        if (!c.answer.empty()) {
            capture(c.answer.data(), c.answer.size(), nullptr, 0, &slot);
            ASSERT_TRUE(slot.has_value()) << c.name;
        }
        EXPECT_EQ(from_answer(slot), c.want) << c.name;
    }
}

TEST(ProviderReader, CaptureKeepsTheLastJsonAnswer)
{
    std::optional<nlohmann::json> slot;
    const std::string first = R"({"ok":true})";
    const std::string second = R"({"ok":false})";
    capture(first.data(), first.size(), nullptr, 0, &slot);
    ASSERT_TRUE(slot);
    EXPECT_EQ((*slot)["ok"], true);
    capture(second.data(), second.size(), reinterpret_cast<const std::uint8_t*>("raw"), 3, &slot);
    ASSERT_TRUE(slot);
    EXPECT_EQ((*slot)["ok"], false);
    capture("{\"ok\":", 6, nullptr, 0, &slot);
    EXPECT_FALSE(slot);
}

TEST(ProviderReader, StreamCallback)
{
    TempDir dir;
    writeFile(dir / "f.bin", "0123456789");
    int fd = ::open((dir / "f.bin").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::uint8_t buffer[16] = {};
    struct Case {
        const char* name;
        std::uint32_t operation;
        std::uint64_t offset;
        std::uint64_t length;
        std::int64_t want;
    };
    const Case kCases[] = {
        {"read four", 0, 0, 4, 4},
        {"position after reading", 2, 0, 2, 4},
        {"seek from the start", 2, 7, 0, 7},
        {"read past the end", 0, 0, 16, 3},
        {"read at the end", 0, 0, 16, 0},
        {"seek back from the end", 2, static_cast<std::uint64_t>(-2), 1, 8},
        {"seek back from here", 2, static_cast<std::uint64_t>(-3), 2, 5},
        {"seek before the start", 2, static_cast<std::uint64_t>(-6), 2, -1},
        {"start offset beyond signed range", 2, static_cast<std::uint64_t>(INT64_MAX) + 1, 0, -1},
        {"unknown origin", 2, 0, 3, -1},
        {"length", 3, 0, 0, 10},
        {"write refused", 1, 0, 4, -1},
        {"truncate refused", 4, 0, 0, -1},
        {"flush refused", 5, 0, 0, -1},
        {"unknown operation", 9, 0, 0, -1},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(io(&fd, c.operation, c.offset, buffer, c.length), c.want) << c.name;
    }
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "789");
    ::close(fd);
    int closed = fd;
    EXPECT_EQ(io(&closed, 3, 0, nullptr, 0), -1) << "closed file";
}

TEST(ProviderReader, FlatEntryPoint)
{
    TempDir dir;
    writeFile(dir / "sc.mp3", id3(4, txxx(4, "KARAOKE_PROVIDER", "sc")));
    writeFile(dir / "twice.mp3", id3(4, txxx(4, "KARAOKE_PROVIDER", "sc") + txxx(4, "KARAOKE_PROVIDER", "sc")));
    writeFile(dir / "none.mp3", id3(4, txxx(4, "OTHER", "sc")));
    const std::string sc = dir / "sc.mp3";
    const std::string twice = dir / "twice.mp3";
    const std::string none = dir / "none.mp3";
    struct Case {
        const char* name;
        const char* path;
        std::size_t size;
        int want;
        std::string text;
    };
    const Case kCases[] = {
        {"code", sc.c_str(), 4, 1, "SC"},
        {"rejected record", twice.c_str(), 4, -1, ""},
        {"no record", none.c_str(), 8, 0, ""},
        {"buffer of three bytes", sc.c_str(), 3, -1, "untouched"},
        {"blank path", " \t ", 4, -1, ""},
        {"null path", nullptr, 4, -1, ""},
        {"path not UTF-8", "/tmp/\xFF.mp3", 4, -1, ""},
    };
    for (const Case& c : kCases) {
        char buffer[16] = "untouched";
        EXPECT_EQ(fenk_plax_read_provider(c.path, buffer, c.size), c.want) << c.name;
        EXPECT_EQ(std::string(buffer), c.text) << c.name;
    }
    EXPECT_EQ(fenk_plax_read_provider(sc.c_str(), nullptr, 4), -1);
}

}  // namespace
}  // namespace fenk_indexer::karaoke_provider
