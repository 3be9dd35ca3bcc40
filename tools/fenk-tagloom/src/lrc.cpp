#include "lrc.h"

#include "entry.h"
#include "lib.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace fenk_tagloom::lrc {

namespace {

constexpr std::uint64_t kMaxTimeMs = std::numeric_limits<std::uint32_t>::max();
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

bool allDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), digit);
}

bool keyByte(char c)
{
    return digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
}

bool isOffsetKey(std::string_view key)
{
    constexpr std::string_view kOffset = "offset";
    if (key.size() != kOffset.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c = key[i] >= 'A' && key[i] <= 'Z' ? static_cast<char>(key[i] - 'A' + 'a') : key[i];
        if (c != kOffset[i])
            return false;
    }
    return true;
}

// An optional "+" or "-" and digits that fit a signed 32-bit integer.
std::optional<std::int32_t> signedMilliseconds(std::string_view s)
{
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (!allDigits(s))
        return std::nullopt;
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                        : std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    for (const char c : s) {
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

bool onlyMembers(const Value& object, std::string_view first, std::string_view second)
{
    return object.is_object() && object.size() == 2 && object.contains(first) && object.contains(second);
}

// A "[" whose text up to the first "]" is a timestamp, or a "[" with no "]"
// after it at all: either way the text could not follow a timestamp.
Status leadingBracket(std::string_view value)
{
    if (value.empty() || value.front() != '[')
        return accepted();
    const std::size_t close = value.find(']', 1);
    if (close == std::string_view::npos)
        return refused(std::string(kLeadingOpenBracket));
    if (timestamp(value.substr(1, close - 1)))
        return refused(std::string(kLeadingTimestamp));
    return accepted();
}

// Any "<" whose text up to the first ">" before the next "<" is a timestamp.
bool enhanced(std::string_view value)
{
    for (std::size_t open = value.find('<'); open != std::string_view::npos; open = value.find('<', open + 1)) {
        const std::size_t next = value.find('<', open + 1);
        const std::string_view segment =
            value.substr(open + 1, next == std::string_view::npos ? std::string_view::npos : next - open - 1);
        const std::size_t close = segment.find('>');
        if (close != std::string_view::npos && timestamp(segment.substr(0, close)))
            return true;
    }
    return false;
}

std::string lineError(std::size_t line, std::string_view what)
{
    return "LRC line " + std::to_string(line) + std::string(what);
}

Value tagObject(std::string_view key, std::string_view value)
{
    Value tag = Value::object();
    tag["key"] = key;
    tag["value"] = value;
    return tag;
}

void appendPadded(std::string& out, std::uint64_t value, int width)
{
    std::string digits = std::to_string(value);
    if (digits.size() < static_cast<std::size_t>(width))
        out.append(static_cast<std::size_t>(width) - digits.size(), '0');
    out += digits;
}

struct Cue {
    std::uint32_t timeMs;
    std::string text;
};

} // namespace

std::optional<std::uint32_t> timestamp(std::string_view inner)
{
    const std::size_t colon = inner.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view minutes = inner.substr(0, colon);
    if (minutes.size() > kMaxMinuteDigits || !allDigits(minutes))
        return std::nullopt;
    const std::string_view rest = inner.substr(colon + 1);
    const std::size_t dot = rest.find('.');
    const std::string_view seconds = rest.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    if (seconds.size() != 2 || !allDigits(seconds))
        return std::nullopt;
    if (dot != std::string_view::npos && (fraction.empty() || fraction.size() > 3 || !allDigits(fraction)))
        return std::nullopt;
    const std::uint64_t secondsValue = static_cast<std::uint64_t>((seconds[0] - '0') * 10 + (seconds[1] - '0'));
    if (secondsValue > 59)
        return std::nullopt;
    std::uint64_t fractionMs = 0;
    for (const char c : fraction)
        fractionMs = fractionMs * 10 + static_cast<std::uint64_t>(c - '0');
    for (std::size_t scale = fraction.size(); scale < 3 && !fraction.empty(); ++scale)
        fractionMs *= 10;
    std::uint64_t minutesValue = 0;
    for (const char c : minutes)
        minutesValue = minutesValue * 10 + static_cast<std::uint64_t>(c - '0');
    const std::uint64_t total = minutesValue * 60'000 + secondsValue * 1'000 + fractionMs;
    if (total > kMaxTimeMs)
        return std::nullopt;
    return static_cast<std::uint32_t>(total);
}

Status text(std::string_view value, std::size_t limitBytes)
{
    if (value.size() > limitBytes || value.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos)
        return refused(std::string(kTextBounds));
    return accepted();
}

Status metadata(const Value& tag)
{
    if (!onlyMembers(tag, "key", "value"))
        return refused(std::string(kMetadataShape));
    const Value& key = tag.at("key");
    const Value& value = tag.at("value");
    if (!key.is_string())
        return refused(std::string(kKeyNotString));
    if (!value.is_string())
        return refused(std::string(kValueNotString));
    const auto& keyText = key.get_ref<const std::string&>();
    const auto& valueText = value.get_ref<const std::string&>();
    if (keyText.empty() || keyText.size() > kMaxKeyBytes || !std::all_of(keyText.begin(), keyText.end(), keyByte)
        || std::all_of(keyText.begin(), keyText.end(), digit))
        return refused(std::string(kInvalidKey));
    if (const auto checked = text(valueText, kMaxValueBytes); !checked.ok())
        return checked;
    if (valueText.find_first_of("[]") != std::string::npos)
        return refused(std::string(kBracketsInValue));
    if (isOffsetKey(keyText) && !signedMilliseconds(valueText))
        return refused(std::string(kInvalidOffset));
    return accepted();
}

Status cues(const Value& list)
{
    if (!list.is_array() || list.empty() || list.size() > kMaxCues)
        return refused(std::string(kCueCount));
    std::uint64_t previous = 0;
    std::size_t totalBytes = 0;
    for (const auto& cue : list) {
        if (!onlyMembers(cue, "time", "text"))
            return refused(std::string(kCueShape));
        const auto time = nonNegativeInteger(cue.at("time"));
        if (!time || *time > kMaxTimeMs)
            return refused(std::string(kInvalidTime));
        if (*time < previous)
            return refused(std::string(kNotChronological));
        previous = *time;
        const Value& cueText = cue.at("text");
        if (!cueText.is_string())
            return refused(std::string(kCueTextNotString));
        const auto& value = cueText.get_ref<const std::string&>();
        if (const auto checked = text(value, kMaxCueTextBytes); !checked.ok())
            return checked;
        if (const auto checked = leadingBracket(value); !checked.ok())
            return checked;
        if (enhanced(value))
            return refused(std::string(kEnhanced));
        totalBytes += value.size();
        if (totalBytes > kMaxCueTextBytes)
            return refused(std::string(kTotalText));
    }
    return accepted();
}

Result<std::optional<std::int32_t>> offset(const Value& tags)
{
    using Offset = std::optional<std::int32_t>;
    Offset found;
    if (!tags.is_array())
        return success(found);
    for (const auto& tag : tags) {
        if (!metadata(tag).ok() || !isOffsetKey(tag.at("key").get_ref<const std::string&>()))
            continue;
        if (found)
            return failure<Offset>(std::string(kMultipleOffsets));
        found = signedMilliseconds(tag.at("value").get_ref<const std::string&>());
    }
    return success(found);
}

Result<Value> parse(std::string_view lrcText)
{
    if (lrcText.size() > kMaxTextBytes || lrcText.find('\0') != std::string_view::npos)
        return failure<Value>(std::string(kParseBounds));
    while (lrcText.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        lrcText.remove_prefix(kByteOrderMark.size());

    std::vector<Cue> timed;
    Value tags = Value::array();
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start <= lrcText.size()) {
        const std::size_t end = std::min(lrcText.find('\n', start), lrcText.size());
        std::string_view line = lrcText.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;

        std::vector<std::uint32_t> times;
        std::string_view rest = line;
        while (!rest.empty() && rest.front() == '[') {
            const std::size_t close = rest.find(']', 1);
            if (close == std::string_view::npos)
                return failure<Value>(lineError(lineNumber, kMissingBracket));
            const auto time = timestamp(rest.substr(1, close - 1));
            if (!time)
                break;
            if (times.size() >= kMaxTimestampsPerLine)
                return failure<Value>(std::string(kTooManyTimestamps));
            times.push_back(*time);
            rest.remove_prefix(close + 1);
        }

        if (!times.empty()) {
            if (const auto checked = text(rest, kMaxCueTextBytes); !checked.ok())
                return failure<Value>(checked.error);
            for (const auto time : times) {
                if (timed.size() >= kMaxCues)
                    return failure<Value>(std::string(kTooManyCues));
                timed.push_back({time, std::string(rest)});
            }
            continue;
        }

        if (line.size() < 2 || line.front() != '[' || line.back() != ']')
            return failure<Value>(lineError(lineNumber, kExpectedLine));
        const std::string_view inner = line.substr(1, line.size() - 2);
        const std::size_t colon = inner.find(':');
        if (colon == std::string_view::npos)
            return failure<Value>(std::string(kInvalidMetadata));
        Value tag = tagObject(inner.substr(0, colon), inner.substr(colon + 1));
        if (const auto checked = metadata(tag); !checked.ok())
            return failure<Value>(checked.error);
        if (tags.size() >= kMaxTags)
            return failure<Value>(std::string(kTooManyTags));
        tags.push_back(std::move(tag));
    }

    std::vector<Cue> sorted = timed;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Cue& a, const Cue& b) { return a.timeMs < b.timeMs; });
    bool reordered = false;
    for (std::size_t i = 0; i < sorted.size() && !reordered; ++i)
        reordered = sorted[i].timeMs != timed[i].timeMs || sorted[i].text != timed[i].text;

    Value cueList = Value::array();
    for (auto& cue : sorted) {
        Value object = Value::object();
        object["time"] = cue.timeMs;
        object["text"] = std::move(cue.text);
        cueList.push_back(std::move(object));
    }
    if (const auto checked = cues(cueList); !checked.ok())
        return failure<Value>(checked.error);
    const auto offsetMs = offset(tags);
    if (!offsetMs.ok())
        return failure<Value>(offsetMs.error);

    Value result = Value::object();
    result["ok"] = true;
    result["cues"] = std::move(cueList);
    result["metadata"] = std::move(tags);
    result["offsetMs"] = offsetMs.value ? Value(*offsetMs.value) : Value(nullptr);
    result["offsetApplied"] = false;
    result["reordered"] = reordered;
    return success(std::move(result));
}

Result<std::string> format(const Value& request)
{
    const Value& cueList = member(request, "cues");
    if (!cueList.is_array())
        return failure<std::string>(std::string(kCuesNotArray));
    if (const auto checked = cues(cueList); !checked.ok())
        return failure<std::string>(checked.error);
    const Value& tags = member(request, "metadata");
    if (!tags.is_array())
        return failure<std::string>(std::string(kMetadataNotArray));
    if (tags.size() > kMaxTags)
        return failure<std::string>(std::string(kTooManyTags));

    std::string out;
    for (const auto& tag : tags) {
        if (const auto checked = metadata(tag); !checked.ok())
            return failure<std::string>(checked.error);
        out += '[';
        out += tag.at("key").get_ref<const std::string&>();
        out += ':';
        out += tag.at("value").get_ref<const std::string&>();
        out += "]\n";
    }
    if (const auto offsetMs = offset(tags); !offsetMs.ok())
        return failure<std::string>(offsetMs.error);
    for (const auto& cue : cueList) {
        const std::uint64_t time = *nonNegativeInteger(cue.at("time"));
        out += '[';
        appendPadded(out, time / 60'000, 2);
        out += ':';
        appendPadded(out, (time / 1'000) % 60, 2);
        out += '.';
        appendPadded(out, time % 1'000, 3);
        out += ']';
        out += cue.at("text").get_ref<const std::string&>();
        out += '\n';
    }
    if (out.size() > kMaxTextBytes)
        return failure<std::string>(std::string(kFormattedTooLong));
    return success(std::move(out));
}

} // namespace fenk_tagloom::lrc

extern "C" void fenk_tagloom_lrc(const unsigned char* request, size_t requestLength,
                                 FenkTagloomResultCallback callback, void* user)
{
    namespace lrc = fenk_tagloom::lrc;
    namespace entry = fenk_tagloom::entry;
    using fenk_tagloom::structured::Value;
    if (!callback)
        return;
    entry::deliver(callback, user, lrc::kProcessingFailed, [&]() -> fenk_tagloom::Result<entry::Outcome> {
        if (!request || requestLength > lrc::kMaxRequestBytes)
            return entry::refused(lrc::kInvalidSpan);
        auto decoded =
            fenk_tagloom::structured::decode_bounded(entry::viewOf(request, requestLength), lrc::kMaxRequestBytes);
        if (!decoded.ok())
            return entry::refused(decoded.error);
        const Value& object = decoded.value;
        if (!object.is_object())
            return entry::refused(lrc::kRequestNotObject);
        const Value& action = fenk_tagloom::member(object, "action");
        const bool formatting = action.is_string() && action.get_ref<const std::string&>() == "format";
        const bool parsing = action.is_string() && action.get_ref<const std::string&>() == "parse";
        if (formatting && object.size() == 3) {
            auto formatted = lrc::format(object);
            if (!formatted.ok())
                return entry::refused(formatted.error);
            Value document = Value::object();
            document["ok"] = true;
            document["text"] = std::move(formatted.value);
            return fenk_tagloom::success(entry::Outcome{std::move(document), {}});
        }
        if (parsing && object.size() == 2) {
            const Value& lrcText = fenk_tagloom::member(object, "text");
            if (!lrcText.is_string())
                return entry::refused(lrc::kTextNotString);
            auto parsed = lrc::parse(lrcText.get_ref<const std::string&>());
            if (!parsed.ok())
                return entry::refused(parsed.error);
            return fenk_tagloom::success(entry::Outcome{std::move(parsed.value), {}});
        }
        return entry::refused(lrc::kRequestShape);
    });
}
