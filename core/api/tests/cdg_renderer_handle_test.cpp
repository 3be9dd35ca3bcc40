#include "core/api/fenk_api.h"

#include "core/api/cdg_renderer_handle.h"
#include "core/api/tests/api_test_files.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using fenk::core::testing::TempFolder;

struct Destroy {
    void operator()(fenk_cdg_renderer* renderer) const { fenk_cdg_renderer_destroy(renderer); }
};
using Renderer = std::unique_ptr<fenk_cdg_renderer, Destroy>;

constexpr int kWidth = 300;
constexpr int kHeight = 216;
constexpr std::size_t kPacketBytes = 24;

using Packet = std::array<std::uint8_t, kPacketBytes>;

// TV-graphics packets: command 9, the instruction, then 16 data bytes.
Packet packet(std::uint8_t instruction, std::initializer_list<std::uint8_t> data)
{
    Packet p{};
    p[0] = 9;
    p[1] = instruction;
    std::copy(data.begin(), data.end(), p.begin() + 4);
    return p;
}

// Colours 1 red and 2 green; 0 stays black.
Packet colourTable() { return packet(30, {0x00, 0x00, 0x3C, 0x00, 0x03, 0x30}); }

// A solid 6 x 12 tile in `colour` at tile row and column; with `exclusiveOr`
// the colour is combined with what is there.
Packet tile(std::uint8_t colour, std::uint8_t row, std::uint8_t column, bool exclusiveOr = false)
{
    Packet p = packet(exclusiveOr ? 38 : 6, {0, colour, row, column});
    std::fill(p.begin() + 8, p.begin() + 20, std::uint8_t{0x3F});
    return p;
}

struct Drawing {
    std::size_t packetIndex;
    Packet packet;
};

// `count` packets, empty except the colour table first and the drawings.
std::string stream(std::size_t count, const std::vector<Drawing>& drawings)
{
    std::vector<Packet> packets(count);
    packets[0] = colourTable();
    for (const Drawing& d : drawings) {
        packets[d.packetIndex] = d.packet;
    }
    std::string bytes;
    for (const Packet& p : packets) {
        bytes.append(reinterpret_cast<const char*>(p.data()), p.size());
    }
    return bytes;
}

struct Block {
    int row;
    int column;
    std::array<std::uint8_t, 3> rgb;
};

// The frame the renderer must show: opaque black with these tiles drawn.
std::vector<std::uint8_t> frameWith(const std::vector<Block>& blocks)
{
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(kWidth * kHeight * 4), 0);
    for (std::size_t i = 3; i < frame.size(); i += 4) {
        frame[i] = 255;
    }
    for (const Block& b : blocks) {
        for (int y = b.row * 12; y < b.row * 12 + 12; ++y) {
            for (int x = b.column * 6; x < b.column * 6 + 6; ++x) {
                std::copy(b.rgb.begin(), b.rgb.end(),
                          frame.begin() + (static_cast<std::ptrdiff_t>(y) * kWidth + x) * 4);
            }
        }
    }
    return frame;
}

std::vector<std::uint8_t> frameOf(const fenk_cdg_renderer* renderer)
{
    const std::uint8_t* rgba = fenk_cdg_renderer_rgba(renderer);
    if (rgba == nullptr) {
        return {};
    }
    return {rgba, rgba + fenk_cdg_renderer_rgba_size(renderer)};
}

constexpr std::array<std::uint8_t, 3> kRed{255, 0, 0};
constexpr std::array<std::uint8_t, 3> kGreen{0, 255, 0};

// Red at 1 s, turned green by an exclusive or at 2 s, and a second red tile
// at 7 s; the streams below hold 700 (2.3 s) or 4000 packets (13.3 s).
const std::vector<Drawing> kDrawings = {
    {300, tile(1, 1, 1)},
    {600, tile(3, 1, 1, true)},
    {2100, tile(1, 5, 10)},
};

TEST(CdgRendererHandle, FreshRenderer)
{
    const Renderer r(fenk_cdg_renderer_create());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(fenk_cdg_renderer_width(r.get()), 300);
    EXPECT_EQ(fenk_cdg_renderer_height(r.get()), 216);
    EXPECT_EQ(fenk_cdg_renderer_rgba_size(r.get()), 259200);
    EXPECT_EQ(fenk_cdg_renderer_frame_version(r.get()), 0u);
    EXPECT_EQ(fenk_cdg_renderer_content_pixels(r.get()), 0);
    EXPECT_EQ(fenk_cdg_renderer_render(r.get(), 0.0), 0);
    EXPECT_EQ(fenk_cdg_renderer_prepare_seek_checkpoints(r.get(), nullptr, nullptr), 0);
    EXPECT_EQ(frameOf(r.get()), std::vector<std::uint8_t>(259200, 0));
}

TEST(CdgRendererHandle, RendersAGeneratedStream)
{
    const TempFolder folder;
    const std::string file = folder.write("song.cdg", stream(4000, kDrawings));
    const Renderer r(fenk_cdg_renderer_create());
    ASSERT_EQ(fenk_cdg_renderer_load(r.get(), file.c_str()), 1);

    struct Step {
        const char* name;
        double seconds;
        std::vector<Block> want;
        int wantContent;
    };
    const Step kSteps[] = {
        {"time 0 shows the cleared screen", 0.0, {}, 0},
        {"just before the first tile", 299.0 / 300.0 - 1e-9, {}, 0},
        {"the first tile at 1 s", 1.0, {{1, 1, kRed}}, 72},
        {"the exclusive or at 2 s", 2.0, {{1, 1, kGreen}}, 72},
        {"back to 1.5 s", 1.5, {{1, 1, kRed}}, 72},
        {"both tiles at 7 s", 7.0, {{1, 1, kGreen}, {5, 10, kRed}}, 144},
        {"past the end shows the last frame", 1e6, {{1, 1, kGreen}, {5, 10, kRed}}, 144},
        {"negative time is time 0", -5.0, {}, 0},
        {"NaN is time 0", std::numeric_limits<double>::quiet_NaN(), {}, 0},
        {"infinity is time 0", std::numeric_limits<double>::infinity(), {}, 0},
    };
    for (const Step& s : kSteps) {
        EXPECT_EQ(fenk_cdg_renderer_render(r.get(), s.seconds), 1) << s.name;
        EXPECT_EQ(frameOf(r.get()), frameWith(s.want)) << s.name;
        EXPECT_EQ(fenk_cdg_renderer_content_pixels(r.get()), s.wantContent) << s.name;
    }
}

TEST(CdgRendererHandle, FrameVersionCountsChanges)
{
    const TempFolder folder;
    const std::string file = folder.write("song.cdg", stream(4000, kDrawings));
    const Renderer r(fenk_cdg_renderer_create());
    ASSERT_EQ(fenk_cdg_renderer_load(r.get(), file.c_str()), 1);
    // Loading shows the cleared screen, opaque black: one change from the
    // transparent frame of a new renderer.
    const std::uint64_t first = fenk_cdg_renderer_frame_version(r.get());
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(frameOf(r.get()), frameWith({}));
    ASSERT_EQ(fenk_cdg_renderer_render(r.get(), 0.5), 1);
    EXPECT_EQ(fenk_cdg_renderer_frame_version(r.get()), first);
    ASSERT_EQ(fenk_cdg_renderer_render(r.get(), 0.5), 1);
    EXPECT_EQ(fenk_cdg_renderer_frame_version(r.get()), first);
    ASSERT_EQ(fenk_cdg_renderer_render(r.get(), 0.9), 1);
    EXPECT_EQ(fenk_cdg_renderer_frame_version(r.get()), first);
    ASSERT_EQ(fenk_cdg_renderer_render(r.get(), 1.2), 1);
    EXPECT_EQ(fenk_cdg_renderer_frame_version(r.get()), first + 1);
    ASSERT_EQ(fenk_cdg_renderer_render(r.get(), 1.2), 1);
    EXPECT_EQ(fenk_cdg_renderer_frame_version(r.get()), first + 1);
}

int countingCancel(void* user)
{
    auto* calls = static_cast<std::vector<int>*>(user);
    const int cancelAt = (*calls)[0];
    calls->push_back(static_cast<int>(calls->size()));
    // Entry 0 holds the call that cancels (0: never).
    return cancelAt != 0 && static_cast<int>(calls->size()) - 1 >= cancelAt ? 1 : 0;
}

TEST(CdgRendererHandle, SeekCheckpoints)
{
    const TempFolder folder;
    const std::string file = folder.write("song.cdg", stream(4000, kDrawings));

    // Polled at packets 0, 1500 and 3000 and once at the end.
    std::vector<int> calls{0};
    const Renderer r(fenk_cdg_renderer_create());
    ASSERT_EQ(fenk_cdg_renderer_load(r.get(), file.c_str()), 1);
    EXPECT_EQ(fenk_cdg_renderer_prepare_seek_checkpoints(r.get(), countingCancel, &calls), 1);
    EXPECT_EQ(calls.size(), 1u + 4u);
    ASSERT_EQ(r->renderer.checkpoints().size(), 2u);
    EXPECT_EQ(r->renderer.checkpoints()[0].packetIndex, 1500u);
    EXPECT_EQ(r->renderer.checkpoints()[1].packetIndex, 3000u);
    // After the pass the frame at time 0 is shown.
    EXPECT_EQ(frameOf(r.get()), frameWith({}));

    // Backwards from 13 s to 7 s starts at the 1500-packet checkpoint and
    // must show what a straight replay shows.
    ASSERT_EQ(fenk_cdg_renderer_render(r.get(), 13.0), 1);
    ASSERT_EQ(fenk_cdg_renderer_render(r.get(), 7.0), 1);
    const Renderer straight(fenk_cdg_renderer_create());
    ASSERT_EQ(fenk_cdg_renderer_load(straight.get(), file.c_str()), 1);
    ASSERT_EQ(fenk_cdg_renderer_render(straight.get(), 7.0), 1);
    EXPECT_EQ(frameOf(r.get()), frameOf(straight.get()));
    EXPECT_EQ(frameOf(r.get()), frameWith({{1, 1, kGreen}, {5, 10, kRed}}));

    EXPECT_EQ(fenk_cdg_renderer_prepare_seek_checkpoints(r.get(), nullptr, nullptr), 1);
}

TEST(CdgRendererHandle, CancelledCheckpoints)
{
    const TempFolder folder;
    const std::string file = folder.write("song.cdg", stream(4000, kDrawings));
    struct Case {
        const char* name;
        int cancelAt; // the poll that answers non-zero
        std::size_t wantCheckpoints;
    };
    const Case kCases[] = {
        {"cancelled at the first poll", 1, 0},
        {"cancelled at packet 3000", 3, 2},
        {"cancelled at the final poll", 4, 2},
    };
    for (const Case& c : kCases) {
        std::vector<int> calls{c.cancelAt};
        const Renderer r(fenk_cdg_renderer_create());
        ASSERT_EQ(fenk_cdg_renderer_load(r.get(), file.c_str()), 1) << c.name;
        EXPECT_EQ(fenk_cdg_renderer_prepare_seek_checkpoints(r.get(), countingCancel, &calls), 0)
            << c.name;
        EXPECT_EQ(r->renderer.checkpoints().size(), c.wantCheckpoints) << c.name;
        // What was gathered stays usable.
        ASSERT_EQ(fenk_cdg_renderer_render(r.get(), 7.0), 1) << c.name;
        EXPECT_EQ(frameOf(r.get()), frameWith({{1, 1, kGreen}, {5, 10, kRed}})) << c.name;
    }
}

// A file of zeros that takes no disk space.
std::string sparseFile(const TempFolder& folder, const std::string& name, std::uint64_t size)
{
    const std::string file = folder.path(name);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        throw std::runtime_error("cannot size " + file);
    }
    ::close(fd);
    return file;
}

TEST(CdgRendererHandle, LongFileSpreadsItsCheckpoints)
{
    const TempFolder folder;
    const std::string file = sparseFile(folder, "long.cdg", 300000 * kPacketBytes);
    const Renderer r(fenk_cdg_renderer_create());
    ASSERT_EQ(fenk_cdg_renderer_load(r.get(), file.c_str()), 1);
    EXPECT_EQ(r->renderer.checkpointInterval(), 2344u);
    EXPECT_EQ(fenk_cdg_renderer_prepare_seek_checkpoints(r.get(), nullptr, nullptr), 1);
    EXPECT_GT(r->renderer.checkpoints().size(), 0u);
    EXPECT_LE(r->renderer.checkpoints().size(), 128u);
    EXPECT_EQ(r->renderer.checkpoints().front().packetIndex, 2344u);
}

TEST(CdgRendererHandle, Loading)
{
    const TempFolder folder;
    const std::string whole = stream(700, {kDrawings[0], kDrawings[1]});
    struct Case {
        const char* name;
        std::string path;
        int want;
    };
    const Case kCases[] = {
        {"empty file", folder.write("empty.cdg", ""), 0},
        {"23 bytes", folder.write("23.cdg", std::string(23, '\0')), 0},
        {"one packet", folder.write("one.cdg", std::string(24, '\0')), 1},
        {"trailing partial packet is dropped", folder.write("partial.cdg", whole + "12345"), 1},
        {"over 64 MiB", sparseFile(folder, "huge.cdg", 67108864 + 1), 0},
        {"exactly 64 MiB", sparseFile(folder, "largest.cdg", 67108864), 1},
        {"missing file", folder.path("missing.cdg"), 0},
        {"a folder", folder.path(""), 0},
        {"empty path", "", 0},
    };
    for (const Case& c : kCases) {
        const Renderer r(fenk_cdg_renderer_create());
        EXPECT_EQ(fenk_cdg_renderer_load(r.get(), c.path.c_str()), c.want) << c.name;
        EXPECT_EQ(fenk_cdg_renderer_render(r.get(), 100.0), c.want) << c.name;
    }
    // 700 whole packets and 5 bytes: the last whole packet is played.
    const Renderer r(fenk_cdg_renderer_create());
    ASSERT_EQ(fenk_cdg_renderer_load(r.get(), folder.path("partial.cdg").c_str()), 1);
    ASSERT_EQ(fenk_cdg_renderer_render(r.get(), 1000.0), 1);
    EXPECT_EQ(frameOf(r.get()), frameWith({{1, 1, kGreen}}));
}

TEST(CdgRendererHandle, RefusedPathLeavesTheRendererAlone)
{
    const TempFolder folder;
    const std::string file = folder.write("song.cdg", stream(700, {}));
    const Renderer r(fenk_cdg_renderer_create());
    ASSERT_EQ(fenk_cdg_renderer_load(r.get(), file.c_str()), 1);

    std::string damaged = file;
    damaged += '\xFF';
    const std::vector<char> unterminated(32769, 'a');
    EXPECT_EQ(fenk_cdg_renderer_load(r.get(), damaged.c_str()), 0);
    EXPECT_EQ(fenk_cdg_renderer_load(r.get(), unterminated.data()), 0);
    EXPECT_EQ(fenk_cdg_renderer_render(r.get(), 1.0), 1);

    // A readable path that fails to load clears the renderer.
    EXPECT_EQ(fenk_cdg_renderer_load(r.get(), folder.path("missing.cdg").c_str()), 0);
    EXPECT_EQ(fenk_cdg_renderer_render(r.get(), 1.0), 0);
}

TEST(CdgRendererHandle, ClearUnloads)
{
    const TempFolder folder;
    const std::string file = folder.write("song.cdg", stream(700, {kDrawings[0]}));
    const Renderer r(fenk_cdg_renderer_create());
    ASSERT_EQ(fenk_cdg_renderer_load(r.get(), file.c_str()), 1);
    ASSERT_EQ(fenk_cdg_renderer_render(r.get(), 2.0), 1);
    ASSERT_EQ(frameOf(r.get()), frameWith({{1, 1, kRed}}));
    fenk_cdg_renderer_clear(r.get());
    EXPECT_EQ(fenk_cdg_renderer_render(r.get(), 2.0), 0);
    EXPECT_EQ(fenk_cdg_renderer_prepare_seek_checkpoints(r.get(), nullptr, nullptr), 0);
    // The cleared screen: opaque black, nothing drawn.
    EXPECT_EQ(frameOf(r.get()), frameWith({}));
    EXPECT_EQ(fenk_cdg_renderer_content_pixels(r.get()), 0);
}

TEST(CdgRendererHandle, NullRenderer)
{
    EXPECT_EQ(fenk_cdg_renderer_load(nullptr, "/tmp/x.cdg"), 0);
    EXPECT_EQ(fenk_cdg_renderer_prepare_seek_checkpoints(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(fenk_cdg_renderer_render(nullptr, 1.0), 0);
    EXPECT_EQ(fenk_cdg_renderer_frame_version(nullptr), 0u);
    EXPECT_EQ(fenk_cdg_renderer_content_pixels(nullptr), 0);
    EXPECT_EQ(fenk_cdg_renderer_width(nullptr), 0);
    EXPECT_EQ(fenk_cdg_renderer_height(nullptr), 0);
    EXPECT_EQ(fenk_cdg_renderer_rgba_size(nullptr), 0);
    EXPECT_EQ(fenk_cdg_renderer_rgba(nullptr), nullptr);
    fenk_cdg_renderer_clear(nullptr);
    fenk_cdg_renderer_destroy(nullptr);
}

} // namespace
