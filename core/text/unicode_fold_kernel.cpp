#include "core/text/unicode_fold_kernel.h"

#include "core/text/text_kernel.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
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

template <typename Row>
struct IndexedTable {
    std::vector<Row> rows;
    std::vector<std::uint16_t> blocks;

    Table<Row> view() const { return Table<Row>{rows, blocks}; }
};

template <typename Row>
IndexedTable<Row> indexed(std::vector<Row> rows)
{
    IndexedTable<Row> table{std::move(rows), std::vector<std::uint16_t>(kIndexBlocks + 1)};
    std::size_t row = 0;
    for (std::size_t block = 0; block <= kIndexBlocks; ++block) {
        while (row < table.rows.size() && table.rows[row].code < (block << 7)) {
            ++row;
        }
        table.blocks[block] = static_cast<std::uint16_t>(row);
    }
    return table;
}

const IndexedTable<PairRow>& classTable()
{
    static const IndexedTable<PairRow> table =
        indexed(parse_pair_table(unicode_tables::kCombiningClassText, kClassFault));
    return table;
}

const IndexedTable<DecompositionRow>& decompositionTable()
{
    static const IndexedTable<DecompositionRow> table =
        indexed(parse_decomposition_table(unicode_tables::kDecompositionText));
    return table;
}

const IndexedTable<PairRow>& foldingTable()
{
    static const IndexedTable<PairRow> table =
        indexed(parse_pair_table(unicode_tables::kFoldingText, kFoldingFault));
    return table;
}

Tables decompositionTables()
{
    return Tables{classTable().view(), decompositionTable().view(), {}};
}

Tables allTables()
{
    return Tables{classTable().view(), decompositionTable().view(), foldingTable().view()};
}

// ---- lookups ----

template <typename Row>
const Row* findRow(const Table<Row>& table, std::uint32_t code)
{
    auto first = table.rows.begin();
    auto last = table.rows.end();
    if (!table.blocks.empty()) {
        const std::size_t block = code >> 7;
        if (block >= kIndexBlocks || table.blocks[block] == table.blocks[block + 1]) {
            return nullptr;
        }
        last = first + table.blocks[block + 1];
        first += table.blocks[block];
    } else if (table.rows.empty() || code < table.rows.front().code ||
               code > table.rows.back().code) {
        return nullptr;
    }
    const auto at = std::lower_bound(first, last, code,
                                     [](const Row& row, std::uint32_t c) { return row.code < c; });
    return at != last && at->code == code ? &*at : nullptr;
}

std::uint8_t classOf(const Table<PairRow>& classes, std::uint32_t item)
{
    const PairRow* row = findRow(classes, item);
    return row == nullptr ? 0 : static_cast<std::uint8_t>(row->value);
}

struct Mark {
    std::uint8_t ccc;
    std::uint32_t item;
};

void sortRun(std::span<Mark> marks)
{
    if (marks.size() > kInsertionSortRun) {
        std::stable_sort(marks.begin(), marks.end(),
                         [](const Mark& a, const Mark& b) { return a.ccc < b.ccc; });
        return;
    }
    for (std::size_t k = 1; k < marks.size(); ++k) {
        const Mark moving = marks[k];
        std::size_t at = k;
        while (at > 0 && marks[at - 1].ccc > moving.ccc) {
            marks[at] = marks[at - 1];
            --at;
        }
        marks[at] = moving;
    }
}

// Sorts each maximal run of items with a non-zero class stably by class,
// looking up every item's class once.
void orderMarks(std::uint32_t* items, std::size_t count, const Table<PairRow>& classes)
{
    std::array<Mark, kInsertionSortRun> small;
    std::vector<Mark> large;
    std::size_t i = 0;
    while (i < count) {
        // No ASCII code point has a combining class.
        std::uint8_t ccc = items[i] < 0x80 ? 0 : classOf(classes, items[i]);
        if (ccc == 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        large.clear();
        do {
            const Mark mark{ccc, items[end]};
            const std::size_t run = end - i;
            if (run < small.size()) {
                small[run] = mark;
            } else {
                if (run == small.size()) {
                    large.assign(small.begin(), small.end());
                }
                large.push_back(mark);
            }
            ++end;
        } while (end < count && items[end] >= 0x80 && (ccc = classOf(classes, items[end])) != 0);
        const std::size_t run = end - i;
        if (run > 1) {
            const std::span<Mark> marks =
                run <= small.size() ? std::span<Mark>(small.data(), run) : std::span<Mark>(large);
            sortRun(marks);
            for (std::size_t k = 0; k < run; ++k) {
                items[i + k] = marks[k].item;
            }
        }
        // items[end], if any, has class 0.
        i = end + 1;
    }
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

std::uint8_t lowerByte(std::uint8_t byte)
{
    return static_cast<std::uint8_t>(byte + (static_cast<unsigned>(byte - 'A') < 26u ? 0x20 : 0));
}

// A full decomposition has at most four code points (a Hangul syllable three),
// so an item never needs more room than this.
constexpr std::size_t kMaxItemsPerItem = 4;
// Only code points of two bytes or more decompose: at most two items per byte.
constexpr std::size_t kMaxItemsPerByte = 2;

// Writes one item's full decomposition at `out` (room for kMaxItemsPerItem)
// and returns its end. No ASCII code point decomposes.
inline std::uint32_t* decomposeItem(std::uint32_t item, const Table<DecompositionRow>& decompositions,
                                    std::uint32_t* out)
{
    if (item < 0x80) {
        *out = item;
        return out + 1;
    }
    const std::uint32_t syllable = item - kHangulFirst;
    if (syllable < kHangulCount) {
        *out++ = kLeadingJamo + syllable / (kVowelCount * kTrailingCount);
        *out++ = kVowelJamo + (syllable % (kVowelCount * kTrailingCount)) / kTrailingCount;
        if (syllable % kTrailingCount != 0) {
            *out++ = kTrailingJamo + syllable % kTrailingCount;
        }
        return out;
    }
    if (const DecompositionRow* row = findRow(decompositions, item)) {
        for (const std::uint32_t slot : row->slots) {
            if (slot == 0) {
                break;
            }
            *out++ = slot;
        }
        return out;
    }
    *out = item;
    return out + 1;
}

// Decodes, decomposes and orders `bytes` into `out` (room for
// kMaxItemsPerByte items per byte); returns the item count.
std::size_t decomposeBytes(std::span<const std::uint8_t> bytes, const Tables& tables,
                           std::uint32_t* out)
{
    std::uint32_t* end = out;
    std::size_t position = 0;
    while (position < bytes.size()) {
        if (bytes[position] < 0x80) {
            *end++ = bytes[position++];
            continue;
        }
        const DecodedItem decoded = decode_bytes(bytes, position);
        end = decomposeItem(decoded.item, tables.decompositions, end);
        position += decoded.length;
    }
    const std::size_t count = static_cast<std::size_t>(end - out);
    orderMarks(out, count, tables.classes);
    return count;
}

// Decomposes and orders `count` items into `out` (room for kMaxItemsPerItem
// items per item); returns the item count.
std::size_t decomposeItems(const std::uint32_t* items, std::size_t count, const Tables& tables,
                           std::uint32_t* out)
{
    std::uint32_t* end = out;
    for (std::size_t i = 0; i < count; ++i) {
        end = decomposeItem(items[i], tables.decompositions, end);
    }
    const std::size_t written = static_cast<std::size_t>(end - out);
    orderMarks(out, written, tables.classes);
    return written;
}

// True when a scalar from U+0080 up changed.
bool foldItems(std::uint32_t* items, std::size_t count, const Table<PairRow>& foldings)
{
    bool changed = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t item = items[i];
        if (item < 0x80) {
            // The table's ASCII rows are exactly A..Z to a..z.
            items[i] = lowerByte(static_cast<std::uint8_t>(item));
        } else if (const PairRow* row = findRow(foldings, item)) {
            items[i] = row->value;
            changed = true;
        }
    }
    return changed;
}

// Buffers kept per thread, so that a key allocates nothing but its result.
// The item buffers are not zero-filled: every step writes before it reads. A
// huge name's buffers are released rather than kept.
class Scratch {
public:
    static constexpr std::size_t kKeptItems = 1 << 14;

    std::uint32_t* first(std::size_t items) { return reserve(m_first, m_firstCapacity, items); }
    std::uint32_t* second(std::size_t items) { return reserve(m_second, m_secondCapacity, items); }
    std::vector<std::uint8_t>& bytes() { return m_bytes; }

    void trim()
    {
        if (m_firstCapacity > kKeptItems || m_secondCapacity > kKeptItems ||
            m_bytes.capacity() > kKeptItems) {
            m_first.reset();
            m_second.reset();
            m_firstCapacity = 0;
            m_secondCapacity = 0;
            m_bytes = {};
        }
    }

private:
    static std::uint32_t* reserve(std::unique_ptr<std::uint32_t[]>& buffer, std::size_t& capacity,
                                  std::size_t items)
    {
        if (capacity < items) {
            buffer.reset();
            capacity = 0;
            buffer.reset(new std::uint32_t[items]);
            capacity = items;
        }
        return buffer.get();
    }

    std::unique_ptr<std::uint32_t[]> m_first;
    std::unique_ptr<std::uint32_t[]> m_second;
    std::size_t m_firstCapacity = 0;
    std::size_t m_secondCapacity = 0;
    std::vector<std::uint8_t> m_bytes;
};

// The key of bytes as items in one of the scratch buffers.
std::span<const std::uint32_t> keyItems(std::span<const std::uint8_t> bytes, const Tables& tables,
                                        Scratch& scratch)
{
    std::uint32_t* first = scratch.first(bytes.size() * kMaxItemsPerByte);
    const std::size_t count = decomposeBytes(bytes, tables, first);
    // Folding that only lowered ASCII letters leaves the text decomposed and
    // ordered; otherwise folding can create characters that decompose or
    // reorder (U+0345 folds to the starter U+03B9, U+1E9E to U+00DF).
    if (!foldItems(first, count, tables.foldings)) {
        return {first, count};
    }
    std::uint32_t* second = scratch.second(count * kMaxItemsPerItem);
    return {second, decomposeItems(first, count, tables, second)};
}

// Appends the key of any bytes to `out`. An ASCII byte is a starter that
// neither decomposes nor folds out of ASCII, and marks never reorder across a
// starter; a multi-byte sequence never contains an ASCII byte. So ASCII bytes
// are lowered in place and only each run of other bytes goes through the
// tables, which gives the same key as the whole text would.
void appendKey(std::span<const std::uint8_t> bytes, Scratch& scratch, std::vector<std::uint8_t>& out)
{
    const Tables tables = allTables();
    std::size_t position = 0;
    while (position < bytes.size()) {
        if (bytes[position] < 0x80) {
            out.push_back(lowerByte(bytes[position++]));
            continue;
        }
        std::size_t end = position + 1;
        while (end < bytes.size() && bytes[end] >= 0x80) {
            ++end;
        }
        const std::span<const std::uint32_t> items =
            keyItems(bytes.subspan(position, end - position), tables, scratch);
        std::size_t at = out.size();
        out.resize(at + items.size() * 4);
        for (const std::uint32_t item : items) {
            at = static_cast<std::size_t>(encodeItem(out.data() + at, item) - out.data());
        }
        out.resize(at);
        position = end;
    }
}

Scratch& threadScratch()
{
    thread_local Scratch scratch;
    return scratch;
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
        if (key != nullptr) {
            std::uint8_t* out = keyBytes(key);
            for (std::size_t i = 0; i < length; ++i) {
                out[i] = lowerByte(data[i]);
            }
        }
        return key;
    }
    Scratch& scratch = threadScratch();
    std::vector<std::uint8_t>& bytes = scratch.bytes();
    bytes.clear();
    appendKey({data, length}, scratch, bytes);
    FenkCompanionKey* key = newKey(bytes.size());
    if (key != nullptr && !bytes.empty()) {
        std::memcpy(keyBytes(key), bytes.data(), bytes.size());
    }
    scratch.trim();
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
    out.resize(items.size() * kMaxItemsPerItem);
    out.resize(decomposeItems(items.data(), items.size(), tables, out.data()));
}

bool fold_items(std::span<std::uint32_t> items, const Tables& tables)
{
    return foldItems(items.data(), items.size(), tables.foldings);
}

void encode_items(std::span<const std::uint32_t> items, Bytes& out)
{
    for (const std::uint32_t item : items) {
        append_bytes(out, item);
    }
}

std::uint8_t combining_class(std::uint32_t scalar)
{
    return classOf(classTable().view(), scalar);
}

Bytes canonical_decompose_bytes(std::span<const std::uint8_t> bytes)
{
    std::vector<std::uint32_t> items(bytes.size() * kMaxItemsPerByte);
    items.resize(decomposeBytes(bytes, decompositionTables(), items.data()));
    Bytes out;
    out.reserve(items.size());
    encode_items(items, out);
    return out;
}

Bytes companion_key_bytes(std::span<const std::uint8_t> bytes)
{
    if (text::ascii_only(bytes.data(), bytes.size())) {
        Bytes out(bytes.size());
        std::transform(bytes.begin(), bytes.end(), out.begin(), lowerByte);
        return out;
    }
    Scratch scratch;
    Bytes out;
    out.reserve(bytes.size());
    appendKey(bytes, scratch, out);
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
