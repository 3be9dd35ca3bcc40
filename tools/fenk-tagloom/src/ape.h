#pragma once

// The adapter of containers whose own tag is APEv2 (Monkey's Audio, Musepack,
// WavPack, and TAK through its own strict reader): the tag at the end of the
// stream (before any ID3v1 tail) is read whole with its binary and locator
// items and read-only flags, inspected, edited in memory and written back in
// place of the old tag, keeping every other byte of the stream. Any thread;
// no state.

#include "json_rules.h"
#include "result.h"
#include "stream.h"
#include "structured.h"
#include "tags.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fenk_tagloom::ape {

using structured::Value;

// Large enough to hold cover art past its own inspection bound.
inline constexpr std::uint64_t kMaxTagBytes = 33'554'432;
inline constexpr std::size_t kMaxItemBytes = 16'777'152;
inline constexpr std::size_t kMaxArtworkBytes = 16'777'216;
inline constexpr std::size_t kMaxListed = 512;
inline constexpr std::size_t kMaxApePictures = 21;

inline constexpr std::string_view kNotApe = "Not an APE-tagged container";
inline constexpr std::string_view kArtworkBounds = "Artwork exceeds 16 MiB inspection bounds";
inline constexpr std::string_view kKeyLength = "item key has an invalid length (< 2 || > 255)";
inline constexpr std::string_view kKeyCharacters = "item key contains invalid characters";
inline constexpr std::string_view kDamagedTag = "APE tag exceeds its stream or its stated size";
inline constexpr std::string_view kDamagedItem = "APE tag item exceeds its tag";
inline constexpr std::string_view kItemType = "APE tag item has an unknown value type";
inline constexpr std::string_view kItemText = "APE tag text item is not UTF-8";

enum class ItemType { Text = 0, Binary = 1, Locator = 2 };

struct Item {
    std::string key;
    ItemType type = ItemType::Text;
    std::string value;
    bool read_only = false;
    bool operator==(const Item&) const = default;
};

struct Tag {
    std::vector<Item> items;
    bool read_only = false;
};

// The tag of a stream and the bytes it takes: `start` is where its header
// (or first item) begins; a stream without a tag has `length` 0 at the point
// where a new tag goes.
struct Located {
    Tag tag;
    std::uint64_t start = 0;
    std::uint64_t length = 0;
};

extern const std::array<std::string_view, 21> kCoverArtNames;
// The reserved names as the inspection lists them, duplicates kept.
extern const std::vector<std::string> kReservedList;

// The key check every new item passes.
Status check_key(std::string_view key);
Result<Located> locate(media::Stream& stream);
// Header, items and footer; no bytes at all for a tag without items.
std::string serialise(const Tag& tag);

std::string native_key(std::string_view field, tags::ItemKind kind);
bool reserved(std::string_view name);
// (item, picture record) for each binary cover-art item, in item order.
std::vector<std::pair<Item, Value>> pictures(const std::vector<Item>& items);
Value inspect(const Tag& tag, tags::FileKind kind);

Result<Value> process(media::Stream& stream, tags::FileKind kind, const Value* edits);

} // namespace fenk_tagloom::ape
