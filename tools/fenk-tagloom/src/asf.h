#pragma once

// The ASF adapter (WMA and WMV files): the Header Object is read whole and
// parsed into a tree of objects and attributes, inspected, edited in memory,
// rendered again and written in place over the old header. The Data object
// and everything after it are walked by their object headers only and move
// as one block when the header changes size. Any thread; no state.

#include "json_rules.h"
#include "result.h"
#include "stream.h"
#include "structured.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fenk_tagloom::asf {

using structured::Value;
using Guid = std::array<unsigned char, 16>;

inline constexpr std::uint64_t kMaxHeaderBytes = 16'777'216;
inline constexpr std::uint64_t kMaxObjectBytes = 16'777'216;
inline constexpr std::size_t kMaxEntries = 65'536;
inline constexpr std::size_t kMaxTrailingObjects = 65'536;
inline constexpr int kMaxDepth = 3;
inline constexpr std::uint64_t kMaxEditedFile = 4'294'967'296;
inline constexpr std::size_t kMaxInspectedAttributes = 512;
inline constexpr std::size_t kMaxPictures = 64;
inline constexpr std::size_t kMaxFieldChars = 65'536;

enum class AttributeSource { ContentDescription = 0, ExtendedContent = 1, Metadata = 2, MetadataLibrary = 3 };

struct Attribute {
    std::string name;  // UTF-8, never empty
    std::string bytes; // the value as stored
    std::string raw;   // the whole stored record, written back when untouched
    std::uint16_t language = 0;
    std::uint16_t stream = 0;
    std::uint16_t data_type = 0;
    AttributeSource source = AttributeSource::ExtendedContent;

    bool scoped() const { return language != 0 || stream != 0; }
    // The value as text: strings decoded, BOOL as 0 or 1, numbers in decimal.
    Result<std::string> value() const;
    bool operator==(const Attribute&) const = default;
};

struct Object;

struct Raw {
    std::string data;
    bool operator==(const Raw&) const = default;
};

// Title, author, copyright, description, rating; UTF-16LE bytes as stored.
struct ContentDescription {
    std::array<std::string, 5> strings;
    bool operator==(const ContentDescription&) const = default;
};

struct Attributes {
    AttributeSource source = AttributeSource::ExtendedContent;
    std::vector<Attribute> list;
    bool operator==(const Attributes&) const = default;
};

struct HeaderExtension {
    Guid reserved_guid{};
    std::uint16_t reserved_word = 0;
    std::vector<Object> objects;
    bool operator==(const HeaderExtension&) const;
};

using Body = std::variant<Raw, ContentDescription, Attributes, HeaderExtension>;

struct Object {
    Guid guid{};
    Body body;
    bool operator==(const Object&) const = default;
};

struct Header {
    std::vector<Object> objects;
    std::vector<std::string> warnings;
    std::uint16_t reserved = 0;
    bool read_only = false;
    bool operator==(const Header&) const = default;
};

// The header bytes exactly as read, and their parse.
struct Native {
    std::string bytes;
    Header header;
};

// Reads and parses the header of the stream's file and walks the objects
// after it.
Result<Native> native(media::Stream& stream);
// Complete Header Object bytes; `physical` is the file's length.
Result<Header> parse(std::string_view bytes, std::uint64_t physical);
// An object list at `depth`; `counter` counts objects and attributes over
// the whole header.
Result<std::vector<Object>> objects(std::string_view data, int depth, std::size_t& counter);

// "Truncated ASF QWORD" when the eight bytes are not there.
Result<std::uint64_t> u64_at(std::string_view bytes, std::size_t offset);
// Stored UTF-16LE text into UTF-8; one trailing terminator unit is dropped.
Result<std::string> text(std::string_view bytes);
// UTF-16LE of UTF-8 text plus one zero unit.
std::string encoded(std::string_view text);

// Names equal after full Unicode lower-casing.
bool same(std::string_view a, std::string_view b);
bool reserved(std::string_view name);
extern const std::array<std::string_view, 24> kReservedNames;

struct FieldRow {
    std::string_view field;
    std::string_view name;
    bool multi;
    bool numeric;
};
extern const std::array<FieldRow, 22> kFields;

// Every attribute of the header sorted by source rank (stored order within
// a rank), Content Description strings included.
std::vector<Attribute> all_sorted(const std::vector<Object>& objects);
// The same, keeping only attributes whose name matches.
std::vector<Attribute> matching_sorted(const std::vector<Object>& objects, std::string_view name);
// The editable values of a name, or why it cannot be edited.
Result<std::vector<std::string>> values(const std::vector<Object>& objects, std::string_view name, bool numeric);

Result<Value> inspect(const Header& header);

void set_text(Header& header, std::string_view name, const std::vector<std::string>& values);
void remove(std::vector<Object>& objects, std::string_view name);
Attribute attribute(std::string_view name, std::uint16_t dataType, std::string value, AttributeSource source);
void add(Header& header, Attribute attribute);
std::size_t render_count(const std::vector<Object>& objects);
Result<std::string> render_objects(const std::vector<Object>& objects);
Result<std::string> render(const Header& header);

// Inspection without `edits`, else edit, write, verify and inspect again.
Result<Value> process(media::Stream& stream, const Value* edits);

} // namespace fenk_tagloom::asf
