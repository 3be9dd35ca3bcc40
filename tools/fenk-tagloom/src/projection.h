#pragma once

// The list and map operations that build the generic inspection document and
// filter a comment list during an edit; the MP4 inspection reuses the
// per-field value lists and the capped text list. Every output keeps the
// order of its input; every list shown is capped so a document stays bounded
// whatever the file holds. Any thread; pure.

#include "structured.h"
#include "tags.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fenk_tagloom::projection {

using structured::Value;
using Texts = std::vector<std::string>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::size_t kMaxValues = 64;
inline constexpr std::size_t kMaxValueChars = 4'096;
inline constexpr std::size_t kMaxRawItems = 512;
inline constexpr std::size_t kMaxRawChars = 1'024;

// The first `chars` code points of valid UTF-8 (the whole text when shorter).
std::string cut_chars(std::string_view text, std::size_t chars);

// The item kind a media field is read under for a tag kind: the textual BPM
// belongs to Vorbis comments, the integer one to every other tag.
tags::ItemKind field_kind(tags::ItemKind kind, tags::TagKind tagKind);

// All 22 media field names, in table order, each with the text values the
// tag holds for the field (at most 64, each cut to 4096 characters); empty
// arrays without a tag.
Value field_values(const tags::Tag* tag, tags::TagKind tagKind);
// "{field}: multiple values; changing this field replaces them" for each
// field of the map holding more than one value.
Texts multiple_warnings(const Value& fieldValues);
// The field names whose kind has a key in the tag kind.
Value writable_fields(tags::TagKind tagKind);
// Empty unless the tag kind is Vorbis comments; else the multi-value fields
// whose shown values and whose complete stored values both pass the value
// list check.
Value multi_writable_fields(tags::TagKind tagKind, const Value& fieldValues, const tags::Tag* tag);
// The Vorbis names of the reader's item kinds, then the picture names.
Value reserved_custom_names();
// At most 512 {"key", "value"} objects; "[non-text]" for a value that is
// not text.
Value raw_items(const tags::Tag* tag);
// One picture record per picture, the source index counting from `first`.
Value artwork_records(const std::vector<tags::Picture>& pictures, std::size_t first);
Value artwork_records(const tags::Tag* tag);
// At most `limit` texts, each cut to 4096 characters.
Value capped_texts(const Texts& texts, std::size_t limit);

// Drops, in place, the comments whose name equals `name` with ASCII case
// folded; the others keep their order.
void remove_custom(Pairs& pairs, std::string_view name);
// Drops, in place, the comments whose name maps to `kind`.
void remove_field(Pairs& pairs, tags::ItemKind kind);

} // namespace fenk_tagloom::projection
