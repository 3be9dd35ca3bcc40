#include "core/zip/karaoke_zip.h"

#include "core/zip/zip_abi_kernel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fenk::core {
namespace {

namespace fs = std::filesystem;

// ---- a small archive writer: every field under the test's control --------

void put16(std::string& out, std::uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

enum class Descriptor { None, Signed, Unsigned };

struct Entry {
    std::string name;
    std::string data = "data";
    std::optional<std::uint32_t> uncompressed; // default: data size
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint32_t crc = 0x1234ABCD;
    std::uint32_t external = 0x81A40000; // regular file, 0644
    std::uint16_t version = 20;
    std::string centralExtra;
    std::string localExtra;
    Descriptor descriptor = Descriptor::None;
    bool zeroLocalSizes = false;
    std::optional<std::string> localName;
    std::optional<std::uint16_t> localMethod;
    std::optional<std::uint32_t> localCrc;
    std::optional<std::uint32_t> descriptorCrc;
    std::optional<std::uint32_t> offsetOverride; // central local-header offset
};

struct Archive {
    std::vector<Entry> entries;
    std::string comment;
    std::string afterComment;
    std::optional<std::uint32_t> countOverride;
    std::string directoryPadding;
};

std::string build(const Archive& archive)
{
    std::string out;
    std::vector<std::uint32_t> offsets;
    for (const Entry& e : archive.entries) {
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        const std::uint16_t flags =
            e.descriptor == Descriptor::None ? e.flags : static_cast<std::uint16_t>(e.flags | 8);
        const std::uint32_t size = static_cast<std::uint32_t>(e.data.size());
        const std::uint32_t full = e.uncompressed.value_or(size);
        const std::string& localName = e.localName ? *e.localName : e.name;
        put32(out, 0x04034b50);
        put16(out, e.version);
        put16(out, flags);
        put16(out, e.localMethod.value_or(e.method));
        put32(out, 0);
        put32(out, e.zeroLocalSizes ? 0 : e.localCrc.value_or(e.crc));
        put32(out, e.zeroLocalSizes ? 0 : size);
        put32(out, e.zeroLocalSizes ? 0 : full);
        put16(out, static_cast<std::uint32_t>(localName.size()));
        put16(out, static_cast<std::uint32_t>(e.localExtra.size()));
        out += localName;
        out += e.localExtra;
        out += e.data;
        if (e.descriptor == Descriptor::Signed) {
            put32(out, 0x08074b50);
        }
        if (e.descriptor != Descriptor::None) {
            put32(out, e.descriptorCrc.value_or(e.crc));
            put32(out, size);
            put32(out, full);
        }
    }
    const std::uint32_t directoryOffset = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < archive.entries.size(); ++i) {
        const Entry& e = archive.entries[i];
        const std::uint16_t flags =
            e.descriptor == Descriptor::None ? e.flags : static_cast<std::uint16_t>(e.flags | 8);
        put32(out, 0x02014b50);
        put16(out, 0x031E); // made by Unix
        put16(out, e.version);
        put16(out, flags);
        put16(out, e.method);
        put32(out, 0);
        put32(out, e.crc);
        put32(out, static_cast<std::uint32_t>(e.data.size()));
        put32(out, e.uncompressed.value_or(static_cast<std::uint32_t>(e.data.size())));
        put16(out, static_cast<std::uint32_t>(e.name.size()));
        put16(out, static_cast<std::uint32_t>(e.centralExtra.size()));
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put32(out, e.external);
        put32(out, e.offsetOverride.value_or(offsets[i]));
        out += e.name;
        out += e.centralExtra;
    }
    out += archive.directoryPadding;
    const std::uint32_t directorySize = static_cast<std::uint32_t>(out.size()) - directoryOffset;
    const std::uint32_t count =
        archive.countOverride.value_or(static_cast<std::uint32_t>(archive.entries.size()));
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, count);
    put16(out, count);
    put32(out, directorySize);
    put32(out, directoryOffset);
    put16(out, static_cast<std::uint32_t>(archive.comment.size()));
    out += archive.comment;
    out += archive.afterComment;
    return out;
}

Entry entry(std::string name, std::string data = "data")
{
    Entry e;
    e.name = std::move(name);
    e.data = std::move(data);
    if (e.name.back() == '/') {
        e.external = 0x41ED0000; // directory, 0755
    }
    return e;
}

Archive archiveOf(std::vector<Entry> entries)
{
    Archive archive;
    archive.entries = std::move(entries);
    return archive;
}

Archive pairOf(std::string audio, std::string graphics)
{
    return archiveOf({entry(std::move(audio), "ID3-audio-bytes"), entry(std::move(graphics), "cdg-packets")});
}

KaraokeZipPair read(const std::string& bytes, std::optional<std::uint64_t> size = std::nullopt,
                    const KaraokeZipCancel& cancel = {})
{
    std::istringstream in(bytes);
    return readKaraokeZipDirectory(in, size.value_or(bytes.size()), cancel);
}

// The message of the refusal, or "" when the archive is accepted.
std::string refusal(const std::string& bytes, std::optional<std::uint64_t> size = std::nullopt,
                    const KaraokeZipCancel& cancel = {})
{
    try {
        read(bytes, size, cancel);
        return "";
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
}

template <typename Change>
Archive with(Archive a, Change&& change)
{
    change(a);
    return a;
}

// ---- main paths ------------------------------------------------------------

TEST(KaraokeZip, AcceptsAPairAndReportsWhereMembersLie)
{
    const std::string bytes = build(pairOf("Song.mp3", "Song.cdg"));
    const KaraokeZipPair pair = read(bytes);
    EXPECT_EQ(pair.audio.name, "Song.mp3");
    EXPECT_EQ(pair.graphics.name, "Song.cdg");
    ASSERT_EQ(pair.members.size(), 2u);
    EXPECT_EQ(pair.members[0], pair.audio);
    EXPECT_EQ(pair.members[1], pair.graphics);
    EXPECT_EQ(pair.audio.localHeaderOffset, 0u);
    EXPECT_EQ(pair.audio.dataOffset, 30u + 8u);
    EXPECT_EQ(bytes.substr(pair.audio.dataOffset, pair.audio.compressedSize), "ID3-audio-bytes");
    EXPECT_EQ(bytes.substr(pair.graphics.dataOffset, pair.graphics.compressedSize), "cdg-packets");
    EXPECT_EQ(pair.audio.crc32, 0x1234ABCDu);
    EXPECT_EQ(pair.audio.method, 0u);

    const auto identity = karaokeZipIdentity(pair);
    EXPECT_EQ(*identity, (KaraokeZipIdentity{"Song.mp3", 0x1234ABCD, 15, "Song.cdg", 0x1234ABCD, 11}));
}

TEST(KaraokeZip, PairingAndMembers)
{
    struct Case {
        const char* name;
        Archive archive;
        std::string wantError;
        std::string wantAudio;
    };
    Archive extras = pairOf("Song.mp3", "Song.cdg");
    extras.entries.insert(extras.entries.begin(), entry("cover.jpg", "jpeg"));
    extras.entries.push_back(entry("lyrics/", ""));
    Archive cdgFirst = archiveOf({entry("b.cdg"), entry("b.mp3")});
    Archive folder = archiveOf({entry("Disc 1/", ""), entry("Disc 1/Song.mp3"), entry("Disc 1/Song.cdg")});
    Archive twoPairs = archiveOf({entry("a.mp3"), entry("a.cdg"), entry("b.mp3"), entry("b.cdg")});
    Archive lonely = archiveOf({entry("a.mp3"), entry("b.cdg"), entry("c.mp3"), entry("c.cdg")});
    Archive noPair = archiveOf({entry("a.mp3"), entry("b.cdg")});
    Archive sameOffset = pairOf("Song.mp3", "Song.cdg");
    sameOffset.entries[1].offsetOverride = 0;
    Archive decomposed = pairOf("Cafe\xcc\x81.mp3", "caf\xc3\xa9.CDG");
    decomposed.entries[0].flags = decomposed.entries[1].flags = 0x0800;
    const Case kCases[] = {
        {"mixed case pairs", pairOf("SONG.MP3", "song.cdg"), "", "SONG.MP3"},
        {"graphics listed first", cdgFirst, "", "b.mp3"},
        {"extra file and directory entry", extras, "", "Song.mp3"},
        {"pair inside a folder", folder, "", "Disc 1/Song.mp3"},
        {"canonically equivalent names pair", decomposed, "", "Cafe\xcc\x81.mp3"},
        {"unpaired members are ignored", lonely, "", "c.mp3"},
        {"different folders", pairOf("A/song.mp3", "B/song.cdg"), "ZIP has no matched MP3/CDG pair", ""},
        {"different stems", noPair, "ZIP has no matched MP3/CDG pair", ""},
        {"two pairs", twoPairs, "Ambiguous MP3+G ZIP pairs", ""},
        {"names equal after folding", pairOf("song.mp3", "Song.MP3"), "Duplicate ZIP member identity", ""},
        {"shared local header offset", sameOffset, "Duplicate ZIP member identity", ""},
        {"zero-byte graphics", with(pairOf("song.mp3", "song.cdg"), [](Archive& a) { a.entries[1].data = ""; }), "Empty karaoke ZIP member", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = build(c.archive);
        EXPECT_EQ(refusal(bytes), c.wantError);
        if (c.wantError.empty()) {
            const KaraokeZipPair pair = read(bytes);
            EXPECT_EQ(pair.audio.name, c.wantAudio);
            EXPECT_EQ(pair.members.size(), c.archive.entries.size());
            for (const KaraokeZipMember& m : pair.members) {
                EXPECT_EQ(m.dataOffset, m.localHeaderOffset + 30 + m.name.size()) << m.name;
            }
        }
    }
    const KaraokeZipPair withExtras = read(build(extras));
    EXPECT_EQ(withExtras.members[0].name, "cover.jpg");
    EXPECT_EQ(withExtras.members[3].name, "lyrics/");
}

TEST(KaraokeZip, EndRecord)
{
    const Archive base = pairOf("Song.mp3", "Song.cdg");
    std::string stray = "note ";
    put32(stray, 0x06054b50);
    stray += std::string(40, 'c');
    struct Case {
        const char* name;
        std::string bytes;
        std::string want;
    };
    Archive single = archiveOf({entry("Song.mp3")});
    std::string tooMany = build(base);
    // Patch both entry counts of the end record to 4097.
    tooMany[tooMany.size() - 14] = tooMany[tooMany.size() - 12] = 0x01;
    tooMany[tooMany.size() - 13] = tooMany[tooMany.size() - 11] = 0x10;
    std::string split = build(base);
    split[split.size() - 18] = 1; // number of this disk
    std::string zip64 = build(base);
    for (int i = 3; i <= 6; ++i) {
        zip64[zip64.size() - i] = '\xff'; // directory offset 0xFFFFFFFF
    }
    const Case kCases[] = {
        {"no comment", build(base), ""},
        {"100-byte comment", build(with(base, [](Archive& a) { a.comment = std::string(100, 'z'); })), ""},
        {"stray signature in the comment", build(with(base, [&](Archive& a) { a.comment = stray; })), ""},
        {"a byte after the comment", build(with(base, [](Archive& a) { a.comment = "abc"; a.afterComment = "!"; })), "ZIP end record is missing or truncated"},
        {"no end record", std::string(100, 'x'), "ZIP end record is missing or truncated"},
        {"single entry", build(single), "Invalid ZIP end-record directory geometry"},
        {"4097 entries", tooMany, "Invalid ZIP end-record directory geometry"},
        {"split archive", split, "Split/ZIP64 archive is unsupported"},
        {"ZIP64 directory offset", zip64, "Split/ZIP64 archive is unsupported"},
        {"21 bytes", std::string(21, '\0'), "ZIP file size exceeds bounds"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal(c.bytes), c.want);
    }
    EXPECT_EQ(refusal("", 536870913), "ZIP file size exceeds bounds");
}

TEST(KaraokeZip, DirectoryEntryChecks)
{
    const Archive base = pairOf("Song.mp3", "Song.cdg");
    auto audio = [&](auto&& change) {
        return with(base, [&](Archive& a) { change(a.entries[0]); });
    };
    std::string zip64Extra;
    put16(zip64Extra, 1);
    put16(zip64Extra, 8);
    zip64Extra += std::string(8, '\0');
    std::string timeExtra;
    put16(timeExtra, 0x5455);
    put16(timeExtra, 5);
    timeExtra += std::string(5, '\1');
    std::string longPayload;
    put16(longPayload, 0x5455);
    put16(longPayload, 9);
    longPayload += "abc";
    struct Case {
        const char* name;
        Archive archive;
        std::string want;
    };
    const Case kCases[] = {
        {"time extra field", audio([&](Entry& e) { e.centralExtra = timeExtra; e.localExtra = timeExtra; }), ""},
        {"ZIP64 extra field", audio([&](Entry& e) { e.centralExtra = zip64Extra; }), "ZIP64 extra field is unsupported"},
        {"three bytes of extra", audio([](Entry& e) { e.centralExtra = "abc"; }), "Truncated ZIP extra field"},
        {"extra payload past its block", audio([&](Entry& e) { e.centralExtra = longPayload; }), "Truncated ZIP extra field payload"},
        {"encrypted", audio([](Entry& e) { e.flags = 1; }), "Unsupported ZIP method/flags/disk/ZIP64"},
        {"deflate level bits", audio([](Entry& e) { e.method = 8; e.flags = 6; e.uncompressed = 100; }), ""},
        {"stored keeps level bits", audio([](Entry& e) { e.flags = 6; }), ""},
        {"method 12", audio([](Entry& e) { e.method = 12; }), "Unsupported ZIP method/flags/disk/ZIP64"},
        {"version 45", audio([](Entry& e) { e.version = 45; }), "Unsupported ZIP method/flags/disk/ZIP64"},
        {"size 0xFFFFFFFF", audio([](Entry& e) { e.method = 8; e.uncompressed = 0xFFFFFFFF; }), "Unsupported ZIP method/flags/disk/ZIP64"},
        {"absolute name", pairOf("/x.mp3", "x.cdg"), "Unsafe ZIP member name"},
        {"drive name", pairOf("c:x.mp3", "x.cdg"), "Unsafe ZIP member name"},
        {"backslash", pairOf("a\\x.mp3", "x.cdg"), "Unsafe ZIP member name"},
        {"NUL in the name", pairOf(std::string("x\0.mp3", 6), "x.cdg"), "Unsafe ZIP member name"},
        {"parent step", pairOf("../x.mp3", "x.cdg"), "Unsafe ZIP path component"},
        {"empty component", pairOf("a//b.mp3", "a/b.cdg"), "Unsafe ZIP path component"},
        {"folder ending in a space", pairOf("dir /x.mp3", "dir /x.cdg"), "Unsafe ZIP path component"},
        {"name ending in a dot", pairOf("x.mp3.", "x.cdg"), "Unsafe ZIP path component"},
        {"current-folder step", pairOf("./x.mp3", "x.cdg"), "Unsafe ZIP path component"},
        {"control byte", pairOf("x\x01.mp3", "x.cdg"), "Unsafe ZIP path component"},
        {"invalid UTF-8", pairOf("x\xff.mp3", "x.cdg"), "Invalid ZIP filename encoding"},
        {"UTF-8 without its flag", pairOf("caf\xc3\xa9.mp3", "caf\xc3\xa9.cdg"), "Legacy ZIP filenames require explicit decoding"},
        {"UTF-8 with its flag", with(pairOf("caf\xc3\xa9.mp3", "caf\xc3\xa9.cdg"), [](Archive& a) { a.entries[0].flags = a.entries[1].flags = 0x0800; }), ""},
        {"symbolic link", audio([](Entry& e) { e.external = 0xA1FF0000; }), "ZIP symlink or special member is unsupported"},
        {"file typed as a directory", audio([](Entry& e) { e.external = 0x41ED0000; }), "ZIP symlink or special member is unsupported"},
        {"FIFO", audio([](Entry& e) { e.external = 0x11A40000; }), "ZIP symlink or special member is unsupported"},
        {"DOS attributes only", audio([](Entry& e) { e.external = 0x20; }), ""},
        {"stored sizes differ", audio([](Entry& e) { e.uncompressed = 99; }), "Stored ZIP size mismatch"},
        {"directory with data", with(base, [](Archive& a) { a.entries.push_back(entry("lyrics/", "x")); }), "Nonempty ZIP directory member"},
        {"audio over 256 MiB", audio([](Entry& e) { e.method = 8; e.uncompressed = 268435457; }), "ZIP audio exceeds the 256 MiB playback input limit"},
        {"graphics at 64 MiB", with(base, [](Archive& a) { a.entries[1].method = 8; a.entries[1].uncompressed = 67108864; }), ""},
        {"graphics over 64 MiB", with(base, [](Archive& a) { a.entries[1].method = 8; a.entries[1].uncompressed = 67108865; }), "ZIP graphics exceeds the 64 MiB CDG input limit"},
        {"expanded total over 512 MiB", with(base, [](Archive& a) {
             a.entries.push_back(entry("big1.bin"));
             a.entries.back().method = 8;
             a.entries.back().uncompressed = 300000000;
             a.entries.push_back(entry("big2.bin"));
             a.entries.back().method = 8;
             a.entries.back().uncompressed = 300000000;
         }), "ZIP expanded size exceeds limit"},
        {"header offset past the directory", audio([](Entry& e) { e.offsetOverride = 100000; }), "ZIP member extent overlaps directory"},
        {"entry count above the entries", with(base, [](Archive& a) { a.countOverride = 3; }), "Invalid ZIP directory signature/count"},
        {"bytes after the entries", with(base, [](Archive& a) { a.directoryPadding = std::string(8, '\0'); }), "ZIP directory count/size mismatch"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal(build(c.archive)), c.want);
    }
}

TEST(KaraokeZip, LocalHeadersAndDescriptors)
{
    const Archive base = pairOf("Song.mp3", "Song.cdg");
    auto audio = [&](auto&& change) {
        return with(base, [&](Archive& a) { change(a.entries[0]); });
    };
    std::string zip64Extra;
    put16(zip64Extra, 1);
    put16(zip64Extra, 0);
    struct Case {
        const char* name;
        Archive archive;
        std::string want;
    };
    const Case kCases[] = {
        {"signed descriptor", audio([](Entry& e) { e.descriptor = Descriptor::Signed; }), ""},
        {"unsigned descriptor", audio([](Entry& e) { e.descriptor = Descriptor::Unsigned; }), ""},
        {"descriptor with zero local fields", audio([](Entry& e) { e.descriptor = Descriptor::Signed; e.zeroLocalSizes = true; }), ""},
        {"descriptor CRC differs", audio([](Entry& e) { e.descriptor = Descriptor::Signed; e.descriptorCrc = 7; }), "ZIP data descriptor disagrees with directory"},
        {"unsigned descriptor CRC differs", audio([](Entry& e) { e.descriptor = Descriptor::Unsigned; e.descriptorCrc = 7; }), "ZIP data descriptor disagrees with directory"},
        {"descriptor local CRC differs", audio([](Entry& e) { e.descriptor = Descriptor::Signed; e.localCrc = 7; }), "ZIP descriptor local fields disagree with directory"},
        {"local CRC differs", audio([](Entry& e) { e.localCrc = 7; }), "ZIP local sizes/CRC disagree with directory"},
        {"local method differs", audio([](Entry& e) { e.localMethod = 8; }), "ZIP local header disagrees with directory"},
        {"local name differs", audio([](Entry& e) { e.localName = "Song.mp4"; }), "ZIP local filename disagrees with directory"},
        {"local name length differs", audio([](Entry& e) { e.localName = "Song.mp3x"; }), "ZIP local member geometry exceeds data region"},
        {"local ZIP64 extra", audio([&](Entry& e) { e.localExtra = zip64Extra; }), "ZIP64 extra field is unsupported"},
        {"local extra truncated", audio([](Entry& e) { e.localExtra = "ab"; }), "Truncated ZIP extra field"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = build(c.archive);
        EXPECT_EQ(refusal(bytes), c.want);
        if (c.want.empty()) {
            const KaraokeZipPair pair = read(bytes);
            EXPECT_EQ(bytes.substr(pair.audio.dataOffset, pair.audio.compressedSize), "ID3-audio-bytes");
        }
    }

    // The local header disagreeing on its signature.
    std::string bytes = build(base);
    bytes[0] = 'Q';
    EXPECT_EQ(refusal(bytes), "ZIP local header disagrees with directory");

    // The descriptor flag on the last member with no descriptor bytes
    // before the directory.
    Archive cut = base;
    cut.entries[1].flags = 8;
    EXPECT_EQ(refusal(build(cut)), "Truncated ZIP data descriptor");
}

TEST(KaraokeZip, OverlapsReadsAndCancellation)
{
    // Two members whose data ranges overlap without sharing an offset: the
    // second header starts inside the first member's data.
    Archive overlap = pairOf("Song.mp3", "Song.cdg");
    overlap.entries[0].data = std::string(30 + 8, 'x') + "tail";
    std::string bytes = build(overlap);
    // Copy a valid local header for Song.cdg into the first member's data.
    const std::size_t second = bytes.find("PK\x03\x04", 1);
    ASSERT_NE(second, std::string::npos);
    const std::string header = bytes.substr(second, 30 + 8 + 11);
    bytes.replace(30 + 8 + 2, header.size(), header);
    // Point the central entry for Song.cdg at the copy.
    const std::size_t central = bytes.rfind("PK\x01\x02");
    const std::uint32_t inner = 30 + 8 + 2;
    bytes[central + 42] = static_cast<char>(inner);
    bytes[central + 43] = bytes[central + 44] = bytes[central + 45] = 0;
    EXPECT_EQ(refusal(bytes), "Overlapping ZIP members");

    const std::string good = build(pairOf("Song.mp3", "Song.cdg"));
    int calls = 0;
    EXPECT_EQ(refusal(good, std::nullopt, [&] { return ++calls == 1; }), "ZIP inspection cancelled");
    EXPECT_EQ(calls, 1);
    calls = 0;
    EXPECT_EQ(refusal(good, std::nullopt, [&] { return ++calls == 3; }), "ZIP inspection cancelled")
        << "asked again after the directory is read";
    calls = 0;
    EXPECT_EQ(refusal(good, std::nullopt, [&] { ++calls; return false; }), "");
    EXPECT_GE(calls, 2 + 2 * 2);

    EXPECT_EQ(refusal(good.substr(0, good.size() - 10), good.size()), "Truncated ZIP metadata read");
    EXPECT_EQ(refusal(good.substr(0, 10), 100000), "Unable to seek ZIP metadata");
}

TEST(KaraokeZip, WrapperEntryPoints)
{
    const std::string bytes = build(pairOf("Song.mp3", "Song.cdg"));
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const KaraokeZipLocation location = locateKaraokeZipDirectory({data, bytes.size()}, bytes.size());
    EXPECT_EQ(location.entryCount, 2u);
    EXPECT_EQ(location.directorySize, 2u * (46 + 8));
    EXPECT_EQ(location.directoryOffset, bytes.size() - 22 - location.directorySize);

    const KaraokeZipPair pair = inspectKaraokeZipDirectory(
        {data + location.directoryOffset, location.directorySize}, location.directoryOffset,
        bytes.size(), location.entryCount);
    EXPECT_EQ(pair.audio.name, "Song.mp3");
    EXPECT_EQ(pair.audio.dataOffset, 0u);

    auto message = [](auto&& call) -> std::string {
        try {
            call();
        } catch (const std::invalid_argument& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(message([&] { locateKaraokeZipDirectory({data, bytes.size() - 1}, bytes.size()); }),
              "Invalid ZIP end-record buffer/size");
    EXPECT_EQ(message([&] { inspectKaraokeZipDirectory({data, 10}, bytes.size() - 5, bytes.size(), 2); }),
              "ZIP directory exceeds package bounds");
    EXPECT_EQ(message([&] { inspectKaraokeZipDirectory({data, 10}, 0, bytes.size(), 1); }),
              "ZIP directory exceeds package bounds");
}

TEST(KaraokeZipKernel, ArgumentChecks)
{
    const std::string bytes = build(pairOf("Song.mp3", "Song.cdg"));
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    auto text = [](FenkPlaxBytes v) { return std::string(reinterpret_cast<const char*>(v.data), v.length); };
    EXPECT_EQ(text(fenk_core_zip_locate(data, bytes.size(), bytes.size(), nullptr)), "Invalid ZIP ABI range");
    EXPECT_EQ(text(fenk_core_zip_locate(data, 65558, 100000, nullptr)), "Invalid ZIP ABI range");
    FenkPlaxZipLocation location{};
    EXPECT_EQ(text(fenk_core_zip_locate(data, bytes.size(), bytes.size() + 1, &location)),
              "Invalid ZIP end-record buffer/size");

    FenkPlaxZipDirectory out{};
    out.errorLength = 77;
    EXPECT_EQ(fenk_core_zip_directory(nullptr, 5, 0, 100, 2, 1, 1, &out), nullptr);
    EXPECT_EQ(out.errorLength, 77u) << "record untouched on an argument fault";
    EXPECT_EQ(fenk_core_zip_directory(data, bytes.size(), 0, bytes.size(), 2, 1, 1,
                                      reinterpret_cast<FenkPlaxZipDirectory*>(const_cast<std::uint8_t*>(data))),
              nullptr);

    FenkPlaxZipMember member{reinterpret_cast<const std::uint8_t*>("a.mp3"), 5, 1, 1, 1, 0, 0, 0, 0};
    FenkPlaxZipLocalPlan plan{};
    EXPECT_EQ(text(fenk_core_zip_local(3, &member, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, 100, 0, &plan)),
              "Invalid ZIP ABI stage");
    EXPECT_EQ(text(fenk_core_zip_local(0, &member, data, 31, nullptr, 0, nullptr, 0, nullptr, 0, 100, 0, &plan)),
              "Invalid ZIP ABI range");
    EXPECT_EQ(text(fenk_core_zip_local(0, &member, data, 29, nullptr, 0, nullptr, 0, nullptr, 0, 100, 0, &plan)),
              "Truncated ZIP directory");
    EXPECT_EQ(text(fenk_core_zip_local(0, &member, data, 30, nullptr, 0, nullptr, 0, nullptr, 0, 536870913, 0, &plan)),
              "Invalid ZIP ABI range");
    EXPECT_EQ(text(fenk_core_zip_local(1, &member, nullptr, 0, member.name, 5, nullptr, 0, nullptr, 0, 100, 8388609, &plan)),
              "ZIP local extra fields exceed metadata limit");
    FenkPlaxZipMember badName = member;
    badName.name = reinterpret_cast<const std::uint8_t*>("\xff");
    badName.nameLength = 1;
    EXPECT_EQ(text(fenk_core_zip_local(1, &badName, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, 100, 0, &plan)),
              "Invalid ZIP ABI range");

    EXPECT_EQ(text(fenk_core_zip_extents(nullptr, 0)), "Invalid ZIP ABI range");
    const FenkPlaxZipExtent touching[] = {{50, 80}, {0, 50}};
    EXPECT_EQ(fenk_core_zip_extents(touching, 2).length, 0u);
    const FenkPlaxZipExtent overlapping[] = {{0, 50}, {49, 80}};
    EXPECT_EQ(text(fenk_core_zip_extents(overlapping, 2)), "Overlapping ZIP members");
}

TEST(KaraokeZipKernel, SingleHeaderHelpers)
{
    const std::string bytes = build(pairOf("Song.mp3", "Song.cdg"));
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t central = bytes.find("PK\x01\x02");
    std::uint32_t fields[13] = {};
    ASSERT_TRUE(fenk_core_zip_header(data + central, 46, 0, fields));
    EXPECT_EQ(fields[0], 0x02014b50u);
    EXPECT_EQ(fields[5], 15u);
    EXPECT_EQ(fields[7], 8u);
    EXPECT_EQ(fields[12], 0u);
    ASSERT_TRUE(fenk_core_zip_header(data, 30, 1, fields));
    EXPECT_EQ(fields[0], 0x04034b50u);
    EXPECT_EQ(fields[7], 8u);
    EXPECT_EQ(fields[12], 0u);
    EXPECT_FALSE(fenk_core_zip_header(data, 29, 1, fields));
    EXPECT_FALSE(fenk_core_zip_header(data, 46, 2, fields));

    EXPECT_EQ(fenk_core_zip_integer(data, 4, 0, 4), 0x04034b50);
    EXPECT_EQ(fenk_core_zip_integer(data, 4, 2, 2), 0x0403);
    EXPECT_EQ(fenk_core_zip_integer(data, 4, 1, 4), INT64_MIN);
    EXPECT_EQ(fenk_core_zip_integer(data, 4, 0, 3), INT64_MIN);

    ASSERT_TRUE(fenk_core_zip_header(data + central, 46, 0, fields));
    EXPECT_EQ(fenk_core_zip_rules(fields, central, 0, 0), 0u);
    EXPECT_EQ(fenk_core_zip_rules(fields, 20, 0, 0), 2u);
    EXPECT_EQ(fenk_core_zip_rules(fields, central, 536870900, 0), 8u);
    EXPECT_EQ(fenk_core_zip_rules(fields, central, 0, 1), 1u | 16u);
    EXPECT_EQ(fenk_core_zip_rules(nullptr, 0, 0, 0), 0xFFFFFFFFu);

    auto name = [](std::string_view n, std::uint32_t utf8) {
        return fenk_core_zip_text(reinterpret_cast<const std::uint8_t*>(n.data()), n.size(), 1, utf8);
    };
    EXPECT_EQ(name("a/b.mp3", 0), 0u);
    EXPECT_EQ(name("lyrics/", 0), 0u);
    EXPECT_EQ(name("/a.mp3", 0), 4u);
    EXPECT_EQ(name("\xc3(", 1), 5u);
    EXPECT_EQ(name("\xc3\xa9", 0), 6u);
    EXPECT_EQ(name("a/../b", 0), 7u);
    EXPECT_EQ(fenk_core_zip_text(reinterpret_cast<const std::uint8_t*>("\x01\x00\x00\x00"), 4, 0, 0), 2u);
    EXPECT_EQ(fenk_core_zip_text(reinterpret_cast<const std::uint8_t*>("\x09\x00"), 2, 0, 0), 1u);
    EXPECT_EQ(fenk_core_zip_text(reinterpret_cast<const std::uint8_t*>("\x09\x00\x05\x00"), 4, 0, 0), 3u);
    EXPECT_EQ(fenk_core_zip_text(nullptr, 3, 1, 0), 7u);
    EXPECT_EQ(fenk_core_zip_text(nullptr, 0, 2, 0), 7u);
}

// ---- archives made by Debian's zip -----------------------------------------

class ZipTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("command -v zip >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "the zip program is not installed";
        }
        char pattern[] = "/tmp/fenk-karaoke-zip-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        std::string audio;
        for (int i = 0; i < 20000; ++i) {
            audio += static_cast<char>((i * 7919) % 251);
        }
        std::ofstream(m_dir / "Song.mp3", std::ios::binary) << audio;
        std::ofstream(m_dir / "Song.cdg", std::ios::binary) << std::string(24000, '\x09');
        std::ofstream(m_dir / "notes.txt", std::ios::binary) << "extra";
    }
    void TearDown() override
    {
        if (!m_dir.empty()) {
            fs::remove_all(m_dir);
        }
    }

    std::string zip(const std::string& arguments)
    {
        const std::string command = "cd '" + m_dir.string() + "' && " + arguments;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(m_dir / "out.zip", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    fs::path m_dir;
};

TEST_F(ZipTool, StoredDeflatedAndStreamedPairs)
{
    struct Case {
        const char* name;
        const char* command;
        std::uint16_t method;
        bool descriptor;
    };
    const Case kCases[] = {
        {"stored", "zip -q -0 out.zip Song.mp3 Song.cdg notes.txt", 0, false},
        {"deflated", "zip -q out.zip Song.mp3 Song.cdg notes.txt", 8, false},
        {"deflated with descriptors", "zip -q -fz- - Song.mp3 Song.cdg notes.txt | cat > out.zip", 8, true},
        {"stored with descriptors", "zip -q -0 -fz- - Song.mp3 Song.cdg notes.txt | cat > out.zip", 0, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove(m_dir / "out.zip");
        const std::string bytes = zip(c.command);
        KaraokeZipPair pair;
        ASSERT_NO_THROW(pair = read(bytes));
        EXPECT_EQ(pair.audio.name, "Song.mp3");
        EXPECT_EQ(pair.graphics.name, "Song.cdg");
        EXPECT_EQ(pair.members.size(), 3u);
        EXPECT_EQ(pair.audio.method, c.method);
        EXPECT_EQ(pair.graphics.method, c.method);
        EXPECT_EQ((pair.audio.flags & 8) != 0, c.descriptor);
        EXPECT_EQ(pair.audio.uncompressedSize, 20000u);
        EXPECT_EQ(pair.graphics.uncompressedSize, 24000u);
        if (c.method == 0) {
            EXPECT_EQ(bytes.substr(pair.graphics.dataOffset, 8), std::string(8, '\x09'));
        }
    }
}

TEST_F(ZipTool, MaximumCompressionStoresIncompressibleMembersWithLevelBits)
{
    // zip -9 falls back to storing members it cannot shrink but keeps the
    // level bits in the flags; such everyday archives must still pair.
    std::uint32_t state = 12345;
    std::string noise;
    for (int i = 0; i < 30000; ++i) {
        state = state * 1103515245u + 12345u;
        noise += static_cast<char>(state >> 24);
    }
    std::ofstream(m_dir / "Noise.mp3", std::ios::binary) << noise;
    std::ofstream(m_dir / "Noise.cdg", std::ios::binary) << noise.substr(0, 24000);
    const std::string bytes = zip("zip -q -9 out.zip Noise.mp3 Noise.cdg");
    KaraokeZipPair pair;
    ASSERT_NO_THROW(pair = read(bytes));
    EXPECT_EQ(pair.audio.method, 0);
    EXPECT_EQ(pair.audio.flags & 0x0006, 0x0002);
    EXPECT_EQ(bytes.substr(pair.audio.dataOffset, 16), noise.substr(0, 16));
}

// ---- regression archives of a ZIP library ----------------------------------

TEST(KaraokeZipSuite, RegressionArchivesAreReadOrRefused)
{
    const fs::path dir = fs::path(FENK_SOURCE_DIR) / "../shared/testdata/zip-regress";
    if (!fs::is_directory(dir)) {
        GTEST_SKIP() << "ZIP regression archives not found at " << dir;
    }
    const std::vector<std::string> known = {
        "Invalid ZIP end-record buffer/size", "ZIP end record is missing or truncated",
        "Split/ZIP64 archive is unsupported", "Invalid ZIP end-record directory geometry",
        "ZIP directory exceeds package bounds", "Invalid ZIP directory signature/count",
        "Truncated ZIP directory entry", "Truncated ZIP extra field",
        "ZIP64 extra field is unsupported", "Truncated ZIP extra field payload",
        "Unsupported ZIP method/flags/disk/ZIP64", "Unsafe ZIP member name",
        "Invalid ZIP filename encoding", "Legacy ZIP filenames require explicit decoding",
        "Unsafe ZIP path component", "Duplicate ZIP member identity",
        "ZIP symlink or special member is unsupported", "ZIP member extent overlaps directory",
        "Stored ZIP size mismatch", "ZIP expanded size exceeds limit",
        "Nonempty ZIP directory member", "Empty karaoke ZIP member",
        "ZIP directory count/size mismatch", "Ambiguous MP3+G ZIP pairs",
        "ZIP has no matched MP3/CDG pair", "ZIP audio exceeds the 256 MiB playback input limit",
        "ZIP graphics exceeds the 64 MiB CDG input limit", "Truncated ZIP directory",
        "ZIP local header disagrees with directory", "ZIP local member geometry exceeds data region",
        "ZIP local extra fields exceed metadata limit", "ZIP local filename disagrees with directory",
        "ZIP local sizes/CRC disagree with directory",
        "ZIP descriptor local fields disagree with directory", "Truncated ZIP data descriptor",
        "ZIP data descriptor disagrees with directory", "Overlapping ZIP members",
        "ZIP file size exceeds bounds", "ZIP read exceeds file bounds",
        "Truncated ZIP metadata read", "Unable to seek ZIP metadata"};
    int files = 0;
    for (const auto& item : fs::directory_iterator(dir)) {
        if (item.path().extension() != ".zip" || !item.is_regular_file()) {
            continue;
        }
        SCOPED_TRACE(item.path().filename().string());
        std::ifstream in(item.path(), std::ios::binary);
        const std::uint64_t size = fs::file_size(item.path());
        try {
            const KaraokeZipPair pair = readKaraokeZipDirectory(in, size, {});
            const auto identity = karaokeZipIdentity(pair);
            EXPECT_FALSE(identity->audioName.empty());
            EXPECT_NE(identity->audioName, identity->graphicsName);
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::find(known.begin(), known.end(), std::string(e.what())), known.end())
                << e.what();
        }
        ++files;
    }
    EXPECT_GT(files, 100);
}

} // namespace
} // namespace fenk::core
