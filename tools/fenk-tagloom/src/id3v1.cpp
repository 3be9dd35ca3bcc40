#include "id3v1.h"

#include "compat.h"
#include "entry.h"
#include "id3.h"
#include "lib.h"
#include "rich.h"
#include "utf8.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace fenk_tagloom::id3v1 {

// Code 133: the extension list's own name is a slur; this is the spelling
// other tag readers settled on.
const std::array<std::string_view, kGenreCount> kGenres = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop",
    "Jazz", "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap",
    "Reggae", "Rock", "Techno", "Industrial", "Alternative", "Ska", "Death Metal", "Pranks",
    "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal", "Jazz & Funk", "Fusion", "Trance",
    "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise",
    "Alternative Rock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop", "Instrumental Rock",
    "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream",
    "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle",
    "Native US", "Cabaret", "New Wave", "Psychedelic", "Rave", "Show Tunes", "Trailer", "Lo-Fi",
    "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock \u2019n\u2019 Roll", "Hard Rock",
    "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebop", "Latin", "Revival",
    "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock", "Symphonic Rock",
    "Slow Rock",
    "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera",
    "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam",
    "Club", "Tango", "Samba", "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle",
    "Duet", "Punk Rock", "Drum Solo", "A Cappella", "Euro-House", "Dance Hall", "Goa Music", "Drum & Bass",
    "Club-House", "Hardcore Techno", "Terror", "Indie", "BritPop", "Afro-Punk", "Polsk Punk", "Beat",
    "Christian Gangsta Rap", "Heavy Metal", "Black Metal", "Crossover", "Contemporary Christian", "Christian Rock",
    "Merengue", "Salsa",
    "Thrash Metal", "Anime", "Jpop", "Synthpop", "Abstract", "Art Rock", "Baroque", "Bhangra",
    "Big Beat", "Breakbeat", "Chillout", "Downtempo", "Dub", "EBM", "Eclectic", "Electro",
    "Electroclash", "Emo", "Experimental", "Garage", "Global", "IDM", "Illbient", "Industro-Goth",
    "Jam Band", "Krautrock", "Leftfield", "Lounge", "Math Rock", "New Romantic", "Nu-Breakz", "Post-Punk",
    "Post-Rock", "Psytrance", "Shoegaze", "Space Rock", "Trop Rock", "World Music", "Neoclassical", "Audiobook",
    "Audio Theatre", "Neue Deutsche Welle", "Podcast", "Indie-Rock", "G-Funk", "Dubstep", "Garage Rock", "Psybient",
};

namespace {

constexpr std::string_view kMarker = "TAG";
constexpr std::size_t kTrackZeroOffset = 125;
constexpr std::size_t kTrackOffset = 126;
constexpr std::size_t kGenreOffset = 127;

constexpr std::string_view kAfterNul = ": bytes after NUL are retained only by Preserve";
constexpr std::string_view kControlRange = ": control-range bytes may use a legacy code page; decoded as Latin-1";
constexpr std::string_view kYearWarning = "year: nonstandard year retained only by Preserve";

// The plan's members, and the seven fields in the order of the inspection.
constexpr std::array<std::string_view, 5> kPlanMembers = {"action", "version", "fields", "overrides", "resolutions"};
constexpr std::array<std::string_view, 7> kFieldNames = {"title", "artist", "album", "year",
                                                         "comment", "track", "genre"};
// A sync places the fields in this order; issues and changes follow it.
constexpr std::array<std::string_view, 7> kSyncOrder = {"title", "artist", "album", "year",
                                                        "track", "genre",  "comment"};

struct Choice {
    std::string_view name;
    // The fields it applies to; empty for every field.
    std::array<std::string_view, 4> fields;
};
constexpr std::array<Choice, 4> kChoices = {{
    {"first", {}},
    {"truncate", {"title", "artist", "album", "comment"}},
    {"year", {"year"}},
    {"track", {"track"}},
}};

struct TextRange {
    std::string_view name;
    std::size_t offset;
    std::size_t width;
};

std::uint8_t byteAt(std::string_view bytes, std::size_t i)
{
    return static_cast<std::uint8_t>(bytes[i]);
}

bool asciiDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool fourDigitYear(std::string_view s)
{
    return s.size() == 4 && asciiDigits(s);
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

// Digits, with leading zeros, as a value; none above `limit`.
std::optional<unsigned> digitsValue(std::string_view digits, unsigned limit)
{
    if (!asciiDigits(digits))
        return std::nullopt;
    unsigned value = 0;
    for (const char c : digits) {
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > limit)
            return std::nullopt;
    }
    return value;
}

std::size_t codePoints(std::string_view utf8Text)
{
    return static_cast<std::size_t>(std::count_if(utf8Text.begin(), utf8Text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

bool contains(std::string_view haystack, char c)
{
    return haystack.find(c) != std::string_view::npos;
}

Value absentInspection()
{
    Value object = Value::object();
    object["ok"] = true;
    object["present"] = false;
    object["bytes"] = 0;
    object["fields"] = Value::object();
    object["warnings"] = Value::array();
    return object;
}

// The decoded, right-trimmed text of one range, with its warnings.
std::string readRange(std::string_view tail, const TextRange& range, Value& warnings)
{
    const std::string_view bytes = tail.substr(range.offset, range.width);
    const std::size_t nul = std::min(bytes.find('\0'), bytes.size());
    const std::string_view part = bytes.substr(0, nul);
    if (nul < bytes.size()) {
        const std::string_view padding = bytes.substr(nul + 1);
        if (std::any_of(padding.begin(), padding.end(), [](char c) { return c != '\0' && c != ' '; }))
            warnings.push_back(std::string(range.name) + std::string(kAfterNul));
    }
    if (std::any_of(part.begin(), part.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return b >= 0x80 && b <= 0x9F;
        }))
        warnings.push_back(std::string(range.name) + std::string(kControlRange));
    std::string decoded = text(part);
    while (!decoded.empty() && decoded.back() == ' ')
        decoded.pop_back();
    return decoded;
}

bool present(const Value& inspection)
{
    return inspection.at("present").get<bool>();
}

bool isFieldName(std::string_view name)
{
    return std::find(kFieldNames.begin(), kFieldNames.end(), name) != kFieldNames.end();
}

Result<Review> failed(std::string_view sentence)
{
    return failure<Review>(std::string(sentence));
}

Result<Review> preserveOrRemove(const Value& original, std::string_view tail, bool remove)
{
    Review review;
    Value& d = review.document;
    d = Value::object();
    d["ok"] = true;
    d["ready"] = true;
    d["action"] = remove ? "remove" : "preserve";
    d["original"] = original;
    d["target"] = remove ? absentInspection() : original;
    d["removedBytes"] = remove && present(original) ? kTailBytes : 0;
    d["unresolved"] = 0;
    d["changes"] = Value::array();
    if (!remove && present(original))
        review.raw = std::string(tail);
    return success(std::move(review));
}

// Latin-1 bytes of UTF-8 text; none when a character lies above U+00FF.
std::optional<std::string> latin1(std::string_view utf8Text)
{
    std::string out;
    out.reserve(utf8Text.size());
    std::size_t pos = 0;
    while (pos < utf8Text.size()) {
        const char32_t cp = utf8::next(utf8Text, pos);
        if (cp > 0xFF)
            return std::nullopt;
        out.push_back(static_cast<char>(cp));
    }
    return out;
}

struct FieldPlan {
    std::vector<std::string> sources;
    std::optional<std::string> override;
    std::vector<std::string> choices;

    bool chose(std::string_view name) const
    {
        return std::find(choices.begin(), choices.end(), name) != choices.end();
    }
};

// The source values, override and choices of one field, checked.
Result<FieldPlan> fieldPlan(std::string_view field, const Value& fields, const Value* overrides,
                            const Value* resolutions)
{
    FieldPlan plan;
    const Value& given = fields.at(std::string(field));
    if (given.is_string()) {
        plan.sources.push_back(given.get<std::string>());
    } else if (given.is_array() && given.size() <= kMaxSourceValues) {
        for (const auto& element : given) {
            if (!element.is_string())
                return failure<FieldPlan>(std::string(kListsOfStrings));
            plan.sources.push_back(element.get<std::string>());
        }
    } else {
        return failure<FieldPlan>(std::string(kFieldShape));
    }
    for (const auto& source : plan.sources)
        if (codePoints(source) > kMaxSourceChars || contains(source, '\0'))
            return failure<FieldPlan>(std::string(kSourceBounds));

    if (overrides && overrides->contains(field)) {
        const Value& givenOverride = overrides->at(std::string(field));
        if (!givenOverride.is_string())
            return failure<FieldPlan>(std::string(kOverrideNotString));
        const auto& overrideText = givenOverride.get_ref<const std::string&>();
        if (codePoints(overrideText) > kMaxSourceChars || contains(overrideText, '\0'))
            return failure<FieldPlan>(std::string(kOverrideBounds));
        plan.override = overrideText;
    }

    if (resolutions && resolutions->contains(field)) {
        const Value& givenChoices = resolutions->at(std::string(field));
        if (!givenChoices.is_array())
            return failure<FieldPlan>(std::string(kResolutionNotArray));
        for (const auto& choice : givenChoices)
            if (!choice.is_string())
                return failure<FieldPlan>(std::string(kChoiceNotString));
        for (const auto& choice : givenChoices) {
            const auto& name = choice.get_ref<const std::string&>();
            const auto known = std::find_if(kChoices.begin(), kChoices.end(),
                                            [&](const Choice& c) { return c.name == name; });
            if (known == kChoices.end() || plan.chose(name))
                return failure<FieldPlan>(std::string(kUnknownChoice));
            const bool everyField = known->fields[0].empty();
            if (!everyField && std::find(known->fields.begin(), known->fields.end(), field) == known->fields.end())
                return failure<FieldPlan>(std::string(kChoiceNotForField));
            plan.choices.push_back(name);
        }
    }
    return success(std::move(plan));
}

// Places one field's working value into the new tail; returns the reasons it
// could not.
std::vector<std::string> place(std::string_view field, const FieldPlan& plan, bool v11, std::string& tail)
{
    std::vector<std::string> reasons;
    std::string working;
    if (plan.override) {
        working = *plan.override;
    } else if (!plan.sources.empty()) {
        working = plan.sources.front();
        if (plan.sources.size() >= 2 && !plan.chose("first"))
            reasons.push_back(std::string(kMultipleValues));
    }
    if (plan.chose("year") && working.size() > 4 && asciiDigits(std::string_view(working).substr(0, 4))
        && working[4] == '-')
        working.resize(4);
    if (plan.chose("track")) {
        const std::size_t slash = working.find('/');
        if (slash != std::string::npos && asciiDigits(std::string_view(working).substr(slash + 1)))
            working.resize(slash);
    }

    if (field == "year") {
        if (!working.empty() && !fourDigitYear(working))
            reasons.push_back(std::string(kYearIssue));
        else
            tail.replace(93, working.size(), working);
        return reasons;
    }
    if (field == "track") {
        if (working.empty())
            return reasons;
        const auto number = digitsValue(working, 255);
        if (!number || *number == 0 || !v11)
            reasons.push_back(std::string(kTrackIssue));
        else
            tail[kTrackOffset] = static_cast<char>(*number);
        return reasons;
    }
    if (field == "genre") {
        const auto code = genre_code(working);
        if (!code)
            reasons.push_back(std::string(kGenreIssue));
        else
            tail[kGenreOffset] = static_cast<char>(*code);
        return reasons;
    }

    const std::size_t offset = field == "title" ? 3 : field == "artist" ? 33 : field == "album" ? 63 : 97;
    const std::size_t width = field == "comment" && v11 ? 28 : 30;
    if (!working.empty() && working.back() == ' ')
        reasons.push_back(std::string(kTrailingSpace));
    auto encoded = latin1(working);
    if (!encoded) {
        reasons.push_back(std::string(kNotLatin1));
        return reasons;
    }
    if (encoded->size() > width) {
        if (plan.chose("truncate")) {
            encoded->resize(width);
        } else {
            reasons.push_back(std::string(kTextExceeds) + std::to_string(width) + std::string(kTextExceedsEnd));
            return reasons;
        }
    }
    if (reasons.empty())
        tail.replace(offset, encoded->size(), *encoded);
    return reasons;
}

Result<Review> sync(const Value& original, const Value& plan)
{
    std::string_view version = "1.1";
    if (plan.contains("version")) {
        const Value& given = plan.at("version");
        if (!given.is_string())
            return failed(kVersionNotString);
        version = given.get_ref<const std::string&>();
        if (version != "1.0" && version != "1.1")
            return failed(kUnknownVersion);
    }
    const auto fields = object(plan, "fields");
    if (!fields.ok())
        return failed(fields.error);
    if (!fields.value)
        return failed(kSyncNeedsFields);
    const auto overrides = object(plan, "overrides");
    if (!overrides.ok())
        return failed(overrides.error);
    const auto resolutions = object(plan, "resolutions");
    if (!resolutions.ok())
        return failed(resolutions.error);
    for (const Value* map : {fields.value, overrides.value, resolutions.value}) {
        if (!map)
            continue;
        for (const auto& [name, value] : map->items())
            if (!isFieldName(name))
                return failed(kUnknownField);
    }
    for (const auto field : kFieldNames)
        if (!fields.value->contains(field))
            return failed(kSyncNeedsAllFields);

    const bool v11 = version == "1.1";
    std::string tail(kTailBytes, '\0');
    tail.replace(0, kMarker.size(), kMarker);
    tail[kGenreOffset] = static_cast<char>(kNoGenre);

    Value issues = Value::array();
    Value changes = Value::array();
    for (const auto field : kSyncOrder) {
        auto checked = fieldPlan(field, *fields.value, overrides.value, resolutions.value);
        if (!checked.ok())
            return failed(checked.error);
        const FieldPlan& planned = checked.value;
        const auto reasons = place(field, planned, v11, tail);
        if (!reasons.empty()) {
            Value issue = Value::object();
            issue["field"] = field;
            issue["reasons"] = Value::array();
            for (const auto& reason : reasons)
                issue["reasons"].push_back(reason);
            issues.push_back(std::move(issue));
        }
        Value change = Value::object();
        change["field"] = field;
        change["source"] = Value::array();
        for (const auto& source : planned.sources)
            change["source"].push_back(source);
        change["override"] = planned.override ? Value(*planned.override) : Value(nullptr);
        change["choices"] = Value::array();
        for (const auto& choice : planned.choices)
            change["choices"].push_back(choice);
        changes.push_back(std::move(change));
    }

    Review review;
    const bool ready = issues.empty();
    Value& d = review.document;
    d = Value::object();
    d["ok"] = true;
    d["ready"] = ready;
    d["action"] = "sync";
    d["requestedVersion"] = version;
    d["original"] = original;
    if (ready) {
        auto target = inspect(tail);
        if (!target.ok())
            return failed(target.error);
        d["target"] = std::move(target.value);
        review.raw = std::move(tail);
    } else {
        d["target"] = nullptr;
    }
    d["removedBytes"] = present(original) ? kTailBytes : 0;
    const std::size_t unresolved = issues.size();
    d["issues"] = std::move(issues);
    d["unresolved"] = unresolved;
    d["changes"] = std::move(changes);
    return success(std::move(review));
}

// The values of every frame `ids` names, in stored order.
Result<Value> frameValues(const Tag& tag, std::initializer_list<std::string_view> ids)
{
    Value values = Value::array();
    for (const auto& frame : tag.frames) {
        if (std::find(ids.begin(), ids.end(), frame.id) == ids.end())
            continue;
        if (frame.flags[0] != 0 || frame.flags[1] != 0)
            return failure<Value>(std::string(kFlaggedPrimary));
        const std::string_view payload = frame.payload();
        const auto encoding = static_cast<std::uint8_t>(payload[0]);
        if (frame.id == "COMM") {
            const auto parts = comment_parts(payload);
            if (!parts.ok())
                return failure<Value>(parts.error);
            const auto description = compat::decode_segment(parts.value.first, encoding, parts.value.first);
            if (!description.ok())
                return failure<Value>(description.error);
            if (!description.value.empty())
                continue;
            auto comment = compat::decode_segment(parts.value.second, encoding, parts.value.first);
            if (!comment.ok())
                return failure<Value>(comment.error);
            values.push_back(std::move(comment.value));
            continue;
        }
        auto list = compat::decode_list(payload.substr(1), encoding);
        if (!list.ok())
            return failure<Value>(list.error);
        for (auto& value : list.value)
            values.push_back(std::move(value));
    }
    return success(std::move(values));
}

Result<Value> tagFields(const Tag& tag)
{
    struct Source {
        std::string_view field;
        std::initializer_list<std::string_view> ids;
    };
    const std::array<Source, 7> sources = {{
        {"title", {"TIT2"}},
        {"artist", {"TPE1"}},
        {"album", {"TALB"}},
        {"year", {"TDRC", "TYER"}},
        {"track", {"TRCK"}},
        {"genre", {"TCON"}},
        {"comment", {"COMM"}},
    }};
    Value fields = Value::object();
    for (const auto& source : sources) {
        auto values = frameValues(tag, source.ids);
        if (!values.ok())
            return values;
        fields[std::string(source.field)] = std::move(values.value);
    }
    return success(std::move(fields));
}

} // namespace

std::string text(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes)
        utf8::append(out, static_cast<unsigned char>(c));
    return out;
}

std::optional<std::uint8_t> genre_code(std::string_view text)
{
    if (text.empty())
        return kNoGenre;
    std::string_view candidate = text;
    if (text.size() > 1 && text.front() == '(' && text.back() == ')')
        candidate = text.substr(1, text.size() - 2);
    if (!candidate.empty() && candidate.front() == '+')
        candidate.remove_prefix(1);
    if (const auto number = digitsValue(candidate, 255))
        return *number < kGenreCount ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*number))
                                     : std::nullopt;
    for (std::size_t code = 0; code < kGenres.size(); ++code)
        if (equalIgnoringAsciiCase(text, kGenres[code]))
            return static_cast<std::uint8_t>(code);
    return std::nullopt;
}

Result<Value> inspect(std::string_view tail)
{
    if (tail.size() > kTailBytes)
        return failure<Value>(std::string(kTailTooLong));
    if (tail.size() != kTailBytes || tail.substr(0, kMarker.size()) != kMarker)
        return success(absentInspection());
    const bool v11 = byteAt(tail, kTrackZeroOffset) == 0 && byteAt(tail, kTrackOffset) != 0;
    const std::uint8_t genre = byteAt(tail, kGenreOffset);

    Value warnings = Value::array();
    const std::string title = readRange(tail, {"title", 3, 30}, warnings);
    const std::string artist = readRange(tail, {"artist", 33, 30}, warnings);
    const std::string album = readRange(tail, {"album", 63, 30}, warnings);
    const std::string year = readRange(tail, {"year", 93, 4}, warnings);
    const std::string comment = readRange(tail, {"comment", 97, v11 ? std::size_t{28} : std::size_t{30}}, warnings);
    if (!year.empty() && !fourDigitYear(year))
        warnings.push_back(kYearWarning);
    if (genre >= kGenreCount && genre != kNoGenre)
        warnings.push_back("genre: unknown code " + std::to_string(genre) + "; retained only by Preserve");

    Value fields = Value::object();
    fields["title"] = title;
    fields["artist"] = artist;
    fields["album"] = album;
    fields["year"] = year;
    fields["comment"] = comment;
    fields["track"] = v11 ? std::to_string(byteAt(tail, kTrackOffset)) : std::string();
    fields["genre"] = genre < kGenreCount ? std::string(kGenres[genre]) : std::string();

    Value object = Value::object();
    object["ok"] = true;
    object["present"] = true;
    object["version"] = v11 ? "1.1" : "1.0";
    object["encoding"] = "Latin-1";
    object["bytes"] = kTailBytes;
    object["genreCode"] = genre;
    object["fields"] = std::move(fields);
    object["warnings"] = std::move(warnings);
    return success(std::move(object));
}

Result<const Value*> object(const Value& plan, std::string_view name)
{
    const auto it = plan.find(name);
    if (it == plan.end())
        return success<const Value*>(nullptr);
    if (!it->is_object())
        return failure<const Value*>(std::string(name) + std::string(kMustBeObject));
    return success<const Value*>(&*it);
}

Result<Review> preview(std::string_view tail, const Value& plan)
{
    auto original = inspect(tail);
    if (!original.ok())
        return failed(original.error);
    for (const auto& [name, value] : plan.items())
        if (std::find(kPlanMembers.begin(), kPlanMembers.end(), name) == kPlanMembers.end())
            return failed(std::string(kUnknownRequestKey) + name);
    std::string_view action = "preserve";
    if (plan.contains("action")) {
        const Value& given = plan.at("action");
        if (!given.is_string())
            return failed(kActionNotString);
        action = given.get_ref<const std::string&>();
        if (action != "preserve" && action != "sync" && action != "remove")
            return failed(kUnknownAction);
    }
    if (action == "sync")
        return sync(original.value, plan);
    if (plan.size() != (plan.contains("action") ? 1u : 0u))
        return failed(kOnlyAction);
    return preserveOrRemove(original.value, tail, action == "remove");
}

Result<Review> preview_draft(std::string_view tag, std::string_view tail, Value draft)
{
    const auto member = draft.find("__id3v1");
    if (member == draft.end())
        return failed(kPlanRequired);
    Value plan = std::move(*member);
    draft.erase("__id3v1");
    if (draft.contains("__id3"))
        return failed(kPendingConversion);
    const auto parsed = parse(tag);
    if (!parsed.ok())
        return failed(parsed.error);
    const auto rewritten = rich::rewrite(parsed.value, draft);
    if (!rewritten.ok())
        return failed(rewritten.error);
    const auto applied = parse(rewritten.value);
    if (!applied.ok())
        return failed(applied.error);
    if (!plan.is_object())
        return failed(kDraftPlanNotObject);
    if (plan.contains("fields"))
        return failed(kDraftHasFields);
    const auto action = plan.find("action");
    if (action != plan.end() && action->is_string() && action->get_ref<const std::string&>() == "sync") {
        auto fields = tagFields(applied.value);
        if (!fields.ok())
            return failed(fields.error);
        plan["fields"] = std::move(fields.value);
    }
    return preview(tail, plan);
}

} // namespace fenk_tagloom::id3v1

extern "C" void fenk_tagloom_id3v1(const unsigned char* tail, size_t tailLength, const unsigned char* plan,
                                   size_t planLength, FenkTagloomResultCallback callback, void* user)
{
    namespace id3v1 = fenk_tagloom::id3v1;
    namespace entry = fenk_tagloom::entry;
    if (!callback)
        return;
    entry::deliver(callback, user, id3v1::kInternalFailure, [&]() -> fenk_tagloom::Result<entry::Outcome> {
        if (tailLength > id3v1::kTailBytes || (!tail && tailLength != 0) || planLength > id3v1::kMaxPlanBytes
            || (!plan && planLength != 0))
            return entry::refused(id3v1::kInvalidBuffer);
        const std::string_view tailBytes = entry::viewOf(tail, tailLength);
        if (!plan) {
            auto inspection = id3v1::inspect(tailBytes);
            if (!inspection.ok())
                return entry::refused(inspection.error);
            return fenk_tagloom::success(entry::Outcome{std::move(inspection.value), {}});
        }
        auto decoded = fenk_tagloom::structured::decode_bounded(entry::viewOf(plan, planLength), id3v1::kMaxPlanBytes);
        if (!decoded.ok())
            return entry::refused(decoded.error);
        if (!decoded.value.is_object())
            return entry::refused(id3v1::kPlanNotObject);
        auto review = id3v1::preview(tailBytes, decoded.value);
        if (!review.ok())
            return entry::refused(review.error);
        return fenk_tagloom::success(entry::Outcome{std::move(review.value.document), std::move(review.value.raw)});
    });
}

extern "C" void fenk_tagloom_id3v1_draft(const unsigned char* tag, size_t tagLength, const unsigned char* tail,
                                         size_t tailLength, const unsigned char* draft, size_t draftLength,
                                         FenkTagloomResultCallback callback, void* user)
{
    namespace id3v1 = fenk_tagloom::id3v1;
    namespace entry = fenk_tagloom::entry;
    if (!callback)
        return;
    entry::deliver(callback, user, id3v1::kInternalFailure, [&]() -> fenk_tagloom::Result<entry::Outcome> {
        if (tailLength > id3v1::kTailBytes || tagLength > id3v1::kMaxDraftTagBytes || !tag || !draft
            || (!tail && tailLength != 0) || draftLength > id3v1::kMaxDraftBytes)
            return entry::refused(id3v1::kInvalidDraftSpan);
        auto decoded = fenk_tagloom::structured::decode_bounded(entry::viewOf(draft, draftLength),
                                                                id3v1::kMaxDraftBytes,
                                                                fenk_tagloom::structured::Target::Object);
        if (!decoded.ok())
            return entry::refused(decoded.error);
        auto review = id3v1::preview_draft(entry::viewOf(tag, tagLength), entry::viewOf(tail, tailLength),
                                           std::move(decoded.value));
        if (!review.ok())
            return entry::refused(review.error);
        return fenk_tagloom::success(entry::Outcome{std::move(review.value.document), std::move(review.value.raw)});
    });
}
