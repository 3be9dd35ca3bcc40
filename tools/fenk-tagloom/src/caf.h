#pragma once

// CAF (Apple Core Audio Format): the chunk walk that checks a file and reads
// its Information chunk, the inspection of those key/value entries, and their
// edit, written back as one whole new Information chunk through the caller's
// stream. Every other chunk, the audio included, is kept byte for byte. Runs
// on the caller's thread during one media call and keeps nothing afterwards.

#include "json_rules.h"
#include "result.h"
#include "stream.h"
#include "structured.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenk_tagloom::caf {

using structured::Value;

inline constexpr std::uint64_t kMinStreamBytes = 68;
inline constexpr std::uint64_t kMaxStreamBytes = 4'294'967'296;
inline constexpr std::size_t kMaxChunks = 65'536;
inline constexpr std::uint64_t kMaxInfoBytes = 16'777'216;
// The written chunk, header included, stays within the 16 MiB block bound.
inline constexpr std::uint64_t kMaxWrittenPayload = 16'777'204;
inline constexpr std::uint32_t kMaxEntries = 65'536;
inline constexpr double kMaxSampleRate = 768'000.0;
inline constexpr std::uint32_t kMaxChannels = 64;
inline constexpr std::size_t kMaxFieldBytes = 65'536;
inline constexpr std::size_t kMaxFieldChars = 65'536;
inline constexpr std::size_t kMaxShownValues = 64;
inline constexpr std::size_t kMaxShownChars = 4'096;
inline constexpr std::size_t kMaxRawEntries = 512;
inline constexpr std::size_t kMaxRawChars = 1'024;
inline constexpr std::size_t kMaxCustomEdits = 128;

inline constexpr std::string_view kCallerFailed = "Caller stream operation failed or was cancelled";
inline constexpr std::string_view kLengthBounds = "CAF file length exceeds bounds";
inline constexpr std::string_view kHeader = "Unsupported CAF header/version";
inline constexpr std::string_view kChunkBounds = "CAF chunk count/extent exceeds bounds";
inline constexpr std::string_view kNegativeExtent = "Unsupported negative CAF chunk extent";
inline constexpr std::string_view kTruncatedChunk = "Truncated CAF chunk";
inline constexpr std::string_view kDescriptionFirst = "CAF description must be first and 32 bytes";
inline constexpr std::string_view kAmbiguousDescription = "Ambiguous CAF description";
inline constexpr std::string_view kRateChannels = "CAF rate/channels exceed supported bounds";
inline constexpr std::string_view kOneData = "CAF requires exactly one Audio Data chunk";
inline constexpr std::string_view kPacketTable = "Invalid/duplicate CAF Packet Table";
inline constexpr std::string_view kPacketCounts = "Invalid CAF Packet Table counts";
inline constexpr std::string_view kInfoTooLarge = "CAF Information exceeds 16 MiB";
inline constexpr std::string_view kTruncatedCount = "Truncated CAF Information count";
inline constexpr std::string_view kInfoBounds = "CAF Information exceeds bounds";
inline constexpr std::string_view kTruncatedString = "Truncated CAF string";
inline constexpr std::string_view kMissingTerminator = "Missing CAF string terminator";
inline constexpr std::string_view kEmptyKey = "Empty CAF Information key";
inline constexpr std::string_view kMissingDescription = "Missing CAF Audio Description";
inline constexpr std::string_view kMissingData = "Missing CAF Audio Data";
inline constexpr std::string_view kVariablePackets = "Variable CAF packets require a Packet Table";
inline constexpr std::string_view kInvalidUtf8 = "Invalid CAF UTF-8 retained read only";
inline constexpr std::string_view kCommas = "CAF list values cannot contain commas; commas separate native values";
inline constexpr std::string_view kConflictingAliases = "Conflicting CAF aliases are read only";
inline constexpr std::string_view kMidiOverrides = "MIDI overrides CAF key/tempo text";
inline constexpr std::string_view kCustomName =
    "CAF custom names need an uppercase character; reserved/private/date names are protected";

inline constexpr std::string_view kFlagsWarning = "Unknown CAF file flags; metadata read only";
inline constexpr std::string_view kMultipleInfoWarning = "Multiple CAF Information chunks retained read only";
inline constexpr std::string_view kEntriesWarning = "Duplicate/invalid UTF-8 CAF entries retained read only";
inline constexpr std::string_view kMidiWarning =
    "MIDI takes precedence over CAF key/tempo text; those fields are read only";
inline constexpr std::string_view kPictureWarning =
    "CAF has no standard embedded-picture field; other chunks are preserved";
inline constexpr std::string_view kArtworkWarning =
    "CAF has no standard embedded-picture field. Other chunks remain preserved.";
inline constexpr std::string_view kReadOnlySuffix = ": native CAF values are read only";
inline constexpr std::string_view kCommaSuffix = ": comma-separated values; use Values to keep every entry";
inline constexpr std::string_view kInvalidKeyText = "[invalid key]";
inline constexpr std::string_view kInvalidValueText = "[invalid UTF-8]";
inline constexpr std::string_view kPrivateValueText = "[private CAF value retained]";

inline constexpr std::string_view kEditsObject = "Edits must be an object";
inline constexpr std::string_view kUnknownEdit = "Unknown CAF edit field";
inline constexpr std::string_view kNoPictures = "CAF has no standard embedded-picture field";
inline constexpr std::string_view kMustBeObject = " must be an object";
inline constexpr std::string_view kUnknownMulti = "Unknown CAF multiple-value field";
inline constexpr std::string_view kFieldsStrings = "CAF fields must be strings";
inline constexpr std::string_view kInvalidField = "Invalid CAF field";
inline constexpr std::string_view kReadOnly = "CAF source is read only";
inline constexpr std::string_view kTooManyCustom = "At most 128 CAF custom edits";
inline constexpr std::string_view kCountBounds = "CAF Information count exceeds bounds";
inline constexpr std::string_view kReadBack = "Complete CAF metadata readback failed";

// One row of the field table: the media field, the key written when the
// file has none for it, every key that carries it (canonical first), and
// whether it stores several values joined by ",".
struct FieldRow {
    std::string_view name;
    std::string_view canonical;
    std::array<std::string_view, 3> aliases;
    std::size_t alias_count;
    bool multi;
};

// Fixed order: the order of every per-field step and of the members of
// "fields" and "multiple".
inline constexpr std::array<FieldRow, 22> kFieldTable = {{
    {"title", "title", {"title"}, 1, true},
    {"artist", "artist", {"artist"}, 1, true},
    {"album", "album", {"album"}, 1, true},
    {"year", "year", {"year", "date"}, 2, false},
    {"track", "track number", {"track number", "track", "tracknumber"}, 3, false},
    {"genre", "genre", {"genre"}, 1, true},
    {"comment", "comments", {"comments", "comment"}, 2, false},
    {"albumArtist", "ALBUMARTIST", {"ALBUMARTIST"}, 1, true},
    {"composer", "composer", {"composer"}, 1, true},
    {"conductor", "CONDUCTOR", {"CONDUCTOR"}, 1, true},
    {"lyricist", "lyricist", {"lyricist"}, 1, true},
    {"publisher", "PUBLISHER", {"PUBLISHER"}, 1, true},
    {"copyright", "copyright", {"copyright"}, 1, false},
    {"language", "LANGUAGE", {"LANGUAGE"}, 1, true},
    {"disc", "DISCNUMBER", {"DISCNUMBER"}, 1, false},
    {"isrc", "ISRC", {"ISRC"}, 1, false},
    {"key", "key signature", {"key signature"}, 1, false},
    {"bpm", "tempo", {"tempo"}, 1, false},
    {"grouping", "GROUPING", {"GROUPING"}, 1, true},
    {"subtitle", "SUBTITLE", {"SUBTITLE"}, 1, true},
    {"catalog", "CATALOGNUMBER", {"CATALOGNUMBER"}, 1, false},
    {"barcode", "BARCODE", {"BARCODE"}, 1, false},
}};

// One chunk as walked. `size` is the payload size, with the "to the end of
// the file" size of "data" already resolved; `kind` the four type bytes,
// big-endian.
struct Chunk {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t kind = 0;
};

// One Information entry: key and value bytes without their zero bytes.
struct Entry {
    std::string raw_key;
    std::string raw_value;

    // The key as text, or the invalid UTF-8 sentence.
    Result<std::string> key() const;
};

// The entries of an Information chunk and the bytes after the last one,
// kept verbatim. Equal when every key and value byte and the trailing bytes
// are equal.
struct Info {
    std::vector<Entry> entries;
    std::string trailing;
};

bool operator==(const Entry& a, const Entry& b);
bool operator==(const Info& a, const Info& b);

struct Caf {
    std::optional<std::size_t> info_index;
    std::vector<Chunk> chunks;
    Info info;
    std::vector<std::string> warnings;
    bool read_only = false;
    bool midi = false;
};

// The file walked through the stream: its length once, then seeks and
// exact reads of headers, the description, the packet table and the
// Information payloads only.
Result<Caf> native(media::Stream& stream);

// `length` bytes at `offset` from the start of the stream.
Result<std::string> bytes(media::Stream& stream, std::uint64_t offset, std::uint64_t length);

namespace info {
// The string at `cursor` up to its zero byte, without it; the cursor moves
// past the zero byte.
Result<std::string> terminated(const char* payload, std::size_t length, std::size_t& cursor);
} // namespace info

// Strict UTF-8; nothing is replaced.
Result<std::string> text(std::string_view bytes);

// The row of a field of the table; null for any other name.
const FieldRow* field(std::string_view name);
// Every key that carries the field, canonical first.
std::vector<std::string_view> names(std::string_view field);
// Indices into `entries`, in file order, whose key text is one of the
// field's aliases.
std::vector<std::size_t> matching(const std::vector<Entry>& entries, std::string_view field);
// A native value split by the field's kind: the empty text gives no values.
std::vector<std::string> list(std::string_view text, bool multi);
Result<std::string> joined(const std::vector<std::string>& values);
// The field's current native values; fails where the field cannot be
// rewritten exactly.
Result<std::vector<std::string>> field_values(const Caf& caf, std::string_view field);
Status custom_name(std::string_view name);

// The inspection document; reads nothing from the stream.
Value inspect(const Caf& caf);

// A non-empty value replaces the first entry with the key (in place) or is
// appended; the empty value removes every entry with the key.
void set(Caf& caf, std::string_view key, std::string_view value);

// The adapter's entry: `edits` null inspects; otherwise the edit is applied
// and written at once, and the rewritten file is inspected.
Result<Value> process(media::Stream& stream, const Value* edits);

} // namespace fenk_tagloom::caf
