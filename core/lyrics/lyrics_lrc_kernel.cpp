// LRC grammar: line time stamps in square brackets, tag lines, the offset
// tag, and angle-bracket word time stamps for the word-timed profile.

#include "core/lyrics/lyrics_kernel_internal.h"
#include "core/primitives/policy_kernel.h"

#include <limits>

namespace fenk_core_plax::lyrics {
namespace {

constexpr std::uint64_t kNpos = ~std::uint64_t{0};

constexpr const char kUntimedLine[] = "Untimed LRC line";
constexpr const char kUnclosedTag[] = "Unclosed LRC tag";
constexpr const char kTooManyStamps[] = "Too many repeated timestamps";
constexpr const char kMetadataInTimedLine[] = "Metadata inside timed LRC line";
constexpr const char kInvalidMetadata[] = "Invalid LRC metadata";
constexpr const char kMultipleOffsets[] = "Multiple LRC offsets";
constexpr const char kOffsetLimits[] = "LRC offset outside limits";
constexpr const char kTextAfterMetadata[] = "Text after LRC metadata";
constexpr const char kTooManyCues[] = "Too many lyric cues";
constexpr const char kNeedsWordProfile[] = "Enhanced LRC requires word profile";
constexpr const char kRepeatedWordTimed[] = "Repeated word-timed LRC requires explicit resolution";
constexpr const char kTextWithoutWordStamp[] = "Text without enhanced LRC timestamp";
constexpr const char kUnclosedWordStamp[] = "Unclosed word timestamp";
constexpr const char kUnorderedWords[] = "Unordered word timing";
constexpr const char kTooManyWords[] = "Too many lyric words";
constexpr const char kEmptyIntermediateWord[] = "Empty intermediate LRC word";
constexpr const char kNoTimedLyrics[] = "LRC contains no timed lyrics";

const std::uint8_t* bytes(std::string_view text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

std::uint64_t positionOrNpos(std::size_t position)
{
    return position == std::string_view::npos ? kNpos : position;
}

std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + ('a' - 'A'));
        }
    }
    return out;
}

struct LrcState {
    bool angleWords = false;
    bool offsetSeen = false;
    std::uint64_t wordCount = 0;
};

Error readOffset(std::string_view value, LrcState& state, Document& document)
{
    if (fenk_core_policy_LrcUniqueOffset(state.offsetSeen ? 1 : 0)) {
        return kMultipleOffsets;
    }
    state.offsetSeen = true;
    if (!value.empty() && value[0] == '+') {
        value.remove_prefix(1);
    }
    std::int64_t offset = 0;
    if (Error error = decimal(value, offset)) {
        return error;
    }
    if (fenk_core_policy_LrcOffsetBounds(static_cast<std::uint64_t>(offset))) {
        return kOffsetLimits;
    }
    document.offset = offset;
    return nullptr;
}

// Reads the angle-bracket words of one line into `cue`; `lineStart` is the
// line's only stamp.
Error readWords(std::string_view text, std::int64_t lineStart, LrcState& state, Cue& cue)
{
    if (fenk_core_policy_LrcWordLead(bytes(text), text.size())) {
        return kTextWithoutWordStamp;
    }
    std::size_t open = 0;
    while (true) {
        const std::size_t close = text.find('>', open);
        if (close == std::string_view::npos) {
            return kUnclosedWordStamp;
        }
        const std::string_view stampText = text.substr(open + 1, close - open - 1);
        std::int64_t stamp = 0;
        const std::int32_t code =
            fenk_core_media_timestamp(bytes(stampText), stampText.size(), 0, &stamp);
        if (code != media_batch::kTimeOk) {
            return media_batch::timestampText(code);
        }
        const bool hasPrevious = !cue.words.empty();
        const std::int64_t previousStart = hasPrevious ? cue.words.back().start : 0;
        if (fenk_core_policy_LrcWordOrder(static_cast<std::uint64_t>(stamp),
                                          static_cast<std::uint64_t>(lineStart), hasPrevious ? 1 : 0,
                                          static_cast<std::uint64_t>(previousStart))) {
            return kUnorderedWords;
        }
        if (hasPrevious) {
            cue.words.back().end = stamp;
        }
        const std::size_t next = text.find('<', close + 1);
        const std::string_view wordText =
            text.substr(close + 1, next == std::string_view::npos ? std::string_view::npos : next - close - 1);
        if (wordText.empty()) {
            if (fenk_core_policy_LrcEmptyIntermediateWord(positionOrNpos(next))) {
                return kEmptyIntermediateWord;
            }
            cue.end = stamp;
            return nullptr;
        }
        ++state.wordCount;
        if (fenk_core_policy_LrcWordBudget(state.wordCount)) {
            return kTooManyWords;
        }
        Word word;
        word.start = stamp;
        word.text = std::string(wordText);
        cue.words.push_back(std::move(word));
        cue.text.append(wordText);
        if (next == std::string_view::npos) {
            return nullptr;
        }
        open = next;
    }
}

Error readLine(std::string_view line, LrcState& state, Document& document)
{
    if (fenk_core_policy_LrcTimedLineLead(bytes(line), line.size())) {
        return kUntimedLine;
    }
    std::vector<std::int64_t> stamps;
    std::string_view rest = line;
    while (!rest.empty() && rest[0] == '[') {
        const std::size_t close = rest.find(']');
        if (fenk_core_policy_LrcClosedTag(positionOrNpos(close))) {
            return kUnclosedTag;
        }
        const std::string_view content = rest.substr(1, close - 1);
        rest.remove_prefix(close + 1);
        if (!content.empty() && content[0] >= '0' && content[0] <= '9') {
            std::int64_t stamp = 0;
            const std::int32_t code = media_batch::lyric_time(content, stamp);
            if (code != media_batch::kTimeOk) {
                return media_batch::timestampText(code);
            }
            stamps.push_back(stamp);
            if (fenk_core_policy_LrcRepeatBudget(stamps.size())) {
                return kTooManyStamps;
            }
            continue;
        }
        if (fenk_core_policy_LrcMetadataPlacement(stamps.size())) {
            return kMetadataInTimedLine;
        }
        const std::size_t colon = content.find(':');
        if (fenk_core_policy_LrcMetadataColon(positionOrNpos(colon))) {
            return kInvalidMetadata;
        }
        std::string key = lowerAscii(content.substr(0, colon));
        const std::string_view value = content.substr(colon + 1);
        if (key == "offset") {
            if (Error error = readOffset(value, state, document)) {
                return error;
            }
        }
        document.metadata.insert_or_assign(std::move(key), std::string(value));
    }
    if (rest.empty() && stamps.empty()) {
        return nullptr;
    }
    if (fenk_core_policy_LrcMetadataTrailingText(stamps.empty() ? rest.size() : 0)) {
        return kTextAfterMetadata;
    }
    if (fenk_core_policy_LrcCueBudget(document.cues.size(), stamps.size())) {
        return kTooManyCues;
    }
    Cue cue;
    if (rest.find('<') == std::string_view::npos) {
        cue.text = std::string(rest);
    } else {
        if (fenk_core_policy_LrcWordProfile(state.angleWords ? 1 : 0)) {
            return kNeedsWordProfile;
        }
        if (fenk_core_policy_LrcWordRepeatAdmission(stamps.size())) {
            return kRepeatedWordTimed;
        }
        if (Error error = readWords(rest, stamps.front(), state, cue)) {
            return error;
        }
    }
    for (std::int64_t stamp : stamps) {
        Cue copy = cue;
        copy.start = stamp;
        document.cues.push_back(std::move(copy));
    }
    return nullptr;
}

} // namespace

Error lrc(std::string_view text, bool angleWords, Document& document)
{
    std::vector<std::string_view> textLines;
    if (Error error = lines(text, textLines)) {
        return error;
    }
    document.profile = angleWords ? "lrc-angle-word" : "lrc-line";
    LrcState state;
    state.angleWords = angleWords;
    for (std::string_view line : textLines) {
        if (line.empty()) {
            continue;
        }
        if (Error error = readLine(line, state, document)) {
            return error;
        }
    }
    if (fenk_core_policy_LrcNonemptyResult(document.cues.size())) {
        return kNoTimedLyrics;
    }
    sortCues(document);
    const std::int64_t offset = document.offset;
    for (Cue& cue : document.cues) {
        cue.start -= offset;
        if (cue.end) {
            *cue.end -= offset;
        }
        for (Word& word : cue.words) {
            word.start -= offset;
            if (word.end) {
                *word.end -= offset;
            }
        }
    }
    return nullptr;
}

} // namespace fenk_core_plax::lyrics
