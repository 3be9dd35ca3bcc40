#pragma once

#include "result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace fenk_indexer {

// Fixed names of an index root and of a generation directory.
inline constexpr std::string_view kCurrentFile = "current.txt";
inline constexpr std::string_view kGenerationsDir = "generations";
inline constexpr std::string_view kManifestFile = "manifest.json";
inline constexpr std::string_view kTracksFile = "tracks.tsv";
inline constexpr std::string_view kPostingsFile = "postings.tsv";
inline constexpr std::string_view kKeysFile = "keys.fst";
inline constexpr std::string_view kIndexSchema = "fenk.fst-index.v1";
inline constexpr std::string_view kTrackHeader6 = "ordinal\tmedia_rel\tcdg_rel\tartist\ttitle\tprovider";
inline constexpr std::string_view kTrackHeader5 = "ordinal\tmedia_rel\tcdg_rel\tartist\ttitle";

// Stored form of a track-table field: backslash, tab, line feed and carriage
// return escaped, so a field never holds a column or line separator.
std::string tsv_escape(std::string_view text);
// Decodes a stored field; an unknown escape pair and a lone final backslash
// are kept as they are, so decoding never fails.
std::string tsv_unescape(std::string_view stored);

namespace generation_tsv {
std::string decode(std::string_view stored);
std::uint64_t decoded_len(std::string_view stored);
}  // namespace generation_tsv

// The pointer text of `current.txt` with surrounding white space removed:
// "generations/" and one or more ASCII digits. Anything else is refused.
Result<std::string> parseCurrentPointer(std::string_view text);

// A karaoke-provider code: the text trimmed of white space, when 1 to 3
// ASCII letters or digits remain, upper-cased; otherwise empty.
std::string providerCode(std::string_view text);

}  // namespace fenk_indexer
