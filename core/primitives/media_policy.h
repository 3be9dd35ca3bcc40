#pragma once

// The media policy table: the numbered limits and shape rules that the lyric
// parsers, the karaoke ZIP reader and the media index cache apply to outside
// data. A caller names the policy and gets the predicate kernel bound to it:
//
//     if (mediaRejected<MediaPolicy::ZipArchiveSize>(size)) ...
//
// True always means rejected. Nothing is recorded and nothing is thrown: the
// caller decides what a rejection means. Any thread.

#include "core/primitives/policy_kernel.h"

#include <cstdint>
#include <string_view>
#include <type_traits>

namespace fenk::core::detail {

// Numbers are part of the interface (callers and reports name policies by
// number): never renumber.
enum class MediaPolicy : std::uint32_t {
    LyricTimestampLead = 1,
    LyricTimestampColon = 2,
    LyricClockBounds = 3,
    LyricFractionWidth = 4,
    LyricFractionSign = 5,
    LyricInputBytes = 6,
    LyricDecodedText = 7,
    LyricLineBytes = 8,
    UntimedLyricInput = 9,
    SyltTimestampFormat = 10,
    SyltContentType = 11,
    SyltSegmentCount = 12,
    SyltSegmentOrder = 13,
    SyltTextBudget = 14,
    SyltPhraseBudget = 15,
    SyltWordBudget = 16,
    SyltNonemptyResult = 17,
    LrcTimedLineLead = 18,
    LrcClosedTag = 19,
    LrcRepeatBudget = 20,
    LrcMetadataPlacement = 21,
    LrcMetadataColon = 22,
    LrcMetadataTrailingText = 23,
    LrcOffsetBounds = 24,
    LrcUniqueOffset = 25,
    LrcCueBudget = 26,
    LrcWordProfile = 27,
    LrcWordRepeatAdmission = 28,
    LrcWordLead = 29,
    LrcWordOrder = 30,
    LrcWordBudget = 31,
    LrcEmptyIntermediateWord = 32,
    LrcNonemptyResult = 33,
    SubtitleColon = 34,
    SubtitleHourDigits = 35,
    SubtitleHourBounds = 36,
    SrtRequiresHours = 37,
    SubtitleTimeGeometry = 38,
    SubtitleClockBounds = 39,
    SubtitleWordBudget = 40,
    VttInlineOrder = 41,
    VttHeader = 42,
    SubtitleIdentifierTiming = 43,
    SubtitleIntervalArrow = 44,
    SubtitlePositiveInterval = 45,
    VttCueOrder = 46,
    SubtitleNonemptyPayload = 47,
    SubtitleCueBudget = 48,
    UltraStarBeatBounds = 49,
    UltraStarTimeBounds = 50,
    UltraStarReferenceLead = 51,
    UltraStarReferenceComponent = 52,
    UltraStarHeaderColon = 53,
    UltraStarHeaderKey = 54,
    UltraStarVersionGeometry = 55,
    UltraStarMajorVersion = 56,
    UltraStarBpmBounds = 57,
    UltraStarPlaybackBounds = 58,
    UltraStarRelativeProfile = 59,
    UltraStarPhraseBudget = 60,
    UltraStarVoiceBounds = 61,
    UltraStarVoiceName = 62,
    UltraStarPhraseTail = 63,
    UltraStarVariableBpm = 64,
    UltraStarNoteType = 65,
    UltraStarNoteInterval = 66,
    UltraStarNoteSeparator = 67,
    UltraStarNoteText = 68,
    UltraStarNoteResolution = 69,
    UltraStarNoteOrder = 70,
    UltraStarNoteBudget = 71,
    UltraStarNonemptyResult = 72,
    ZipFieldSpan = 73,
    ZipExtraHeader = 74,
    ZipExtraKind = 75,
    ZipExtraPayload = 76,
    ZipMemberName = 77,
    ZipLegacyEncoding = 78,
    ZipPathComponent = 79,
    ZipArchiveSize = 80,
    ZipReadSpan = 81,
    ZipLocalExtraBudget = 82,
    ZipDescriptorSpan = 83,
    ZipOverlap = 84,
    ZipCentralRecordLength = 85,
    ZipUnixType = 86,
    ZipMemberExtent = 87,
    ZipStoredSize = 88,
    ZipExpandedBudget = 89,
    ZipEmptyDirectory = 90,
    ZipKaraokePayload = 91,
    ZipCountMatchesBytes = 92,
    ZipPairAmbiguity = 93,
    ZipSinglePair = 94,
    ZipAudioConsumerLimit = 95,
    ZipGraphicsConsumerLimit = 96,
    CacheFileSize = 97,
    CacheArchiveName = 98,
    CacheArchiveExpandedLimit = 99,
    CacheConsumerLimits = 100,
};

namespace media_policy {

template <MediaPolicy P>
struct Kernel;

// Binds each policy to the kernel of the same name, so the two cannot drift.
#define FENK_MEDIA_POLICY_KERNEL(Name)                                                             \
    template <>                                                                                    \
    struct Kernel<MediaPolicy::Name> {                                                             \
        static constexpr auto function = &fenk_core_policy_##Name;                                 \
    };
FENK_MEDIA_POLICY_KERNEL(LyricTimestampLead)
FENK_MEDIA_POLICY_KERNEL(LyricTimestampColon)
FENK_MEDIA_POLICY_KERNEL(LyricClockBounds)
FENK_MEDIA_POLICY_KERNEL(LyricFractionWidth)
FENK_MEDIA_POLICY_KERNEL(LyricFractionSign)
FENK_MEDIA_POLICY_KERNEL(LyricInputBytes)
FENK_MEDIA_POLICY_KERNEL(LyricDecodedText)
FENK_MEDIA_POLICY_KERNEL(LyricLineBytes)
FENK_MEDIA_POLICY_KERNEL(UntimedLyricInput)
FENK_MEDIA_POLICY_KERNEL(SyltTimestampFormat)
FENK_MEDIA_POLICY_KERNEL(SyltContentType)
FENK_MEDIA_POLICY_KERNEL(SyltSegmentCount)
FENK_MEDIA_POLICY_KERNEL(SyltSegmentOrder)
FENK_MEDIA_POLICY_KERNEL(SyltTextBudget)
FENK_MEDIA_POLICY_KERNEL(SyltPhraseBudget)
FENK_MEDIA_POLICY_KERNEL(SyltWordBudget)
FENK_MEDIA_POLICY_KERNEL(SyltNonemptyResult)
FENK_MEDIA_POLICY_KERNEL(LrcTimedLineLead)
FENK_MEDIA_POLICY_KERNEL(LrcClosedTag)
FENK_MEDIA_POLICY_KERNEL(LrcRepeatBudget)
FENK_MEDIA_POLICY_KERNEL(LrcMetadataPlacement)
FENK_MEDIA_POLICY_KERNEL(LrcMetadataColon)
FENK_MEDIA_POLICY_KERNEL(LrcMetadataTrailingText)
FENK_MEDIA_POLICY_KERNEL(LrcOffsetBounds)
FENK_MEDIA_POLICY_KERNEL(LrcUniqueOffset)
FENK_MEDIA_POLICY_KERNEL(LrcCueBudget)
FENK_MEDIA_POLICY_KERNEL(LrcWordProfile)
FENK_MEDIA_POLICY_KERNEL(LrcWordRepeatAdmission)
FENK_MEDIA_POLICY_KERNEL(LrcWordLead)
FENK_MEDIA_POLICY_KERNEL(LrcWordOrder)
FENK_MEDIA_POLICY_KERNEL(LrcWordBudget)
FENK_MEDIA_POLICY_KERNEL(LrcEmptyIntermediateWord)
FENK_MEDIA_POLICY_KERNEL(LrcNonemptyResult)
FENK_MEDIA_POLICY_KERNEL(SubtitleColon)
FENK_MEDIA_POLICY_KERNEL(SubtitleHourDigits)
FENK_MEDIA_POLICY_KERNEL(SubtitleHourBounds)
FENK_MEDIA_POLICY_KERNEL(SrtRequiresHours)
FENK_MEDIA_POLICY_KERNEL(SubtitleTimeGeometry)
FENK_MEDIA_POLICY_KERNEL(SubtitleClockBounds)
FENK_MEDIA_POLICY_KERNEL(SubtitleWordBudget)
FENK_MEDIA_POLICY_KERNEL(VttInlineOrder)
FENK_MEDIA_POLICY_KERNEL(VttHeader)
FENK_MEDIA_POLICY_KERNEL(SubtitleIdentifierTiming)
FENK_MEDIA_POLICY_KERNEL(SubtitleIntervalArrow)
FENK_MEDIA_POLICY_KERNEL(SubtitlePositiveInterval)
FENK_MEDIA_POLICY_KERNEL(VttCueOrder)
FENK_MEDIA_POLICY_KERNEL(SubtitleNonemptyPayload)
FENK_MEDIA_POLICY_KERNEL(SubtitleCueBudget)
FENK_MEDIA_POLICY_KERNEL(UltraStarBeatBounds)
FENK_MEDIA_POLICY_KERNEL(UltraStarTimeBounds)
FENK_MEDIA_POLICY_KERNEL(UltraStarReferenceLead)
FENK_MEDIA_POLICY_KERNEL(UltraStarReferenceComponent)
FENK_MEDIA_POLICY_KERNEL(UltraStarHeaderColon)
FENK_MEDIA_POLICY_KERNEL(UltraStarHeaderKey)
FENK_MEDIA_POLICY_KERNEL(UltraStarVersionGeometry)
FENK_MEDIA_POLICY_KERNEL(UltraStarMajorVersion)
FENK_MEDIA_POLICY_KERNEL(UltraStarBpmBounds)
FENK_MEDIA_POLICY_KERNEL(UltraStarPlaybackBounds)
FENK_MEDIA_POLICY_KERNEL(UltraStarRelativeProfile)
FENK_MEDIA_POLICY_KERNEL(UltraStarPhraseBudget)
FENK_MEDIA_POLICY_KERNEL(UltraStarVoiceBounds)
FENK_MEDIA_POLICY_KERNEL(UltraStarVoiceName)
FENK_MEDIA_POLICY_KERNEL(UltraStarPhraseTail)
FENK_MEDIA_POLICY_KERNEL(UltraStarVariableBpm)
FENK_MEDIA_POLICY_KERNEL(UltraStarNoteType)
FENK_MEDIA_POLICY_KERNEL(UltraStarNoteInterval)
FENK_MEDIA_POLICY_KERNEL(UltraStarNoteSeparator)
FENK_MEDIA_POLICY_KERNEL(UltraStarNoteText)
FENK_MEDIA_POLICY_KERNEL(UltraStarNoteResolution)
FENK_MEDIA_POLICY_KERNEL(UltraStarNoteOrder)
FENK_MEDIA_POLICY_KERNEL(UltraStarNoteBudget)
FENK_MEDIA_POLICY_KERNEL(UltraStarNonemptyResult)
FENK_MEDIA_POLICY_KERNEL(ZipFieldSpan)
FENK_MEDIA_POLICY_KERNEL(ZipExtraHeader)
FENK_MEDIA_POLICY_KERNEL(ZipExtraKind)
FENK_MEDIA_POLICY_KERNEL(ZipExtraPayload)
FENK_MEDIA_POLICY_KERNEL(ZipMemberName)
FENK_MEDIA_POLICY_KERNEL(ZipLegacyEncoding)
FENK_MEDIA_POLICY_KERNEL(ZipPathComponent)
FENK_MEDIA_POLICY_KERNEL(ZipArchiveSize)
FENK_MEDIA_POLICY_KERNEL(ZipReadSpan)
FENK_MEDIA_POLICY_KERNEL(ZipLocalExtraBudget)
FENK_MEDIA_POLICY_KERNEL(ZipDescriptorSpan)
FENK_MEDIA_POLICY_KERNEL(ZipOverlap)
FENK_MEDIA_POLICY_KERNEL(ZipCentralRecordLength)
FENK_MEDIA_POLICY_KERNEL(ZipUnixType)
FENK_MEDIA_POLICY_KERNEL(ZipMemberExtent)
FENK_MEDIA_POLICY_KERNEL(ZipStoredSize)
FENK_MEDIA_POLICY_KERNEL(ZipExpandedBudget)
FENK_MEDIA_POLICY_KERNEL(ZipEmptyDirectory)
FENK_MEDIA_POLICY_KERNEL(ZipKaraokePayload)
FENK_MEDIA_POLICY_KERNEL(ZipCountMatchesBytes)
FENK_MEDIA_POLICY_KERNEL(ZipPairAmbiguity)
FENK_MEDIA_POLICY_KERNEL(ZipSinglePair)
FENK_MEDIA_POLICY_KERNEL(ZipAudioConsumerLimit)
FENK_MEDIA_POLICY_KERNEL(ZipGraphicsConsumerLimit)
FENK_MEDIA_POLICY_KERNEL(CacheFileSize)
FENK_MEDIA_POLICY_KERNEL(CacheArchiveName)
FENK_MEDIA_POLICY_KERNEL(CacheArchiveExpandedLimit)
FENK_MEDIA_POLICY_KERNEL(CacheConsumerLimits)
#undef FENK_MEDIA_POLICY_KERNEL

using Int1 = bool (*)(std::uint64_t);
using Int2 = bool (*)(std::uint64_t, std::uint64_t);
using Int3 = bool (*)(std::uint64_t, std::uint64_t, std::uint64_t);
using Int4 = bool (*)(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t);
using Text = bool (*)(const std::uint8_t*, std::size_t);
using TextExtra = bool (*)(const std::uint8_t*, std::size_t, std::uint64_t);
using Float = bool (*)(double);

template <MediaPolicy P, typename F>
inline constexpr bool kIs = std::is_same_v<std::remove_const_t<decltype(Kernel<P>::function)>, F>;

template <MediaPolicy P>
inline constexpr bool kTakesIntegers = kIs<P, Int1> || kIs<P, Int2> || kIs<P, Int3> || kIs<P, Int4>;

template <MediaPolicy P>
inline constexpr bool kTakesText = kIs<P, Text> || kIs<P, TextExtra>;

} // namespace media_policy

// Integer policies: the inputs in the order the policy lists them; trailing
// ones the policy does not take are ignored. A value marked signed is passed
// as its 64-bit two's complement.
template <MediaPolicy P>
    requires media_policy::kTakesIntegers<P>
bool mediaRejected(std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0,
                   std::uint64_t d = 0) noexcept
{
    constexpr auto kernel = media_policy::Kernel<P>::function;
    if constexpr (media_policy::kIs<P, media_policy::Int1>) {
        return kernel(a);
    } else if constexpr (media_policy::kIs<P, media_policy::Int2>) {
        return kernel(a, b);
    } else if constexpr (media_policy::kIs<P, media_policy::Int3>) {
        return kernel(a, b, c);
    } else {
        return kernel(a, b, c, d);
    }
}

// Text policies; `extra` reaches only the policies that take it (the SYLT
// text budget, the subtitle time shape and the ZIP legacy name encoding).
template <MediaPolicy P>
    requires media_policy::kTakesText<P>
bool mediaTextRejected(std::string_view text, std::uint64_t extra = 0) noexcept
{
    constexpr auto kernel = media_policy::Kernel<P>::function;
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    if constexpr (media_policy::kIs<P, media_policy::TextExtra>) {
        return kernel(data, text.size(), extra);
    } else {
        return kernel(data, text.size());
    }
}

template <MediaPolicy P>
    requires media_policy::kIs<P, media_policy::Float>
bool mediaFloatRejected(double value) noexcept
{
    return media_policy::Kernel<P>::function(value);
}

} // namespace fenk::core::detail
