#include "unicode_fold.h"

#include "text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

// The bytes of the key follow the header in the same allocation.
struct FenkCompanionKey {
    std::uint64_t length;
};

namespace fenk_core_plax::unicode_fold {
namespace {

using unicode_tables::DecompositionRow;
using unicode_tables::PairRow;

const char kClassFault[] = "pinned combining class";
const char kDecompositionFault[] = "pinned canonical mapping";
const char kFoldingFault[] = "pinned Unicode mapping";
const char kInvalidKey[] = "valid Unicode remains valid";

constexpr std::uint32_t kHangulFirst = 0xAC00;
constexpr std::uint32_t kHangulCount = 11172;
constexpr std::uint32_t kLeadingJamo = 0x1100;
constexpr std::uint32_t kVowelJamo = 0x1161;
constexpr std::uint32_t kTrailingJamo = 0x11A7;
constexpr std::uint32_t kVowelCount = 21;
constexpr std::uint32_t kTrailingCount = 28;

// Runs of marks are short in real names; longer ones (hostile input) go to
// std::stable_sort so ordering stays n log n.
constexpr std::size_t kInsertionSortRun = 32;

// ---- table texts ----

std::string_view trimSpace(std::string_view field)
{
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) {
        field.remove_prefix(1);
    }
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) {
        field.remove_suffix(1);
    }
    return field;
}

std::uint32_t parseNumber(std::string_view field, const char* fault)
{
    field = trimSpace(field);
    if (field.size() >= 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X')) {
        field.remove_prefix(2);
    }
    while (!field.empty() && field.back() == 'u') {
        field.remove_suffix(1);
    }
    if (!field.empty() && field.front() == '+') {
        field.remove_prefix(1);
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, 16);
    if (field.empty() || error != std::errc{} || end != field.data() + field.size()) {
        throw std::runtime_error(fault);
    }
    return value;
}

std::vector<std::string_view> splitFields(std::string_view row)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = row.find(',', start);
        fields.push_back(row.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos) {
            return fields;
        }
        start = comma + 1;
    }
}

// Calls `row` for every line that begins with "{"; comments and blank lines
// are skipped, a carriage return before the line feed is dropped.
template <typename Row>
void forEachRow(std::string_view text, Row&& row)
{
    while (!text.empty()) {
        const std::size_t feed = text.find('\n');
        std::string_view line = text.substr(0, feed);
        text.remove_prefix(feed == std::string_view::npos ? text.size() : feed + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!line.empty() && line.front() == '{') {
            row(line);
        }
    }
}

bool isBraceOrComma(char c)
{
    return c == '{' || c == '}' || c == ',';
}

const std::vector<PairRow>& classTable()
{
    static const std::vector<PairRow> table =
        parse_pair_table(unicode_tables::kCombiningClassText, kClassFault);
    return table;
}

const std::vector<DecompositionRow>& decompositionTable()
{
    static const std::vector<DecompositionRow> table =
        parse_decomposition_table(unicode_tables::kDecompositionText);
    return table;
}

const std::vector<PairRow>& foldingTable()
{
    static const std::vector<PairRow> table =
        parse_pair_table(unicode_tables::kFoldingText, kFoldingFault);
    return table;
}

Tables decompositionTables()
{
    return Tables{classTable(), decompositionTable(), {}};
}

Tables allTables()
{
    return Tables{classTable(), decompositionTable(), foldingTable()};
}

// ---- lookups ----

template <typename RowT>
const RowT* findRow(std::span<const RowT> rows, std::uint32_t code)
{
    // Everything below the first row (ASCII, most Latin-1) misses without a search.
    if (rows.empty() || code < rows.front().code || code > rows.back().code) {
        return nullptr;
    }
    const auto at = std::lower_bound(rows.begin(), rows.end(), code,
                                     [](const RowT& row, std::uint32_t c) { return row.code < c; });
    return at != rows.end() && at->code == code ? &*at : nullptr;
}

std::uint8_t classOf(std::span<const PairRow> classes, std::uint32_t item)
{
    const PairRow* row = findRow(classes, item);
    return row == nullptr ? 0 : static_cast<std::uint8_t>(row->value);
}

struct Mark {
    std::uint8_t ccc;
    std::uint32_t item;
};

// Sorts each maximal run of items with a non-zero class stably by class.
void orderMarks(std::vector<std::uint32_t>& items, std::span<const PairRow> classes)
{
    std::array<Mark, kInsertionSortRun> small;
    std::vector<Mark> large;
    const std::size_t count = items.size();
    std::size_t i = 0;
    while (i < count) {
        const std::uint8_t first = classOf(classes, items[i]);
        if (first == 0) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < count && classOf(classes, items[end]) != 0) {
            ++end;
        }
        const std::size_t run = end - i;
        if (run > 1) {
            std::span<Mark> marks;
            if (run <= small.size()) {
                marks = std::span<Mark>(small.data(), run);
            } else {
                large.resize(run);
                marks = large;
            }
            for (std::size_t k = 0; k < run; ++k) {
                marks[k] = Mark{classOf(classes, items[i + k]), items[i + k]};
            }
            if (run <= small.size()) {
                for (std::size_t k = 1; k < run; ++k) {
                    const Mark moving = marks[k];
                    std::size_t at = k;
                    while (at > 0 && marks[at - 1].ccc > moving.ccc) {
                        marks[at] = marks[at - 1];
                        --at;
                    }
                    marks[at] = moving;
                }
            } else {
                std::stable_sort(marks.begin(), marks.end(),
                                 [](const Mark& a, const Mark& b) { return a.ccc < b.ccc; });
            }
            for (std::size_t k = 0; k < run; ++k) {
                items[i + k] = marks[k].item;
            }
        }
        i = end;
    }
}

std::size_t encodedLength(std::uint32_t item)
{
    return item < 0x80 ? 1 : item < 0x800 ? 2 : item < 0x10000 ? 3 : item < kUndecodableBase ? 4 : 1;
}

std::uint8_t* encodeItem(std::uint8_t* out, std::uint32_t item)
{
    if (item < 0x80) {
        *out++ = static_cast<std::uint8_t>(item);
    } else if (item < 0x800) {
        *out++ = static_cast<std::uint8_t>(0xC0 | (item >> 6));
        *out++ = static_cast<std::uint8_t>(0x80 | (item & 0x3F));
    } else if (item < 0x10000) {
        *out++ = static_cast<std::uint8_t>(0xE0 | (item >> 12));
        *out++ = static_cast<std::uint8_t>(0x80 | ((item >> 6) & 0x3F));
        *out++ = static_cast<std::uint8_t>(0x80 | (item & 0x3F));
    } else if (item < kUndecodableBase) {
        *out++ = static_cast<std::uint8_t>(0xF0 | (item >> 18));
        *out++ = static_cast<std::uint8_t>(0x80 | ((item >> 12) & 0x3F));
        *out++ = static_cast<std::uint8_t>(0x80 | ((item >> 6) & 0x3F));
        *out++ = static_cast<std::uint8_t>(0x80 | (item & 0x3F));
    } else {
        *out++ = static_cast<std::uint8_t>(item - kUndecodableBase);
    }
    return out;
}

void lowerAscii(std::uint8_t* out, const std::uint8_t* data, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t byte = data[i];
        out[i] = static_cast<std::uint8_t>(byte + (static_cast<unsigned>(byte - 'A') < 26u ? 0x20 : 0));
    }
}

// The key as items for text that is not pure ASCII; `scratch` and the
// result are reused buffers of the caller.
const std::vector<std::uint32_t>& keyItems(std::span<const std::uint8_t> bytes,
                                           std::vector<std::uint32_t>& first,
                                           std::vector<std::uint32_t>& second)
{
    const Tables tables = allTables();
    decode_items(bytes, first);
    decompose_items(first, tables, second);
    // Folding that only lowered ASCII letters leaves the text decomposed and
    // ordered; otherwise folding can create characters that decompose or
    // reorder (U+0345 folds to the starter U+03B9, U+1E9E to U+00DF).
    if (!fold_items(second, tables)) {
        return second;
    }
    decompose_items(second, tables, first);
    return first;
}

bool overlaps(std::uintptr_t aStart, std::size_t aLength, std::uintptr_t bStart, std::size_t bLength)
{
    return aLength != 0 && bLength != 0 && aStart < bStart + bLength && bStart < aStart + aLength;
}

FenkCompanionKey* newKey(std::size_t length)
{
    void* block = std::malloc(sizeof(FenkCompanionKey) + length);
    return block == nullptr ? nullptr : new (block) FenkCompanionKey{length};
}

std::uint8_t* keyBytes(FenkCompanionKey* key)
{
    return reinterpret_cast<std::uint8_t*>(key + 1);
}

FenkCompanionKey* computeKey(const std::uint8_t* data, std::size_t length)
{
    if (text::ascii_only(data, length)) {
        FenkCompanionKey* key = newKey(length);
        if (key != nullptr && length != 0) {
            lowerAscii(keyBytes(key), data, length);
        }
        return key;
    }
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> second;
    const std::vector<std::uint32_t>& items = keyItems({data, length}, first, second);
    std::size_t size = 0;
    for (const std::uint32_t item : items) {
        size += encodedLength(item);
    }
    FenkCompanionKey* key = newKey(size);
    if (key != nullptr) {
        std::uint8_t* out = keyBytes(key);
        for (const std::uint32_t item : items) {
            out = encodeItem(out, item);
        }
    }
    return key;
}

} // namespace

std::vector<PairRow> parse_pair_table(std::string_view text, const char* fault)
{
    std::vector<PairRow> rows;
    forEachRow(text, [&](std::string_view line) {
        while (!line.empty() && isBraceOrComma(line.front())) {
            line.remove_prefix(1);
        }
        while (!line.empty() && isBraceOrComma(line.back())) {
            line.remove_suffix(1);
        }
        const std::vector<std::string_view> fields = splitFields(line);
        if (fields.size() < 2) {
            throw std::runtime_error(fault);
        }
        rows.push_back(PairRow{parseNumber(fields[0], fault), parseNumber(fields[1], fault)});
    });
    return rows;
}

std::vector<DecompositionRow> parse_decomposition_table(std::string_view text)
{
    std::vector<DecompositionRow> rows;
    std::string row;
    forEachRow(text, [&](std::string_view line) {
        row.clear();
        for (const char c : line) {
            if (c != '{' && c != '}') {
                row.push_back(c);
            }
        }
        while (!row.empty() && row.back() == ',') {
            row.pop_back();
        }
        const std::vector<std::string_view> fields = splitFields(row);
        if (fields.size() < 5) {
            throw std::runtime_error(kDecompositionFault);
        }
        DecompositionRow parsed{};
        parsed.code = parseNumber(fields[0], kDecompositionFault);
        for (std::size_t slot = 0; slot < 4; ++slot) {
            parsed.slots[slot] = parseNumber(fields[slot + 1], kDecompositionFault);
        }
        rows.push_back(parsed);
    });
    return rows;
}

DecodedItem decode_bytes(std::span<const std::uint8_t> bytes, std::size_t position) noexcept
{
    const std::uint8_t* at = bytes.data() + position;
    const std::uint8_t lead = at[0];
    if (lead < 0x80) {
        return DecodedItem{lead, 1};
    }
    const std::size_t size = text::utf8_sequence_length(at, bytes.size() - position);
    switch (size) {
    case 2:
        return DecodedItem{(std::uint32_t{lead} & 0x1F) << 6 | (at[1] & 0x3Fu), 2};
    case 3:
        return DecodedItem{(std::uint32_t{lead} & 0x0F) << 12 | (at[1] & 0x3Fu) << 6 | (at[2] & 0x3Fu),
                           3};
    case 4:
        return DecodedItem{(std::uint32_t{lead} & 0x07) << 18 | (at[1] & 0x3Fu) << 12 |
                               (at[2] & 0x3Fu) << 6 | (at[3] & 0x3Fu),
                           4};
    default:
        return DecodedItem{kUndecodableBase + lead, 1};
    }
}

void append_bytes(Bytes& out, std::uint32_t item)
{
    std::uint8_t encoded[4];
    std::uint8_t* end = encodeItem(encoded, item);
    out.insert(out.end(), &encoded[0], end);
}

void decode_items(std::span<const std::uint8_t> bytes, std::vector<std::uint32_t>& out)
{
    out.clear();
    out.reserve(bytes.size());
    std::size_t position = 0;
    while (position < bytes.size()) {
        const DecodedItem decoded = decode_bytes(bytes, position);
        out.push_back(decoded.item);
        position += decoded.length;
    }
}

void decompose_items(std::span<const std::uint32_t> items, const Tables& tables,
                     std::vector<std::uint32_t>& out)
{
    out.clear();
    out.reserve(items.size());
    for (const std::uint32_t item : items) {
        const std::uint32_t syllable = item - kHangulFirst;
        if (syllable < kHangulCount) {
            out.push_back(kLeadingJamo + syllable / (kVowelCount * kTrailingCount));
            out.push_back(kVowelJamo + (syllable % (kVowelCount * kTrailingCount)) / kTrailingCount);
            if (syllable % kTrailingCount != 0) {
                out.push_back(kTrailingJamo + syllable % kTrailingCount);
            }
        } else if (const DecompositionRow* row = findRow(tables.decompositions, item)) {
            for (const std::uint32_t slot : row->slots) {
                if (slot == 0) {
                    break;
                }
                out.push_back(slot);
            }
        } else {
            out.push_back(item);
        }
    }
    orderMarks(out, tables.classes);
}

bool fold_items(std::span<std::uint32_t> items, const Tables& tables)
{
    bool changed = false;
    for (std::uint32_t& item : items) {
        if (item < 0x80) {
            // The table's ASCII rows are exactly A..Z to a..z.
            item += static_cast<std::uint32_t>(item - 'A') < 26u ? 0x20 : 0;
        } else if (const PairRow* row = findRow(tables.foldings, item)) {
            item = row->value;
            changed = true;
        }
    }
    return changed;
}

void encode_items(std::span<const std::uint32_t> items, Bytes& out)
{
    for (const std::uint32_t item : items) {
        append_bytes(out, item);
    }
}

std::uint8_t combining_class(std::uint32_t scalar)
{
    return classOf(classTable(), scalar);
}

Bytes canonical_decompose_bytes(std::span<const std::uint8_t> bytes)
{
    std::vector<std::uint32_t> items;
    std::vector<std::uint32_t> decomposed;
    decode_items(bytes, items);
    decompose_items(items, decompositionTables(), decomposed);
    Bytes out;
    out.reserve(decomposed.size());
    encode_items(decomposed, out);
    return out;
}

Bytes companion_key_bytes(std::span<const std::uint8_t> bytes)
{
    Bytes out(bytes.size());
    if (text::ascii_only(bytes.data(), bytes.size())) {
        lowerAscii(out.data(), bytes.data(), bytes.size());
        return out;
    }
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> second;
    out.clear();
    encode_items(keyItems(bytes, first, second), out);
    return out;
}

std::string companion_key(std::string_view text)
{
    const Bytes key = companion_key_bytes(
        {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    if (!fenk_core_utf8_valid(key.data(), key.size())) {
        throw std::runtime_error(kInvalidKey);
    }
    return std::string(key.begin(), key.end());
}

} // namespace fenk_core_plax::unicode_fold

extern "C" {

FenkCompanionKey* fenk_core_companion_key(const uint8_t* data, size_t length, FenkPlaxBytes* out)
{
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t record = reinterpret_cast<std::uintptr_t>(out);
    if (length > static_cast<std::size_t>(INT64_MAX) || (data == nullptr && length != 0) ||
        out == nullptr || record % alignof(FenkPlaxBytes) != 0 || start > UINTPTR_MAX - length ||
        fenk_core_plax::unicode_fold::overlaps(start, length, record, sizeof(FenkPlaxBytes))) {
        return nullptr;
    }
    try {
        FenkCompanionKey* key = fenk_core_plax::unicode_fold::computeKey(data, length);
        if (key != nullptr) {
            *out = FenkPlaxBytes{fenk_core_plax::unicode_fold::keyBytes(key), key->length};
        }
        return key;
    } catch (...) {
        // A table fault or memory exhaustion: the flat interface never throws.
        return nullptr;
    }
}

void fenk_core_companion_free(FenkCompanionKey* key)
{
    std::free(key);
}

} // extern "C"
