// SRT and WebVTT grammar: cue blocks with an interval, markup removed (one
// warning says so), WebVTT voice spans and inline time stamps as word timing.

#include "core/lyrics/lyrics_kernel_internal.h"
#include "core/primitives/policy_kernel.h"

namespace fenk_core_plax::lyrics {
namespace {

constexpr const char kMissingHeader[] = "Missing WEBVTT header";
constexpr const char kIdentifierWithoutTiming[] = "Subtitle identifier without timing";
constexpr const char kMissingInterval[] = "Missing subtitle interval";
constexpr const char kSrtSettings[] = "Unsupported SRT timing settings";
constexpr const char kEndPrecedesStart[] = "Subtitle end precedes start";
constexpr const char kUnorderedVtt[] = "Unordered VTT cue starts";
constexpr const char kEmptyCue[] = "Empty subtitle cue";
constexpr const char kInlineOutside[] = "VTT inline timestamp outside cue/order";
constexpr const char kTooManyWords[] = "Too many subtitle words";
constexpr const char kTooManyCues[] = "Too many subtitle cues";
constexpr const char kNoCues[] = "Subtitle contains no cues";
constexpr const char kStylingWarning[] = "Subtitle styling/layout is presented as plain text";

const std::uint8_t* bytes(std::string_view text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

bool startsWithWord(std::string_view line, std::string_view word)
{
    return line == word || (line.size() > word.size() && line.substr(0, word.size()) == word &&
                            (line[word.size()] == ' ' || line[word.size()] == '\t'));
}

// Decodes the pending segment into the cue; a non-empty result becomes one
// word from `segmentStart` to the cue's end.
Error flush_segment(Cue& cue, std::string& segment, std::int64_t segmentStart, std::uint64_t& wordCount)
{
    std::string decoded = entities(segment);
    segment.clear();
    if (decoded.empty()) {
        return nullptr;
    }
    cue.text.append(decoded);
    ++wordCount;
    if (fenk_core_policy_SubtitleWordBudget(wordCount)) {
        return kTooManyWords;
    }
    Word word;
    word.start = segmentStart;
    word.end = cue.end;
    word.text = std::move(decoded);
    cue.words.push_back(std::move(word));
    return nullptr;
}

struct SubtitleState {
    bool webvtt = false;
    bool styling = false;
    std::uint64_t wordCount = 0;
};

// Removes markup from the joined cue text; WebVTT voice spans name the voice
// and inline stamps split the text into timed words.
Error readCueText(std::string_view text, SubtitleState& state, Cue& cue)
{
    std::string segment;
    std::int64_t segmentStart = cue.start;
    bool inlineStamps = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find('<', pos);
        if (open == std::string_view::npos) {
            segment.append(text.substr(pos));
            break;
        }
        segment.append(text.substr(pos, open - pos));
        const std::size_t close = text.find('>', open);
        if (close == std::string_view::npos) {
            segment.append(text.substr(open));
            break;
        }
        const std::string_view tag = text.substr(open + 1, close - open - 1);
        pos = close + 1;
        if (!state.webvtt || tag.size() <= 1) {
            state.styling = true;
        } else if (tag[0] >= '0' && tag[0] <= '9') {
            std::int64_t stamp = 0;
            const std::int32_t code = media_batch::subtitle_time(tag, true, stamp);
            if (code != media_batch::kTimeOk) {
                return media_batch::timestampText(code);
            }
            if (fenk_core_policy_VttInlineOrder(static_cast<std::uint64_t>(stamp),
                                                static_cast<std::uint64_t>(segmentStart),
                                                static_cast<std::uint64_t>(*cue.end))) {
                return kInlineOutside;
            }
            if (Error error = flush_segment(cue, segment, segmentStart, state.wordCount)) {
                return error;
            }
            if (!cue.words.empty()) {
                cue.words.back().end = stamp;
            }
            segmentStart = stamp;
            inlineStamps = true;
        } else if (tag[0] == 'v' && tag[1] == ' ') {
            cue.voice = entities(trimBlank(tag.substr(2)));
            state.styling = true;
        } else {
            state.styling = true;
        }
    }
    if (Error error = flush_segment(cue, segment, segmentStart, state.wordCount)) {
        return error;
    }
    if (!inlineStamps) {
        state.wordCount -= cue.words.size();
        cue.words.clear();
    }
    return nullptr;
}

} // namespace

Error subtitles(std::string_view text, bool webvtt, Document& document)
{
    std::vector<std::string_view> textLines;
    if (Error error = lines(text, textLines)) {
        return error;
    }
    document.profile = webvtt ? "webvtt-cue-inline" : "srt-plain";
    SubtitleState state;
    state.webvtt = webvtt;
    const std::size_t count = textLines.size();
    std::size_t i = 0;
    if (webvtt) {
        const std::string_view first = count == 0 ? std::string_view() : textLines[0];
        if (fenk_core_policy_VttHeader(bytes(first), first.size())) {
            return kMissingHeader;
        }
        i = 1;
        while (i < count && !textLines[i].empty()) {
            ++i;
        }
    }
    const auto skipBlock = [&] {
        while (i < count && !textLines[i].empty()) {
            ++i;
        }
    };
    bool havePrevious = false;
    std::int64_t previousStart = 0;
    while (true) {
        while (i < count && textLines[i].empty()) {
            ++i;
        }
        if (i >= count) {
            break;
        }
        const std::string_view first = textLines[i];
        if (webvtt) {
            if (startsWithWord(first, "NOTE")) {
                skipBlock();
                continue;
            }
            if (first == "STYLE" || first == "REGION") {
                state.styling = true;
                skipBlock();
                continue;
            }
        }
        if (first.find("-->") == std::string_view::npos) {
            if (!webvtt) {
                std::int64_t identifier = 0;
                if (Error error = decimal(trimBlank(first), identifier)) {
                    return error;
                }
            }
            const std::size_t identifierLine = i++;
            const std::size_t timingLine = i < count ? i : identifierLine;
            if (fenk_core_policy_SubtitleIdentifierTiming(identifierLine, timingLine)) {
                return kIdentifierWithoutTiming;
            }
        }
        const std::string_view timing = textLines[i];
        const std::size_t arrow = timing.find("-->");
        if (fenk_core_policy_SubtitleIntervalArrow(arrow == std::string_view::npos ? ~std::uint64_t{0}
                                                                                   : arrow)) {
            return kMissingInterval;
        }
        const std::string_view startText = trimBlank(timing.substr(0, arrow));
        std::string_view endText = trimBlank(timing.substr(arrow + 3));
        const std::size_t settings = endText.find_first_of(" \t");
        if (settings != std::string_view::npos) {
            if (!webvtt) {
                return kSrtSettings;
            }
            endText = endText.substr(0, settings);
            state.styling = true;
        }
        Cue cue;
        std::int64_t end = 0;
        std::int32_t code = media_batch::subtitle_time(startText, webvtt, cue.start);
        if (code == media_batch::kTimeOk) {
            code = media_batch::subtitle_time(endText, webvtt, end);
        }
        if (code != media_batch::kTimeOk) {
            return media_batch::timestampText(code);
        }
        cue.end = end;
        if (fenk_core_policy_SubtitlePositiveInterval(static_cast<std::uint64_t>(end),
                                                      static_cast<std::uint64_t>(cue.start))) {
            return kEndPrecedesStart;
        }
        if (fenk_core_policy_VttCueOrder(webvtt ? 1 : 0, havePrevious ? 1 : 0,
                                         static_cast<std::uint64_t>(cue.start),
                                         static_cast<std::uint64_t>(previousStart))) {
            return kUnorderedVtt;
        }
        ++i;
        std::string joined;
        const std::size_t textBegin = i;
        while (i < count && !textLines[i].empty()) {
            if (i != textBegin) {
                joined.push_back('\n');
            }
            joined.append(textLines[i]);
            ++i;
        }
        if (fenk_core_policy_SubtitleNonemptyPayload(joined.size())) {
            return kEmptyCue;
        }
        if (Error error = readCueText(joined, state, cue)) {
            return error;
        }
        if (fenk_core_policy_SubtitleCueBudget(document.cues.size())) {
            return kTooManyCues;
        }
        havePrevious = true;
        previousStart = cue.start;
        document.cues.push_back(std::move(cue));
    }
    if (document.cues.empty()) {
        return kNoCues;
    }
    sortCues(document);
    if (state.styling) {
        document.warnings.emplace_back(kStylingWarning);
    }
    return nullptr;
}

} // namespace fenk_core_plax::lyrics
