#pragma once

// The MP4 item list ("ilst") as this library models it: items in file order,
// duplicates and mixed data-atom kinds kept, each with a four-character or a
// freeform (mean and name) identity; its reading from the caller stream, its
// generic view under the media field kinds and its inspection document.
// Any thread; nothing is kept between calls.

#include "ilst_preflight.h"
#include "result.h"
#include "stream.h"
#include "structured.h"
#include "tags.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenk_tagloom::ilst {

using structured::Value;

inline constexpr std::size_t kMaxItems = 65'536;
inline constexpr std::size_t kMaxWeight = 16'777'216;
inline constexpr std::size_t kMaxListed = 512;
inline constexpr std::size_t kMaxPictures = 64;
inline constexpr std::string_view kAppleMean = "com.apple.iTunes";

inline constexpr std::string_view kTooLarge = "MP4 metadata exceeds 16 MiB/65536 atoms";
inline constexpr std::string_view kTooManyPictures = "Embedded artwork exceeds 64 pictures";
inline constexpr std::string_view kNonText = "Atom contains non-text data; it is read only";
inline constexpr std::string_view kUseFreeform = "Use ----:namespace:name for MP4 freeform tags";
inline constexpr std::string_view kFreeformParts = "MP4 namespace/name must be nonempty and have no edge spaces";
inline constexpr std::string_view kPlainOrFreeform = "Use a plain name or ----:namespace:name";
inline constexpr std::string_view kReserved = "Reserved MP4 name; use its dedicated field";
inline constexpr std::string_view kUnreadable = "failed to parse Mp4 file";
inline constexpr std::string_view kEditUnavailable = "MP4 metadata editing is not available yet; the file was not changed";

// A four-character code (`code`, four bytes) or, when `code` is empty, a
// freeform identity.
struct Ident {
    std::string code;
    std::string mean;
    std::string name;

    bool freeform() const { return code.empty(); }
    bool operator==(const Ident&) const = default;
};

enum class AtomKind { Utf8, Utf16, Picture, SignedInteger, UnsignedInteger, Boolean, Other };

struct Atom {
    AtomKind kind = AtomKind::Other;
    std::string text;         // Utf8 and Utf16, as UTF-8
    std::string mime;         // Picture: "image/png" and the like, or empty
    std::string bytes;        // Picture: the image; Other: the stored payload
    std::int64_t number = 0;  // integers and booleans
    std::uint32_t code = 0;   // Other: the stored type code

    bool operator==(const Atom&) const = default;
};

struct Item {
    Ident ident;
    std::vector<Atom> atoms;

    bool operator==(const Item&) const = default;
};

using ItemList = std::vector<Item>;

// "©nam" (Latin-1 bytes as characters) or "----:mean:name".
std::string ident_key(const Ident& ident);
// "Utf8", "BeUnsignedInteger", "Other(99)" and so on.
std::string type_name(const Atom& atom);
// The media item kind an identity stands for (the key text compared without
// regard to ASCII case); none for an identity the reader does not know.
std::optional<tags::ItemKind> known_kind(const Ident& ident);
// The identity an item kind is stored under; none for a kind MP4 lacks.
std::optional<Ident> kind_ident(tags::ItemKind kind);

Status bounded(const ItemList& items);
Result<std::vector<std::string>> texts(const Item& item);
Result<Ident> custom_ident(std::string_view name);
bool writable(const ItemList& items, std::string_view field, tags::ItemKind kind);

// The items of the list between `payload` and `end`, strictly read.
Result<ItemList> read(media::Stream& stream, std::uint64_t payload, std::uint64_t end);
// The reader's generic tag of the list: text values under their kinds,
// numbers as decimal text, track and disc numbers with their totals.
tags::Tag generic_view(const ItemList& items);

// The inspection document; the list is not changed.
Result<Value> inspect(const ItemList& items);

// The MP4 request: the box tree is checked, the item list read and
// inspected. An edit object is refused, the stream untouched.
Result<Value> process(media::Stream& stream, const Value* edit);

} // namespace fenk_tagloom::ilst
