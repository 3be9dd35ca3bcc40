#include "core/primitives/policy_kernel.h"

#include "core/text/text_kernel.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr uint64_t kNpos = std::numeric_limits<uint64_t>::max();

// Texts handed to the lyric parsers and path checks are bounded so that a
// hostile file cannot make one rule scan without end.
constexpr uint64_t kTextLimitBytes = 8388608;
constexpr uint64_t kUntimedLyricLimitBytes = 65536;
constexpr uint64_t kSyltTextBudgetBytes = 65536;
// Archive member names are refused beyond this: real karaoke archives hold
// short names, and every later path step stays cheap.
constexpr uint64_t kArchiveNameLimitBytes = 1024;

constexpr uint64_t kLrcCueLimit = 4096;
constexpr uint64_t kWordLimit = 16384;
constexpr uint64_t kSyltSegmentLimit = 4096;
constexpr uint64_t kSyltPhraseLimit = 4096;
constexpr uint64_t kLrcRepeatLimit = 4096;
constexpr uint64_t kSubtitleCueLimit = 4095;
constexpr uint64_t kUltraStarPhraseLimit = 4095;
constexpr uint64_t kUltraStarNoteLimit = 16384;

constexpr uint64_t kLyricInputLimitBytes = 262144;
constexpr uint64_t kLyricLineLimitBytes = 8192;
constexpr uint64_t kLyricMinutesLimit = 100000;
constexpr int64_t kSubtitleHoursLimit = 1000;
constexpr int64_t kUltraStarBeatLimit = 10000000;
constexpr double kUltraStarTimeLimitMs = 86400000.0;
constexpr double kUltraStarBpmLimit = 100000.0;

constexpr uint64_t kZipEndRecordBytes = 22;
constexpr uint64_t kZipLocalHeaderBytes = 30;
constexpr uint64_t kZipDescriptorBytes = 12;
constexpr uint64_t kZipExtraHeaderBytes = 4;
constexpr uint64_t kZip64ExtraId = 1;
constexpr uint64_t kZipLocalExtraLimitBytes = 8388608;
constexpr uint64_t kExpandedLimitBytes = 536870912;
constexpr uint64_t kAudioLimitBytes = 268435456;
constexpr uint64_t kGraphicsLimitBytes = 67108864;
constexpr uint64_t kCacheFileLimitBytes = 268435456;
constexpr uint64_t kUnixRegularFile = 0x8000;
constexpr uint64_t kUnixDirectory = 0x4000;

int64_t asSigned(uint64_t value)
{
    return static_cast<int64_t>(value);
}

bool isDigit(uint64_t value)
{
    return value >= '0' && value <= '9';
}

bool missing(const uint8_t* data, size_t length)
{
    return data == nullptr && length != 0;
}

bool contains(const uint8_t* data, size_t length, uint8_t byte)
{
    return length != 0 && std::memchr(data, byte, length) != nullptr;
}

bool textRuleRejects(const uint8_t* data, size_t length)
{
    return length > kTextLimitBytes || missing(data, length) || fenk_core_plax::text::utf8_valid_prefix(data, length) != length ||
           contains(data, length, 0);
}

// Rules that look only at a required first byte: an empty, oversized or
// missing text is rejected before the byte is read.
bool leadRejects(const uint8_t* data, size_t length, uint8_t wanted)
{
    return length == 0 || length > kTextLimitBytes || data == nullptr || data[0] != wanted;
}

bool equals(const uint8_t* data, size_t length, const char* word)
{
    const size_t size = std::strlen(word);
    return length == size && std::memcmp(data, word, size) == 0;
}

// Span checks written so that no subtraction can wrap.
bool spanRejects(uint64_t offset, uint64_t size, uint64_t length)
{
    return size < offset || length > size - offset;
}

} // namespace

extern "C" {

// Lyrics in general.

bool fenk_core_policy_LyricTimestampLead(const uint8_t* data, size_t length)
{
    return length == 0 || length > kTextLimitBytes || data == nullptr || !isDigit(data[0]);
}

bool fenk_core_policy_LyricTimestampColon(uint64_t colonPosition)
{
    return colonPosition == kNpos;
}

bool fenk_core_policy_LyricClockBounds(uint64_t minutes, uint64_t seconds)
{
    return minutes > kLyricMinutesLimit || seconds >= 60;
}

bool fenk_core_policy_LyricFractionWidth(uint64_t fractionDigits)
{
    return fractionDigits < 1 || fractionDigits > 3;
}

bool fenk_core_policy_LyricFractionSign(uint64_t firstFractionByte, uint64_t fractionValue)
{
    return !isDigit(firstFractionByte) || asSigned(fractionValue) < 0;
}

bool fenk_core_policy_LyricInputBytes(uint64_t inputBytes)
{
    return inputBytes > kLyricInputLimitBytes;
}

bool fenk_core_policy_LyricDecodedText(const uint8_t* data, size_t length)
{
    return textRuleRejects(data, length);
}

bool fenk_core_policy_LyricLineBytes(uint64_t lineBytes)
{
    return lineBytes > kLyricLineLimitBytes;
}

bool fenk_core_policy_UntimedLyricInput(const uint8_t* data, size_t length)
{
    return length == 0 || length > kUntimedLyricLimitBytes || textRuleRejects(data, length);
}

// ID3 synchronised lyrics (SYLT).

bool fenk_core_policy_SyltTimestampFormat(uint64_t timestampFormat)
{
    return timestampFormat != 2;
}

bool fenk_core_policy_SyltContentType(uint64_t contentType)
{
    return contentType != 1;
}

bool fenk_core_policy_SyltSegmentCount(uint64_t segmentCount)
{
    return segmentCount < 1 || segmentCount > kSyltSegmentLimit;
}

bool fenk_core_policy_SyltSegmentOrder(uint64_t segmentTime, uint64_t previousTime)
{
    return segmentTime < previousTime;
}

bool fenk_core_policy_SyltTextBudget(const uint8_t* data, size_t length, uint64_t takenBytes)
{
    if (textRuleRejects(data, length)) {
        return true;
    }
    // Once the budget is spent, or overspent, only an empty text still fits.
    return length != 0 &&
           (takenBytes > kSyltTextBudgetBytes || length > kSyltTextBudgetBytes - takenBytes);
}

bool fenk_core_policy_SyltPhraseBudget(uint64_t phrasesSoFar)
{
    // The counter grows by one, so "at the limit" is the stop; anything past it
    // is refused as well rather than slipping through.
    return phrasesSoFar >= kSyltPhraseLimit;
}

bool fenk_core_policy_SyltWordBudget(uint64_t wordsSoFar)
{
    return wordsSoFar > kWordLimit;
}

bool fenk_core_policy_SyltNonemptyResult(uint64_t cuesProduced)
{
    return cuesProduced == 0;
}

// LRC.

bool fenk_core_policy_LrcTimedLineLead(const uint8_t* data, size_t length)
{
    return leadRejects(data, length, '[');
}

bool fenk_core_policy_LrcClosedTag(uint64_t closePosition)
{
    return closePosition == kNpos;
}

bool fenk_core_policy_LrcRepeatBudget(uint64_t timestampsOnLine)
{
    return timestampsOnLine > kLrcRepeatLimit;
}

bool fenk_core_policy_LrcMetadataPlacement(uint64_t timedLinesBefore)
{
    return timedLinesBefore != 0;
}

bool fenk_core_policy_LrcMetadataColon(uint64_t colonPosition)
{
    return colonPosition == kNpos;
}

bool fenk_core_policy_LrcMetadataTrailingText(uint64_t trailingBytes)
{
    return trailingBytes != 0;
}

bool fenk_core_policy_LrcOffsetBounds(uint64_t offsetValue)
{
    const int64_t value = asSigned(offsetValue);
    return value < std::numeric_limits<int32_t>::min() ||
           value > std::numeric_limits<int32_t>::max();
}

bool fenk_core_policy_LrcUniqueOffset(uint64_t offsetTagsBefore)
{
    return offsetTagsBefore != 0;
}

bool fenk_core_policy_LrcCueBudget(uint64_t cuesSoFar, uint64_t cuesToAdd)
{
    // Compared without forming the sum, which could wrap back under the limit.
    return cuesToAdd > kLrcCueLimit || cuesSoFar > kLrcCueLimit - cuesToAdd;
}

bool fenk_core_policy_LrcWordProfile(uint64_t wordTiming)
{
    return wordTiming == 0;
}

bool fenk_core_policy_LrcWordRepeatAdmission(uint64_t timestampsOnLine)
{
    return timestampsOnLine != 1;
}

bool fenk_core_policy_LrcWordLead(const uint8_t* data, size_t length)
{
    return leadRejects(data, length, '<');
}

bool fenk_core_policy_LrcWordOrder(uint64_t wordTime, uint64_t lineTime, uint64_t hasPrevious,
                                   uint64_t previousWordTime)
{
    return asSigned(wordTime) < asSigned(lineTime) ||
           (hasPrevious != 0 && asSigned(wordTime) < asSigned(previousWordTime));
}

bool fenk_core_policy_LrcWordBudget(uint64_t wordsSoFar)
{
    return wordsSoFar > kWordLimit;
}

bool fenk_core_policy_LrcEmptyIntermediateWord(uint64_t emptyWordPosition)
{
    return emptyWordPosition != kNpos;
}

bool fenk_core_policy_LrcNonemptyResult(uint64_t cuesProduced)
{
    return cuesProduced == 0;
}

// SRT and WebVTT subtitles.

bool fenk_core_policy_SubtitleColon(uint64_t colonPosition)
{
    return colonPosition == kNpos;
}

bool fenk_core_policy_SubtitleHourDigits(const uint8_t* data, size_t length)
{
    if (length < 2 || length > kTextLimitBytes || data == nullptr) {
        return true;
    }
    for (size_t i = 0; i < length; ++i) {
        if (!isDigit(data[i])) {
            return true;
        }
    }
    return false;
}

bool fenk_core_policy_SubtitleHourBounds(uint64_t hours)
{
    return asSigned(hours) > kSubtitleHoursLimit;
}

bool fenk_core_policy_SrtRequiresHours(uint64_t hoursPresent)
{
    return hoursPresent == 0;
}

bool fenk_core_policy_SubtitleTimeGeometry(const uint8_t* data, size_t length, uint64_t webVtt)
{
    if (length != 9 || data == nullptr) {
        return true;
    }
    const uint8_t separator = webVtt != 0 ? '.' : ',';
    return !isDigit(data[0]) || !isDigit(data[1]) || data[2] != ':' || !isDigit(data[3]) ||
           !isDigit(data[4]) || data[5] != separator || !isDigit(data[6]) || !isDigit(data[7]) ||
           !isDigit(data[8]);
}

bool fenk_core_policy_SubtitleClockBounds(uint64_t minutes, uint64_t seconds)
{
    return asSigned(minutes) >= 60 || asSigned(seconds) >= 60;
}

bool fenk_core_policy_SubtitleWordBudget(uint64_t wordsSoFar)
{
    return wordsSoFar > kWordLimit;
}

bool fenk_core_policy_VttInlineOrder(uint64_t inlineTime, uint64_t cueStart, uint64_t cueEnd)
{
    return asSigned(inlineTime) <= asSigned(cueStart) || asSigned(inlineTime) >= asSigned(cueEnd);
}

bool fenk_core_policy_VttHeader(const uint8_t* data, size_t length)
{
    if (length == 0 || length > kTextLimitBytes || data == nullptr) {
        return true;
    }
    constexpr size_t kWordBytes = 6;
    if (length < kWordBytes || std::memcmp(data, "WEBVTT", kWordBytes) != 0) {
        return true;
    }
    return length > kWordBytes && data[kWordBytes] != ' ' && data[kWordBytes] != '\t';
}

bool fenk_core_policy_SubtitleIdentifierTiming(uint64_t identifierLine, uint64_t timingLine)
{
    return identifierLine == timingLine;
}

bool fenk_core_policy_SubtitleIntervalArrow(uint64_t arrowPosition)
{
    return arrowPosition == kNpos;
}

bool fenk_core_policy_SubtitlePositiveInterval(uint64_t cueEnd, uint64_t cueStart)
{
    return asSigned(cueEnd) <= asSigned(cueStart);
}

bool fenk_core_policy_VttCueOrder(uint64_t orderingA, uint64_t orderingB, uint64_t cueStart,
                                  uint64_t previousStart)
{
    return orderingA != 0 && orderingB != 0 && asSigned(cueStart) < asSigned(previousStart);
}

bool fenk_core_policy_SubtitleNonemptyPayload(uint64_t payloadBytes)
{
    return payloadBytes == 0;
}

bool fenk_core_policy_SubtitleCueBudget(uint64_t cuesSoFar)
{
    return cuesSoFar > kSubtitleCueLimit;
}

// UltraStar.

bool fenk_core_policy_UltraStarBeatBounds(uint64_t beat)
{
    return asSigned(beat) < -kUltraStarBeatLimit || asSigned(beat) > kUltraStarBeatLimit;
}

bool fenk_core_policy_UltraStarTimeBounds(double milliseconds)
{
    return !std::isfinite(milliseconds) || std::fabs(milliseconds) > kUltraStarTimeLimitMs;
}

bool fenk_core_policy_UltraStarReferenceLead(const uint8_t* data, size_t length)
{
    if (length == 0 || length > kTextLimitBytes || data == nullptr) {
        return true;
    }
    return data[0] == '/' || data[0] == '\\' || contains(data, length, ':') ||
           contains(data, length, 0);
}

bool fenk_core_policy_UltraStarReferenceComponent(const uint8_t* data, size_t length)
{
    return length > kTextLimitBytes || missing(data, length) || equals(data, length, "..");
}

bool fenk_core_policy_UltraStarHeaderColon(uint64_t colonPosition)
{
    return colonPosition == kNpos;
}

bool fenk_core_policy_UltraStarHeaderKey(uint64_t keyLength)
{
    return keyLength == 0;
}

bool fenk_core_policy_UltraStarVersionGeometry(uint64_t dotPosition, uint64_t versionLength)
{
    return dotPosition == kNpos || dotPosition == versionLength;
}

bool fenk_core_policy_UltraStarMajorVersion(uint64_t majorVersion)
{
    return majorVersion != 1 && majorVersion != 2;
}

bool fenk_core_policy_UltraStarBpmBounds(double beatsPerMinute)
{
    // Written as "not inside" so that NaN, which fails every comparison, is
    // rejected instead of reaching the beat-to-time arithmetic.
    return !(beatsPerMinute > 0.0 && beatsPerMinute <= kUltraStarBpmLimit);
}

bool fenk_core_policy_UltraStarPlaybackBounds(uint64_t start, uint64_t hasEnd, uint64_t end)
{
    return asSigned(start) < 0 || (hasEnd != 0 && asSigned(end) <= asSigned(start));
}

bool fenk_core_policy_UltraStarRelativeProfile(uint64_t optionA, uint64_t optionB)
{
    return optionA != 0 && optionB != 0;
}

bool fenk_core_policy_UltraStarPhraseBudget(uint64_t phrasesSoFar)
{
    return phrasesSoFar > kUltraStarPhraseLimit;
}

bool fenk_core_policy_UltraStarVoiceBounds(uint64_t voice)
{
    return voice < 1 || voice > 9;
}

bool fenk_core_policy_UltraStarVoiceName(uint64_t voiceNameGiven, uint64_t voiceDeclared)
{
    return voiceNameGiven != 0 && voiceDeclared == 0;
}

bool fenk_core_policy_UltraStarPhraseTail(uint64_t trailingBytes)
{
    return trailingBytes != 0;
}

bool fenk_core_policy_UltraStarVariableBpm(uint64_t firstByte)
{
    return firstByte == 'B';
}

bool fenk_core_policy_UltraStarNoteType(uint64_t noteType, uint64_t mode)
{
    if (mode == 2) {
        return false;
    }
    return noteType != ':' && noteType != '*' && noteType != 'F' && noteType != 'R' &&
           noteType != 'G';
}

bool fenk_core_policy_UltraStarNoteInterval(uint64_t noteLength, uint64_t relative, uint64_t start)
{
    return asSigned(noteLength) <= 0 || (relative != 0 && asSigned(start) < 0);
}

bool fenk_core_policy_UltraStarNoteSeparator(const uint8_t* data, size_t length)
{
    return length == 0 || length > kTextLimitBytes || data == nullptr ||
           (data[0] != ' ' && data[0] != '\t');
}

bool fenk_core_policy_UltraStarNoteText(uint64_t syllableBytes)
{
    return syllableBytes == 0;
}

bool fenk_core_policy_UltraStarNoteResolution(uint64_t resolvedEnd, uint64_t resolvedStart)
{
    return asSigned(resolvedEnd) <= asSigned(resolvedStart);
}

bool fenk_core_policy_UltraStarNoteOrder(uint64_t noteStart, uint64_t previousEnd)
{
    return asSigned(noteStart) < asSigned(previousEnd);
}

bool fenk_core_policy_UltraStarNoteBudget(uint64_t notesSoFar)
{
    return notesSoFar > kUltraStarNoteLimit;
}

bool fenk_core_policy_UltraStarNonemptyResult(uint64_t cuesProduced)
{
    return cuesProduced == 0;
}

// Karaoke ZIP archives.

bool fenk_core_policy_ZipFieldSpan(uint64_t fieldOffset, uint64_t bufferSize, uint64_t fieldLength)
{
    return spanRejects(fieldOffset, bufferSize, fieldLength);
}

bool fenk_core_policy_ZipExtraHeader(uint64_t bytesLeft)
{
    return bytesLeft < kZipExtraHeaderBytes;
}

bool fenk_core_policy_ZipExtraKind(uint64_t extraId)
{
    return extraId == kZip64ExtraId;
}

bool fenk_core_policy_ZipExtraPayload(uint64_t payloadLength, uint64_t bytesLeft)
{
    // Callers check the header first; on its own a missing header is no room.
    return bytesLeft < kZipExtraHeaderBytes || payloadLength > bytesLeft - kZipExtraHeaderBytes;
}

bool fenk_core_policy_ZipMemberName(const uint8_t* data, size_t length)
{
    if (length == 0 || length > kArchiveNameLimitBytes || data == nullptr) {
        return true;
    }
    return data[0] == '/' || contains(data, length, 0) || contains(data, length, '\\') ||
           contains(data, length, ':');
}

bool fenk_core_policy_ZipLegacyEncoding(const uint8_t* data, size_t length, uint64_t utf8Flag)
{
    if (length > kTextLimitBytes || missing(data, length)) {
        return true;
    }
    if (utf8Flag != 0) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (data[i] >= 0x80) {
            return true;
        }
    }
    return false;
}

bool fenk_core_policy_ZipPathComponent(const uint8_t* data, size_t length)
{
    if (length == 0 || length > kTextLimitBytes || data == nullptr) {
        return true;
    }
    // "." and ".." fall to the last-byte rule.
    const uint8_t last = data[length - 1];
    if (last == ' ' || last == '.') {
        return true;
    }
    for (size_t i = 0; i < length; ++i) {
        if (data[i] < 0x20 || data[i] == 0x7F) {
            return true;
        }
    }
    return false;
}

bool fenk_core_policy_ZipArchiveSize(uint64_t archiveSize)
{
    return archiveSize < kZipEndRecordBytes || archiveSize > kExpandedLimitBytes;
}

bool fenk_core_policy_ZipReadSpan(uint64_t readOffset, uint64_t fileSize, uint64_t readLength)
{
    return spanRejects(readOffset, fileSize, readLength);
}

bool fenk_core_policy_ZipLocalExtraBudget(uint64_t localExtraBytes)
{
    return localExtraBytes > kZipLocalExtraLimitBytes;
}

bool fenk_core_policy_ZipDescriptorSpan(uint64_t descriptorOffset, uint64_t readableEnd)
{
    return readableEnd < descriptorOffset || readableEnd - descriptorOffset < kZipDescriptorBytes;
}

bool fenk_core_policy_ZipOverlap(uint64_t memberStart, uint64_t previousEnd)
{
    return memberStart < previousEnd;
}

bool fenk_core_policy_ZipCentralRecordLength(uint64_t recordLength, uint64_t bytesLeft)
{
    return recordLength > bytesLeft;
}

bool fenk_core_policy_ZipUnixType(uint64_t unixTypeBits, uint64_t isDirectory)
{
    const uint64_t allowed = isDirectory != 0 ? kUnixDirectory : kUnixRegularFile;
    return (unixTypeBits & ~allowed) != 0;
}

bool fenk_core_policy_ZipMemberExtent(uint64_t localHeaderOffset, uint64_t limit,
                                      uint64_t nameLength, uint64_t storedSize)
{
    if (limit <= localHeaderOffset) {
        return true;
    }
    // The header and name must fit before the stored bytes; checked as
    // remainders so that a huge name length cannot wrap the sum.
    const uint64_t room = limit - localHeaderOffset;
    if (nameLength > room || room - nameLength < kZipLocalHeaderBytes) {
        return true;
    }
    return storedSize > room - nameLength - kZipLocalHeaderBytes;
}

bool fenk_core_policy_ZipStoredSize(uint64_t method, uint64_t compressedSize,
                                    uint64_t uncompressedSize)
{
    return method == 0 && compressedSize != uncompressedSize;
}

bool fenk_core_policy_ZipExpandedBudget(uint64_t expandedBytes)
{
    return expandedBytes > kExpandedLimitBytes;
}

bool fenk_core_policy_ZipEmptyDirectory(uint64_t isDirectory, uint64_t compressedSize,
                                        uint64_t uncompressedSize)
{
    return isDirectory != 0 && (compressedSize != 0 || uncompressedSize != 0);
}

bool fenk_core_policy_ZipKaraokePayload(uint64_t uncompressedSize)
{
    return uncompressedSize == 0;
}

bool fenk_core_policy_ZipCountMatchesBytes(uint64_t consumedBytes, uint64_t announcedBytes)
{
    return consumedBytes != announcedBytes;
}

bool fenk_core_policy_ZipPairAmbiguity(uint64_t pairs, uint64_t mp3Members, uint64_t cdgMembers)
{
    return pairs != 1 || mp3Members != 1 || cdgMembers != 1;
}

bool fenk_core_policy_ZipSinglePair(uint64_t pairs)
{
    return pairs != 1;
}

bool fenk_core_policy_ZipAudioConsumerLimit(uint64_t audioBytes)
{
    return audioBytes > kAudioLimitBytes;
}

bool fenk_core_policy_ZipGraphicsConsumerLimit(uint64_t graphicsBytes)
{
    return graphicsBytes > kGraphicsLimitBytes;
}

// Media index cache.

bool fenk_core_policy_CacheFileSize(uint64_t failed, uint64_t fileSize)
{
    return failed != 0 || fileSize < 1 || fileSize > kCacheFileLimitBytes;
}

bool fenk_core_policy_CacheArchiveName(const uint8_t* data, size_t length)
{
    return length == 0 || length > kArchiveNameLimitBytes || data == nullptr ||
           contains(data, length, 0);
}

bool fenk_core_policy_CacheArchiveExpandedLimit(uint64_t expandedBytes)
{
    return expandedBytes > kExpandedLimitBytes;
}

bool fenk_core_policy_CacheConsumerLimits(uint64_t audioBytes, uint64_t graphicsBytes)
{
    return audioBytes > kAudioLimitBytes || graphicsBytes > kGraphicsLimitBytes;
}

} // extern "C"
