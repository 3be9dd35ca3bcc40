#include "structured.h"

#include "gcf.h"
#include "numbers.h"
#include "utf8.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

namespace fenk_tagloom::structured {

namespace {

// Objects with more members than this get a hash index while they are read or
// compared, so a hostile document with a million members stays linear.
constexpr std::size_t kLinearMembers = 16;

constexpr std::string_view kEndOfInput = "unexpected end of input";
constexpr std::string_view kUnexpectedCharacter = "unexpected character";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kNumberOutOfRange = "number out of range";
constexpr std::string_view kInvalidEscape = "invalid string escape";
constexpr std::string_view kInvalidUnicodeEscape = "invalid unicode escape";
constexpr std::string_view kUnpairedSurrogate = "unpaired surrogate in string";
constexpr std::string_view kControlInString = "control character in string";
constexpr std::string_view kExpectedColon = "expected ':' after member name";
constexpr std::string_view kExpectedName = "expected member name";
constexpr std::string_view kExpectedObjectSeparator = "expected ',' or '}'";
constexpr std::string_view kExpectedArraySeparator = "expected ',' or ']'";
constexpr std::string_view kTrailingCharacters = "unexpected characters after the document";

class JsonReader {
public:
    explicit JsonReader(std::string_view text) : m_text(text) {}

    Result<Value> run()
    {
        Value value;
        skipSpace();
        if (!readValue(value, 0))
            return failure<Value>(located());
        skipSpace();
        if (m_pos != m_text.size()) {
            fail(kTrailingCharacters);
            return failure<Value>(located());
        }
        return success(std::move(value));
    }

private:
    bool fail(std::string_view what)
    {
        m_error = what;
        return false;
    }

    std::string located() const
    {
        std::size_t line = 1;
        std::size_t column = 1;
        for (std::size_t i = 0; i < m_pos && i < m_text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(m_text[i]);
            if (byte == '\n') {
                ++line;
                column = 1;
            } else if ((byte & 0xC0) != 0x80) {
                ++column;
            }
        }
        return m_error + " at line " + std::to_string(line) + " column " + std::to_string(column);
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek() const { return m_text[m_pos]; }

    void skipSpace()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++m_pos;
    }

    bool literal(std::string_view word)
    {
        if (m_text.substr(m_pos, word.size()) != word)
            return atEnd() || m_text.size() - m_pos < word.size() ? fail(kEndOfInput) : fail(kUnexpectedCharacter);
        m_pos += word.size();
        return true;
    }

    bool readValue(Value& out, std::size_t depth)
    {
        if (atEnd())
            return fail(kEndOfInput);
        switch (peek()) {
        case '{':
            return readObject(out, depth + 1);
        case '[':
            return readArray(out, depth + 1);
        case '"': {
            std::string text;
            if (!readString(text))
                return false;
            out = std::move(text);
            return true;
        }
        case 't':
            out = true;
            return literal("true");
        case 'f':
            out = false;
            return literal("false");
        case 'n':
            out = nullptr;
            return literal("null");
        default:
            if (peek() == '-' || (peek() >= '0' && peek() <= '9'))
                return readNumber(out);
            return fail(kUnexpectedCharacter);
        }
    }

    // The opening bracket of an object or array at `depth`; `empty` when the
    // closing one follows at once, and is then read too.
    bool open(std::size_t depth, char close, bool& empty)
    {
        if (depth > kMaxDepth)
            return fail(kTooDeep);
        ++m_pos;
        skipSpace();
        empty = !atEnd() && peek() == close;
        if (empty)
            ++m_pos;
        return true;
    }

    // What follows a member or element: a comma (`more`), or the closing
    // bracket; anything else fails with `expected`.
    bool separator(char close, std::string_view expected, bool& more)
    {
        skipSpace();
        if (atEnd())
            return fail(kEndOfInput);
        more = peek() == ',';
        if (!more && peek() != close)
            return fail(expected);
        ++m_pos;
        return true;
    }

    bool readObject(Value& out, std::size_t depth)
    {
        out = Value::object();
        bool empty = false;
        if (!open(depth, '}', empty))
            return false;
        if (empty)
            return true;
        // Gathered in a vector of movable pairs: the object's own storage
        // holds const names and would copy them each time it grows.
        std::vector<std::pair<std::string, Value>> members;
        std::unordered_map<std::string, std::size_t> index;
        const auto finish = [&] {
            auto& object = out.get_ref<Value::object_t&>();
            object.reserve(members.size());
            for (auto& [name, value] : members)
                object.emplace_back(std::move(name), std::move(value));
            return true;
        };
        for (;;) {
            skipSpace();
            if (atEnd())
                return fail(kEndOfInput);
            if (peek() != '"')
                return fail(kExpectedName);
            std::string name;
            if (!readString(name))
                return false;
            skipSpace();
            if (atEnd())
                return fail(kEndOfInput);
            if (peek() != ':')
                return fail(kExpectedColon);
            ++m_pos;
            skipSpace();
            Value member;
            if (!readValue(member, depth))
                return false;
            // A repeated name keeps its first position and takes the last value.
            std::size_t found = members.size();
            if (members.size() <= kLinearMembers) {
                for (std::size_t i = 0; i < members.size(); ++i) {
                    if (members[i].first == name) {
                        found = i;
                        break;
                    }
                }
            } else {
                if (index.empty()) {
                    for (std::size_t i = 0; i < members.size(); ++i)
                        index.emplace(members[i].first, i);
                }
                const auto it = index.find(name);
                if (it != index.end())
                    found = it->second;
            }
            if (found < members.size()) {
                members[found].second = std::move(member);
            } else {
                if (!index.empty())
                    index.emplace(name, members.size());
                members.emplace_back(std::move(name), std::move(member));
            }
            bool more = false;
            if (!separator('}', kExpectedObjectSeparator, more))
                return false;
            if (!more)
                return finish();
        }
    }

    bool readArray(Value& out, std::size_t depth)
    {
        out = Value::array();
        bool empty = false;
        if (!open(depth, ']', empty))
            return false;
        if (empty)
            return true;
        for (;;) {
            skipSpace();
            Value element;
            if (!readValue(element, depth))
                return false;
            out.push_back(std::move(element));
            bool more = false;
            if (!separator(']', kExpectedArraySeparator, more))
                return false;
            if (!more)
                return true;
        }
    }

    bool hex4(std::uint32_t& unit)
    {
        if (m_text.size() - m_pos < 4) {
            m_pos = m_text.size();
            return fail(kEndOfInput);
        }
        unit = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = m_text[m_pos];
            unit <<= 4;
            if (c >= '0' && c <= '9')
                unit |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                unit |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                unit |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return fail(kInvalidUnicodeEscape);
            ++m_pos;
        }
        return true;
    }

    bool readString(std::string& out)
    {
        ++m_pos;
        for (;;) {
            if (atEnd())
                return fail(kEndOfInput);
            const auto byte = static_cast<unsigned char>(peek());
            if (byte == '"') {
                ++m_pos;
                return true;
            }
            if (byte < 0x20)
                return fail(kControlInString);
            if (byte != '\\') {
                out.push_back(static_cast<char>(byte));
                ++m_pos;
                continue;
            }
            ++m_pos;
            if (atEnd())
                return fail(kEndOfInput);
            const char escape = peek();
            ++m_pos;
            if (const auto plain = escapedCharacter(escape)) {
                out.push_back(*plain);
                continue;
            }
            switch (escape) {
            case 'u': {
                std::uint32_t unit = 0;
                if (!hex4(unit))
                    return false;
                if (unit >= 0xDC00 && unit <= 0xDFFF)
                    return fail(kUnpairedSurrogate);
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    if (m_text.substr(m_pos, 2) != "\\u")
                        return fail(kUnpairedSurrogate);
                    m_pos += 2;
                    std::uint32_t low = 0;
                    if (!hex4(low))
                        return false;
                    if (low < 0xDC00 || low > 0xDFFF)
                        return fail(kUnpairedSurrogate);
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
                utf8::append(out, unit);
                break;
            }
            default:
                --m_pos;
                return fail(kInvalidEscape);
            }
        }
    }

    bool readNumber(Value& out)
    {
        const std::size_t start = m_pos;
        bool integral = true;
        if (peek() == '-')
            ++m_pos;
        const auto digits = [&] {
            const std::size_t from = m_pos;
            while (!atEnd() && peek() >= '0' && peek() <= '9')
                ++m_pos;
            return m_pos - from;
        };
        if (atEnd())
            return fail(kEndOfInput);
        if (peek() == '0') {
            ++m_pos;
        } else if (digits() == 0) {
            return fail(kInvalidNumber);
        }
        if (!atEnd() && peek() == '.') {
            integral = false;
            ++m_pos;
            if (digits() == 0)
                return atEnd() ? fail(kEndOfInput) : fail(kInvalidNumber);
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            integral = false;
            ++m_pos;
            if (!atEnd() && (peek() == '+' || peek() == '-'))
                ++m_pos;
            if (digits() == 0)
                return atEnd() ? fail(kEndOfInput) : fail(kInvalidNumber);
        }
        const std::string_view number = m_text.substr(start, m_pos - start);
        if (integral) {
            const char* first = number.data();
            const char* last = number.data() + number.size();
            if (number[0] == '-') {
                std::int64_t value = 0;
                if (std::from_chars(first, last, value).ec == std::errc()) {
                    out = value;
                    return true;
                }
            } else {
                std::uint64_t value = 0;
                if (std::from_chars(first, last, value).ec == std::errc()) {
                    out = value;
                    return true;
                }
            }
        }
        const auto value = numbers::finiteDouble(number);
        if (!value) {
            m_pos = start;
            return fail(kNumberOutOfRange);
        }
        out = *value;
        return true;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::string m_error;
};

bool depthWithin(const Value& value, std::size_t level)
{
    if (!value.is_structured())
        return true;
    if (level > kMaxDepth)
        return false;
    for (const auto& child : value)
        if (!depthWithin(child, level + 1))
            return false;
    return true;
}

enum class Kind { Null, Boolean, NonNegative, Negative, Floating, String, Array, Object };

Kind kindOf(const Value& v)
{
    switch (v.type()) {
    case Value::value_t::null: return Kind::Null;
    case Value::value_t::boolean: return Kind::Boolean;
    case Value::value_t::number_unsigned: return Kind::NonNegative;
    case Value::value_t::number_integer:
        return v.get<std::int64_t>() < 0 ? Kind::Negative : Kind::NonNegative;
    case Value::value_t::number_float: return Kind::Floating;
    case Value::value_t::string: return Kind::String;
    case Value::value_t::array: return Kind::Array;
    case Value::value_t::object: return Kind::Object;
    default: return Kind::Null;
    }
}

bool genericSnapshotHeader(std::string_view text)
{
    std::string_view line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const std::vector<std::string_view> tokens = utf8::spaceTokens(line);
    if (tokens.empty() || tokens[0] != "GCF")
        return false;
    bool generic = false;
    for (const auto token : tokens) {
        if (token == "profile=generic")
            generic = true;
        for (const std::string_view delta : {"delta=", "unchanged=", "session=", "base_root=", "new_root="})
            if (token.substr(0, delta.size()) == delta)
                return false;
    }
    return generic;
}

Result<Value> toTarget(Value value, Target target)
{
    if (target == Target::Object && !value.is_object())
        return failure<Value>(std::string(kNotObject));
    return success(std::move(value));
}

} // namespace

std::optional<char> escapedCharacter(char letter)
{
    switch (letter) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return std::nullopt;
    }
}

Result<Value> readJson(std::string_view text)
{
    return JsonReader(text).run();
}

std::string writeJson(const Value& value)
{
    return value.dump(-1, ' ', false, Value::error_handler_t::replace);
}

bool withinDepth(const Value& value)
{
    return depthWithin(value, 1);
}

bool equal(const Value& a, const Value& b)
{
    const Kind kind = kindOf(a);
    if (kind != kindOf(b))
        return false;
    switch (kind) {
    case Kind::Null: return true;
    case Kind::Boolean: return a.get<bool>() == b.get<bool>();
    case Kind::NonNegative: return a.get<std::uint64_t>() == b.get<std::uint64_t>();
    case Kind::Negative: return a.get<std::int64_t>() == b.get<std::int64_t>();
    case Kind::Floating: return a.get<double>() == b.get<double>();
    case Kind::String: return a.get_ref<const std::string&>() == b.get_ref<const std::string&>();
    case Kind::Array:
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!equal(a[i], b[i]))
                return false;
        return true;
    case Kind::Object: {
        if (a.size() != b.size())
            return false;
        const auto& left = a.get_ref<const Value::object_t&>();
        const auto& right = b.get_ref<const Value::object_t&>();
        if (right.size() <= kLinearMembers) {
            for (const auto& [name, value] : left) {
                const auto it = right.find(name);
                if (it == right.end() || !equal(value, it->second))
                    return false;
            }
            return true;
        }
        std::unordered_map<std::string_view, const Value*> index;
        index.reserve(right.size());
        for (const auto& [name, value] : right)
            index.emplace(name, &value);
        for (const auto& [name, value] : left) {
            const auto it = index.find(name);
            if (it == index.end() || !equal(value, *it->second))
                return false;
        }
        return true;
    }
    }
    return false;
}

Result<Value> decode_bounded(std::string_view input, std::size_t limit, Target target)
{
    if (input.size() > limit)
        return failure<Value>(std::string(kInputExceedsLimit));
    if (const auto fault = utf8::findFault(input))
        return failure<Value>(utf8::faultMessage(*fault));
    const std::string_view rest = input.substr(utf8::leadingSpace(input));
    if (rest.size() < 3 || rest.substr(0, 3) != "GCF") {
        auto json = readJson(input);
        if (!json.ok())
            return json;
        return toTarget(std::move(json.value), target);
    }
    if (!genericSnapshotHeader(rest))
        return failure<Value>(std::string(kNotGenericSnapshot));
    auto read = gcf::read(rest);
    if (!read.ok())
        return read;
    if (writeJson(read.value).size() > limit)
        return failure<Value>(std::string(kDecodedExceedsLimit));
    return toTarget(std::move(read.value), target);
}

Result<std::string> encode(const Value& value, std::uint32_t format)
{
    if (format > kFormatAutomatic)
        return failure<std::string>(std::string(kUnknownFormat));
    if (!withinDepth(value))
        return failure<std::string>(std::string(kTooDeep));
    std::string json = writeJson(value);
    if (json.size() > kMaxOutputBytes)
        return failure<std::string>(std::string(kOutputExceedsLimit));
    if (format == kFormatJson)
        return success(std::move(json));
    auto written = gcf::write(value, kMaxOutputBytes);
    if (!written.ok()) {
        if (format == kFormatAutomatic)
            return success(std::move(json));
        if (written.error == gcf::kTextTooLong)
            return failure<std::string>(std::string(kNotExact));
        return failure<std::string>(std::move(written.error));
    }
    const auto back = gcf::read(written.value);
    if (!back.ok() || !equal(back.value, value)) {
        if (format == kFormatAutomatic)
            return success(std::move(json));
        return failure<std::string>(std::string(kNotExact));
    }
    if (format == kFormatGcf || written.value.size() < json.size())
        return success(std::move(written.value));
    return success(std::move(json));
}

} // namespace fenk_tagloom::structured
