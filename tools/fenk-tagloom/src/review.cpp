#include "review.h"

#include "chapters.h"
#include "compat.h"
#include "convert.h"
#include "json_rules.h"
#include "rich.h"
#include "utf8.h"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace fenk_tagloom::compat {

namespace {

constexpr std::array<std::string_view, 6> kResolutions = {"drop", "first", "split", "reduce", "archive", "literal"};

constexpr std::string_view kRestoredNote = "Original frame restored from private archive; original encoding retained";
constexpr std::string_view kMergedNote = "Date/time combined into TDRC; content retained";

std::string_view noteOf(std::string_view resolution)
{
    if (resolution == "first")
        return "Only the first value is retained; later values are discarded";
    if (resolution == "split")
        return "Every legacy slash is interpreted as a value separator";
    if (resolution == "literal")
        return "Legacy separators/references retained as literal text";
    if (resolution == "reduce")
        return "Only the first timestamp is retained at the target version's supported precision";
    if (resolution == "drop")
        return "Explicitly discarded";
    if (resolution == "archive")
        return "Original bytes retained privately; other players cannot use this archived field";
    return "";
}

struct Settings {
    std::uint8_t target = 4;
    std::string encodingName;
    std::uint8_t encoding = 3;
    std::uint64_t page = 0;
    std::map<std::size_t, std::string> resolutions;
};

// Digits only, no sign and no leading zero: "01" and "+1" name no frame.
std::optional<std::size_t> frameIndex(std::string_view name, std::size_t frameCount)
{
    if (name.empty() || name.size() > 6 || (name.size() > 1 && name[0] == '0'))
        return std::nullopt;
    std::size_t value = 0;
    for (const char c : name) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    if (value >= frameCount)
        return std::nullopt;
    return value;
}

Result<Settings> settings(const Value& plan, std::size_t frameCount)
{
    for (const auto& [name, value] : plan.items())
        if (name != "page" && name != "version" && name != "encoding" && name != "resolutions")
            return failure<Settings>(std::string(kUnknownOption));
    Settings s;
    const auto version = nonNegativeInteger(member(plan, "version"));
    if (!version || (*version != 3 && *version != 4))
        return failure<Settings>(std::string(kChooseVersion));
    s.target = static_cast<std::uint8_t>(*version);
    const Value& encoding = member(plan, "encoding");
    if (plan.contains("encoding") && !encoding.is_string())
        return failure<Settings>(std::string(kEncodingString));
    if (plan.contains("page")) {
        const auto page = nonNegativeInteger(plan["page"]);
        if (!page || *page > kMaxPage)
            return failure<Settings>(std::string(kPageRange));
        s.page = *page;
    }
    s.encodingName = encoding.is_string() ? encoding.get<std::string>() : (s.target == 3 ? "utf16" : "utf8");
    if (s.encodingName == "latin1")
        s.encoding = 0;
    else if (s.encodingName == "utf16")
        s.encoding = 1;
    else if (s.encodingName == "utf8" && s.target == 4)
        s.encoding = 3;
    else
        return failure<Settings>(std::string(kEncodingForTarget));
    if (plan.contains("resolutions")) {
        const Value& resolutions = plan["resolutions"];
        if (!resolutions.is_object())
            return failure<Settings>(std::string(kResolutionsObject));
        for (const auto& [name, value] : resolutions.items()) {
            const auto index = frameIndex(name, frameCount);
            if (!index || !value.is_string())
                return failure<Settings>(std::string(kInvalidResolution));
            const auto& resolution = value.get_ref<const std::string&>();
            if (std::find(kResolutions.begin(), kResolutions.end(), resolution) == kResolutions.end())
                return failure<Settings>(std::string(kInvalidResolution));
            s.resolutions[*index] = resolution;
        }
    }
    return success(std::move(s));
}

std::string lines(const std::vector<std::string>& values)
{
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out.push_back('\n');
        out += values[i];
    }
    return out;
}

std::optional<std::string> decodedText(const Frame& frame)
{
    const std::string_view payload = frame.payload();
    if (payload.empty())
        return std::nullopt;
    const auto encoding = static_cast<std::uint8_t>(payload[0]);
    const std::string_view body = payload.substr(1);
    if (frame.id == "TXXX") {
        const auto parts = rich::terminated(body, encoding);
        if (!parts.ok())
            return std::nullopt;
        const auto description = decode_segment(parts.value.first, encoding, parts.value.first);
        const auto values = decode_list_inherited(parts.value.second, encoding, parts.value.first);
        if (!description.ok() || !values.ok())
            return std::nullopt;
        return description.value + "\n" + lines(values.value);
    }
    if (frame.id[0] == 'T' || frame.id == "IPLS") {
        const auto values = decode_list(body, encoding);
        if (!values.ok())
            return std::nullopt;
        return lines(values.value);
    }
    if ((frame.id == "COMM" || frame.id == "USLT") && payload.size() >= 4) {
        const auto parts = rich::terminated(payload.substr(4), encoding);
        if (!parts.ok())
            return std::nullopt;
        const auto description = decode_segment(parts.value.first, encoding, parts.value.first);
        const auto rest = decode_segment(parts.value.second, encoding, parts.value.first);
        if (!description.ok() || !rest.ok())
            return std::nullopt;
        return description.value + "\n" + rest.value;
    }
    return std::nullopt;
}

struct ReviewText {
    std::string text;
    bool limited = false;
};

ReviewText reviewText(const Frame& frame)
{
    ReviewText out;
    auto text = decodedText(frame);
    out.text = text ? std::move(*text) : std::to_string(frame.payload().size()) + " encoded bytes; original raw frame";
    const std::size_t kept = utf8::prefix(out.text, kMaxReviewChars).size();
    if (kept < out.text.size()) {
        out.text.resize(kept);
        out.limited = true;
    }
    return out;
}

// The text of the only unflagged frame with this identifier, when it decodes.
struct DatePart {
    std::size_t index = 0;
    std::string text;
};

std::optional<DatePart> datePart(const Tag& tag, std::string_view id)
{
    std::optional<DatePart> found;
    std::size_t count = 0;
    for (std::size_t i = 0; i < tag.frames.size(); ++i) {
        const Frame& frame = tag.frames[i];
        if (frame.id != id || frame.flags[0] != 0 || frame.flags[1] != 0)
            continue;
        if (++count > 1)
            return std::nullopt;
        const std::string_view payload = frame.payload();
        if (payload.empty())
            continue;
        const std::string_view body = payload.substr(1);
        auto text = decode_segment(body, static_cast<std::uint8_t>(payload[0]), body);
        if (text.ok())
            found = DatePart{i, std::move(text.value)};
    }
    return found;
}

struct Merge {
    std::size_t yearIndex = 0;
    std::string value;
    std::set<std::size_t> merged;
};

std::optional<Merge> dateMerge(const Tag& tag, const Settings& s)
{
    if (tag.version != 3 || s.target != 4)
        return std::nullopt;
    const auto year = datePart(tag, "TYER");
    const auto date = datePart(tag, "TDAT");
    const auto time = datePart(tag, "TIME");
    if (!year || !date || !date_valid(year->text, date->text) || (time && !time_valid(time->text)))
        return std::nullopt;
    if (s.resolutions.count(year->index) || s.resolutions.count(date->index)
        || (time && s.resolutions.count(time->index)))
        return std::nullopt;
    Merge merge;
    merge.yearIndex = year->index;
    merge.value = year->text + "-" + date->text.substr(2, 2) + "-" + date->text.substr(0, 2);
    merge.merged.insert(date->index);
    if (time) {
        merge.value += "T" + time->text.substr(0, 2) + ":" + time->text.substr(2, 2);
        merge.merged.insert(time->index);
    }
    return merge;
}

// One frame as it is to be written: its identifier and complete bytes.
struct Output {
    std::string id;
    std::string bytes;
};

class Walk {
public:
    Walk(const Tag& tag, const Settings& s) : m_tag(tag), m_settings(s), m_encoder{s.target, s.encoding} {}

    Status run()
    {
        const auto merge = dateMerge(m_tag, m_settings);
        for (std::size_t i = 0; i < m_tag.frames.size(); ++i) {
            const Frame& frame = m_tag.frames[i];
            const ReviewText text = reviewText(frame);
            if (merge && merge->merged.count(i)) {
                Value entry = Value::object();
                entry["index"] = i;
                entry["frame"] = frame.id;
                entry["action"] = "merge";
                entry["note"] = kMergedNote;
                m_changes.push_back(std::move(entry));
                continue;
            }
            const auto it = m_settings.resolutions.find(i);
            const std::string resolution = it == m_settings.resolutions.end() ? "auto" : it->second;
            if (text.limited && resolution != "drop" && resolution != "archive")
                ++m_limited;
            std::string note(noteOf(resolution));
            std::vector<Output> outputs;
            std::string reason;
            if (resolution == "drop") {
                ++m_discarded;
            } else if (resolution == "archive") {
                outputs.push_back({"PRIV", archive(frame, m_tag.version, m_settings.target)});
                ++m_archives;
            } else {
                std::optional<Frame> original;
                if (frame.id == "PRIV")
                    original = restore(frame, m_settings.target);
                if (original && (original->id == "CHAP" || original->id == "CTOC")) {
                    reason = kChapterRestore;
                } else if (original) {
                    outputs.push_back({original->id, original->raw});
                    note = kRestoredNote;
                } else if (merge && i == merge->yearIndex) {
                    auto payload = m_encoder.text(merge->value);
                    if (payload.ok())
                        outputs.push_back({"TDRC", frame_bytes("TDRC", payload.value, {0, 0}, m_settings.target)});
                    else
                        reason = payload.error;
                } else {
                    auto converted = convert(frame, resolution);
                    if (converted.ok())
                        outputs = std::move(converted.value);
                    else
                        reason = converted.error;
                }
                if (reason.empty() && collides(outputs))
                    reason = kDuplicateText;
                if (reason.empty() && original)
                    ++m_restored;
            }
            if (!reason.empty()) {
                addIssue(i, frame, reason, resolution, text);
                continue;
            }
            Value entry = Value::object();
            entry["index"] = i;
            entry["frame"] = frame.id;
            Value ids = Value::array();
            for (const auto& output : outputs)
                ids.push_back(output.id);
            entry["output"] = std::move(ids);
            entry["action"] = resolution;
            entry["note"] = note;
            entry["text"] = text.text;
            entry["reviewLimited"] = text.limited;
            entry["bytes"] = frame.payload().size();
            m_changes.push_back(std::move(entry));
            for (const auto& output : outputs) {
                if (auto key = identity(output.id, output.bytes))
                    m_seen.insert(std::move(*key));
                m_buffer += output.bytes;
            }
            if (m_buffer.size() > kMaxConvertedBytes)
                return refused(std::string(kReviewTooLarge));
        }
        return accepted();
    }

    Result<Review> finish()
    {
        Review review;
        Value target;
        const bool ready = m_issues.empty();
        if (ready) {
            auto converted = tag_bytes(m_settings.target, m_buffer);
            if (!converted.ok())
                return failure<Review>(converted.error);
            const auto reread = parse(converted.value);
            if (!reread.ok())
                return failure<Review>(reread.error);
            target = rich::inspect(reread.value);
            review.output = std::move(converted.value);
        }
        Value& d = review.document;
        d = Value::object();
        d["ok"] = true;
        d["ready"] = ready;
        d["sourceVersion"] = m_tag.version;
        d["targetVersion"] = m_settings.target;
        d["encoding"] = m_settings.encodingName;
        d["encodingScope"] = kEncodingScope;
        d["frameCount"] = m_tag.frames.size();
        d["unresolved"] = m_issues.size();
        d["limitedConversions"] = m_limited;
        d["archives"] = m_archives;
        d["discarded"] = m_discarded;
        d["restored"] = m_restored;
        d["issueCount"] = m_issues.size();
        d["page"] = m_settings.page;
        d["pageSize"] = kPageSize;
        d["issues"] = page(m_issues);
        d["changeCount"] = m_changes.size();
        d["changes"] = page(m_changes);
        d["target"] = std::move(target);
        return success(std::move(review));
    }

private:
    Result<std::vector<Output>> convert(const Frame& frame, std::string_view resolution) const
    {
        auto converted = convert_frame(frame, m_tag.version, m_encoder, resolution);
        if (!converted.ok())
            return failure<std::vector<Output>>(converted.error);
        std::vector<Output> outputs;
        for (const auto& [id, payload] : converted.value)
            outputs.push_back({id, frame_bytes(id, payload, {0, 0}, m_settings.target)});
        return success(std::move(outputs));
    }

    bool collides(const std::vector<Output>& outputs) const
    {
        for (const auto& output : outputs)
            if (const auto key = identity(output.id, output.bytes); key && m_seen.count(*key))
                return true;
        return false;
    }

    void addIssue(std::size_t index, const Frame& frame, std::string_view reason, std::string_view resolution,
                  const ReviewText& text)
    {
        Value choices = Value::array({"archive", "drop"});
        const std::string& id = frame.id;
        const bool upgrade = m_tag.version == 3 && m_settings.target == 4;
        const bool credit = id == "TCOM" || id == "TEXT" || id == "TOLY" || id == "TOPE" || id == "TPE1";
        const std::pair<std::string_view, bool> candidates[] = {
            {"first", id[0] == 'T'},
            {"literal", upgrade && (credit || id == "TCON")},
            {"split", upgrade && credit},
            {"reduce", m_settings.target == 3 && (id == "TDRC" || id == "TDOR")},
        };
        for (const auto& [candidate, applies] : candidates) {
            if (!applies)
                continue;
            const auto converted = convert(frame, candidate);
            if (converted.ok() && !collides(converted.value))
                choices.push_back(candidate);
        }
        Value entry = Value::object();
        entry["index"] = index;
        entry["frame"] = id;
        entry["reason"] = reason;
        entry["choices"] = std::move(choices);
        entry["selected"] = resolution;
        entry["text"] = text.text;
        entry["reviewLimited"] = text.limited;
        entry["bytes"] = frame.payload().size();
        m_issues.push_back(std::move(entry));
    }

    Value page(const std::vector<Value>& entries) const
    {
        Value out = Value::array();
        const std::size_t first = static_cast<std::size_t>(m_settings.page) * kPageSize;
        for (std::size_t i = first; i < entries.size() && i < first + kPageSize; ++i)
            out.push_back(entries[i]);
        return out;
    }

    const Tag& m_tag;
    const Settings& m_settings;
    Encoder m_encoder;
    std::vector<Value> m_changes;
    std::vector<Value> m_issues;
    std::set<std::string> m_seen;
    std::string m_buffer;
    std::uint32_t m_limited = 0;
    std::uint32_t m_archives = 0;
    std::uint32_t m_discarded = 0;
    std::uint32_t m_restored = 0;
};

} // namespace

Result<Review> preview(const Tag& tag, const Value& plan)
{
    const auto s = settings(plan, tag.frames.size());
    if (!s.ok())
        return failure<Review>(s.error);
    Walk walk(tag, s.value);
    if (const auto walked = walk.run(); !walked.ok())
        return failure<Review>(walked.error);
    return walk.finish();
}

Result<Review> convert_request(std::string_view tagBytes, std::string_view request)
{
    const auto tag = parse(tagBytes);
    if (!tag.ok())
        return failure<Review>(tag.error);
    auto decoded = structured::decode_bounded(request, kMaxRequestBytes, structured::Target::Object);
    if (!decoded.ok())
        return failure<Review>(decoded.error);
    Value& edits = decoded.value;
    const auto planAt = edits.find("__id3");
    if (planAt == edits.end())
        return failure<Review>(std::string(kPlanRequired));
    const Value plan = std::move(*planAt);
    edits.erase("__id3");
    auto rewritten = rich::rewrite_unlocated(tag.value, edits);
    if (!rewritten.ok())
        return failure<Review>(rewritten.error);
    if (const auto moved = chapters::leading(tag.value, rewritten.value); !moved.ok())
        return failure<Review>(moved.error);
    const auto prepared = parse(rewritten.value);
    if (!prepared.ok())
        return failure<Review>(prepared.error);
    if (!plan.is_object())
        return failure<Review>(std::string(kPlanObject));
    return preview(prepared.value, plan);
}

} // namespace fenk_tagloom::compat
