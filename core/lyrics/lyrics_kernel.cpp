// The lyric kernel's entry point, the pieces every grammar shares (line
// splitter, number reader, cue order), the result builder and the ID3 SYLT
// grammar.

#include "core/lyrics/lyrics_kernel.h"

#include "core/lyrics/lyrics_kernel_internal.h"
#include "core/primitives/policy_kernel.h"
#include "core/primitives/stability_kernel.h"

#include <algorithm>
#include <memory>
#include <string>

struct FenkLyricExport {
    fenk_core_plax::lyrics::Document document;
    std::vector<FenkLyricMetadataPair> metadata;
    std::vector<FenkLyricCueView> cues;
    std::vector<FenkLyricWordView> words;
    std::vector<FenkPlaxBytes> warnings;
};

namespace fenk_core_plax::lyrics {
namespace {

constexpr std::uint64_t kMaxSegments = 4096;
constexpr std::uint64_t kHalfRange = std::uint64_t{1} << 63;

constexpr const char kEmptyText[] = "";
constexpr const char kMpegTiming[] = "MPEG-frame SYLT timing requires explicit conversion";
constexpr const char kSyltContent[] = "Only SYLT lyric content is supported";
constexpr const char kSyltCount[] = "Invalid SYLT segment count";
constexpr const char kInvalidKind[] = "Invalid lyric parser kind";
constexpr const char kPanic[] = "Plax lyric parser contained a panic";
constexpr const char kUnsortedSylt[] = "Unsorted SYLT timing";
constexpr const char kInvalidSyltText[] = "Invalid SYLT lyric text";
constexpr const char kTooManySyltPhrases[] = "Too many SYLT phrases";
constexpr const char kTooManySyltWords[] = "Too many SYLT words";
constexpr const char kEmptySylt[] = "SYLT contains no lyric text";

bool wraps(const void* data, std::uint64_t length)
{
    return length > UINTPTR_MAX - reinterpret_cast<std::uintptr_t>(data);
}

bool overlaps(const void* a, std::uint64_t an, const void* b, std::uint64_t bn)
{
    const auto x = reinterpret_cast<std::uintptr_t>(a);
    const auto y = reinterpret_cast<std::uintptr_t>(b);
    return an != 0 && bn != 0 && x < y + bn && y < x + an;
}

FenkPlaxBytes view(std::string_view text)
{
    // An empty view still gets a non-null pointer, so a reader never has to
    // tell "absent" from "empty".
    if (text.empty()) {
        return FenkPlaxBytes{reinterpret_cast<const std::uint8_t*>(kEmptyText), 0};
    }
    return FenkPlaxBytes{reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The byte ranges of kind 5 are checked before any grammar so that a bad
// pointer is never read; a violation answers null without a message.
bool segmentRangesUsable(const FenkLyricSegment* segments, std::uint64_t count,
                         const FenkLyricResult* out)
{
    if (segments == nullptr || reinterpret_cast<std::uintptr_t>(segments) % alignof(FenkLyricSegment) != 0 ||
        wraps(segments, count * sizeof(FenkLyricSegment)) ||
        overlaps(segments, count * sizeof(FenkLyricSegment), out, sizeof *out)) {
        return false;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        const FenkLyricSegment& segment = segments[i];
        if (segment.length >= kHalfRange || (segment.data == nullptr && segment.length != 0) ||
            wraps(segment.data, segment.length) ||
            overlaps(segment.data, segment.length, out, sizeof *out)) {
            return false;
        }
    }
    return true;
}

FenkLyricExport* build(Document&& document, FenkLyricResult* out)
{
    auto result = std::make_unique<FenkLyricExport>();
    result->document = std::move(document);
    const Document& doc = result->document;
    result->metadata.reserve(doc.metadata.size());
    for (const auto& [key, value] : doc.metadata) {
        result->metadata.push_back(FenkLyricMetadataPair{view(key), view(value)});
    }
    std::size_t wordTotal = 0;
    for (const Cue& cue : doc.cues) {
        wordTotal += cue.words.size();
    }
    result->cues.reserve(doc.cues.size());
    result->words.reserve(wordTotal);
    for (const Cue& cue : doc.cues) {
        result->cues.push_back(FenkLyricCueView{cue.start, cue.end.value_or(FENK_LYRICS_NO_TIME),
                                                view(cue.text), view(cue.voice),
                                                result->words.size(), cue.words.size()});
        for (const Word& word : cue.words) {
            result->words.push_back(FenkLyricWordView{word.start, word.end.value_or(FENK_LYRICS_NO_TIME),
                                                      view(word.text),
                                                      word.pitch.value_or(FENK_LYRICS_NO_PITCH),
                                                      word.noteType});
        }
    }
    for (const std::string& warning : doc.warnings) {
        result->warnings.push_back(view(warning));
    }
    *out = FenkLyricResult{};
    out->profile = view(doc.profile);
    out->audioReference = view(doc.audioReference);
    out->error = view({});
    out->offsetMs = doc.offset;
    out->playbackStartMs = doc.playbackStart;
    out->playbackEndMs = doc.playbackEnd.value_or(FENK_LYRICS_NO_TIME);
    out->metadata = result->metadata.data();
    out->metadataCount = result->metadata.size();
    out->cues = result->cues.data();
    out->cueCount = result->cues.size();
    out->words = result->words.data();
    out->wordCount = result->words.size();
    out->warnings = result->warnings.data();
    out->warningCount = result->warnings.size();
    return result.release();
}

Error dispatch(std::uint32_t kind, const std::uint8_t* text, std::uint64_t length,
               const FenkLyricSegment* segments, std::uint64_t segmentCount,
               std::int32_t timestampFormat, std::int32_t contentType, Document& document)
{
    if (kind == FENK_LYRICS_ID3_SYLT) {
        if (fenk_core_policy_SyltTimestampFormat(static_cast<std::uint64_t>(timestampFormat))) {
            return kMpegTiming;
        }
        if (fenk_core_policy_SyltContentType(static_cast<std::uint64_t>(contentType))) {
            return kSyltContent;
        }
        if (fenk_core_policy_SyltSegmentCount(segmentCount)) {
            return kSyltCount;
        }
        return sylt(segments, segmentCount, document);
    }
    if (fenk_core_policy_LyricInputBytes(length)) {
        return kInputTooLarge;
    }
    if (fenk_core_policy_LyricDecodedText(text, length)) {
        return kNotDecodedText;
    }
    const std::string_view body =
        length == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text), length);
    switch (kind) {
    case FENK_LYRICS_LRC_LINE:
        return lrc(body, false, document);
    case FENK_LYRICS_LRC_ANGLE_WORD:
        return lrc(body, true, document);
    case FENK_LYRICS_SRT:
        return subtitles(body, false, document);
    case FENK_LYRICS_WEBVTT:
        return subtitles(body, true, document);
    case FENK_LYRICS_ULTRASTAR:
        return ultrastar(body, document);
    default:
        return kInvalidKind;
    }
}

} // namespace

Error lines(std::string_view text, std::vector<std::string_view>& out)
{
    if (fenk_core_policy_LyricInputBytes(text.size())) {
        return kInputTooLarge;
    }
    if (text.find('\0') != std::string_view::npos) {
        return kNotDecodedText;
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    out.clear();
    std::size_t begin = 0;
    while (begin < text.size()) {
        const LineSpan line = lineAt(text, begin);
        if (fenk_core_policy_LyricLineBytes(line.end - begin)) {
            return kLineTooLong;
        }
        out.push_back(text.substr(begin, line.end - begin));
        if (line.next == std::string_view::npos) {
            break;
        }
        begin = line.next;
    }
    return nullptr;
}

LineSpan lineAt(std::string_view text, std::size_t begin) noexcept
{
    const std::size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) {
        return {text.size(), std::string_view::npos};
    }
    return {end, end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1)};
}

Error decimal(std::string_view text, std::int64_t& out)
{
    FenkPlaxVerdict verdict{};
    std::int64_t value = 0;
    fenk_core_parse_signed(&verdict, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                           &value);
    if (verdict.reason != 0) {
        return kInvalidNumber;
    }
    out = value;
    return nullptr;
}

void sortCues(Document& document)
{
    std::stable_sort(document.cues.begin(), document.cues.end(),
                     [](const Cue& a, const Cue& b) { return a.start < b.start; });
}

std::string_view trimBlank(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

Error sylt(const FenkLyricSegment* segments, std::uint64_t count, Document& document)
{
    document.profile = "id3-sylt-milliseconds";
    bool phrasePending = true;
    std::uint64_t wordCount = 0;
    std::uint64_t textTotal = 0;
    std::uint32_t previous = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const FenkLyricSegment& segment = segments[i];
        if (fenk_core_policy_SyltSegmentOrder(segment.timestamp, previous)) {
            return kUnsortedSylt;
        }
        previous = segment.timestamp;
        if (fenk_core_policy_SyltTextBudget(segment.data, segment.length, textTotal)) {
            return kInvalidSyltText;
        }
        textTotal += segment.length;
        const std::string_view text =
            segment.length == 0
                ? std::string_view()
                : std::string_view(reinterpret_cast<const char*>(segment.data), segment.length);
        std::size_t begin = 0;
        while (true) {
            const LineSpan line = lineAt(text, begin);
            const std::string_view piece = text.substr(begin, line.end - begin);
            if (!piece.empty()) {
                if (phrasePending) {
                    if (fenk_core_policy_SyltPhraseBudget(document.cues.size())) {
                        return kTooManySyltPhrases;
                    }
                    Cue cue;
                    cue.start = segment.timestamp;
                    document.cues.push_back(std::move(cue));
                    phrasePending = false;
                }
                ++wordCount;
                if (fenk_core_policy_SyltWordBudget(wordCount)) {
                    return kTooManySyltWords;
                }
                Cue& cue = document.cues.back();
                cue.text.append(piece);
                Word word;
                word.start = segment.timestamp;
                word.text = std::string(piece);
                cue.words.push_back(std::move(word));
            }
            if (line.next == std::string_view::npos) {
                break;
            }
            phrasePending = true;
            begin = line.next;
        }
    }
    if (fenk_core_policy_SyltNonemptyResult(document.cues.size())) {
        return kEmptySylt;
    }
    return nullptr;
}

} // namespace fenk_core_plax::lyrics

extern "C" {

FenkLyricExport* fenk_core_lyrics_parse(uint32_t kind, const uint8_t* text, uint64_t length,
                                        const FenkLyricSegment* segments, uint64_t segmentCount,
                                        int32_t timestampFormat, int32_t contentType,
                                        FenkLyricResult* out)
{
    using namespace fenk_core_plax::lyrics;
    if (out == nullptr || reinterpret_cast<std::uintptr_t>(out) % alignof(FenkLyricResult) != 0 ||
        wraps(out, sizeof *out)) {
        return nullptr;
    }
    if (kind == FENK_LYRICS_ID3_SYLT) {
        const bool checked = segmentCount >= 1 && segmentCount <= kMaxSegments &&
                             timestampFormat == 2 && contentType == 1;
        if (checked && !segmentRangesUsable(segments, segmentCount, out)) {
            return nullptr;
        }
    } else if (length >= kHalfRange || (text == nullptr && length != 0) || wraps(text, length) ||
               overlaps(text, length, out, sizeof *out)) {
        return nullptr;
    }
    try {
        Document document;
        const Error error = dispatch(kind, text, length, segments, segmentCount, timestampFormat,
                                     contentType, document);
        if (error != nullptr) {
            out->error = FenkPlaxBytes{reinterpret_cast<const std::uint8_t*>(error),
                                       std::char_traits<char>::length(error)};
            return nullptr;
        }
        return build(std::move(document), out);
    } catch (...) {
        // Allocation failure or a broken grammar invariant: contained here so
        // nothing crosses the flat boundary.
        out->error = FenkPlaxBytes{reinterpret_cast<const std::uint8_t*>(kPanic),
                                   sizeof kPanic - 1};
        return nullptr;
    }
}

void fenk_core_lyrics_free(FenkLyricExport* result)
{
    delete result;
}

} // extern "C"
