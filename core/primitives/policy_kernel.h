#pragma once

// The media policy predicates: the fixed limits and shape rules that the lyric
// parsers, the karaoke ZIP reader and the media index cache apply to outside
// data. Each answers one question, "is this input rejected?", with true for
// rejected. They are pure, record nothing and never throw; any thread.
//
// Integer inputs are unsigned unless a rule says signed, in which case the
// value is read as its 64-bit two's complement. "npos" is the all-ones value
// a search returns when nothing is found. A text with missing data and a
// non-zero length is always rejected. "The text rule" rejects a text longer
// than 8 MiB, or one that is not valid UTF-8 or holds a NUL byte.

#include "core/primitives/plax.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

// Lyrics in general.
bool fenk_core_policy_LyricTimestampLead(const uint8_t* data, size_t length);
bool fenk_core_policy_LyricTimestampColon(uint64_t colonPosition);
bool fenk_core_policy_LyricClockBounds(uint64_t minutes, uint64_t seconds);
bool fenk_core_policy_LyricFractionWidth(uint64_t fractionDigits);
bool fenk_core_policy_LyricFractionSign(uint64_t firstFractionByte, uint64_t fractionValue);
bool fenk_core_policy_LyricInputBytes(uint64_t inputBytes);
bool fenk_core_policy_LyricDecodedText(const uint8_t* data, size_t length);
bool fenk_core_policy_LyricLineBytes(uint64_t lineBytes);
bool fenk_core_policy_UntimedLyricInput(const uint8_t* data, size_t length);

// ID3 synchronised lyrics (SYLT).
bool fenk_core_policy_SyltTimestampFormat(uint64_t timestampFormat);
bool fenk_core_policy_SyltContentType(uint64_t contentType);
bool fenk_core_policy_SyltSegmentCount(uint64_t segmentCount);
bool fenk_core_policy_SyltSegmentOrder(uint64_t segmentTime, uint64_t previousTime);
bool fenk_core_policy_SyltTextBudget(const uint8_t* data, size_t length, uint64_t takenBytes);
bool fenk_core_policy_SyltPhraseBudget(uint64_t phrasesSoFar);
bool fenk_core_policy_SyltWordBudget(uint64_t wordsSoFar);
bool fenk_core_policy_SyltNonemptyResult(uint64_t cuesProduced);

// LRC.
bool fenk_core_policy_LrcTimedLineLead(const uint8_t* data, size_t length);
bool fenk_core_policy_LrcClosedTag(uint64_t closePosition);
bool fenk_core_policy_LrcRepeatBudget(uint64_t timestampsOnLine);
bool fenk_core_policy_LrcMetadataPlacement(uint64_t timedLinesBefore);
bool fenk_core_policy_LrcMetadataColon(uint64_t colonPosition);
bool fenk_core_policy_LrcMetadataTrailingText(uint64_t trailingBytes);
bool fenk_core_policy_LrcOffsetBounds(uint64_t offsetValue);
bool fenk_core_policy_LrcUniqueOffset(uint64_t offsetTagsBefore);
bool fenk_core_policy_LrcCueBudget(uint64_t cuesSoFar, uint64_t cuesToAdd);
bool fenk_core_policy_LrcWordProfile(uint64_t wordTiming);
bool fenk_core_policy_LrcWordRepeatAdmission(uint64_t timestampsOnLine);
bool fenk_core_policy_LrcWordLead(const uint8_t* data, size_t length);
bool fenk_core_policy_LrcWordOrder(uint64_t wordTime, uint64_t lineTime, uint64_t hasPrevious,
                                   uint64_t previousWordTime);
bool fenk_core_policy_LrcWordBudget(uint64_t wordsSoFar);
bool fenk_core_policy_LrcEmptyIntermediateWord(uint64_t emptyWordPosition);
bool fenk_core_policy_LrcNonemptyResult(uint64_t cuesProduced);

// SRT and WebVTT subtitles.
bool fenk_core_policy_SubtitleColon(uint64_t colonPosition);
bool fenk_core_policy_SubtitleHourDigits(const uint8_t* data, size_t length);
bool fenk_core_policy_SubtitleHourBounds(uint64_t hours);
bool fenk_core_policy_SrtRequiresHours(uint64_t hoursPresent);
bool fenk_core_policy_SubtitleTimeGeometry(const uint8_t* data, size_t length, uint64_t webVtt);
bool fenk_core_policy_SubtitleClockBounds(uint64_t minutes, uint64_t seconds);
bool fenk_core_policy_SubtitleWordBudget(uint64_t wordsSoFar);
bool fenk_core_policy_VttInlineOrder(uint64_t inlineTime, uint64_t cueStart, uint64_t cueEnd);
bool fenk_core_policy_VttHeader(const uint8_t* data, size_t length);
bool fenk_core_policy_SubtitleIdentifierTiming(uint64_t identifierLine, uint64_t timingLine);
bool fenk_core_policy_SubtitleIntervalArrow(uint64_t arrowPosition);
bool fenk_core_policy_SubtitlePositiveInterval(uint64_t cueEnd, uint64_t cueStart);
bool fenk_core_policy_VttCueOrder(uint64_t orderingA, uint64_t orderingB, uint64_t cueStart,
                                  uint64_t previousStart);
bool fenk_core_policy_SubtitleNonemptyPayload(uint64_t payloadBytes);
bool fenk_core_policy_SubtitleCueBudget(uint64_t cuesSoFar);

// UltraStar.
bool fenk_core_policy_UltraStarBeatBounds(uint64_t beat);
bool fenk_core_policy_UltraStarTimeBounds(double milliseconds);
bool fenk_core_policy_UltraStarReferenceLead(const uint8_t* data, size_t length);
bool fenk_core_policy_UltraStarReferenceComponent(const uint8_t* data, size_t length);
bool fenk_core_policy_UltraStarHeaderColon(uint64_t colonPosition);
bool fenk_core_policy_UltraStarHeaderKey(uint64_t keyLength);
bool fenk_core_policy_UltraStarVersionGeometry(uint64_t dotPosition, uint64_t versionLength);
bool fenk_core_policy_UltraStarMajorVersion(uint64_t majorVersion);
bool fenk_core_policy_UltraStarBpmBounds(double beatsPerMinute);
bool fenk_core_policy_UltraStarPlaybackBounds(uint64_t start, uint64_t hasEnd, uint64_t end);
bool fenk_core_policy_UltraStarRelativeProfile(uint64_t optionA, uint64_t optionB);
bool fenk_core_policy_UltraStarPhraseBudget(uint64_t phrasesSoFar);
bool fenk_core_policy_UltraStarVoiceBounds(uint64_t voice);
bool fenk_core_policy_UltraStarVoiceName(uint64_t voiceNameGiven, uint64_t voiceDeclared);
bool fenk_core_policy_UltraStarPhraseTail(uint64_t trailingBytes);
bool fenk_core_policy_UltraStarVariableBpm(uint64_t firstByte);
bool fenk_core_policy_UltraStarNoteType(uint64_t noteType, uint64_t mode);
bool fenk_core_policy_UltraStarNoteInterval(uint64_t noteLength, uint64_t relative, uint64_t start);
bool fenk_core_policy_UltraStarNoteSeparator(const uint8_t* data, size_t length);
bool fenk_core_policy_UltraStarNoteText(uint64_t syllableBytes);
bool fenk_core_policy_UltraStarNoteResolution(uint64_t resolvedEnd, uint64_t resolvedStart);
bool fenk_core_policy_UltraStarNoteOrder(uint64_t noteStart, uint64_t previousEnd);
bool fenk_core_policy_UltraStarNoteBudget(uint64_t notesSoFar);
bool fenk_core_policy_UltraStarNonemptyResult(uint64_t cuesProduced);

// Karaoke ZIP archives.
bool fenk_core_policy_ZipFieldSpan(uint64_t fieldOffset, uint64_t bufferSize, uint64_t fieldLength);
bool fenk_core_policy_ZipExtraHeader(uint64_t bytesLeft);
bool fenk_core_policy_ZipExtraKind(uint64_t extraId);
bool fenk_core_policy_ZipExtraPayload(uint64_t payloadLength, uint64_t bytesLeft);
bool fenk_core_policy_ZipMemberName(const uint8_t* data, size_t length);
bool fenk_core_policy_ZipLegacyEncoding(const uint8_t* data, size_t length, uint64_t utf8Flag);
bool fenk_core_policy_ZipPathComponent(const uint8_t* data, size_t length);
bool fenk_core_policy_ZipArchiveSize(uint64_t archiveSize);
bool fenk_core_policy_ZipReadSpan(uint64_t readOffset, uint64_t fileSize, uint64_t readLength);
bool fenk_core_policy_ZipLocalExtraBudget(uint64_t localExtraBytes);
bool fenk_core_policy_ZipDescriptorSpan(uint64_t descriptorOffset, uint64_t readableEnd);
bool fenk_core_policy_ZipOverlap(uint64_t memberStart, uint64_t previousEnd);
bool fenk_core_policy_ZipCentralRecordLength(uint64_t recordLength, uint64_t bytesLeft);
bool fenk_core_policy_ZipUnixType(uint64_t unixTypeBits, uint64_t isDirectory);
bool fenk_core_policy_ZipMemberExtent(uint64_t localHeaderOffset, uint64_t limit,
                                      uint64_t nameLength, uint64_t storedSize);
bool fenk_core_policy_ZipStoredSize(uint64_t method, uint64_t compressedSize,
                                    uint64_t uncompressedSize);
bool fenk_core_policy_ZipExpandedBudget(uint64_t expandedBytes);
bool fenk_core_policy_ZipEmptyDirectory(uint64_t isDirectory, uint64_t compressedSize,
                                        uint64_t uncompressedSize);
bool fenk_core_policy_ZipKaraokePayload(uint64_t uncompressedSize);
bool fenk_core_policy_ZipCountMatchesBytes(uint64_t consumedBytes, uint64_t announcedBytes);
bool fenk_core_policy_ZipPairAmbiguity(uint64_t pairs, uint64_t mp3Members, uint64_t cdgMembers);
bool fenk_core_policy_ZipSinglePair(uint64_t pairs);
bool fenk_core_policy_ZipAudioConsumerLimit(uint64_t audioBytes);
bool fenk_core_policy_ZipGraphicsConsumerLimit(uint64_t graphicsBytes);

// Media index cache.
bool fenk_core_policy_CacheFileSize(uint64_t failed, uint64_t fileSize);
bool fenk_core_policy_CacheArchiveName(const uint8_t* data, size_t length);
bool fenk_core_policy_CacheArchiveExpandedLimit(uint64_t expandedBytes);
bool fenk_core_policy_CacheConsumerLimits(uint64_t audioBytes, uint64_t graphicsBytes);

#ifdef __cplusplus
}
#endif
