#pragma once

// Small exact helpers shared by settings normalisation, song search, media
// sniffing and the storage probe: clamps, index picking, choice lists, control
// and space cleaning, base names, case-insensitive containment, catalogue-code
// shapes and MPEG audio, ID3v2 and MP4-family header sniffing.
//
// The text and header helpers throw std::length_error "Plax boundary admission
// failed" after recording one primitive failure when their kernel rejects;
// a string given to controls or spaces is then left unchanged. `index` and
// `rounded` record but never throw; the other numeric helpers never record.
// Any thread; failures go to the calling thread's collector.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace fenk::core::detail::boundary {

// Every byte 0x00-0x20 and 0x7F becomes a space; the length is kept.
void controls(std::string& text);
// Each run of spaces (0x20 only) becomes one space.
void spaces(std::string& text);

// True when `text` equals one of `options` byte for byte.
bool choice(std::string_view text, std::span<const std::string_view> options);

// The first four bytes, most significant first. Reads exactly 4 bytes.
std::uint32_t bigEndian(const std::uint8_t* bytes);
// True for an accepted four-byte MP4 brand.
bool brand(std::string_view text);
// True when the four bytes look like an MPEG audio frame header.
bool mp3(const std::uint8_t* bytes);
// The whole tag's size (header included) when the ten bytes are an ID3v2
// header; empty otherwise.
std::optional<std::uint64_t> id3(const std::uint8_t* bytes);
// True when `field`, with its ASCII letters lower-cased, contains `needle`
// as given (callers pass a lower-case needle).
bool contains(std::string_view field, std::string_view needle);
// Offset just after the last "/" or "\", 0 when there is none.
std::size_t basename(std::string_view text);
// True when any byte is an ASCII digit.
bool digit(std::string_view text);
// True for a catalogue-code-like word: 1-18 letters, digits, "-", "." or "_",
// at least one digit, and a separator unless there is no letter at all.
bool catalog(std::string_view text);
// True when the bytes begin like an MP4-family file (an accepted "ftyp" brand,
// possibly after "free" or "skip" boxes).
bool mp4(std::span<const std::uint8_t> bytes);

// `value` raised to `low`, then lowered to `high` (high wins when low > high).
int clampInt(int value, int low, int high);
// `fallback` for NaN or infinities, otherwise clamped into low..high.
double finiteClamp(double value, double low, double high, double fallback);
// `value` clamped into 0..count-1 (0 when count is 0), capped at 2147483647;
// records when count exceeds that cap.
int index(int value, std::size_t count);
// Where `value` lies between low and high, clamped into 0..1; NaN passes.
double fraction(double value, double low, double high);
// Bytes per second; 0 unless milliseconds is above 0.
double throughput(std::uint64_t bytes, double milliseconds);
// Nearest integer, halves away from zero; 0 for NaN, infinities and values at
// or below 0; saturates at 2^64-1 and records when the value reaches 2^64.
std::uint64_t rounded(double value);
// The six data bits of a CD+G byte.
std::uint8_t mask(std::uint8_t byte);
// A 4-bit colour level as 8 bits (0x0 -> 0, 0xF -> 255).
std::uint8_t expand(std::uint8_t byte);

} // namespace fenk::core::detail::boundary
