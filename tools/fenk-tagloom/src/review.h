#pragma once

// The conversion review of a whole tag: for every frame what a conversion to
// ID3v2.3 or 2.4 would do with it, the frames that need the user's decision
// with the choices that would work, and, once nothing is left to decide, the
// converted tag itself. Pure; any thread.

#include "id3.h"
#include "result.h"
#include "structured.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace fenk_tagloom::compat {

using structured::Value;

inline constexpr std::size_t kPageSize = 512;
inline constexpr std::uint64_t kMaxPage = 128;
inline constexpr std::size_t kMaxReviewChars = 65'536;
inline constexpr std::size_t kMaxConvertedBytes = 16'777'216;

inline constexpr std::string_view kUnknownOption = "Unknown compatibility option";
inline constexpr std::string_view kChooseVersion = "Choose ID3v2.3 or ID3v2.4";
inline constexpr std::string_view kEncodingString = "Encoding must be a string";
inline constexpr std::string_view kPageRange = "Page must be an integer from 0 to 128";
inline constexpr std::string_view kEncodingForTarget = "Choose UTF-16 or Latin-1 for v2.3; UTF-8 is available in v2.4";
inline constexpr std::string_view kResolutionsObject = "Resolutions must be an object";
inline constexpr std::string_view kInvalidResolution = "Invalid frame resolution";
inline constexpr std::string_view kReviewTooLarge =
    "Converted ID3 tag exceeds 16 MiB; choose a smaller representation or review individual archives";
inline constexpr std::string_view kChapterRestore =
    "Chapter archive restoration requires explicit timing, offset and TOC review";
inline constexpr std::string_view kDuplicateText = "Conversion would produce a duplicate text frame";
inline constexpr std::string_view kEncodingScope =
    "Converted text only; opaque and restored frames retain their original bytes";

struct Review {
    Value document;
    std::string output;  // the converted tag when the document is ready
};

// A failure is a plan refusal or a converted tag that is too large or does
// not read back; a frame's own problem is an issue inside the document.
Result<Review> preview(const Tag& tag, const Value& plan);

inline constexpr std::size_t kMaxRequestBytes = 33'554'432;
inline constexpr std::string_view kPlanRequired = "Compatibility plan required";
inline constexpr std::string_view kPlanObject = "Compatibility plan must be an object";

// The work of the conversion entry: the request's `__id3` member is the plan,
// every other member a rich edit applied before the review, so the converted
// tag carries the edits once it is ready.
Result<Review> convert_request(std::string_view tagBytes, std::string_view request);

} // namespace fenk_tagloom::compat
