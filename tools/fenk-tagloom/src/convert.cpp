#include "convert.h"

#include "compat.h"
#include "rich.h"
#include "utf8.h"

#include <algorithm>

namespace fenk_tagloom::compat {

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

bool digits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int number(std::string_view twoOrFourDigits)
{
    int value = 0;
    for (const char c : twoOrFourDigits)
        value = value * 10 + (c - '0');
    return value;
}

bool fourDigitYear(const std::vector<std::string>& values)
{
    return values.size() == 1 && values[0].size() == 4 && digits(values[0]);
}

std::string joined(const std::vector<std::string>& values, std::string_view separator)
{
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += separator;
        out += values[i];
    }
    return out;
}

const std::string kNul(1, '\0');

// A genre reference of the 2.3 syntax: RX, CR or a number up to 255, which
// may be written with leading zeros.
bool genreReference(std::string_view text)
{
    if (text == "RX" || text == "CR")
        return true;
    if (!digits(text))
        return false;
    const std::size_t first = text.find_first_not_of('0');
    if (first == std::string_view::npos)
        return true;
    const std::string_view significant = text.substr(first);
    return significant.size() <= 3 && number(significant) <= 255;
}

bool slashIn(const std::vector<std::string>& values)
{
    return std::any_of(values.begin(), values.end(),
                       [](const std::string& v) { return v.find('/') != std::string::npos; });
}

std::uint8_t byteAt(std::string_view bytes, std::size_t i)
{
    return static_cast<std::uint8_t>(bytes[i]);
}

// The structured frames: the decoding side reads in the source encoding,
// the writing side in the encoder's. Each step consumes from `rest`.
class Restructure {
public:
    Restructure(std::string_view afterEncoding, std::uint8_t source, const Encoder& encoder)
        : m_rest(afterEncoding), m_source(source), m_encoder(encoder), m_out(1, static_cast<char>(encoder.encoding))
    {
    }

    std::string_view rest() const { return m_rest; }

    void copy(std::size_t count)
    {
        m_out += m_rest.substr(0, count);
        m_rest.remove_prefix(count);
    }

    void copyRest() { copy(m_rest.size()); }

    // A Latin-1 string with its single 0x00, unchanged.
    Status latin1()
    {
        const auto parts = rich::terminated(m_rest, 0);
        if (!parts.ok())
            return refused(parts.error);
        copy(parts.value.first.size() + 1);
        return accepted();
    }

    // A terminated text; its raw bytes are handed back so a later piece can
    // borrow its byte-order mark.
    Result<std::string_view> term(std::optional<std::string_view> enclosing = std::nullopt)
    {
        const auto parts = rich::terminated(m_rest, m_source);
        if (!parts.ok())
            return failure<std::string_view>(parts.error);
        const std::string_view segment = parts.value.first;
        auto decoded = decode_segment(segment, m_source, enclosing.value_or(segment));
        if (!decoded.ok())
            return failure<std::string_view>(decoded.error);
        auto written = Encoder::terminated(m_encoder.encoding, decoded.value);
        if (!written.ok())
            return failure<std::string_view>(written.error);
        m_out += written.value;
        m_rest = parts.value.second;
        return success(segment);
    }

    // The remaining bytes as one text.
    Status text(std::optional<std::string_view> enclosing = std::nullopt)
    {
        auto decoded = decode_segment(m_rest, m_source, enclosing.value_or(m_rest));
        if (!decoded.ok())
            return refused(decoded.error);
        auto written = Encoder::string(m_encoder.encoding, decoded.value);
        if (!written.ok())
            return refused(written.error);
        m_out += written.value;
        m_rest = {};
        return accepted();
    }

    std::string take() { return std::move(m_out); }

private:
    std::string_view m_rest;
    std::uint8_t m_source;
    const Encoder& m_encoder;
    std::string m_out;
};

Result<std::string> restructured(std::string_view id, std::string_view payload, const Encoder& encoder)
{
    if (payload.empty())
        return failure<std::string>(std::string(kMissingEncoding));
    Restructure r(payload.substr(1), byteAt(payload, 0), encoder);
    const auto fail = [](const std::string& sentence) { return failure<std::string>(sentence); };
    if (id == "COMM" || id == "USLT" || id == "USER") {
        if (payload.size() < 4)
            return fail(std::string(kTruncatedLanguage));
        r.copy(3);
        if (id == "USER") {
            if (const auto s = r.text(); !s.ok())
                return fail(s.error);
            return success(r.take());
        }
        const auto description = r.term();
        if (!description.ok())
            return fail(description.error);
        if (const auto s = r.text(description.value); !s.ok())
            return fail(s.error);
    } else if (id == "APIC") {
        if (const auto s = r.latin1(); !s.ok())
            return fail(s.error);
        if (r.rest().empty())
            return fail(std::string(kNoPictureType));
        r.copy(1);
        if (const auto d = r.term(); !d.ok())
            return fail(d.error);
        r.copyRest();
    } else if (id == "WXXX") {
        if (const auto d = r.term(); !d.ok())
            return fail(d.error);
        r.copyRest();
    } else if (id == "GEOB") {
        if (const auto s = r.latin1(); !s.ok())
            return fail(s.error);
        const auto fileName = r.term();
        if (!fileName.ok())
            return fail(fileName.error);
        if (const auto d = r.term(fileName.value); !d.ok())
            return fail(d.error);
        r.copyRest();
    } else if (id == "SYLT") {
        if (payload.size() < 6)
            return fail(std::string(kTruncatedSylt));
        r.copy(5);
        const auto descriptor = r.term();
        if (!descriptor.ok())
            return fail(descriptor.error);
        while (!r.rest().empty()) {
            if (const auto t = r.term(descriptor.value); !t.ok())
                return fail(t.error);
            if (r.rest().size() < 4)
                return fail(std::string(kTruncatedTimestamp));
            r.copy(4);
        }
    } else if (id == "OWNE") {
        if (const auto s = r.latin1(); !s.ok())
            return fail(s.error);
        if (r.rest().size() < 8)
            return fail(std::string(kTruncatedOwnership));
        r.copy(8);
        if (const auto s = r.text(); !s.ok())
            return fail(s.error);
    } else {  // COMR
        if (const auto s = r.latin1(); !s.ok())
            return fail(s.error);
        if (r.rest().size() < 8)
            return fail(std::string(kTruncatedCommercial));
        r.copy(8);
        if (const auto s = r.latin1(); !s.ok())
            return fail(s.error);
        if (r.rest().empty())
            return fail(std::string(kMissingReceipt));
        r.copy(1);
        const auto seller = r.term();
        if (!seller.ok())
            return fail(seller.error);
        if (const auto d = r.term(seller.value); !d.ok())
            return fail(d.error);
        r.copyRest();
    }
    return success(r.take());
}

Result<FrameList> userText(const Frame& frame, const Encoder& encoder, std::string_view resolution)
{
    const std::string_view payload = frame.payload();
    if (payload.empty())
        return failure<FrameList>(std::string(kMissingEncoding));
    const std::uint8_t encoding = byteAt(payload, 0);
    const auto parts = rich::terminated(payload.substr(1), encoding);
    if (!parts.ok())
        return failure<FrameList>(parts.error);
    auto values = decode_list_inherited(parts.value.second, encoding, parts.value.first);
    if (!values.ok())
        return failure<FrameList>(values.error);
    if (encoder.version == 3 && values.value.size() > 1) {
        if (resolution != "first")
            return failure<FrameList>(std::string(kOneCustomValue));
        values.value.resize(1);
    }
    const auto description = decode_segment(parts.value.first, encoding, parts.value.first);
    if (!description.ok())
        return failure<FrameList>(description.error);
    auto head = Encoder::terminated(encoder.encoding, description.value);
    if (!head.ok())
        return failure<FrameList>(head.error);
    auto tail = Encoder::string(encoder.encoding, joined(values.value, kNul));
    if (!tail.ok())
        return failure<FrameList>(tail.error);
    std::string out(1, static_cast<char>(encoder.encoding));
    out += head.value;
    out += tail.value;
    return success(FrameList{{"TXXX", std::move(out)}});
}

Result<FrameList> credits(const Frame& frame, std::uint8_t source, const Encoder& encoder)
{
    const std::string& id = frame.id;
    std::string newId = id;
    if (id == "IPLS" && source == 3 && encoder.version == 4)
        newId = "TIPL";
    else if (id == "TIPL" && source == 4 && encoder.version == 3)
        newId = "IPLS";
    if (id == "TMCL" && encoder.version == 3)
        return failure<FrameList>(std::string(kMusicianCredits));
    if ((id == "IPLS" && source != 3) || (id != "IPLS" && source != 4))
        return failure<FrameList>(std::string(kForeignCredits));
    const std::string_view payload = frame.payload();
    if (payload.empty())
        return failure<FrameList>(std::string(kMissingEncoding));
    const auto values = decode_list(payload.substr(1), byteAt(payload, 0));
    if (!values.ok())
        return failure<FrameList>(values.error);
    if (values.value.size() % 2 != 0)
        return failure<FrameList>(std::string(kCreditPairs));
    auto written = encoder.text(joined(values.value, kNul));
    if (!written.ok())
        return failure<FrameList>(written.error);
    return success(FrameList{{newId, std::move(written.value)}});
}

Result<FrameList> textFrame(const Frame& frame, std::uint8_t source, const Encoder& encoder,
                            std::string_view resolution)
{
    const std::string& id = frame.id;
    const std::uint8_t target = encoder.version;
    std::string newId = id;
    if (source == 3 && target == 4) {
        if (id == "TYER")
            newId = "TDRC";
        else if (id == "TORY")
            newId = "TDOR";
    } else if (source == 4 && target == 3) {
        if (id == "TDRC")
            newId = "TYER";
        else if (id == "TDOR")
            newId = "TORY";
    }
    if (!has(target == 3 ? kTextFrames3 : kTextFrames4, newId))
        return failure<FrameList>(std::string(kNoRepresentation));
    const std::string_view payload = frame.payload();
    if (payload.empty())
        return failure<FrameList>(std::string(kMissingEncoding));
    auto decoded = decode_list(payload.substr(1), byteAt(payload, 0));
    if (!decoded.ok())
        return failure<FrameList>(decoded.error);
    std::vector<std::string> values = std::move(decoded.value);

    if (source == 3) {
        if (target == 4 && has(kLegacyCreditLists, id) && slashIn(values)) {
            if (resolution == "split") {
                std::vector<std::string> parts;
                for (const auto& value : values) {
                    std::size_t start = 0;
                    for (;;) {
                        const std::size_t slash = value.find('/', start);
                        parts.push_back(value.substr(start, slash - start));
                        if (slash == std::string::npos)
                            break;
                        start = slash + 1;
                    }
                }
                values = std::move(parts);
            } else if (resolution != "literal") {
                return failure<FrameList>(std::string(kAmbiguousSlashes));
            }
        }
        if (id == "TCON" && !(target == 4 && resolution == "literal")) {
            std::vector<std::string> genres;
            for (const auto& value : values) {
                auto upgraded = genre_upgrade(value);
                if (!upgraded.ok())
                    return failure<FrameList>(upgraded.error);
                genres.insert(genres.end(), upgraded.value.begin(), upgraded.value.end());
            }
            values = std::move(genres);
        }
    }

    if (target == 3) {
        if (id == "TDRC") {
            if (values.size() > 1) {
                if (resolution != "first" && resolution != "reduce")
                    return failure<FrameList>(std::string(kManyTimestamps));
                values.resize(1);
            }
            const auto parts = downgrade_date(values[0], resolution == "reduce");
            if (!parts.ok())
                return failure<FrameList>(parts.error);
            FrameList out;
            for (const auto& [partId, text] : parts.value) {
                auto written = encoder.text(text);
                if (!written.ok())
                    return failure<FrameList>(written.error);
                out.emplace_back(partId, std::move(written.value));
            }
            return success(std::move(out));
        }
        if (id == "TDOR") {
            std::string year;
            if (fourDigitYear(values))
                year = values[0];
            else if (resolution == "reduce" && values[0].size() >= 4 && digits(std::string_view(values[0]).substr(0, 4)))
                year = values[0].substr(0, 4);
            else
                return failure<FrameList>(std::string(kOriginalYearOnly));
            auto written = encoder.text(year);
            if (!written.ok())
                return failure<FrameList>(written.error);
            return success(FrameList{{"TORY", std::move(written.value)}});
        }
        if (values.size() > 1) {
            if (resolution == "first")
                values.resize(1);
            else if (has(kLegacyCreditLists, id) && !slashIn(values))
                values = {joined(values, "/")};
            else if (id != "TCON")
                return failure<FrameList>(std::string(kOrderedList));
        }
        if (id == "TCON") {
            auto genre = genre_downgrade(values);
            if (!genre.ok())
                return failure<FrameList>(genre.error);
            values = {std::move(genre.value)};
        }
    } else if ((id == "TYER" || id == "TORY") && !fourDigitYear(values)) {
        return failure<FrameList>(std::string(kLegacyYear));
    }
    auto written = encoder.text(joined(values, kNul));
    if (!written.ok())
        return failure<FrameList>(written.error);
    return success(FrameList{{newId, std::move(written.value)}});
}

void appendSyncsafe(std::string& out, std::uint32_t value)
{
    for (const int shift : {21, 14, 7, 0})
        out.push_back(static_cast<char>((value >> shift) & 0x7F));
}

} // namespace

std::string archive_prefix()
{
    std::string prefix(kArchiveOwner);
    prefix.push_back('\0');
    prefix += kArchiveMagic;
    return prefix;
}

Result<std::string> Encoder::text(std::string_view utf8Text) const
{
    auto body = string(encoding, utf8Text);
    if (!body.ok())
        return body;
    std::string out(1, static_cast<char>(encoding));
    out += body.value;
    return success(std::move(out));
}

Result<std::string> Encoder::string(std::uint8_t encoding, std::string_view utf8Text)
{
    if (encoding == 3)
        return success(std::string(utf8Text));
    std::string out;
    std::size_t pos = 0;
    if (encoding == 0) {
        out.reserve(utf8Text.size());
        while (pos < utf8Text.size()) {
            const char32_t cp = utf8::next(utf8Text, pos);
            if (cp > 0xFF)
                return failure<std::string>(std::string(kNotLatin1));
            out.push_back(static_cast<char>(cp));
        }
        return success(std::move(out));
    }
    out.reserve(2 + 2 * utf8Text.size());
    out += "\xFF\xFE";
    utf8::appendUtf16Le(out, utf8Text);
    return success(std::move(out));
}

Result<std::string> Encoder::terminated(std::uint8_t encoding, std::string_view utf8Text)
{
    auto out = string(encoding, utf8Text);
    if (out.ok())
        out.value.append(encoding == 1 ? 2 : 1, '\0');
    return out;
}

Result<FrameList> convert_frame(const Frame& frame, std::uint8_t source, const Encoder& encoder,
                                std::string_view resolution)
{
    if (frame.flags[0] != 0 || frame.flags[1] != 0)
        return failure<FrameList>(std::string(kFlagsNeedDecision));
    if (has(kOpaqueFrames, frame.id) || has(kUrlFrames, frame.id))
        return success(FrameList{{frame.id, std::string(frame.payload())}});
    if (has(kStructuredFrames, frame.id)) {
        auto payload = restructured(frame.id, frame.payload(), encoder);
        if (!payload.ok())
            return failure<FrameList>(payload.error);
        return success(FrameList{{frame.id, std::move(payload.value)}});
    }
    if (frame.id == "TXXX")
        return userText(frame, encoder, resolution);
    if (frame.id == "IPLS" || frame.id == "TIPL" || frame.id == "TMCL")
        return credits(frame, source, encoder);
    return textFrame(frame, source, encoder, resolution);
}

bool date_valid(std::string_view year, std::string_view dayMonth)
{
    if (year.size() != 4 || !digits(year) || dayMonth.size() != 4 || !digits(dayMonth))
        return false;
    const int y = number(year);
    const int month = number(dayMonth.substr(2, 2));
    const int day = number(dayMonth.substr(0, 2));
    if (month < 1 || month > 12)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int length = month == 2 && leap ? 29 : kDays[month - 1];
    return day >= 1 && day <= length;
}

bool time_valid(std::string_view hourMinute)
{
    return hourMinute.size() == 4 && digits(hourMinute) && number(hourMinute.substr(0, 2)) < 24
        && number(hourMinute.substr(2, 2)) < 60;
}

Result<Pairs> downgrade_date(std::string_view t, bool reduce)
{
    if (t.size() < 4 || !digits(t.substr(0, 4)))
        return failure<Pairs>(std::string(kInvalidTimestamp));
    Pairs pairs{{"TYER", std::string(t.substr(0, 4))}};
    if (t.size() == 4)
        return success(std::move(pairs));
    const auto rest = [&]() { return reduce ? success(std::move(pairs)) : failure<Pairs>(std::string(kTimestampPrecision)); };
    if (t.size() < 10 || t[4] != '-' || t[7] != '-' || !digits(t.substr(5, 2)) || !digits(t.substr(8, 2)))
        return rest();
    std::string dayMonth(t.substr(8, 2));
    dayMonth += t.substr(5, 2);
    if (!date_valid(t.substr(0, 4), dayMonth))
        return rest();
    pairs.emplace_back("TDAT", std::move(dayMonth));
    if (t.size() == 10)
        return success(std::move(pairs));
    if (t.size() < 16 || t[10] != 'T' || t[13] != ':' || !digits(t.substr(11, 2)) || !digits(t.substr(14, 2)))
        return rest();
    std::string hourMinute(t.substr(11, 2));
    hourMinute += t.substr(14, 2);
    if (!time_valid(hourMinute))
        return rest();
    pairs.emplace_back("TIME", std::move(hourMinute));
    if (t.size() == 16)
        return success(std::move(pairs));
    return rest();
}

Result<std::vector<std::string>> genre_upgrade(std::string_view v)
{
    using List = std::vector<std::string>;
    if (v.empty())
        return success(List{std::string()});
    List values;
    std::string_view rest = v;
    while (!rest.empty()) {
        if (rest.substr(0, 2) == "((") {
            values.push_back("(" + std::string(rest.substr(2)));
            break;
        }
        if (rest[0] != '(') {
            values.emplace_back(rest);
            break;
        }
        const std::size_t close = rest.find(')');
        if (close == std::string_view::npos || !genreReference(rest.substr(1, close - 1)))
            return failure<List>(std::string(kAmbiguousGenre));
        values.emplace_back(rest.substr(1, close - 1));
        rest.remove_prefix(close + 1);
    }
    return success(std::move(values));
}

Result<std::string> genre_downgrade(const std::vector<std::string>& values)
{
    std::string out;
    bool freeText = false;
    for (const auto& value : values) {
        if (freeText)
            return failure<std::string>(std::string(kFreeFormGenres));
        if (genreReference(value)) {
            out += "(" + value + ")";
            continue;
        }
        if (!value.empty() && value[0] == '(')
            out.push_back('(');
        out += value;
        freeText = true;
    }
    return success(std::move(out));
}

std::string frame_bytes(std::string_view id, std::string_view payload, std::array<std::uint8_t, 2> flags,
                        std::uint8_t target)
{
    const auto size = static_cast<std::uint32_t>(payload.size());
    std::string out;
    out.reserve(kHeaderBytes + payload.size());
    out += id;
    if (target == 4) {
        appendSyncsafe(out, size);
    } else {
        for (const int shift : {24, 16, 8, 0})
            out.push_back(static_cast<char>((size >> shift) & 0xFF));
    }
    out.push_back(static_cast<char>(flags[0]));
    out.push_back(static_cast<char>(flags[1]));
    out += payload;
    return out;
}

Result<std::string> tag_bytes(std::uint8_t version, std::string_view frames)
{
    if (frames.size() > kMaxTagSize)
        return failure<std::string>(std::string(kConvertedTooLarge));
    std::string out = "ID3";
    out.push_back(static_cast<char>(version));
    out.append(2, '\0');
    appendSyncsafe(out, static_cast<std::uint32_t>(frames.size()));
    out += frames;
    return success(std::move(out));
}

std::optional<std::string> identity(std::string_view id, std::string_view frameBytes)
{
    if (id.empty())
        return std::nullopt;
    if (id == "TXXX") {
        if (frameBytes.size() <= kHeaderBytes)
            return std::nullopt;
        const std::uint8_t encoding = byteAt(frameBytes, kHeaderBytes);
        const auto parts = rich::terminated(frameBytes.substr(kHeaderBytes + 1), encoding);
        if (!parts.ok())
            return std::nullopt;
        const auto description = decode_segment(parts.value.first, encoding, parts.value.first);
        if (!description.ok())
            return std::nullopt;
        return "TXXX:" + description.value;
    }
    if (id == "IPLS")
        return std::string("IPLS");
    if (id[0] == 'T')
        return std::string(id);
    return std::nullopt;
}

std::string archive(const Frame& frame, std::uint8_t source, std::uint8_t target)
{
    const std::string prefix = archive_prefix();
    const std::string_view payload = frame.payload();
    if (frame.id == "PRIV" && frame.flags[0] == 0 && frame.flags[1] == 0 && payload.starts_with(prefix))
        return frame_bytes("PRIV", payload, {0, 0}, target);
    std::string body = prefix;
    body.push_back(static_cast<char>(source));
    body += frame.raw;
    return frame_bytes("PRIV", body, {0, 0}, target);
}

std::optional<Frame> restore(const Frame& frame, std::uint8_t target)
{
    const std::string prefix = archive_prefix();
    const std::string_view payload = frame.payload();
    if (frame.flags[0] != 0 || frame.flags[1] != 0 || payload.size() < prefix.size() + 1
        || !payload.starts_with(prefix) || byteAt(payload, prefix.size()) != target)
        return std::nullopt;
    const auto wrapped = tag_bytes(target, payload.substr(prefix.size() + 1));
    if (!wrapped.ok())
        return std::nullopt;
    auto parsed = parse(wrapped.value);
    if (!parsed.ok() || parsed.value.frames.size() != 1)
        return std::nullopt;
    return std::move(parsed.value.frames[0]);
}

bool has(std::string_view list, std::string_view id)
{
    const auto tokens = utf8::spaceTokens(list);
    return std::find(tokens.begin(), tokens.end(), id) != tokens.end();
}

} // namespace fenk_tagloom::compat
