#pragma once

// The companion name key: Unicode 17 canonical decomposition combined with
// simple case folding, the one rule by which two file names count as the same
// name (policy "unicode17-nfd-simple-unique-v1"). Text that is not valid
// UTF-8 keeps its undecodable bytes unchanged and in place.

#include "core/primitives/plax.h"

#ifdef __cplusplus
extern "C" {
#endif

// Owns the bytes of one key.
typedef struct FenkCompanionKey FenkCompanionKey;

// Computes the key of `length` bytes and points `out` at it. Returns the
// handle that owns those bytes, or null, touching nothing, when the length
// passes the signed 64-bit range, data is null with a non-zero length, `out`
// is null or misaligned, the input range wraps the address space or `out`
// overlaps the input. A fault of the built-in tables also gives null. Any
// thread.
FenkCompanionKey* fenk_core_companion_key(const uint8_t* data, size_t length, FenkPlaxBytes* out);
// Frees a key; null is ignored.
void fenk_core_companion_free(FenkCompanionKey* key);

#ifdef __cplusplus
}

#include "core/text/unicode_tables.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Kernel module behind the flat entry points, also used by other kernels.
// Text is processed as 32-bit items: a Unicode scalar, or an undecodable byte
// b carried as kUndecodableBase + b, which sorts above every scalar, matches
// no table row, has combining class 0 and is written back as the same byte.
//
// Functions that need a table parse its generated text once per process on
// first use (thread-safe). A table that does not parse throws
// std::runtime_error ("pinned combining class", "pinned canonical mapping",
// "pinned Unicode mapping"); only a broken build can cause that. Pure
// otherwise; any thread.
namespace fenk_core_plax::unicode_fold {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kUndecodableBase = 0x110000;

struct DecodedItem {
    std::uint32_t item;
    std::uint32_t length; // bytes consumed: 1 to 4
};

// Decodes the item at `position` (< bytes.size()). A lead byte that does not
// start a well-formed sequence becomes an undecodable item of length 1.
DecodedItem decode_bytes(std::span<const std::uint8_t> bytes, std::size_t position) noexcept;
// Appends one item: a scalar as UTF-8 (1 to 4 bytes), an undecodable byte as itself.
void append_bytes(Bytes& out, std::uint32_t item);

// 0 when the scalar has no row.
std::uint8_t combining_class(std::uint32_t scalar);
// Canonical decomposition with canonical ordering (NFD without composition).
Bytes canonical_decompose_bytes(std::span<const std::uint8_t> bytes);
// The companion key of any bytes.
Bytes companion_key_bytes(std::span<const std::uint8_t> bytes);
// The companion key of valid UTF-8 text. Throws std::runtime_error "valid
// Unicode remains valid" if the key is not valid UTF-8, which only text that
// was not valid UTF-8 can cause.
std::string companion_key(std::string_view text);

// The table texts' row grammar, for the generated texts of unicode_tables.h.
// A row that does not parse throws std::runtime_error with `fault`.
std::vector<unicode_tables::PairRow> parse_pair_table(std::string_view text, const char* fault);
std::vector<unicode_tables::DecompositionRow> parse_decomposition_table(std::string_view text);

// One table of ascending rows a step reads, optionally with the index of the
// first row of every block of 128 code points (kIndexBlocks + 1 entries), which
// narrows each binary search to one block and answers most misses at once.
inline constexpr std::size_t kIndexBlocks = 0x110000 >> 7;

template <typename Row>
struct Table {
    std::span<const Row> rows;
    std::span<const std::uint16_t> blocks;
};

// The kernel passes its parsed texts with block indexes; the core's own
// functions pass the compiled arrays, so both run the very same steps.
struct Tables {
    Table<unicode_tables::PairRow> classes;
    Table<unicode_tables::DecompositionRow> decompositions;
    Table<unicode_tables::PairRow> foldings;
};

// Replaces `out` by the items of `bytes`.
void decode_items(std::span<const std::uint8_t> bytes, std::vector<std::uint32_t>& out);
// Replaces every item by its full decomposition (Hangul computed), then sorts
// each run of marks stably by combining class. `out` is replaced.
void decompose_items(std::span<const std::uint32_t> items, const Tables& tables,
                     std::vector<std::uint32_t>& out);
// Replaces every scalar through the simple folding table; undecodable bytes
// stay. True when a scalar from U+0080 up changed.
bool fold_items(std::span<std::uint32_t> items, const Tables& tables);
// Appends the encoding of every item.
void encode_items(std::span<const std::uint32_t> items, Bytes& out);

} // namespace fenk_core_plax::unicode_fold
#endif
