#include "karaoke_zip_check.h"

#include "program_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace program_support;
namespace karaoke_zip = fenk_indexer::karaoke_zip;

std::uint32_t crc32Of(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void le16(std::string& out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void le32(std::string& out, std::uint32_t value)
{
    le16(out, value & 0xFFFF);
    le16(out, value >> 16);
}

// One member as it is written; stored unless `method` says deflate, in which
// case `claimedSize` is the uncompressed size the headers state.
struct Member {
    std::string name;
    std::string data;
    bool descriptor = false;
    bool descriptorSignature = true;
    std::size_t descriptorBytes = 16;  // fewer cut the descriptor short
    std::string localExtra;
    std::uint16_t method = 0;
    std::uint32_t claimedSize = 0;
    bool brokenLocalSignature = false;
};

std::string archive(const std::vector<Member>& members)
{
    std::string out;
    std::string directory;
    for (const Member& m : members) {
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = crc32Of(m.data);
        const auto size = static_cast<std::uint32_t>(m.data.size());
        const std::uint32_t expanded = m.method == 0 ? size : m.claimedSize;
        const std::uint16_t flags = m.descriptor ? 8 : 0;
        le32(out, m.brokenLocalSignature ? 0x04034b51 : 0x04034b50);
        le16(out, 20);
        le16(out, flags);
        le16(out, m.method);
        le16(out, 0);
        le16(out, 0x21);
        le32(out, m.descriptor ? 0 : crc);
        le32(out, m.descriptor ? 0 : size);
        le32(out, m.descriptor ? 0 : expanded);
        le16(out, static_cast<std::uint32_t>(m.name.size()));
        le16(out, static_cast<std::uint32_t>(m.localExtra.size()));
        out += m.name + m.localExtra + m.data;
        if (m.descriptor) {
            std::string trailer;
            if (m.descriptorSignature) {
                le32(trailer, 0x08074b50);
            }
            le32(trailer, crc);
            le32(trailer, size);
            le32(trailer, expanded);
            out += trailer.substr(0, std::min(trailer.size(), m.descriptorBytes));
        }
        le32(directory, 0x02014b50);
        le16(directory, 20);
        le16(directory, 20);
        le16(directory, flags);
        le16(directory, m.method);
        le16(directory, 0);
        le16(directory, 0x21);
        le32(directory, crc);
        le32(directory, size);
        le32(directory, expanded);
        le16(directory, static_cast<std::uint32_t>(m.name.size()));
        le16(directory, 0);
        le16(directory, 0);
        le16(directory, 0);
        le16(directory, 0);
        le32(directory, 0);
        le32(directory, offset);
        directory += m.name;
    }
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    out += directory;
    le32(out, 0x06054b50);
    le16(out, 0);
    le16(out, 0);
    le16(out, static_cast<std::uint32_t>(members.size()));
    le16(out, static_cast<std::uint32_t>(members.size()));
    le32(out, static_cast<std::uint32_t>(directory.size()));
    le32(out, directoryOffset);
    le16(out, 0);
    return out;
}

// One valid extra field of exactly `bytes` bytes (at least 4).
std::string extraField(std::size_t bytes)
{
    std::string field;
    le16(field, 0xCAFE);
    le16(field, static_cast<std::uint32_t>(bytes - 4));
    return field + std::string(bytes - 4, 'e');
}

Member plain(std::string name, std::string data)
{
    Member member;
    member.name = std::move(name);
    member.data = std::move(data);
    return member;
}

Member audio() { return plain("song.mp3", std::string(64, 'a')); }
Member graphics() { return plain("song.cdg", std::string(48, 'g')); }

std::vector<Member> withPadding(std::size_t members)
{
    std::vector<Member> all{audio(), graphics()};
    for (std::size_t i = 0; i < members; ++i) {
        Member pad = plain("pad" + std::to_string(i) + ".txt", "p");
        pad.localExtra = extraField(65535);
        all.push_back(pad);
    }
    return all;
}

class KaraokeZip : public TempFolder {};

TEST_F(KaraokeZip, Inspection)
{
    struct Row {
        const char* name;
        std::vector<Member> members;
        std::optional<std::string> failure;
    };
    Member described = audio();
    described.descriptor = true;
    Member bare = graphics();
    bare.descriptor = true;
    bare.descriptorSignature = false;
    Member cut = graphics();
    cut.descriptor = true;
    cut.descriptorSignature = false;
    cut.descriptorBytes = 8;
    Member bigAudio = audio();
    bigAudio.method = 8;
    bigAudio.claimedSize = 268435457;
    Member capAudio = audio();
    capAudio.method = 8;
    capAudio.claimedSize = 268435456;
    Member bigGraphics = graphics();
    bigGraphics.method = 8;
    bigGraphics.claimedSize = 67108865;
    Member broken = plain("notes.txt", "words");
    broken.brokenLocalSignature = true;
    std::vector<Member> extraCap = withPadding(128);
    std::vector<Member> extraOver = withPadding(129);
    const std::vector<Row> rows{
        {"an MP3 and a CD+G of the same name", {audio(), graphics()}, std::nullopt},
        {"other members beside the pair", {plain("cover.jpg", "jpeg"), audio(), graphics()}, std::nullopt},
        {"descriptors with and without signature", {described, bare}, std::nullopt},
        {"a descriptor that runs into the directory", {audio(), cut}, "Truncated ZIP data descriptor"},
        {"local extra fields of 128 full fields", extraCap, std::nullopt},
        {"local extra fields past 8 MiB", extraOver, "ZIP local extra fields exceed metadata limit"},
        {"audio of exactly 256 MiB", {capAudio, graphics()}, std::nullopt},
        {"audio past 256 MiB", {bigAudio, graphics()}, "ZIP audio exceeds the 256 MiB playback input limit"},
        {"graphics past 64 MiB", {audio(), bigGraphics}, "ZIP graphics exceeds the 64 MiB CDG input limit"},
        {"a broken local header of another member", {audio(), graphics(), broken},
         "ZIP local header disagrees with directory"},
        {"no pair", {plain("a.mp3", "x"), plain("b.cdg", "y")}, "ZIP has no matched MP3/CDG pair"},
    };
    for (const Row& row : rows) {
        const fs::path file = work / "song.zip";
        spit(file, archive(row.members));
        EXPECT_EQ(karaoke_zip::inspect(file.native()), row.failure) << row.name;
    }
}

TEST_F(KaraokeZip, FileAndSize)
{
    spit(work / "good.zip", archive({audio(), graphics()}));
    fs::create_symlink(work / "good.zip", work / "link.zip");
    spit(work / "short.zip", std::string(21, 'x'));
    std::string endOnly;
    le32(endOnly, 0x06054b50);
    endOnly += std::string(18, '\0');
    spit(work / "end-only.zip", endOnly);
    spit(work / "huge.zip", "");
    fs::resize_file(work / "huge.zip", 536870913);
    spit(work / "largest.zip", "");
    fs::resize_file(work / "largest.zip", 536870912);
    fs::create_directories(work / "folder.zip");
    struct Row {
        const char* name;
        fs::path path;
        std::optional<std::string> failure;
    };
    const std::vector<Row> rows{
        {"a valid archive", work / "good.zip", std::nullopt},
        {"a link to a valid archive", work / "link.zip", "ZIP must be a regular non-symlink file"},
        {"a folder", work / "folder.zip", "ZIP must be a regular non-symlink file"},
        {"no file", work / "missing.zip", "No such file or directory"},
        {"21 bytes", work / "short.zip", "ZIP size exceeds bounds"},
        {"an end record alone", work / "end-only.zip", "Invalid ZIP end-record directory geometry"},
        {"512 MiB of zeros passes the size bound", work / "largest.zip", "ZIP end record is missing or truncated"},
        {"512 MiB and one byte", work / "huge.zip", "ZIP size exceeds bounds"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(karaoke_zip::inspect(row.path.native()), row.failure) << row.name;
    }
}

TEST_F(KaraokeZip, BoundedRead)
{
    spit(work / "ten", "0123456789");
    const int fd = ::open((work / "ten").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct Row {
        const char* name;
        std::uint64_t offset;
        std::uint64_t length;
        std::uint64_t size;
        std::string bytes;
        std::string failure;
    };
    const std::vector<Row> rows{
        {"the whole file", 0, 10, 10, "0123456789", ""},
        {"the last byte", 9, 1, 10, "9", ""},
        {"nothing at the end", 10, 0, 10, "", ""},
        {"offset past the size", 11, 0, 10, "", "ZIP read exceeds bounds"},
        {"length past the size", 5, 6, 10, "", "ZIP read exceeds bounds"},
        {"a file shorter than its size", 8, 4, 12, "", "Input/output error"},
    };
    for (const Row& row : rows) {
        auto got = karaoke_zip::read(fd, row.offset, row.length, row.size);
        if (row.failure.empty()) {
            ASSERT_TRUE(got.ok()) << row.name << ": " << got.error().message;
            EXPECT_EQ(std::string(got.value().begin(), got.value().end()), row.bytes) << row.name;
        } else {
            ASSERT_FALSE(got.ok()) << row.name;
            EXPECT_EQ(got.error().message, row.failure) << row.name;
        }
    }
    ::close(fd);
}

TEST_F(KaraokeZip, ArchiveMadeByZip)
{
    spit(work / "in" / "Nena - 99 Luftballons.mp3", silentMp3());
    spit(work / "in" / "Nena - 99 Luftballons.cdg", cdgBytes(10));
    const fs::path made = work / "Nena - 99 Luftballons.zip";
    // -fd adds data descriptors; -0 stores, the default deflates.
    for (const std::string flags : {"", "-0", "-fd"}) {
        fs::remove(made);
        const std::string command = "cd '" + (work / "in").native() + "' && zip -q " + flags + " '" + made.native() +
                                    "' *.mp3 *.cdg";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(karaoke_zip::inspect(made.native()), std::nullopt) << flags;
    }
}

}  // namespace
