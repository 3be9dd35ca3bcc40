#pragma once

// File names proposed from a template such as "%a - %t" and an audio file's
// metadata: filled, cleaned of characters file systems refuse, kept clear of
// reserved device names and within a byte bound, and given the audio
// extension. Produces a name only; touches no file. Any thread; no state.

#include "result.h"
#include "structured.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace fenk_tagloom::filename {

using structured::Value;

inline constexpr std::size_t kMaxRequestBytes = 524'288;
inline constexpr std::size_t kMaxTemplateBytes = 512;
inline constexpr std::size_t kMaxFieldBytes = 65'536;
// While filling: a bound on the work before the final check.
inline constexpr std::size_t kMaxFilledBytes = 4'096;
// The final name, suffix included; stays below the 255-byte limit most file
// systems set for one name.
inline constexpr std::size_t kMaxNameBytes = 240;

inline constexpr std::array<std::string_view, 30> kExtensions = {
    "mp3", "flac", "m4a", "m4b", "mp4", "aac", "wav", "wave", "aif", "aiff", "aifc", "ogg", "oga", "opus", "spx",
    "ape", "mpc", "mp+", "wv",  "wma", "asf", "caf", "dsf", "dff", "mp2",  "ac3", "eac3", "ec3", "tta", "tak",
};

inline constexpr std::string_view kInvalidBuffer = "Invalid filename request buffer";
inline constexpr std::string_view kInternalFailure = "TagLoom internal failure";
inline constexpr std::string_view kSmart = "Smart filename rules require the smart-names feature";
inline constexpr std::string_view kNoTemplate = "Provide a filename format";
inline constexpr std::string_view kTemplateBounds =
    "Filename formats must contain 1\u2013512 UTF-8 bytes and no control characters";
inline constexpr std::string_view kUnsupportedExtension = "Unsupported audio extension";
inline constexpr std::string_view kNoFields = "Provide metadata fields";
inline constexpr std::string_view kNoPlaceholder = "Include at least one field, such as %a or %t";
inline constexpr std::string_view kFillFields = "Fill these fields before saving: ";
inline constexpr std::string_view kFunctions =
    "Winamp functions are not supported. Brackets are literal characters, not optional groups";
inline constexpr std::string_view kLonePercent = "Use %% for a literal percent sign";
inline constexpr std::string_view kUnknownPlaceholder = "Unknown filename placeholder: %";
inline constexpr std::string_view kFieldBounds = "Metadata value exceeds filename input bounds";
inline constexpr std::string_view kProvider = "Karaoke provider must be 1\u20133 ASCII letters or digits";
inline constexpr std::string_view kTooLongWhileFilling =
    "Generated filename is too long. Choose shorter fields or a shorter format";
inline constexpr std::string_view kEmptyName = "The format produces an empty filename";
inline constexpr std::string_view kTooLong =
    "Generated filename exceeds 240 UTF-8 bytes. Choose shorter fields or a shorter format";

// The key in "fields" that a placeholder names: a one-letter code for a
// one-character text, else a long name; both in lower case only.
std::optional<std::string_view> field(std::string_view placeholder);

// A request object to {"ok": true, "filename": name}.
Result<Value> render(const Value& request);

} // namespace fenk_tagloom::filename
