// UltraStar grammar: header tags, version rules, beats to milliseconds, one
// phrase per voice at a time, duets interleaved by start.

#include "core/lyrics/lyrics_kernel_internal.h"
#include "core/primitives/policy_kernel.h"

#include <array>
#include <charconv>
#include <cmath>

namespace fenk_core_plax::lyrics {
namespace {

constexpr const char kInvalidHeader[] = "Invalid UltraStar header";
constexpr const char kEmptyHeaderKey[] = "Empty UltraStar header key";
constexpr const char kDuplicateHeader[] = "Duplicate UltraStar header";
constexpr const char kInvalidVersion[] = "Invalid UltraStar version";
constexpr const char kUnsupportedMajor[] = "Unsupported UltraStar major version";
constexpr const char kNeedsTitleArtist[] = "UltraStar requires title/artist";
constexpr const char kAudioRelative[] = "UltraStar audio must be relative";
constexpr const char kAudioEscapes[] = "UltraStar audio escapes asset root";
constexpr const char kInvalidDecimal[] = "Invalid UltraStar decimal";
constexpr const char kBpmLimits[] = "UltraStar BPM outside limits";
constexpr const char kTimeLimit[] = "UltraStar time outside 24-hour limit";
constexpr const char kPlaybackBounds[] = "Invalid UltraStar playback bounds";
constexpr const char kRelativeFlag[] = "Invalid UltraStar relative flag";
constexpr const char kRelativeLegacyOnly[] = "Relative UltraStar requires legacy profile";
constexpr const char kUnsupportedVoice[] = "Unsupported UltraStar voice";
constexpr const char kMissingVoiceName[] = "Missing UltraStar voice name";
constexpr const char kPhraseFields[] = "Unexpected UltraStar phrase fields";
constexpr const char kVariableBpm[] = "Variable UltraStar BPM requires separate profile";
constexpr const char kUnknownNoteType[] = "Unknown UltraStar note type";
constexpr const char kNoteInterval[] = "Invalid UltraStar note interval";
constexpr const char kMissingNoteText[] = "Missing UltraStar note text";
constexpr const char kEmptyNoteText[] = "Empty UltraStar note text";
constexpr const char kNoteResolution[] = "UltraStar note shorter than timing resolution";
constexpr const char kUnorderedNotes[] = "Unordered UltraStar notes";
constexpr const char kTooManyNotes[] = "Too many UltraStar notes";
constexpr const char kTooManyPhrases[] = "Too many UltraStar phrases";
constexpr const char kNoNotes[] = "UltraStar contains no notes";
constexpr const char kBeatLimit[] = "UltraStar beat outside limit";

constexpr int kVoices = 9;

enum Version { kLegacy = 0, kVersion1 = 1, kVersion2 = 2 };

const std::uint8_t* bytes(std::string_view text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

std::string upperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - ('a' - 'A'));
        }
    }
    return out;
}

std::string_view trimLeading(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads the next blank-separated token of `cursor` as a beat; the separator
// after it stays in the cursor.
Error beat(std::string_view& cursor, std::int64_t& out)
{
    const std::string_view rest = trimLeading(cursor);
    const std::size_t end = std::min(rest.find_first_of(" \t"), rest.size());
    std::int64_t value = 0;
    if (end == 0 || decimal(rest.substr(0, end), value) != nullptr) {
        return kInvalidNumber;
    }
    if (fenk_core_policy_UltraStarBeatBounds(static_cast<std::uint64_t>(value))) {
        return kBeatLimit;
    }
    cursor = rest.substr(end);
    out = value;
    return nullptr;
}

Error real(std::string_view text, bool decimalComma, bool sign, double& out)
{
    std::string value(text);
    if (value.empty()) {
        return kInvalidDecimal;
    }
    bool nonZeroDigit = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        char& c = value[i];
        if (decimalComma && c == ',') {
            c = '.';
        }
        const bool allowed = isDigit(c) || c == '.' || (sign && c == '-');
        if (!allowed) {
            return kInvalidDecimal;
        }
        nonZeroDigit = nonZeroDigit || (c >= '1' && c <= '9');
    }
    double result = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
    if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(result) ||
        (result == 0 && nonZeroDigit)) {
        return kInvalidDecimal;
    }
    out = result;
    return nullptr;
}

// Milliseconds of a header or note time, refused outside one day.
Error milliseconds(double value, std::int64_t& out)
{
    if (fenk_core_policy_UltraStarTimeBounds(value)) {
        return kTimeLimit;
    }
    out = std::llround(value);
    return nullptr;
}

struct Phrase {
    Cue cue;
    bool open = false;
};

struct UltraStarState {
    Version version = kLegacy;
    bool relative = false;
    double msPerBeat = 0;
    double gap = 0;
    int voice = 1;
    std::array<Phrase, kVoices + 1> phrases{};
    std::array<std::int64_t, kVoices + 1> beatOffsets{};
    std::array<std::string, kVoices + 1> voiceNames{};
    std::uint64_t noteCount = 0;
};

Error finish_phrase(Document& document, UltraStarState& state, int voice)
{
    Phrase& phrase = state.phrases[voice];
    if (!phrase.open) {
        return nullptr;
    }
    if (fenk_core_policy_UltraStarPhraseBudget(document.cues.size())) {
        return kTooManyPhrases;
    }
    document.cues.push_back(std::move(phrase.cue));
    phrase = Phrase{};
    return nullptr;
}

Error readVersion(std::string_view value, Version& version)
{
    const std::size_t first = value.find('.');
    const std::size_t last = value.rfind('.');
    if (first == std::string_view::npos || first == last) {
        return kInvalidVersion;
    }
    std::int64_t major = 0;
    if (Error error = decimal(value.substr(0, first), major)) {
        return error;
    }
    if (fenk_core_policy_UltraStarMajorVersion(static_cast<std::uint64_t>(major))) {
        return kUnsupportedMajor;
    }
    for (std::string_view part : {value.substr(first + 1, last - first - 1), value.substr(last + 1)}) {
        std::int64_t number = 0;
        if (Error error = decimal(part, number)) {
            return error;
        }
        if (number < 0) {
            return kInvalidVersion;
        }
    }
    version = major == 1 ? kVersion1 : kVersion2;
    return nullptr;
}

Error readAudio(const Document::Metadata& headers, Version version, Document& document)
{
    auto audio = headers.find("AUDIO");
    if (audio == headers.end() && version != kVersion2) {
        audio = headers.find("MP3");
    }
    const std::string_view value = audio == headers.end() ? std::string_view() : audio->second;
    if (fenk_core_policy_UltraStarReferenceLead(bytes(value), value.size())) {
        return kAudioRelative;
    }
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = value.find_first_of("/\\", begin);
        const std::string_view component =
            value.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
        if (fenk_core_policy_UltraStarReferenceComponent(bytes(component), component.size())) {
            return kAudioEscapes;
        }
        if (end == std::string_view::npos) {
            break;
        }
        begin = end + 1;
    }
    document.audioReference = std::string(value);
    return nullptr;
}

std::string_view header(const Document::Metadata& headers, const char* key)
{
    const auto found = headers.find(key);
    return found == headers.end() ? std::string_view() : std::string_view(found->second);
}

// Everything the headers decide before the first note.
Error readHeaders(const Document::Metadata& headers, UltraStarState& state, Document& document)
{
    if (const std::string_view version = header(headers, "VERSION"); !version.empty()) {
        if (Error error = readVersion(version, state.version)) {
            return error;
        }
    }
    if (header(headers, "TITLE").empty() || header(headers, "ARTIST").empty()) {
        return kNeedsTitleArtist;
    }
    if (Error error = readAudio(headers, state.version, document)) {
        return error;
    }
    const bool comma = state.version != kVersion2;
    double bpm = 0;
    if (Error error = real(header(headers, "BPM"), comma, false, bpm)) {
        return error;
    }
    if (fenk_core_policy_UltraStarBpmBounds(bpm)) {
        return kBpmLimits;
    }
    state.msPerBeat = 60000.0 / (bpm * (state.version == kVersion2 ? 1 : 4));
    if (const std::string_view gap = header(headers, "GAP"); !gap.empty()) {
        if (Error error = real(gap, comma, state.version == kLegacy, state.gap)) {
            return error;
        }
        if (fenk_core_policy_UltraStarTimeBounds(state.gap)) {
            return kTimeLimit;
        }
    }
    if (const std::string_view start = header(headers, "START"); !start.empty()) {
        double value = 0;
        if (Error error = real(start, comma, false, value)) {
            return error;
        }
        if (Error error = milliseconds(value * (state.version == kVersion2 ? 1 : 1000), document.playbackStart)) {
            return error;
        }
    }
    if (const std::string_view end = header(headers, "END"); !end.empty()) {
        double value = 0;
        std::int64_t playbackEnd = 0;
        if (Error error = real(end, comma, false, value)) {
            return error;
        }
        if (Error error = milliseconds(value, playbackEnd)) {
            return error;
        }
        document.playbackEnd = playbackEnd;
    }
    if (fenk_core_policy_UltraStarPlaybackBounds(static_cast<std::uint64_t>(document.playbackStart),
                                                 document.playbackEnd ? 1 : 0,
                                                 static_cast<std::uint64_t>(document.playbackEnd.value_or(0)))) {
        return kPlaybackBounds;
    }
    const std::string relative = upperAscii(header(headers, "RELATIVE"));
    if (state.version == kLegacy) {
        if (relative == "YES") {
            state.relative = true;
        } else if (!relative.empty() && relative != "NO") {
            return kRelativeFlag;
        }
    } else if (fenk_core_policy_UltraStarRelativeProfile(relative.empty() ? 0 : 1, 1)) {
        return kRelativeLegacyOnly;
    }
    return nullptr;
}

Error readNote(std::string_view line, UltraStarState& state)
{
    const auto type = static_cast<std::uint8_t>(line[0]);
    if (fenk_core_policy_UltraStarNoteType(type, static_cast<std::uint64_t>(state.version))) {
        return kUnknownNoteType;
    }
    std::string_view cursor = line.substr(1);
    std::int64_t start = 0;
    std::int64_t length = 0;
    std::int64_t pitch = 0;
    if (Error error = beat(cursor, start)) {
        return error;
    }
    if (Error error = beat(cursor, length)) {
        return error;
    }
    if (Error error = beat(cursor, pitch)) {
        return error;
    }
    start += state.beatOffsets[state.voice];
    if (fenk_core_policy_UltraStarNoteInterval(static_cast<std::uint64_t>(length),
                                               state.version != kLegacy ? 1 : 0,
                                               static_cast<std::uint64_t>(start))) {
        return kNoteInterval;
    }
    if (fenk_core_policy_UltraStarNoteSeparator(bytes(cursor), cursor.size())) {
        return kMissingNoteText;
    }
    const std::string_view syllable = cursor.substr(1);
    if (fenk_core_policy_UltraStarNoteText(syllable.size())) {
        return kEmptyNoteText;
    }
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    if (Error error = milliseconds(static_cast<double>(start) * state.msPerBeat + state.gap, startMs)) {
        return error;
    }
    if (Error error = milliseconds(static_cast<double>(start + length) * state.msPerBeat + state.gap, endMs)) {
        return error;
    }
    if (fenk_core_policy_UltraStarNoteResolution(static_cast<std::uint64_t>(endMs),
                                                 static_cast<std::uint64_t>(startMs))) {
        return kNoteResolution;
    }
    Phrase& phrase = state.phrases[state.voice];
    if (!phrase.open) {
        phrase.open = true;
        phrase.cue.start = startMs;
        phrase.cue.voice = state.voiceNames[state.voice];
    } else if (fenk_core_policy_UltraStarNoteOrder(static_cast<std::uint64_t>(startMs),
                                                   static_cast<std::uint64_t>(phrase.cue.words.back().start))) {
        // Only the previous start is binding: notes that overlap their
        // predecessor are common in hand-made files and still sing in order.
        return kUnorderedNotes;
    }
    if (fenk_core_policy_UltraStarNoteBudget(state.noteCount + 1)) {
        return kTooManyNotes;
    }
    phrase.cue.end = std::max(phrase.cue.end.value_or(endMs), endMs);
    phrase.cue.text.append(syllable);
    Word word;
    word.start = startMs;
    word.end = endMs;
    word.text = std::string(syllable);
    if (type == ':' || type == '*') {
        word.pitch = static_cast<std::int32_t>(pitch);
    }
    word.noteType = type;
    phrase.cue.words.push_back(std::move(word));
    ++state.noteCount;
    return nullptr;
}

Error readPhraseBreak(std::string_view line, UltraStarState& state, Document& document)
{
    std::string_view cursor = line.substr(1);
    std::int64_t ignored = 0;
    if (state.relative) {
        std::int64_t shift = 0;
        if (Error error = beat(cursor, ignored)) {
            return error;
        }
        if (Error error = beat(cursor, shift)) {
            return error;
        }
        state.beatOffsets[state.voice] += shift;
    } else if (!trimLeading(cursor).empty()) {
        if (Error error = beat(cursor, ignored)) {
            return error;
        }
    }
    if (fenk_core_policy_UltraStarPhraseTail(trimLeading(cursor).size())) {
        return kPhraseFields;
    }
    return finish_phrase(document, state, state.voice);
}

Error readVoiceSwitch(std::string_view line, const Document::Metadata& headers, UltraStarState& state)
{
    std::int64_t voice = 0;
    if (Error error = decimal(line.substr(1, 1), voice)) {
        return error;
    }
    if (fenk_core_policy_UltraStarVoiceBounds(static_cast<std::uint64_t>(voice))) {
        return kUnsupportedVoice;
    }
    if (state.version != kLegacy) {
        const char key[] = {'P', line[1], '\0'};
        if (fenk_core_policy_UltraStarVoiceName(1, header(headers, key).empty() ? 0 : 1)) {
            return kMissingVoiceName;
        }
    }
    state.voice = static_cast<int>(voice);
    return nullptr;
}

bool isVoiceLine(std::string_view trimmed)
{
    return trimmed.size() == 2 && trimmed[0] == 'P' && trimmed[1] >= '1' && trimmed[1] <= '9';
}

// Name of each voice: its P header, else its DUETSINGERP header, else "P"
// and the number when the body switches voices at all.
void nameVoices(const Document::Metadata& headers, bool bodySwitchesVoices, UltraStarState& state)
{
    for (int voice = 1; voice <= kVoices; ++voice) {
        const char digit = static_cast<char>('0' + voice);
        const char voiceKey[] = {'P', digit, '\0'};
        const char singerKey[] = {'D', 'U', 'E', 'T', 'S', 'I', 'N', 'G', 'E', 'R', 'P', digit, '\0'};
        std::string_view name = header(headers, voiceKey);
        if (name.empty()) {
            name = header(headers, singerKey);
        }
        state.voiceNames[voice] = !name.empty()         ? std::string(name)
                                  : bodySwitchesVoices ? std::string(voiceKey)
                                                       : std::string();
    }
}

} // namespace

Error ultrastar(std::string_view text, Document& document)
{
    std::vector<std::string_view> textLines;
    if (Error error = lines(text, textLines)) {
        return error;
    }
    Document::Metadata& headers = document.metadata;
    std::size_t i = 0;
    for (; i < textLines.size(); ++i) {
        const std::string_view line = trimBlank(textLines[i]);
        if (line.empty()) {
            continue;
        }
        if (line[0] != '#') {
            break;
        }
        const std::size_t colon = line.find(':');
        if (fenk_core_policy_UltraStarHeaderColon(colon == std::string_view::npos ? ~std::uint64_t{0}
                                                                                  : colon)) {
            return kInvalidHeader;
        }
        std::string key = upperAscii(trimBlank(line.substr(1, colon - 1)));
        if (fenk_core_policy_UltraStarHeaderKey(key.size())) {
            return kEmptyHeaderKey;
        }
        const std::string_view value = trimBlank(line.substr(colon + 1));
        if (value.empty()) {
            continue;
        }
        if (!headers.emplace(std::move(key), std::string(value)).second) {
            return kDuplicateHeader;
        }
    }
    UltraStarState state;
    if (Error error = readHeaders(headers, state, document)) {
        return error;
    }
    static const char* const kProfiles[] = {"ultrastar-legacy", "ultrastar-v1", "ultrastar-v2"};
    document.profile = kProfiles[state.version];

    const std::size_t bodyBegin = i;
    bool bodySwitchesVoices = false;
    for (std::size_t j = bodyBegin; j < textLines.size(); ++j) {
        const std::string_view trimmed = trimBlank(textLines[j]);
        if (trimmed == "E") {
            break;
        }
        bodySwitchesVoices = bodySwitchesVoices || isVoiceLine(trimmed);
    }
    nameVoices(headers, bodySwitchesVoices, state);

    for (; i < textLines.size(); ++i) {
        const std::string_view trimmed = trimBlank(textLines[i]);
        if (trimmed.empty()) {
            continue;
        }
        if (trimmed == "E") {
            break;
        }
        const std::string_view line = trimLeading(textLines[i]);
        Error error = nullptr;
        if (trimmed.size() == 2 && trimmed[0] == 'P') {
            error = readVoiceSwitch(trimmed, headers, state);
        } else if (line[0] == '-') {
            error = readPhraseBreak(line, state, document);
        } else if (fenk_core_policy_UltraStarVariableBpm(static_cast<std::uint8_t>(line[0]))) {
            error = kVariableBpm;
        } else {
            error = readNote(line, state);
        }
        if (error != nullptr) {
            return error;
        }
    }
    for (int voice = 1; voice <= kVoices; ++voice) {
        if (Error error = finish_phrase(document, state, voice)) {
            return error;
        }
    }
    if (fenk_core_policy_UltraStarNonemptyResult(document.cues.size())) {
        return kNoNotes;
    }
    sortCues(document);
    return nullptr;
}

} // namespace fenk_core_plax::lyrics
