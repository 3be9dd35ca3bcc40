#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The indexer's check of an UltraStar song: a bounded read of the song
// text, its header and timed notes, and the audio file it names. It only
// answers whether the song is usable; why a song was refused is never said,
// because the scan then treats the text as an ordinary file.
namespace fenk_indexer::ultrastar {

// What an accepted song text declares.
struct SongText {
    std::string title;
    std::string artist;
    std::string audioName;  // as written in the header, '/' or '\' between components
};

struct Song {
    std::string title;
    std::string artist;
    std::string audioPath;  // canonical, absolute
};

// The song text and its audio file; nothing when either is refused.
std::optional<Song> inspect(const std::string& path);

// The text rules alone, on the bytes of a song text (at most 256 KiB).
std::optional<SongText> parse(std::string_view text);

// Decimal digits with an optional leading "-"; nothing for a "+", any other
// character or an overflow.
std::optional<std::int64_t> integer(std::string_view text);
// The next blank- or tab-separated token of `cursor` as a beat number from
// -10,000,000 to 10,000,000; the cursor moves to just after the token. The
// cursor is left alone when nothing is read.
std::optional<std::int64_t> beat(std::string_view& cursor);
// Digits and points (and "-" when `sign`; "," read as a point when
// `comma`), parsed as a finite decimal number.
std::optional<double> real(std::string_view text, bool comma, bool sign);
// Without blanks, tabs, carriage returns and line feeds at either end.
std::string_view trim(std::string_view text);

}  // namespace fenk_indexer::ultrastar
