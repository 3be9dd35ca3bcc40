#pragma once
// Stand-in for the media policy predicates until they are merged.
#include <cmath>
#include <cstdint>
#include <cstddef>

namespace pending_policy {
inline bool utf8Valid(const uint8_t* s, uint64_t n)
{
    uint64_t i = 0;
    while (i < n) {
        uint8_t c = s[i];
        if (c < 0x80) { ++i; continue; }
        int len; uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
        else return false;
        if (n - i < (uint64_t)len) return false;
        for (int k = 1; k < len; ++k) { if ((s[i+k] & 0xC0) != 0x80) return false; cp = (cp << 6) | (s[i+k] & 0x3F); }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
        i += len;
    }
    return true;
}
inline bool textRule(const uint8_t* s, uint64_t n)
{
    if (n > 8388608 || (s == nullptr && n != 0)) return true;
    for (uint64_t i = 0; i < n; ++i) if (s[i] == 0) return true;
    return !utf8Valid(s, n);
}
inline bool lead(const uint8_t* s, uint64_t n, bool (*ok)(uint8_t))
{
    return n == 0 || n > 8388608 || s == nullptr || !ok(s[0]);
}
constexpr uint64_t npos = ~uint64_t{0};
}
using namespace pending_policy;
inline bool fenk_core_policy_LyricTimestampLead(const uint8_t* s, uint64_t n) { return lead(s, n, [](uint8_t c) { return c >= '0' && c <= '9'; }); }
inline bool fenk_core_policy_LyricTimestampColon(uint64_t a) { return a == npos; }
inline bool fenk_core_policy_LyricClockBounds(uint64_t a, uint64_t b) { return a > 100000 || b >= 60; }
inline bool fenk_core_policy_LyricFractionWidth(uint64_t a) { return a < 1 || a > 3; }
inline bool fenk_core_policy_LyricFractionSign(uint64_t a, uint64_t b) { return !(a >= '0' && a <= '9') || (int64_t)b < 0; }
inline bool fenk_core_policy_LyricInputBytes(uint64_t a) { return a > 262144; }
inline bool fenk_core_policy_LyricDecodedText(const uint8_t* s, uint64_t n) { return textRule(s, n); }
inline bool fenk_core_policy_LyricLineBytes(uint64_t a) { return a > 8192; }
inline bool fenk_core_policy_UntimedLyricInput(const uint8_t* s, uint64_t n) { return n == 0 || n > 65536 || textRule(s, n); }
inline bool fenk_core_policy_SyltTimestampFormat(uint64_t a) { return a != 2; }
inline bool fenk_core_policy_SyltContentType(uint64_t a) { return a != 1; }
inline bool fenk_core_policy_SyltSegmentCount(uint64_t a) { return a < 1 || a > 4096; }
inline bool fenk_core_policy_SyltSegmentOrder(uint64_t a, uint64_t b) { return a < b; }
inline bool fenk_core_policy_SyltTextBudget(const uint8_t* s, uint64_t n, uint64_t e) { return textRule(s, n) || (n != 0 && (e > 65536 || n > 65536 - e)); }
inline bool fenk_core_policy_SyltPhraseBudget(uint64_t a) { return a == 4096; }
inline bool fenk_core_policy_SyltWordBudget(uint64_t a) { return a > 16384; }
inline bool fenk_core_policy_SyltNonemptyResult(uint64_t a) { return a == 0; }
inline bool fenk_core_policy_LrcTimedLineLead(const uint8_t* s, uint64_t n) { return lead(s, n, [](uint8_t c) { return c == '['; }); }
inline bool fenk_core_policy_LrcClosedTag(uint64_t a) { return a == npos; }
inline bool fenk_core_policy_LrcRepeatBudget(uint64_t a) { return a > 4096; }
inline bool fenk_core_policy_LrcMetadataPlacement(uint64_t a) { return a != 0; }
inline bool fenk_core_policy_LrcMetadataColon(uint64_t a) { return a == npos; }
inline bool fenk_core_policy_LrcMetadataTrailingText(uint64_t a) { return a != 0; }
inline bool fenk_core_policy_LrcOffsetBounds(uint64_t a) { return (int64_t)a < INT32_MIN || (int64_t)a > INT32_MAX; }
inline bool fenk_core_policy_LrcUniqueOffset(uint64_t a) { return a != 0; }
inline bool fenk_core_policy_LrcCueBudget(uint64_t a, uint64_t b) { return a + b > 4096; }
inline bool fenk_core_policy_LrcWordProfile(uint64_t a) { return a == 0; }
inline bool fenk_core_policy_LrcWordRepeatAdmission(uint64_t a) { return a != 1; }
inline bool fenk_core_policy_LrcWordLead(const uint8_t* s, uint64_t n) { return lead(s, n, [](uint8_t c) { return c == '<'; }); }
inline bool fenk_core_policy_LrcWordOrder(uint64_t a, uint64_t b, uint64_t c, uint64_t d) { return (int64_t)a < (int64_t)b || (c != 0 && (int64_t)a < (int64_t)d); }
inline bool fenk_core_policy_LrcWordBudget(uint64_t a) { return a > 16384; }
inline bool fenk_core_policy_LrcEmptyIntermediateWord(uint64_t a) { return a != npos; }
inline bool fenk_core_policy_LrcNonemptyResult(uint64_t a) { return a == 0; }
inline bool fenk_core_policy_SubtitleColon(uint64_t a) { return a == npos; }
inline bool fenk_core_policy_SubtitleHourDigits(const uint8_t* s, uint64_t n) { if (n < 2 || n > 8388608 || s == nullptr) return true; for (uint64_t i = 0; i < n; ++i) if (s[i] < '0' || s[i] > '9') return true; return false; }
inline bool fenk_core_policy_SubtitleHourBounds(uint64_t a) { return (int64_t)a > 1000; }
inline bool fenk_core_policy_SrtRequiresHours(uint64_t a) { return a == 0; }
inline bool fenk_core_policy_SubtitleTimeGeometry(const uint8_t* s, uint64_t n, uint64_t vtt) { if (n != 9 || s == nullptr) return true; const char* shape = vtt ? "dd:dd.ddd" : "dd:dd,ddd"; for (int i = 0; i < 9; ++i) { if (shape[i] == 'd' ? (s[i] < '0' || s[i] > '9') : s[i] != (uint8_t)shape[i]) return true; } return false; }
inline bool fenk_core_policy_SubtitleClockBounds(uint64_t a, uint64_t b) { return (int64_t)a >= 60 || (int64_t)b >= 60; }
inline bool fenk_core_policy_SubtitleWordBudget(uint64_t a) { return a > 16384; }
inline bool fenk_core_policy_VttInlineOrder(uint64_t a, uint64_t b, uint64_t c) { return (int64_t)a <= (int64_t)b || (int64_t)a >= (int64_t)c; }
inline bool fenk_core_policy_VttHeader(const uint8_t* s, uint64_t n) { if (n < 6 || n > 8388608 || s == nullptr) return true; for (int i = 0; i < 6; ++i) if (s[i] != (uint8_t)"WEBVTT"[i]) return true; return n > 6 && s[6] != ' ' && s[6] != '\t'; }
inline bool fenk_core_policy_SubtitleIdentifierTiming(uint64_t a, uint64_t b) { return a == b; }
inline bool fenk_core_policy_SubtitleIntervalArrow(uint64_t a) { return a == npos; }
inline bool fenk_core_policy_SubtitlePositiveInterval(uint64_t a, uint64_t b) { return (int64_t)a <= (int64_t)b; }
inline bool fenk_core_policy_VttCueOrder(uint64_t a, uint64_t b, uint64_t c, uint64_t d) { return a != 0 && b != 0 && (int64_t)c < (int64_t)d; }
inline bool fenk_core_policy_SubtitleNonemptyPayload(uint64_t a) { return a == 0; }
inline bool fenk_core_policy_SubtitleCueBudget(uint64_t a) { return a > 4095; }
inline bool fenk_core_policy_UltraStarBeatBounds(uint64_t a) { return (int64_t)a < -10000000 || (int64_t)a > 10000000; }
inline bool fenk_core_policy_UltraStarTimeBounds(double v) { return !std::isfinite(v) || std::fabs(v) > 86400000; }
inline bool fenk_core_policy_UltraStarReferenceLead(const uint8_t* s, uint64_t n) { if (n == 0 || n > 8388608 || s == nullptr || s[0] == '/' || s[0] == '\\') return true; for (uint64_t i = 0; i < n; ++i) if (s[i] == ':' || s[i] == 0) return true; return false; }
inline bool fenk_core_policy_UltraStarReferenceComponent(const uint8_t* s, uint64_t n) { return n > 8388608 || (s == nullptr && n != 0) || (n == 2 && s[0] == '.' && s[1] == '.'); }
inline bool fenk_core_policy_UltraStarHeaderColon(uint64_t a) { return a == npos; }
inline bool fenk_core_policy_UltraStarHeaderKey(uint64_t a) { return a == 0; }
inline bool fenk_core_policy_UltraStarMajorVersion(uint64_t a) { return a != 1 && a != 2; }
inline bool fenk_core_policy_UltraStarBpmBounds(double v) { return v <= 0 || v > 100000; }
inline bool fenk_core_policy_UltraStarPlaybackBounds(uint64_t a, uint64_t b, uint64_t c) { return (int64_t)a < 0 || (b != 0 && (int64_t)c <= (int64_t)a); }
inline bool fenk_core_policy_UltraStarRelativeProfile(uint64_t a, uint64_t b) { return a != 0 && b != 0; }
inline bool fenk_core_policy_UltraStarPhraseBudget(uint64_t a) { return a > 4095; }
inline bool fenk_core_policy_UltraStarVoiceBounds(uint64_t a) { return (int64_t)a < 1 || (int64_t)a > 9; }
inline bool fenk_core_policy_UltraStarVoiceName(uint64_t a, uint64_t b) { return a != 0 && b == 0; }
inline bool fenk_core_policy_UltraStarPhraseTail(uint64_t a) { return a != 0; }
inline bool fenk_core_policy_UltraStarVariableBpm(uint64_t a) { return a == 66; }
inline bool fenk_core_policy_UltraStarNoteType(uint64_t a, uint64_t b) { return b != 2 && a != ':' && a != '*' && a != 'F' && a != 'R' && a != 'G'; }
inline bool fenk_core_policy_UltraStarNoteInterval(uint64_t a, uint64_t b, uint64_t c) { return (int64_t)a <= 0 || (b != 0 && (int64_t)c < 0); }
inline bool fenk_core_policy_UltraStarNoteSeparator(const uint8_t* s, uint64_t n) { return lead(s, n, [](uint8_t c) { return c == ' ' || c == '\t'; }); }
inline bool fenk_core_policy_UltraStarNoteText(uint64_t a) { return a == 0; }
inline bool fenk_core_policy_UltraStarNoteResolution(uint64_t a, uint64_t b) { return (int64_t)a <= (int64_t)b; }
inline bool fenk_core_policy_UltraStarNoteOrder(uint64_t a, uint64_t b) { return (int64_t)a < (int64_t)b; }
inline bool fenk_core_policy_UltraStarNoteBudget(uint64_t a) { return a > 16384; }
inline bool fenk_core_policy_UltraStarNonemptyResult(uint64_t a) { return a == 0; }
namespace fenk::core::detail {
inline bool lyricIdentityBounds(uint64_t a, uint64_t b) { return a <= 65536 && b <= 65536; }
inline int lyricRecordAdmission(int kind, bool unusable, int format, int content) { if (unusable) return 4; if (kind == 2) return 8; if (kind != 1) return 1; if (format == 1) return 5; if (format == 2) return content == 1 ? 1 : 7; return 6; }
}
