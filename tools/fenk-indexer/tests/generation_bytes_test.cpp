// The bytes of a generation built from a fixed tree. Speed work on the scan
// and the build must not move a single byte of what readers load, so the
// files are pinned by length and checksum; the manifest is compared as text
// with only its times masked.

#include "build.h"
#include "crc32c.h"

#include "program_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <cctype>
#include <initializer_list>
#include <string_view>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace program_support;

struct Pinned {
    std::size_t bytes;
    std::uint32_t crc;
};

Pinned pinned(const std::string& text)
{
    return {text.size(), fenk_indexer::crc32c(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())};
}

// `text` with the number after each of `members` replaced by "#": the
// times of a build differ from run to run.
std::string maskedNumbers(std::string text, std::initializer_list<std::string_view> members)
{
    for (std::string_view member : members) {
        for (std::size_t at = text.find(member); at != std::string::npos; at = text.find(member, at)) {
            at += member.size();
            std::size_t end = at;
            while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.'))
                ++end;
            text.replace(at, end - at, "#");
        }
    }
    return text;
}

std::string replacedAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

class GenerationBytes : public ::testing::Test {
protected:
    void SetUp() override
    {
        work = fs::temp_directory_path() / ("fenk-indexer-bytes-" + std::to_string(getpid()));
        fs::remove_all(work);
        media = work / "media";
        const std::string mp3("\xFF\xFB\x90\x00 frame", 10);
        const std::string cdg = cdgBytes(4);
        const char* const words[] = {"love", "night", "bohemian", "rhapsody", "queen", "river", "heart", "fire"};
        int n = 0;
        for (int folder = 0; folder < 3; ++folder) {
            const fs::path dir = media / ("Artist " + std::to_string(folder)) / ("Album " + std::to_string(folder * 7));
            for (int i = 0; i < 12; ++i, ++n) {
                const std::string title = std::string(words[n % 8]) + " " + words[(n / 3 + 2) % 8] + " " +
                                          std::to_string(n % 5);
                const std::string stem = (n % 4 == 0 ? "[SC] " : n % 4 == 1 ? "[ZZ9] " : "") + std::string("Singer ") +
                                         std::to_string(n % 6) + " - " + title;
                spit(dir / (stem + ".mp3"), mp3);
                spit(dir / (stem + (n % 3 == 0 ? ".CDG" : ".cdg")), cdg);
            }
            spit(dir / ("Band " + std::to_string(folder) + " - Live Video.mp4"), "video");
            spit(dir / "cover.jpg", "\xFF\xD8\xFF\xE0 picture");
        }
        // Names whose bytes the tables must escape or keep as they are.
        spit(media / "odd" / "AC\\DC - Back In Black.mp3", mp3);
        spit(media / "odd" / "Tab\there - Title.mp3", mp3);
        spit(media / "odd" / "Caf\xC3\xA9 - Cr\xC3\xA8me Br\xC3\xBBl\xC3\xA9" "e.mp3", mp3);
        spit(media / "odd" / "one two three four five six seven eight nine.mp3", mp3);
        spit(media / "odd" / "X - Y.mp3", mp3);
        spit(media / "odd" / "Don't Stop (Karaoke) [SF].mp3", mp3);
        spit(media / "odd" / ".hidden.mp3", mp3);
        // Known as audio by its first bytes, paired like an MP3.
        spit(media / "sniffed" / "Blondie - Call Me", mp3);
        spit(media / "sniffed" / "Blondie - Call Me.cdg", cdg);
        // A CD+G without its audio, and a stray text.
        spit(media / "sniffed" / "Orphan - Song.cdg", cdg);
        spit(media / "notes" / "readme.md", "not media\n");
        spit(media / "ultrastar" / "Song" / "notes.txt",
             "#TITLE:The Final Countdown\n#ARTIST:Europe\n#MP3:song.mp3\n#BPM:120\n: 0 4 0 We're\nE\n");
        spit(media / "ultrastar" / "Song" / "song.mp3", mp3);
        fs::create_symlink(media / "odd", media / "linked");
        // A second root inside the first: its files keep the outer root.
        spit(work / "extra" / "Extra - Only Here.mp3", mp3);
        fs::create_symlink(work / "extra", media / "extra");
    }
    void TearDown() override { fs::remove_all(work); }

    fs::path work;
    fs::path media;
};

TEST_F(GenerationBytes, FixedTreeGivesFixedFiles)
{
    const fs::path out = work / "out";
    auto built = fenk_indexer::build_index({media.native(), (media / "odd").native(), (work / "extra").native()},
                                           out.native());
    ASSERT_TRUE(built.ok()) << built.error().message;
    const std::string root = fs::canonical(work).native();

    struct Row {
        const char* file;
        Pinned want;
    };
    const Row rows[] = {
        {"tracks.tsv", {6687, 4012671905u}},
        {"postings.tsv", {7845, 3436327475u}},
        {"keys.fst", {3578, 3806583159u}},
    };
    for (const Row& row : rows) {
        const Pinned got = pinned(replacedAll(slurp(out / row.file), root, "<root>"));
        EXPECT_EQ(got.bytes, row.want.bytes) << row.file;
        EXPECT_EQ(got.crc, row.want.crc) << row.file;
    }

    std::string manifest = replacedAll(slurp(out / "manifest.json"), root, "<root>");
    manifest = maskedNumbers(manifest, {"\"scanMs\": ", "\"buildMs\": ", "\"createdUnix\": "});
    EXPECT_EQ(manifest, "{\n"
                        "  \"schema\": \"fenk.fst-index.v1\",\n"
                        "  \"companionPolicy\": \"unicode17-nfd-simple-unique-v1\",\n"
                        "  \"zipMemberLimits\": {\"audioBytes\": 268435456, \"graphicsBytes\": 67108864},\n"
                        "  \"mediaRoot\": \"<root>/extra\",\n"
                        "  \"mediaRoots\": [\"<root>/extra\", \"<root>/media\", \"<root>/media/odd\"],\n"
                        "  \"tracks\": 50,\n"
                        "  \"keys\": 380,\n"
                        "  \"indexBytes\": 3578,\n"
                        "  \"scanMs\": #,\n"
                        "  \"buildMs\": #,\n"
                        "  \"createdUnix\": #\n"
                        "}\n");
}

}  // namespace
