#include "core/cdg/cdg_renderer.h"

#include "core/cdg/cdg_packet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fenk::core {
namespace {

using Packet = std::array<std::uint8_t, kCdgPacketBytes>;
using Frame = std::vector<std::uint8_t>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fenk-cdg-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_path = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string path(const std::string& name) const { return (m_path / name).string(); }

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        const std::string file = path(name);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            throw std::runtime_error("cannot write " + file);
        }
        return file;
    }

    // A file of zero bytes that takes no disk space.
    std::string sparse(const std::string& name, std::uint64_t size) const
    {
        const std::string file = path(name);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            throw std::runtime_error("cannot size " + file);
        }
        ::close(fd);
        return file;
    }

private:
    std::filesystem::path m_path;
};

Packet packet(std::uint8_t command, std::uint8_t instruction, std::initializer_list<std::uint8_t> data)
{
    Packet p{};
    p[0] = command;
    p[1] = instruction;
    std::copy(data.begin(), data.end(), p.begin() + 4);
    return p;
}

Packet tile(std::uint8_t colour0, std::uint8_t colour1, std::uint8_t row, std::uint8_t column,
            std::uint8_t lineBits)
{
    Packet p = packet(9, 6, {colour0, colour1, row, column});
    std::fill(p.begin() + 8, p.begin() + 20, lineBits);
    return p;
}

std::vector<std::uint8_t> bytesOf(const std::vector<Packet>& packets)
{
    std::vector<std::uint8_t> bytes;
    for (const Packet& p : packets) {
        bytes.insert(bytes.end(), p.begin(), p.end());
    }
    return bytes;
}

// Straight replay from the reset picture, without checkpoints: what every
// way of reaching a time must show.
struct Replay {
    std::vector<std::uint8_t> screen = std::vector<std::uint8_t>(kCdgScreenBytes, 0);
    std::vector<std::uint8_t> palette = std::vector<std::uint8_t>(kCdgPaletteBytes, 0);
    std::vector<std::uint8_t> scratch = std::vector<std::uint8_t>(kCdgScreenBytes, 0);

    Replay() { std::fill(palette.begin() + 45, palette.end(), 255); }
    void apply(const Packet& p) { applyCdgPacket(p, screen, palette, scratch); }
    Frame rgba() const
    {
        Frame frame;
        frame.reserve(kCdgRgbaBytes);
        for (const std::uint8_t pixel : screen) {
            const std::uint8_t* rgb = &palette[3 * (pixel & 0x0F)];
            frame.insert(frame.end(), {rgb[0], rgb[1], rgb[2], 255});
        }
        return frame;
    }
    std::uint64_t contentPixels() const
    {
        std::map<std::array<std::uint8_t, 3>, std::uint64_t> byColour;
        for (const std::uint8_t pixel : screen) {
            const std::uint8_t* rgb = &palette[3 * (pixel & 0x0F)];
            ++byColour[{rgb[0], rgb[1], rgb[2]}];
        }
        std::uint64_t dominant = 0;
        for (const auto& [colour, count] : byColour) {
            dominant = std::max(dominant, count);
        }
        return kCdgScreenBytes - dominant;
    }
};

struct Stream {
    std::vector<Packet> packets;
    std::map<std::string, int> kinds;
};

// A deterministic stream that uses every instruction the interpreter knows,
// scrolls of both kinds in every direction, and packets it must ignore.
Stream everyInstructionStream(std::size_t count)
{
    std::mt19937 rng(20261216);
    const auto byte = [&] { return static_cast<std::uint8_t>(rng()); };
    const auto below = [&](unsigned n) { return static_cast<std::uint8_t>(rng() % n); };
    const auto random = [&] {
        Packet p;
        for (auto& b : p) {
            b = byte();
        }
        return p;
    };
    Stream s;
    const auto add = [&](const std::string& kind, const Packet& p) {
        s.packets.push_back(p);
        ++s.kinds[kind];
    };
    const auto withData = [&](std::uint8_t command, std::uint8_t instruction) {
        Packet p = random();
        p[0] = command;
        p[1] = instruction;
        return p;
    };
    const auto scroll = [&](std::uint8_t instruction) {
        Packet p = withData(9, instruction);
        const int h = below(4);
        const int v = below(4);
        p[5] = static_cast<std::uint8_t>((h << 4) | below(16) | (byte() & 0xC0));
        p[6] = static_cast<std::uint8_t>((v << 4) | below(16) | (byte() & 0xC0));
        const std::string name = instruction == 20 ? "scroll preset" : "scroll copy";
        if (h == 1 || h == 2) {
            ++s.kinds[name + (h == 1 ? " right" : " left")];
        }
        if (v == 1 || v == 2) {
            ++s.kinds[name + (v == 1 ? " down" : " up")];
        }
        add(name, p);
    };
    const std::set<int> known = {1, 2, 6, 20, 24, 28, 30, 31, 38};

    add("memory preset", withData(9, 1));
    add("colour table low", withData(9, 30));
    add("colour table high", withData(9, 31));
    while (s.packets.size() < count) {
        const unsigned r = below(100);
        if (r < 28) {
            Packet p = withData(9, 6);
            p[6] = below(18);
            p[7] = below(50);
            add("tile normal", p);
        } else if (r < 46) {
            Packet p = withData(9, 38);
            p[6] = below(18);
            p[7] = below(50);
            add("tile xor", p);
        } else if (r < 58) {
            add("empty", Packet{});
        } else if (r < 62) {
            scroll(20);
        } else if (r < 66) {
            scroll(24);
        } else if (r < 69) {
            add("colour table low", withData(9, 30));
        } else if (r < 72) {
            add("colour table high", withData(9, 31));
        } else if (r < 73) {
            add("memory preset", withData(9, 1));
        } else if (r < 75) {
            add("border preset", withData(9, 2));
        } else if (r < 77) {
            add("transparent colour", withData(9, 28));
        } else if (r < 80) {
            std::uint8_t instruction = byte();
            while (known.count(instruction & 0x3F) != 0) {
                instruction = byte();
            }
            add("unknown instruction", withData(9, instruction));
        } else if (r < 83) {
            std::uint8_t command = byte();
            while ((command & 0x3F) == 9) {
                command = byte();
            }
            add("unknown command", withData(command, byte()));
        } else if (r < 88) {
            Packet p = withData(9, below(2) == 0 ? 6 : 38);
            if (below(2) == 0) {
                p[6] = static_cast<std::uint8_t>(18 + below(14));
            } else {
                p[7] = static_cast<std::uint8_t>(50 + below(14));
            }
            add("tile off the screen", p);
        } else if (r < 93) {
            add("random bytes", random());
        } else {
            Packet p = withData(9, 6);
            p[0] = static_cast<std::uint8_t>(0x09 | (byte() & 0xC0));
            p[1] = static_cast<std::uint8_t>(38 | (byte() & 0xC0));
            add("high bits set", p);
        }
    }
    return s;
}

TEST(CdgRenderer, EveryWayOfReachingATimeShowsTheSameFrame)
{
    constexpr std::size_t kPackets = 7000;
    const Stream stream = everyInstructionStream(kPackets);
    for (const char* kind :
         {"memory preset", "border preset", "tile normal", "tile xor", "scroll preset right",
          "scroll preset left", "scroll preset down", "scroll preset up", "scroll copy right",
          "scroll copy left", "scroll copy down", "scroll copy up", "colour table low",
          "colour table high", "transparent colour", "unknown instruction", "unknown command",
          "tile off the screen", "random bytes", "high bits set", "empty"}) {
        EXPECT_GT(stream.kinds.count(kind) == 0 ? 0 : stream.kinds.at(kind), 2) << kind;
    }
    TempDir dir;
    std::vector<std::uint8_t> bytes = bytesOf(stream.packets);
    bytes.insert(bytes.end(), {9, 1, 0, 0, 7, 7, 7, 7, 7, 7, 7}); // a partial packet is dropped
    const std::string file = dir.write("every.cdg", bytes);

    // Times in the middle of a packet's slot, so that packet k is the last one shown.
    std::mt19937 rng(7);
    std::set<std::uint64_t> lastShown = {0,    1,    2,    100,  1498, 1499, 1500, 1501, 2999,
                                         3000, 3001, 4499, 4500, 5999, 6000, 6998, 6999};
    while (lastShown.size() < 40) {
        lastShown.insert(rng() % kPackets);
    }
    const auto timeOf = [](std::uint64_t k) { return (static_cast<double>(k) + 0.5) / 300.0; };

    std::map<std::uint64_t, Frame> want;
    std::map<std::uint64_t, std::uint64_t> wantContent;
    {
        Replay replay;
        std::uint64_t applied = 0;
        for (const std::uint64_t k : lastShown) {
            while (applied <= k) {
                replay.apply(stream.packets[applied++]);
            }
            want[k] = replay.rgba();
            wantContent[k] = replay.contentPixels();
        }
    }
    const auto check = [&](CdgRenderer& r, std::uint64_t k, const char* how) {
        ASSERT_TRUE(r.render(timeOf(k)));
        const auto got = r.rgba();
        EXPECT_TRUE(std::equal(got.begin(), got.end(), want[k].begin(), want[k].end()))
            << how << ": frame after packet " << k;
        EXPECT_EQ(r.contentPixels(), wantContent[k]) << how << ": content after packet " << k;
    };

    {
        SCOPED_TRACE("forward at 30 frames per second");
        CdgRenderer r;
        ASSERT_TRUE(r.load(file));
        std::set<double> times;
        for (int frame = 0; frame <= static_cast<int>(kPackets / 10); ++frame) {
            times.insert(frame / 30.0);
        }
        for (const std::uint64_t k : lastShown) {
            times.insert(timeOf(k));
        }
        std::size_t checked = 0;
        for (const double t : times) {
            const auto k = static_cast<std::uint64_t>(t * 300);
            if (lastShown.count(k) != 0 && t == timeOf(k)) {
                check(r, k, "forward");
                ++checked;
            } else {
                ASSERT_TRUE(r.render(t));
            }
        }
        EXPECT_EQ(checked, lastShown.size());
        ASSERT_TRUE(r.render(1000));
        const auto end = r.rgba();
        EXPECT_TRUE(std::equal(end.begin(), end.end(), want[kPackets - 1].begin()))
            << "beyond the end every whole packet is shown";
    }
    {
        SCOPED_TRACE("seeking backward");
        CdgRenderer r;
        ASSERT_TRUE(r.load(file));
        for (auto k = lastShown.rbegin(); k != lastShown.rend(); ++k) {
            check(r, *k, "backward");
        }
    }
    std::vector<std::uint64_t> shuffled(lastShown.begin(), lastShown.end());
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    {
        SCOPED_TRACE("after prepareSeekCheckpoints");
        CdgRenderer r;
        ASSERT_TRUE(r.load(file));
        ASSERT_TRUE(r.prepareSeekCheckpoints({}));
        std::vector<std::uint64_t> at;
        for (const auto& c : r.checkpoints()) {
            at.push_back(c.packetIndex);
        }
        EXPECT_EQ(at, (std::vector<std::uint64_t>{1500, 3000, 4500, 6000}));
        const auto shown = r.rgba();
        EXPECT_TRUE(std::equal(shown.begin(), shown.end(), want[0].begin())) << "shows packet 0";
        for (const std::uint64_t k : shuffled) {
            check(r, k, "prepared, random order");
        }
    }
    {
        SCOPED_TRACE("random order with checkpoints taken along the way");
        CdgRenderer r;
        ASSERT_TRUE(r.load(file));
        for (const std::uint64_t k : shuffled) {
            check(r, k, "unprepared, random order");
        }
        std::uint64_t previous = 0;
        for (const auto& c : r.checkpoints()) {
            EXPECT_GT(c.packetIndex, previous);
            EXPECT_EQ(c.packetIndex % 1500, 0u);
            previous = c.packetIndex;
        }
        EXPECT_EQ(r.checkpoints().size(), 4u);
    }
}

// Rendering after every packet redraws only what each packet touched; the
// picture, its content count and its version must still match a full replay.
TEST(CdgRenderer, RenderingAfterEveryPacketMatchesAFullReplay)
{
    constexpr std::size_t kPackets = 1500;
    const Stream stream = everyInstructionStream(kPackets);
    TempDir dir;
    const std::string file = dir.write("every-packet.cdg", bytesOf(stream.packets));
    CdgRenderer r;
    ASSERT_TRUE(r.load(file));
    Replay replay;
    Frame previous;
    Frame want(kCdgRgbaBytes);
    std::uint64_t versions = 0;
    for (std::size_t k = 0; k < kPackets; ++k) {
        replay.apply(stream.packets[k]);
        ASSERT_TRUE(r.render((static_cast<double>(k) + 0.5) / 300.0));
        for (std::size_t pixel = 0; pixel < kCdgScreenBytes; ++pixel) {
            const std::uint8_t* rgb = &replay.palette[3 * (replay.screen[pixel] & 0x0F)];
            std::copy(rgb, rgb + 3, want.begin() + static_cast<std::ptrdiff_t>(4 * pixel));
            want[4 * pixel + 3] = 255;
        }
        const auto got = r.rgba();
        ASSERT_TRUE(std::equal(got.begin(), got.end(), want.begin(), want.end()))
            << "frame after packet " << k;
        // The replay's own count, by colour rather than by palette entry.
        std::array<std::uint64_t, 16> perEntry{};
        for (const std::uint8_t pixel : replay.screen) {
            ++perEntry[pixel & 0x0F];
        }
        std::map<std::array<std::uint8_t, 3>, std::uint64_t> byColour;
        for (std::size_t e = 0; e < perEntry.size(); ++e) {
            byColour[{replay.palette[3 * e], replay.palette[3 * e + 1], replay.palette[3 * e + 2]}] += perEntry[e];
        }
        std::uint64_t dominant = 0;
        for (const auto& [colour, count] : byColour) {
            dominant = std::max(dominant, count);
        }
        ASSERT_EQ(r.contentPixels(), kCdgScreenBytes - dominant) << "content after packet " << k;
        if (want != previous) {
            ++versions;
        }
        ASSERT_EQ(r.frameVersion(), versions) << "a new version exactly when the picture changed, packet " << k;
        previous = want;
    }
}

// Which packets a renderer may treat as touching a single tile.
TEST(CdgPacketTile, OnlyTileBlocksNameATile)
{
    struct Case {
        const char* name;
        Packet packet;
        std::optional<CdgTile> want;
    };
    Packet highBits = tile(1, 2, 3, 4, 0);
    highBits[0] |= 0xC0;
    highBits[1] |= 0xC0;
    highBits[6] |= 0xE0;
    highBits[7] |= 0xC0;
    const Case kCases[] = {
        {"normal tile", tile(1, 2, 17, 49, 0x3F), CdgTile{17, 49}},
        {"xor tile", packet(9, 38, {1, 2, 5, 6}), CdgTile{5, 6}},
        {"high bits of command, instruction, row and column ignored", highBits, CdgTile{3, 4}},
        {"tile below the screen named as given", tile(1, 2, 31, 0, 0), CdgTile{31, 0}},
        {"tile right of the screen named as given", tile(1, 2, 0, 63, 0), CdgTile{0, 63}},
        {"memory preset", packet(9, 1, {3}), std::nullopt},
        {"border preset", packet(9, 2, {3}), std::nullopt},
        {"scroll copy", packet(9, 24, {0, 0x10, 0}), std::nullopt},
        {"colour table", packet(9, 30, {}), std::nullopt},
        {"tile instruction of another command", packet(8, 6, {1, 2, 3, 4}), std::nullopt},
        {"empty packet", Packet{}, std::nullopt},
    };
    for (const Case& c : kCases) {
        const std::optional<CdgTile> got = cdgPacketTile(c.packet);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(got->row, c.want->row) << c.name;
            EXPECT_EQ(got->column, c.want->column) << c.name;
        }
    }
    const Packet p = tile(1, 2, 3, 4, 0);
    EXPECT_FALSE(cdgPacketTile(std::span<const std::uint8_t>(p.data(), 23))) << "short packet";
}

TEST(CdgRenderer, CheckpointsSitAtIntervalMultiples)
{
    TempDir dir;
    {
        const std::string file = dir.sparse("4000.cdg", 4000 * 24);
        CdgRenderer walked;
        ASSERT_TRUE(walked.load(file));
        for (const double t : {20.0, 1.0, 13.0, 0.0, 6.0, 20.0}) {
            ASSERT_TRUE(walked.render(t));
        }
        ASSERT_EQ(walked.checkpoints().size(), 2u) << "playing back and forth never duplicates";
        EXPECT_EQ(walked.checkpoints()[0].packetIndex, 1500u);
        EXPECT_EQ(walked.checkpoints()[1].packetIndex, 3000u);
        ASSERT_TRUE(walked.prepareSeekCheckpoints({}));
        EXPECT_EQ(walked.checkpoints().size(), 2u) << "preparing again adds nothing";

        CdgRenderer early;
        ASSERT_TRUE(early.load(file));
        ASSERT_TRUE(early.render(5.5)); // packet 1650
        ASSERT_EQ(early.checkpoints().size(), 1u);
        ASSERT_TRUE(early.prepareSeekCheckpoints({}));
        ASSERT_EQ(early.checkpoints().size(), 2u) << "the pass completes the list in order";
        EXPECT_EQ(early.checkpoints()[1].packetIndex, 3000u);
    }
    struct Case {
        std::uint64_t packets;
        std::uint64_t interval;
        std::size_t checkpoints;
        int asks;
    };
    // The callback is asked before packets 0, 1500, 3000, ... and once at the end.
    const Case kCases[] = {
        {192000, 1500, 128, 129},
        {192001, 1501, 127, 130},
    };
    for (const Case& c : kCases) {
        const std::string file = dir.sparse("long.cdg", c.packets * 24 + 5);
        CdgRenderer r;
        ASSERT_TRUE(r.load(file));
        EXPECT_EQ(r.checkpointInterval(), c.interval) << c.packets;
        int asked = 0;
        ASSERT_TRUE(r.prepareSeekCheckpoints([&] {
            ++asked;
            return false;
        }));
        EXPECT_EQ(asked, c.asks) << c.packets << ": every 1500 packets whatever the interval";
        ASSERT_EQ(r.checkpoints().size(), c.checkpoints) << c.packets;
        for (std::size_t i = 0; i < r.checkpoints().size(); ++i) {
            EXPECT_EQ(r.checkpoints()[i].packetIndex, (i + 1) * c.interval) << c.packets;
        }
    }
    CdgRenderer big;
    ASSERT_TRUE(big.load(dir.sparse("million.cdg", 1000000 * 24)));
    EXPECT_EQ(big.checkpointInterval(), 7813u);
    ASSERT_TRUE(big.load(dir.sparse("4000.cdg", 4000 * 24)));
    EXPECT_EQ(big.checkpointInterval(), 1500u) << "every load sets the interval again";
}

TEST(CdgRenderer, Cancellation)
{
    TempDir dir;
    std::vector<Packet> packets(4000, tile(0, 3, 2, 2, 0x2A));
    packets[0] = packet(9, 1, {15});
    const std::string file = dir.write("cancel.cdg", bytesOf(packets));
    const auto allWhite = [](const CdgRenderer& r) {
        const auto f = r.rgba();
        return std::all_of(f.begin(), f.end(), [](std::uint8_t b) { return b == 255; });
    };

    struct Case {
        const char* name;
        int cancelOnCall; // 0: never
        bool want;
        std::vector<std::uint64_t> checkpoints;
    };
    const Case kCases[] = {
        {"cancelled at once", 1, false, {}},
        {"cancelled at packet 3000", 3, false, {1500, 3000}},
        {"cancelled after a complete pass", 4, false, {1500, 3000}},
        {"not cancelled", 0, true, {1500, 3000}},
    };
    for (const Case& c : kCases) {
        CdgRenderer r;
        ASSERT_TRUE(r.load(file));
        int calls = 0;
        EXPECT_EQ(r.prepareSeekCheckpoints([&] { return ++calls == c.cancelOnCall; }), c.want) << c.name;
        std::vector<std::uint64_t> at;
        for (const auto& cp : r.checkpoints()) {
            at.push_back(cp.packetIndex);
        }
        EXPECT_EQ(at, c.checkpoints) << c.name;
        EXPECT_TRUE(allWhite(r)) << c.name << ": shows packet 0";
        ASSERT_TRUE(r.render(5)) << c.name << ": still usable";
        EXPECT_FALSE(allWhite(r)) << c.name;
    }
    CdgRenderer empty;
    EXPECT_FALSE(empty.prepareSeekCheckpoints({})) << "nothing loaded";
    CdgRenderer withoutCallback;
    ASSERT_TRUE(withoutCallback.load(file));
    EXPECT_TRUE(withoutCallback.prepareSeekCheckpoints({}));
}

TEST(CdgRenderer, LoadRefusals)
{
    TempDir dir;
    const Packet white = packet(9, 1, {15});
    std::vector<std::uint8_t> one(white.begin(), white.end());
    std::vector<std::uint8_t> oneAndPart = one;
    oneAndPart.insert(oneAndPart.end(), {9, 1, 3, 0, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3});
    const std::string valid = dir.write("valid.cdg", one);
    const std::string link = dir.path("link.cdg");
    std::filesystem::create_symlink(valid, link);
    const std::string fifo = dir.path("fifo.cdg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path("folder.cdg"));

    struct Case {
        const char* name;
        std::string path;
        bool want;
    };
    const Case kCases[] = {
        {"one packet", valid, true},
        {"one packet and a partial one", dir.write("47.cdg", oneAndPart), true},
        {"23 bytes", dir.write("23.cdg", std::vector<std::uint8_t>(23, 0)), false},
        {"empty", dir.write("empty.cdg", {}), false},
        {"64 MiB", dir.sparse("64m.cdg", 67108864), true},
        {"64 MiB and a byte", dir.sparse("64m1.cdg", 67108865), false},
        {"symbolic link to a valid file", link, false},
        {"FIFO", fifo, false},
        {"directory", dir.path("folder.cdg"), false},
        {"missing", dir.path("missing.cdg"), false},
        {"empty path", "", false},
        {"NUL inside the path", valid + std::string(1, '\0') + "x", false},
    };
    const std::string earlier = dir.sparse("earlier.cdg", 3000 * 24);
    for (const Case& c : kCases) {
        CdgRenderer r;
        ASSERT_TRUE(r.load(earlier));
        ASSERT_TRUE(r.prepareSeekCheckpoints({}));
        ASSERT_EQ(r.checkpoints().size(), 2u);
        EXPECT_EQ(r.load(c.path), c.want) << c.name;
        EXPECT_EQ(r.loaded(), c.want) << c.name;
        EXPECT_TRUE(r.checkpoints().empty()) << c.name << ": checkpoints of the earlier file are gone";
        if (!c.want) {
            EXPECT_FALSE(r.render(1)) << c.name;
            const auto f = r.rgba();
            for (std::size_t i = 0; i < f.size(); i += 4) {
                ASSERT_EQ(f[i] + f[i + 1] + f[i + 2], 0) << c.name << ": cleared picture";
                ASSERT_EQ(f[i + 3], 255) << c.name;
            }
        }
    }

    CdgRenderer partial;
    ASSERT_TRUE(partial.load(dir.path("47.cdg")));
    ASSERT_TRUE(partial.render(100));
    const auto f = partial.rgba();
    EXPECT_TRUE(std::all_of(f.begin(), f.end(), [](std::uint8_t b) { return b == 255; }))
        << "the single whole packet is shown and the partial one dropped";
}

TEST(CdgRenderer, FileChangingWhileReadIsRefused)
{
    TempDir dir;
    const std::vector<std::uint8_t> content(48, 9);
    struct Case {
        const char* name;
        void (*change)(const std::string& file);
        bool want;
    };
    const Case kCases[] = {
        {"unchanged", [](const std::string&) {}, true},
        {"grows", [](const std::string& file) {
             std::ofstream(file, std::ios::binary | std::ios::app) << "more";
         }, false},
        {"shrinks", [](const std::string& file) { std::filesystem::resize_file(file, 10); }, false},
    };
    for (const Case& c : kCases) {
        const std::string file = dir.write("changing.cdg", content);
        std::vector<std::uint8_t> bytes(3, 1);
        EXPECT_EQ(detail::readCdgFile(file, bytes, [&] { c.change(file); }), c.want) << c.name;
        EXPECT_EQ(bytes, c.want ? content : std::vector<std::uint8_t>{}) << c.name;
    }
}

// Packet i paints tile i (row i / 50, column i % 50) white.
std::vector<Packet> tilePerPacket(std::size_t count)
{
    std::vector<Packet> packets;
    for (std::size_t i = 0; i < count; ++i) {
        packets.push_back(tile(0, 15, static_cast<std::uint8_t>(i / 50), static_cast<std::uint8_t>(i % 50), 0x3F));
    }
    return packets;
}

// How many tiles are shown; fails the test unless they are tiles 0..n-1.
std::size_t tilesShown(const CdgRenderer& r)
{
    const auto f = r.rgba();
    std::size_t shown = 0;
    for (std::size_t i = 0; i < 900; ++i) {
        const std::size_t x = (i % 50) * 6 + 3;
        const std::size_t y = (i / 50) * 12 + 5;
        const bool white = f[(y * kCdgWidth + x) * 4] == 255;
        if (white) {
            EXPECT_EQ(shown, i) << "tile " << i << " shown after a gap";
            ++shown;
        }
    }
    return shown;
}

TEST(CdgRenderer, TimeSelectsThePackets)
{
    TempDir dir;
    const std::string file = dir.write("tiles.cdg", bytesOf(tilePerPacket(900)));
    CdgRenderer r;
    ASSERT_TRUE(r.load(file));
    struct Case {
        double seconds;
        std::size_t tiles;
    };
    const Case kCases[] = {
        {0.5, 151},  {0.2, 61},  {-1, 1},    {kNaN, 1},     {kInf, 1},   {-kInf, 1},
        {0, 1},      {2.995, 899}, {2.999, 900}, {3.0, 900}, {1e300, 900}, {1.0 / 300, 2},
        {0.2, 61},
    };
    for (const Case& c : kCases) {
        ASSERT_TRUE(r.render(c.seconds));
        EXPECT_EQ(tilesShown(r), c.tiles) << c.seconds;
    }
}

TEST(CdgRenderer, FrameVersionMovesOnlyWithThePicture)
{
    TempDir dir;
    CdgRenderer r;
    EXPECT_FALSE(r.loaded());
    EXPECT_FALSE(r.render(0)) << "nothing loaded";
    EXPECT_EQ(r.frameVersion(), 0u);
    EXPECT_EQ(r.rgba().size(), kCdgRgbaBytes);
    EXPECT_TRUE(std::all_of(r.rgba().begin(), r.rgba().end(), [](std::uint8_t b) { return b == 0; }))
        << "transparent black before any load";

    r.clear();
    EXPECT_EQ(r.frameVersion(), 1u) << "the cleared picture is opaque black";
    for (std::size_t i = 0; i < kCdgRgbaBytes; i += 4) {
        ASSERT_EQ(r.rgba()[i + 3], 255);
    }
    r.clear();
    EXPECT_EQ(r.frameVersion(), 1u);

    // Packet 1 repaints tile 0 with the colours it already has.
    std::vector<Packet> packets = tilePerPacket(3);
    packets[1] = packets[0];
    ASSERT_TRUE(r.load(dir.write("repaint.cdg", bytesOf(packets))));
    EXPECT_EQ(r.frameVersion(), 1u) << "loading shows nothing new until a render";
    ASSERT_TRUE(r.render(0));
    EXPECT_EQ(r.frameVersion(), 2u);
    ASSERT_TRUE(r.render(0));
    EXPECT_EQ(r.frameVersion(), 2u) << "the same time again";
    ASSERT_TRUE(r.render(1.5 / 300));
    EXPECT_EQ(r.frameVersion(), 2u) << "a repaint with the same colours";
    ASSERT_TRUE(r.render(1));
    EXPECT_EQ(r.frameVersion(), 3u);
    ASSERT_TRUE(r.render(0));
    EXPECT_EQ(r.frameVersion(), 4u) << "going back shows an older picture";
}

TEST(CdgRenderer, ContentPixelsMergeEntriesOfTheSameColour)
{
    TempDir dir;
    // Entries 0 and 1 red, entry 2 green; a tile of 36 pixels of entry 1 and
    // 36 of entry 2 on a screen of entry 0.
    const std::vector<Packet> packets = {
        packet(9, 1, {0}),
        packet(9, 30, {0x3C, 0x00, 0x3C, 0x00, 0x03, 0x30}),
        tile(1, 2, 5, 5, 0b111000),
    };
    CdgRenderer r;
    ASSERT_TRUE(r.load(dir.write("content.cdg", bytesOf(packets))));
    ASSERT_TRUE(r.render(0));
    EXPECT_EQ(r.contentPixels(), 0u);
    ASSERT_TRUE(r.render(10));
    EXPECT_EQ(r.contentPixels(), 36u) << "entry 1 counts with entry 0 as one red";
    const auto f = r.rgba();
    const std::size_t pixel = (5 * 12 * kCdgWidth + 5 * 6) * 4;
    EXPECT_EQ((std::array<std::uint8_t, 4>{f[pixel], f[pixel + 1], f[pixel + 2], f[pixel + 3]}),
              (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
}

} // namespace
} // namespace fenk::core
