#pragma once

// Checks of lyrics and chapter drafts against records a client inspected
// earlier, without a tag: whether the rich editor would accept the draft,
// and the repair plan a later chapter repair must approve. Pure; any thread.

#include "json_rules.h"
#include "result.h"
#include "structured.h"

#include <cstddef>
#include <string_view>

namespace fenk_tagloom::lyrics {

inline constexpr std::size_t kMaxValidationRequest = 33'554'432;

inline constexpr std::string_view kValidationShape = "Use version/source/limited/records for lyric draft validation";
inline constexpr std::string_view kValidationVersion = "Lyrics ID3 version must be 3 or 4";
inline constexpr std::string_view kInvalidSource = "Invalid inspected lyric source";
inline constexpr std::string_view kLimitedBoolean = "Lyrics limited must be a boolean";
inline constexpr std::string_view kInvalidSourceOrdinal = "Invalid inspected lyric source index";
inline constexpr std::string_view kDuplicatedSource = "Invalid or duplicated inspected lyric source";

// `version`, `source`, `limited` and `records`; accepted exactly when the
// rich editor would accept `records` as its `__lyrics` member.
Status validate_request(const structured::Value& request);

} // namespace fenk_tagloom::lyrics

namespace fenk_tagloom::chapters {

inline constexpr std::size_t kMaxReviewRequest = 50'331'648;

inline constexpr std::string_view kValidationShape = "Use version/source/writable/records for chapter validation";
inline constexpr std::string_view kValidationVersion = "Chapter version must be 3 or 4";
inline constexpr std::string_view kInvalidSource = "Invalid inspected chapter source";
inline constexpr std::string_view kWritableBoolean = "Chapter writable must be boolean";
inline constexpr std::string_view kReviewShape = "Use source/remove/rebuildContents for repair review";
inline constexpr std::string_view kCompleteSource = "Complete inspected source records are required";

// `version`, `source`, `writable` and `records`; accepted exactly when the
// rich editor would accept `records` as its `__chapters` member.
Status validate_request(const structured::Value& request);

// `source`, `remove` and `rebuildContents`: the repair plan document with
// `ok` true as its last member.
Result<structured::Value> repair_review(const structured::Value& request);

} // namespace fenk_tagloom::chapters
