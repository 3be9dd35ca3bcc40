#pragma once

// The MP4 item list ("ilst") as this library models it: items in file order,
// duplicates and mixed data-atom kinds kept, each with a four-character or a
// freeform (mean and name) identity; its reading from the caller stream, its
// generic view under the media field kinds, its inspection document and the
// edit that writes it back. Any thread; nothing is kept between calls.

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
inline constexpr std::string_view kNumber = "MP4 numeric values must be 0–65535";
inline constexpr std::string_view kTotal = "MP4 totals must be 0–65535";
inline constexpr std::string_view kBpmTotal = "BPM cannot have a total";
inline constexpr std::string_view kNotWritable = " has unsupported data; original preserved";
inline constexpr std::string_view kMultiNotWritable = "Multiple-value field contains unsupported data";
inline constexpr std::string_view kTooManyCustom = "At most 128 custom edits are supported";
inline constexpr std::string_view kDuplicateCustom = "Duplicate MP4 custom identity";
inline constexpr std::string_view kArtworkArray = "Artwork must be an array";
inline constexpr std::string_view kArtworkCount = "At most 64 pictures are supported";
inline constexpr std::string_view kPictureFields =
    "MP4 pictures have no type or description; use Other and an empty description";
inline constexpr std::string_view kReadOnlySource =
    "MP4 locale/flags or unmodeled child data require a preserving adapter; original retained";
inline constexpr std::string_view kReadOnlyWarning =
    "Localized/flagged or unmodeled MP4 child data is read only. Unchanged copies keep exact bytes; editing is "
    "unavailable until its preserving adapter exists.";
inline constexpr std::string_view kReadbackMismatch =
    "MP4 native atom readback mismatch; staged stream must not be published";
// An identity stored in more than one item: an edit cannot tell which copy
// it means, and replacing the item would drop the others, so those items are
// read only; the writer keeps every copy as stored, so the rest stays
// editable.
inline constexpr std::string_view kRepeated = " is stored more than once in this MP4 file; original preserved";
inline constexpr std::string_view kRepeatedWarning = ": stored more than once; read only";
inline constexpr std::size_t kMaxCustomEdits = 128;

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
    std::uint8_t width = 0;   // integers and booleans: stored bytes; 0 lets the writer choose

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

// The item list of the whole stream after a fresh box-tree check; empty
// when the file has none.
Result<ItemList> native(media::Stream& stream);
// Every item of the identity removed; a non-empty list appended as one item
// of UTF-8 text atoms.
void replace_text(ItemList& items, const Ident& ident, const std::vector<std::string>& strings);
// The list as the writer stores it: UTF-16 text becomes type-2 data of
// UTF-16 big-endian bytes; everything else, order and repeats included, is
// kept.
ItemList for_writer(const ItemList& items);
// Identities held by more than one item, in the order they first occur.
std::vector<Ident> repeated(const ItemList& items);

// The MP4 request: the box tree is checked, the item list read, an edit
// applied and written back through the stream, and the final list
// inspected. A failure after writing began leaves a stream to discard.
Result<Value> process(media::Stream& stream, const Value* edit);

} // namespace fenk_tagloom::ilst
