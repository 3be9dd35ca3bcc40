#include "gcf.h"

#include "numbers.h"
#include "utf8.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace fenk_tagloom::gcf {

namespace {

using utf8::asciiSpace;

// Every refusal of the reader; callers and tests see these texts.
namespace msg {
constexpr char kMissingHeaderEmptyInput[] = "missing_header: empty input";
constexpr char kTabIndentationTabsInLeadingWhitespace[] = "tab_indentation: tabs in leading whitespace";
constexpr char kCountMismatchSummaryHas[] = "count_mismatch: summary has ";
constexpr char kCountMismatchSection[] = "count_mismatch: section ";
constexpr char kMissingHeaderFirstLineDoesNotBegin[] = "missing_header: first line does not begin with GCF";
constexpr char kMalformedHeaderField[] = "malformed_header_field: ";
constexpr char kDuplicateHeaderField[] = "duplicate_header_field: ";
constexpr char kMissingProfile[] = "missing_profile";
constexpr char kUnsupportedProfileGraphDocumentsAreNotRead[] = "unsupported_profile: graph documents are not read as generic values";
constexpr char kUnknownProfile[] = "unknown_profile: ";
constexpr char kCountMismatchInvalidCountValue[] = "count_mismatch: invalid count value '";
constexpr char kTrailingCharactersExtraLinesAfterRootScalar[] = "trailing_characters: extra lines after root scalar";
constexpr char kCountMismatchDeclaredCountIsFewerThan[] = "count_mismatch: declared count is fewer than the rows present";
constexpr char kTrailingCharactersAfterClosingQuote[] = "trailing_characters: after closing quote";
constexpr char kOutOfRangeNumber[] = "out_of_range: number ";
constexpr char kInvalidEscapeIncompleteUnicode[] = "invalid_escape: incomplete unicode";
constexpr char kInvalidEscapeInvalidUnicodeU[] = "invalid_escape: invalid unicode \\u";
constexpr char kInvalidSurrogateIsolatedLowSurrogate[] = "invalid_surrogate: isolated low surrogate";
constexpr char kInvalidSurrogateIsolatedHighSurrogate[] = "invalid_surrogate: isolated high surrogate";
constexpr char kInvalidSurrogateInvalidLowSurrogateU[] = "invalid_surrogate: invalid low surrogate \\u";
constexpr char kInvalidSurrogateExpectedLowSurrogate[] = "invalid_surrogate: expected low surrogate";
constexpr char kInvalidEscapeUnknown[] = "invalid_escape: unknown \\";
constexpr char kUnterminatedQuote[] = "unterminated_quote";
constexpr char kDuplicateKey[] = "duplicate_key: ";
constexpr char kInvalidIndentIndentationIncreasesByMoreThan[] = "invalid_indent: indentation increases by more than one level";
constexpr char kOrphanInlineAttachment[] = "orphan_inline_attachment: ";
constexpr char kInvalidLineUnexpectedContentInObjectBody[] = "invalid_line: unexpected content in object body: ";
constexpr char kInvalidCount[] = "invalid_count: ";
constexpr char kKeyedMapMissingFieldDeclaration[] = "keyed_map: missing field declaration";
constexpr char kKeyedMapZeroCount0IsInvalid[] = "keyed_map: zero count [0:] is invalid (an empty object uses Section 7.7)";
constexpr char kCountMismatchDeclared[] = "count_mismatch: declared ";
constexpr char kInvalidItemIdExpected[] = "invalid_item_id: expected @";
constexpr char kInvalidItemUnexpectedElementForm[] = "invalid_item: unexpected element form: ";
constexpr char kMalformedHeaderFieldEmptyFieldEntry[] = "malformed_header_field: empty field entry";
constexpr char kMalformedHeaderFieldUnexpectedCharactersAfterQuoted[] = "malformed_header_field: unexpected characters after quoted field name";
constexpr char kMalformedHeaderFieldEmptyFieldName[] = "malformed_header_field: empty field name";
constexpr char kInvalidFieldDeclaration[] = "invalid field declaration: ";
constexpr char kInvalidFieldName[] = "invalid field name: ";
constexpr char kInvalidConstValueEmptyConstantValueThe[] = "invalid_const_value: empty constant value (the empty string is always quoted)";
constexpr char kInvalidConstValueAttachmentMarkerIsNot[] = "invalid_const_value: attachment marker is not a scalar";
constexpr char kInvalidConstValueAbsentMarkerIsNot[] = "invalid_const_value: absent marker ~ is not valid in a field declaration";
constexpr char kDuplicateFieldName[] = "duplicate_field_name: ";
constexpr char kNoBareColumnEveryFieldIsConstant[] = "no_bare_column: every field is constant; a row must carry at least one per-record column";
constexpr char kUnclosedFieldDeclaration[] = "invalid field declaration";
constexpr char kMalformedHeaderFieldUnexpectedContentAfterField[] = "malformed_header_field: unexpected content after field declaration: ";
constexpr char kKeyedMapHeaderMustDeclareAtLeast[] = "keyed_map: header must declare at least two fields";
constexpr char kKeyedMapRowMissingKeyColumn[] = "keyed_map: row missing key column ";
constexpr char kKeyedMapDuplicateMemberKey[] = "keyed_map: duplicate member key ";
constexpr char kRowWidthMismatchExpected[] = "row_width_mismatch: expected ";
constexpr char kOrphanAttachment[] = "orphan_attachment: ";
constexpr char kDuplicateAttachment[] = "duplicate_attachment: ";
constexpr char kInvalidAttachmentForm[] = "invalid attachment form: ";
constexpr char kMissingInlineSchemaForField[] = "missing inline schema for field: ";
constexpr char kInlineWidthMismatch[] = "inline_width_mismatch: ";
constexpr char kMissingAttachment[] = "missing_attachment: ";
constexpr char kInvalidGroupHeaderMalformedGroupClause[] = "invalid_group_header: malformed group clause";
constexpr char kInvalidGroupHeaderAGroupedSectionRequires[] = "invalid_group_header: a grouped section requires exactly one @ key column";
constexpr char kInvalidGroupHeaderGroupColumn[] = "invalid_group_header: group column ";
constexpr char kInvalidGroupHeaderSubheaderMissing[] = "invalid_group_header: subheader missing '='";
constexpr char kInvalidGroupHeaderSubheaderMissingCountBracket[] = "invalid_group_header: subheader missing count bracket [";
constexpr char kInvalidGroupHeaderSubheaderColumn[] = "invalid_group_header: subheader column ";
constexpr char kInvalidCountAGroupNamesAtLeast[] = "invalid_count: a group names at least one record";
constexpr char kDuplicateGroup[] = "duplicate_group: ";
constexpr char kCountMismatchGroup[] = "count_mismatch: group ";
constexpr char kInvalidGroupHeaderGroupedRecordsMustNot[] = "invalid_group_header: grouped records must not carry attachments";
constexpr char kInvalidGroupHeaderRecordMissingKeyColumn[] = "invalid_group_header: record missing key column ";
constexpr char kInvalidMissingOutsideTabularRowCell[] = "invalid_missing: ~ outside tabular row cell";
constexpr char kInvalidAttachmentMarkerOutsideTabularRowCell[] = "invalid_attachment_marker: ^ outside tabular row cell";
constexpr char kInvalidCountMissing[] = "invalid_count: missing ]";
constexpr char kInvalidCountBare[] = "invalid_count";
constexpr char kInvalidEscapeUnescapedControlU00[] = "invalid_escape: unescaped control U+00";
} // namespace msg


std::string_view trim(std::string_view s)
{
    while (!s.empty() && asciiSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && asciiSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

bool hasIndent(std::string_view line, std::size_t depth)
{
    const std::size_t need = 2 * depth;
    if (line.size() < need)
        return false;
    for (std::size_t i = 0; i < need; ++i)
        if (line[i] != ' ')
            return false;
    return true;
}

// Position of `needle` outside quotation marks, or npos.
std::size_t findOutside(std::string_view s, std::string_view needle)
{
    bool quoted = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (quoted) {
            if (s[i] == '\\')
                ++i;
            else if (s[i] == '"')
                quoted = false;
        } else if (s[i] == '"') {
            quoted = true;
        } else if (s.substr(i, needle.size()) == needle) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Splits at `delimiter` outside quotation marks; the marks stay in the pieces.
// Each split point lies outside quotes, so the search starts afresh there.
std::vector<std::string_view> splitOutside(std::string_view s, char delimiter)
{
    std::vector<std::string_view> pieces;
    for (;;) {
        const std::size_t at = findOutside(s, std::string_view(&delimiter, 1));
        pieces.push_back(s.substr(0, at));
        if (at == std::string_view::npos)
            return pieces;
        s.remove_prefix(at + 1);
    }
}

std::string quotedForMessage(std::string_view s)
{
    std::string out = "\"";
    for (const char c : s) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20) {
            out += "\\u00";
            numbers::appendHexByte(out, byte);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

std::optional<std::uint64_t> parseCount(std::string_view text)
{
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    if (text.empty() || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

enum class Marker { None, Absent, Attachment };

struct Column {
    std::string name;
    std::optional<Value> constant;
    bool key = false;  // "@" key column of a grouped section
    // Levels from the row down to a value of this column: 1, or the number
    // of parts of a nested name.
    std::size_t levels = 1;
};

using ColumnIndex = std::unordered_map<std::string_view, std::size_t>;

// Objects with more members than this are searched through a hash index.
constexpr std::size_t kLinearMembers = 16;

// Positions of the members of the larger objects that row members are placed
// into; an object's storage stays where it is while its value moves.
using MemberIndex = std::unordered_map<const Value::object_t*, std::unordered_map<std::string, std::size_t>>;

// What a table's earlier rows declared for its columns: the shared name list
// of an object column ("^{a,b,c}"), and the columns of the last table an
// array column held, which later rows' tables without a header (".K [N]")
// reuse.
struct ColumnMemory {
    std::vector<std::optional<std::vector<std::string>>> names;
    std::vector<std::optional<std::vector<Column>>> tables;
};

class Reader {
public:
    Result<Value> run(std::string_view text)
    {
        Value value;
        if (!document(text, value))
            return failure<Value>(std::move(m_error));
        return success(std::move(value));
    }

private:
    bool fail(std::string message)
    {
        m_error = std::move(message);
        return false;
    }

    bool document(std::string_view text, Value& out)
    {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.remove_suffix(1);
        if (text.empty())
            return fail(msg::kMissingHeaderEmptyInput);
        std::vector<std::string_view> lines;
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = text.find('\n', start);
            std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            while (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            lines.push_back(line);
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
        if (!header(lines[0]))
            return false;

        std::optional<std::string_view> summary;
        std::size_t deferredSections = 0;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::string_view line = lines[i];
            std::size_t lead = 0;
            while (lead < line.size() && (line[lead] == ' ' || line[lead] == '\t')) {
                if (line[lead] == '\t')
                    return fail(msg::kTabIndentationTabsInLeadingWhitespace);
                ++lead;
            }
            const std::string_view rest = line.substr(lead);
            if (startsWith(rest, "# "))
                continue;
            if (startsWith(rest, "##! ")) {
                summary = rest;
                continue;
            }
            if (startsWith(rest, "## ")
                && (rest.find("[?]") != std::string_view::npos || rest.find("[?:]") != std::string_view::npos))
                ++deferredSections;
            m_lines.push_back(line);
        }
        std::vector<std::uint64_t> summaryCounts;
        const bool verify = summary && deferredSections > 0 && summaryEntries(*summary, summaryCounts);
        if (!m_error.empty())
            return false;
        if (verify && summaryCounts.size() != deferredSections)
            return fail(msg::kCountMismatchSummaryHas + std::to_string(summaryCounts.size())
                        + " count entries but " + std::to_string(deferredSections) + " deferred sections");

        if (!body(out))
            return false;
        if (verify) {
            for (std::size_t i = 0; i < summaryCounts.size(); ++i) {
                const std::uint64_t actual = i < m_deferredActual.size() ? m_deferredActual[i] : 0;
                if (actual != summaryCounts[i])
                    return fail(msg::kCountMismatchSection + std::to_string(i) + " declared "
                                + std::to_string(summaryCounts[i]) + " in summary, actual " + std::to_string(actual));
            }
        }
        return true;
    }

    bool header(std::string_view line)
    {
        if (line.size() <= 3 || !startsWith(line, "GCF "))
            return fail(msg::kMissingHeaderFirstLineDoesNotBegin);
        std::unordered_set<std::string_view> keys;
        std::optional<std::string_view> profile;
        const std::vector<std::string_view> tokens = utf8::spaceTokens(line);
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            const std::string_view token = tokens[i];
            const std::size_t eq = token.find('=');
            if (eq == std::string_view::npos)
                return fail(msg::kMalformedHeaderField + std::string(token));
            const std::string_view key = token.substr(0, eq);
            if (!keys.insert(key).second)
                return fail(msg::kDuplicateHeaderField + std::string(key));
            if (key == "profile")
                profile = token.substr(eq + 1);
        }
        if (!profile)
            return fail(msg::kMissingProfile);
        if (*profile == "graph")
            return fail(msg::kUnsupportedProfileGraphDocumentsAreNotRead);
        if (*profile != "generic")
            return fail(msg::kUnknownProfile + std::string(*profile));
        return true;
    }

    // False with no error when there is no counts= token.
    bool summaryEntries(std::string_view line, std::vector<std::uint64_t>& counts)
    {
        std::size_t pos = 0;
        while (pos < line.size()) {
            while (pos < line.size() && asciiSpace(line[pos]))
                ++pos;
            std::size_t end = pos;
            while (end < line.size() && !asciiSpace(line[end]))
                ++end;
            const std::string_view token = line.substr(pos, end - pos);
            pos = end;
            if (!startsWith(token, "counts="))
                continue;
            for (const auto entry : splitOutside(token.substr(7), ',')) {
                const auto count = parseCount(entry);
                if (!count)
                    return fail(msg::kCountMismatchInvalidCountValue + std::string(entry) + "'");
                counts.push_back(*count);
            }
            return true;
        }
        return false;
    }

    bool body(Value& out)
    {
        if (m_lines.empty()) {
            out = Value::object();
            return true;
        }
        const std::string_view first = m_lines[0];
        std::size_t lead = 0;
        while (lead < first.size() && first[lead] == ' ')
            ++lead;
        const std::string_view rest = first.substr(lead);
        if (startsWith(rest, "=")) {
            if (m_lines.size() > 1)
                return fail(msg::kTrailingCharactersExtraLinesAfterRootScalar);
            return plainScalar(rest.substr(1), out);
        }
        if (startsWith(rest, "## [")) {
            m_pos = 1;
            if (!arrayHeader(rest.substr(3), 0, 1, Header::Section, first, out))
                return false;
            if (m_pos < m_lines.size())
                return fail(msg::kCountMismatchDeclaredCountIsFewerThan);
            return true;
        }
        return object(0, 1, out);
    }

    // C: a scalar, with the table-cell markers reported through `marker`.
    bool scalar(std::string_view text, Value& out, Marker* marker)
    {
        if (marker)
            *marker = Marker::None;
        if (text.empty()) {
            out = "";
            return true;
        }
        if (text[0] == '"') {
            std::string s;
            std::size_t end = 0;
            if (!quoted(text, s, end))
                return false;
            if (end != text.size())
                return fail(msg::kTrailingCharactersAfterClosingQuote);
            out = std::move(s);
            return true;
        }
        if (text == "-") {
            out = nullptr;
            return true;
        }
        if (text == "true" || text == "false") {
            out = text == "true";
            return true;
        }
        if (text == "~" || text == "^") {
            if (!marker)
                return fail(text == "~" ? msg::kInvalidMissingOutsideTabularRowCell
                                        : msg::kInvalidAttachmentMarkerOutsideTabularRowCell);
            *marker = text == "~" ? Marker::Absent : Marker::Attachment;
            return true;
        }
        if (numbers::isJsonNumber(text)) {
            if (text.find_first_of(".eE") == std::string_view::npos) {
                std::int64_t value = 0;
                const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
                if (ec != std::errc())
                    return fail(std::string(kOutOfRangeHead) + std::string(text) + std::string(kOutOfRangeTail));
                out = value;
                return true;
            }
            const auto value = numbers::finiteDouble(text);
            if (!value)
                return fail(msg::kOutOfRangeNumber + std::string(text) + " is too large for a finite double");
            out = *value;
            return true;
        }
        out = std::string(text);
        return true;
    }

    bool plainScalar(std::string_view text, Value& out) { return scalar(text, out, nullptr); }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    static std::optional<std::uint32_t> hexUnit(std::string_view four)
    {
        std::uint32_t unit = 0;
        for (const char c : four) {
            const int d = hexDigit(c);
            if (d < 0)
                return std::nullopt;
            unit = (unit << 4) | static_cast<std::uint32_t>(d);
        }
        return unit;
    }

    // C7: the quoted string that begins at text[0]; `end` is just past its
    // closing mark.
    bool quoted(std::string_view text, std::string& out, std::size_t& end)
    {
        std::size_t i = 1;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '"') {
                end = i + 1;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) {
                std::string message = msg::kInvalidEscapeUnescapedControlU00;
                numbers::appendHexByte(message, static_cast<unsigned char>(c));
                return fail(std::move(message));
            }
            if (c != '\\') {
                out.push_back(c);
                ++i;
                continue;
            }
            if (i + 1 >= text.size())
                break;
            const char e = text[i + 1];
            i += 2;
            if (const auto plain = structured::escapedCharacter(e)) {
                out.push_back(*plain);
                continue;
            }
            switch (e) {
            case 'u': {
                if (text.size() - i < 4)
                    return fail(msg::kInvalidEscapeIncompleteUnicode);
                const auto unit = hexUnit(text.substr(i, 4));
                if (!unit)
                    return fail(msg::kInvalidEscapeInvalidUnicodeU + std::string(text.substr(i, 4)));
                i += 4;
                std::uint32_t cp = *unit;
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    return fail(msg::kInvalidSurrogateIsolatedLowSurrogate);
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (text.substr(i, 2) != "\\u")
                        return fail(msg::kInvalidSurrogateIsolatedHighSurrogate);
                    i += 2;
                    if (text.size() - i < 4)
                        return fail(msg::kInvalidEscapeIncompleteUnicode);
                    const auto low = hexUnit(text.substr(i, 4));
                    if (!low)
                        return fail(msg::kInvalidSurrogateInvalidLowSurrogateU + std::string(text.substr(i, 4)));
                    if (*low < 0xDC00 || *low > 0xDFFF)
                        return fail(msg::kInvalidSurrogateExpectedLowSurrogate);
                    i += 4;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
                }
                utf8::append(out, cp);
                break;
            }
            default: {
                std::size_t at = i - 1;
                const std::size_t from = at;
                utf8::next(text, at);
                return fail(msg::kInvalidEscapeUnknown + std::string(text.substr(from, at - from)));
            }
            }
        }
        return fail(msg::kUnterminatedQuote);
    }

    bool keyText(std::string_view text, std::string& key)
    {
        if (!text.empty() && text[0] == '"') {
            std::size_t end = 0;
            if (!quoted(text, key, end))
                return false;
            if (end != text.size())
                return fail(msg::kTrailingCharactersAfterClosingQuote);
            return true;
        }
        key = std::string(text);
        return true;
    }

    bool addMember(Value& object, std::unordered_set<std::string>& names, std::string key, Value value)
    {
        if (!names.insert(key).second)
            return fail(msg::kDuplicateKey + key);
        object.get_ref<Value::object_t&>().emplace_back(std::move(key), std::move(value));
        return true;
    }

    bool tooDeep(std::size_t level)
    {
        if (level <= structured::kMaxDepth)
            return false;
        fail(std::string(structured::kTooDeep));
        return true;
    }

    // D: the members of an object whose lines begin with 2·depth spaces.
    bool object(std::size_t depth, std::size_t level, Value& out)
    {
        if (tooDeep(level))
            return false;
        out = Value::object();
        std::unordered_set<std::string> names;
        while (m_pos < m_lines.size()) {
            const std::string_view line = m_lines[m_pos];
            if (!hasIndent(line, depth))
                break;
            const std::string_view c = line.substr(2 * depth);
            if (startsWith(c, " "))
                return fail(msg::kInvalidIndentIndentationIncreasesByMoreThan);
            std::string key;
            Value value;
            if (startsWith(c, "## ")) {
                const std::string_view rest = c.substr(3);
                const std::size_t bracket = findOutside(rest, " [");
                ++m_pos;
                if (bracket != std::string_view::npos) {
                    if (!keyText(trim(rest.substr(0, bracket)), key))
                        return false;
                    if (!arrayHeader(rest.substr(bracket + 1), depth, level + 1, Header::Section, line, value))
                        return false;
                } else {
                    if (!keyText(trim(rest), key))
                        return false;
                    if (!object(depth + 1, level + 1, value))
                        return false;
                }
            } else if (startsWith(c, "\"")) {
                std::size_t end = 0;
                if (!quoted(c, key, end))
                    return false;
                if (end < c.size() && c[end] == '=') {
                    ++m_pos;
                    if (!plainScalar(c.substr(end + 1), value))
                        return false;
                } else if (end < c.size() && c[end] == '[') {
                    ++m_pos;
                    if (!arrayHeader(c.substr(end), depth, level + 1, Header::Inline, line, value))
                        return false;
                } else {
                    return invalidLine(line);
                }
            } else {
                const std::size_t eq = c.find('=');
                const std::size_t bracket = c.find('[');
                if (eq != std::string_view::npos && (bracket == std::string_view::npos || eq < bracket)) {
                    key = std::string(trim(c.substr(0, eq)));
                    ++m_pos;
                    if (!plainScalar(c.substr(eq + 1), value))
                        return false;
                } else if (bracket != std::string_view::npos) {
                    key = std::string(trim(c.substr(0, bracket)));
                    ++m_pos;
                    if (!arrayHeader(c.substr(bracket), depth, level + 1, Header::Inline, line, value))
                        return false;
                } else {
                    return invalidLine(line);
                }
            }
            if (!addMember(out, names, std::move(key), std::move(value)))
                return false;
        }
        return true;
    }

    bool invalidLine(std::string_view line)
    {
        if (line.find('|') != std::string_view::npos)
            return fail(msg::kOrphanInlineAttachment + std::string(line));
        return fail(msg::kInvalidLineUnexpectedContentInObjectBody + quotedForMessage(line));
    }

    enum class Header { Section, Inline, Element, Attachment };

    // E: the array header `text` (from "["); rows or elements lie at `depth`.
    // A table header stores its columns in `declared` when one is given.
    bool arrayHeader(std::string_view text, std::size_t depth, std::size_t level, Header kind,
                     std::string_view line, Value& out, std::optional<std::vector<Column>>* declared = nullptr)
    {
        if (tooDeep(level))
            return false;
        const std::size_t close = text.find(']');
        if (text.empty() || text[0] != '[' || close == std::string_view::npos)
            return fail(kind == Header::Attachment ? msg::kInvalidCountMissing : msg::kInvalidCountBare);
        const std::string_view countText = text.substr(1, close - 1);
        std::string_view number = countText;
        const bool keyed = !number.empty() && number.back() == ':';
        if (keyed)
            number.remove_suffix(1);
        const bool deferred = number == "?";
        std::uint64_t count = 0;
        if (!deferred) {
            const auto parsed = parseCount(number);
            if (!parsed)
                return fail(msg::kInvalidCount + std::string(countText));
            count = *parsed;
        }
        const std::string_view rest = text.substr(close + 1);
        if (keyed) {
            if (!startsWith(rest, "{"))
                return fail(msg::kKeyedMapMissingFieldDeclaration);
            if (!deferred && count == 0)
                return fail(msg::kKeyedMapZeroCount0IsInvalid);
        }
        std::optional<std::size_t> slot;
        if (deferred && kind == Header::Section) {
            slot = m_deferredActual.size();
            m_deferredActual.push_back(0);
        }
        if (!deferred && count == 0 && (rest.empty() || rest == ":" || rest == ": ")) {
            out = Value::array();
            return true;
        }
        if (startsWith(rest, ": ")) {
            out = Value::array();
            for (const auto cell : splitOutside(rest.substr(2), ',')) {
                Value element;
                if (!plainScalar(trim(cell), element))
                    return false;
                out.push_back(std::move(element));
            }
            if (!deferred && out.size() != count)
                return fail(msg::kCountMismatchDeclared + std::to_string(count) + ", got " + std::to_string(out.size()));
            return true;
        }
        if (rest == ":") {
            if (deferred) {
                out = Value::array();
                return true;
            }
            return fail(msg::kCountMismatchDeclared + std::to_string(count) + ", got 0");
        }
        if (kind == Header::Inline)
            return invalidLine(line);
        std::uint64_t actual = 0;
        bool ok = false;
        if (startsWith(rest, "{"))
            ok = table(rest, count, deferred, keyed, depth, level, out, actual, declared);
        else
            ok = expanded(count, deferred, depth, level, out, actual);
        if (ok && slot)
            m_deferredActual[*slot] = actual;
        return ok;
    }

    // E7: the elements "@i form" at `depth`.
    bool expanded(std::uint64_t count, bool deferred, std::size_t depth, std::size_t level, Value& out,
                  std::uint64_t& actual)
    {
        out = Value::array();
        while (m_pos < m_lines.size()) {
            const std::string_view line = m_lines[m_pos];
            if (!hasIndent(line, depth))
                break;
            const std::string_view c = line.substr(2 * depth);
            if (!startsWith(c, "@"))
                break;
            const std::size_t space = c.find(' ');
            const std::string_view id = c.substr(1, space == std::string_view::npos ? std::string_view::npos : space - 1);
            const std::string expected = std::to_string(out.size());
            if (id != expected)
                return fail(msg::kInvalidItemIdExpected + expected + ", got @" + std::string(id));
            const std::string_view form = space == std::string_view::npos ? std::string_view{} : c.substr(space + 1);
            ++m_pos;
            Value element;
            if (startsWith(form, "=")) {
                if (!plainScalar(form.substr(1), element))
                    return false;
            } else if (form == "{}") {
                if (!object(depth + 1, level + 1, element))
                    return false;
            } else if (startsWith(form, "[")) {
                if (!arrayHeader(form, depth + 1, level + 1, Header::Element, line, element))
                    return false;
            } else {
                return fail(msg::kInvalidItemUnexpectedElementForm + std::string(form));
            }
            out.push_back(std::move(element));
        }
        actual = out.size();
        if (!deferred && out.size() != count)
            return fail(msg::kCountMismatchDeclared + std::to_string(count) + ", got " + std::to_string(out.size()));
        return true;
    }

    // F1: the column declarations between the braces.
    bool declaration(std::string_view text, bool grouped, std::vector<Column>& columns)
    {
        std::unordered_set<std::string> names;
        for (const auto piece : splitOutside(text, ',')) {
            const std::string_view entry = trim(piece);
            if (entry.empty())
                return fail(msg::kMalformedHeaderFieldEmptyFieldEntry);
            Column column;
            std::optional<std::string_view> constant;
            if (entry[0] == '"') {
                std::size_t end = 0;
                if (!quoted(entry, column.name, end))
                    return false;
                const std::string_view after = entry.substr(end);
                if (startsWith(after, "="))
                    constant = after.substr(1);
                else if (!after.empty())
                    return fail(msg::kMalformedHeaderFieldUnexpectedCharactersAfterQuoted);
            } else {
                const std::size_t eq = entry.find('=');
                const std::string_view name = trim(entry.substr(0, eq));
                if (eq != std::string_view::npos)
                    constant = entry.substr(eq + 1);
                if (name.empty())
                    return fail(msg::kMalformedHeaderFieldEmptyFieldName);
                for (const char c : name)
                    if (c == '"' || asciiSpace(c))
                        return fail(msg::kInvalidFieldDeclaration + std::string(entry));
                if (name[0] == '@') {
                    if (!grouped)
                        return fail(msg::kInvalidFieldName + std::string(name)
                                    + " (an @ key column is valid only in a grouped section)");
                    column.key = true;
                    column.name = std::string(name.substr(1));
                } else {
                    column.name = std::string(name);
                }
            }
            if (constant) {
                if (constant->empty())
                    return fail(msg::kInvalidConstValueEmptyConstantValueThe);
                if (*constant == "^")
                    return fail(msg::kInvalidConstValueAttachmentMarkerIsNot);
                if (*constant == "~")
                    return fail(msg::kInvalidConstValueAbsentMarkerIsNot);
                Value value;
                if (!plainScalar(*constant, value))
                    return false;
                column.constant = std::move(value);
            }
            if (!names.insert(column.name).second)
                return fail(msg::kDuplicateFieldName + column.name);
            column.levels = nestedParts(column.name).size();
            columns.push_back(std::move(column));
        }
        for (const auto& column : columns)
            if (!column.constant)
                return true;
        return fail(msg::kNoBareColumnEveryFieldIsConstant);
    }

    // Puts a member of the row at `rowLevel` in place; "a>b" names member b
    // of member a, one level deeper. Small objects are searched member by
    // member; a larger one gets its entry in `index` the first time it is
    // searched, so wide rows and many nested columns stay linear.
    bool place(Value& row, MemberIndex& index, const std::string& name, Value value, std::size_t rowLevel)
    {
        const auto parts = nestedParts(name);
        if (tooDeep(rowLevel + parts.size() - 1))
            return false;
        Value* target = &row;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            auto& members = target->get_ref<Value::object_t&>();
            const std::string_view part = parts[i];
            std::unordered_map<std::string, std::size_t>* positions = nullptr;
            std::size_t at = members.size();
            if (members.size() <= kLinearMembers) {
                for (auto it = members.begin(); it != members.end() && at == members.size(); ++it)
                    if (it->first == part)
                        at = static_cast<std::size_t>(it - members.begin());
            } else {
                const auto [slot, fresh] = index.try_emplace(&members);
                positions = &slot->second;
                if (fresh)
                    for (auto it = members.begin(); it != members.end(); ++it)
                        positions->emplace(it->first, static_cast<std::size_t>(it - members.begin()));
                if (const auto found = positions->find(std::string(part)); found != positions->end())
                    at = found->second;
            }
            const bool last = i + 1 == parts.size();
            if (at == members.size()) {
                if (positions)
                    positions->emplace(part, at);
                members.emplace_back(std::string(part), last ? std::move(value) : Value::object());
                target = &members.back().second;
                continue;
            }
            Value& existing = (members.begin() + static_cast<std::ptrdiff_t>(at))->second;
            if (last || !existing.is_object())
                return fail(msg::kDuplicateKey + std::string(part));
            target = &existing;
        }
        return true;
    }

    // The parts of a nested column name, or the name alone when any part
    // would be empty.
    static std::vector<std::string_view> nestedParts(std::string_view name)
    {
        std::vector<std::string_view> parts;
        std::size_t start = 0;
        for (;;) {
            const std::size_t gt = name.find('>', start);
            parts.push_back(name.substr(start, gt == std::string_view::npos ? std::string_view::npos : gt - start));
            if (gt == std::string_view::npos)
                break;
            start = gt + 1;
        }
        for (const auto part : parts)
            if (part.empty())
                return {name};
        return parts;
    }

    // The names of a "^{a,b,c}" cell.
    bool sharedNames(std::string_view cell, std::vector<std::string>& names)
    {
        for (const auto piece : splitOutside(cell.substr(2, cell.size() - 3), ',')) {
            std::string name;
            if (!keyText(trim(piece), name))
                return false;
            names.push_back(std::move(name));
        }
        return true;
    }

    bool table(std::string_view rest, std::uint64_t count, bool deferred, bool keyed, std::size_t depth,
               std::size_t level, Value& out, std::uint64_t& actual, std::optional<std::vector<Column>>* declared)
    {
        std::size_t braces = 0;
        std::size_t close = std::string_view::npos;
        bool inQuote = false;
        for (std::size_t i = 0; i < rest.size() && close == std::string_view::npos; ++i) {
            const char c = rest[i];
            if (inQuote) {
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    inQuote = false;
            } else if (c == '"') {
                inQuote = true;
            } else if (c == '{') {
                ++braces;
            } else if (c == '}' && --braces == 0) {
                close = i;
            }
        }
        if (close == std::string_view::npos)
            return fail(msg::kUnclosedFieldDeclaration);
        const std::string_view after = trim(rest.substr(close + 1));
        const bool grouped = startsWith(after, "group=");
        if (!after.empty() && !grouped)
            return fail(msg::kMalformedHeaderFieldUnexpectedContentAfterField + std::string(after));
        std::vector<Column> columns;
        if (!declaration(rest.substr(1, close - 1), grouped, columns))
            return false;
        if (grouped)
            return groupedSection(after.substr(6), columns, count, deferred, depth, level, out, actual);
        if (keyed && columns.size() < 2)
            return fail(msg::kKeyedMapHeaderMustDeclareAtLeast);
        if (!tableRows(columns, count, deferred, keyed, depth, level, out, actual))
            return false;
        if (declared && !keyed)
            *declared = std::move(columns);
        return true;
    }

    // F2 to F8: the rows of a table whose columns are known.
    bool tableRows(const std::vector<Column>& columns, std::uint64_t count, bool deferred, bool keyed,
                   std::size_t depth, std::size_t level, Value& out, std::uint64_t& actual)
    {
        ColumnMemory memory{std::vector<std::optional<std::vector<std::string>>>(columns.size()),
                            std::vector<std::optional<std::vector<Column>>>(columns.size())};
        ColumnIndex byName;
        for (std::size_t i = 0; i < columns.size(); ++i)
            byName.emplace(columns[i].name, i);
        std::vector<Value> rows;
        while ((deferred || rows.size() < count) && m_pos < m_lines.size()) {
            const std::string_view line = m_lines[m_pos];
            std::string_view c;
            if (!(depth == 0 && line.empty())) {
                if (!hasIndent(line, depth))
                    break;
                c = line.substr(2 * depth);
                if (startsWith(c, " ") || startsWith(c, "## ") || startsWith(c, "##!"))
                    break;
            }
            ++m_pos;
            if (startsWith(c, "@")) {
                std::size_t digits = 1;
                while (digits < c.size() && c[digits] >= '0' && c[digits] <= '9')
                    ++digits;
                if (digits > 1 && digits < c.size() && c[digits] == ' ')
                    c = c.substr(digits + 1);
            }
            Value row;
            if (!tableRow(c, columns, byName, memory, depth, level, row))
                return false;
            rows.push_back(std::move(row));
        }
        actual = rows.size();
        if (!deferred && rows.size() < count)
            return fail(msg::kCountMismatchDeclared + std::to_string(count) + ", got " + std::to_string(rows.size()));
        if (!keyed) {
            out = Value::array();
            for (auto& row : rows)
                out.push_back(std::move(row));
            return true;
        }
        out = Value::object();
        std::unordered_set<std::string> names;
        const std::string& keyColumn = columns[0].name;
        for (auto& row : rows) {
            auto& members = row.get_ref<Value::object_t&>();
            auto it = members.find(keyColumn);
            if (it == members.end())
                return fail(msg::kKeyedMapRowMissingKeyColumn + keyColumn);
            std::string name = it->second.is_string() ? it->second.get<std::string>() : structured::writeJson(it->second);
            members.erase(it);
            if (!names.insert(name).second)
                return fail(msg::kKeyedMapDuplicateMemberKey + name);
            out.get_ref<Value::object_t&>().emplace_back(std::move(name), std::move(row));
        }
        return true;
    }

    bool tableRow(std::string_view c, const std::vector<Column>& columns, const ColumnIndex& byName,
                  ColumnMemory& memory, std::size_t depth, std::size_t level, Value& row)
    {
        const auto cells = splitOutside(c, '|');
        std::size_t plain = 0;
        for (const auto& column : columns)
            if (!column.constant)
                ++plain;
        if (cells.size() != plain)
            return fail(msg::kRowWidthMismatchExpected + std::to_string(plain) + " fields, got "
                        + std::to_string(cells.size()));
        std::vector<std::optional<Value>> values(columns.size());
        std::vector<bool> pending(columns.size(), false);
        std::size_t next = 0;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].constant) {
                values[i] = *columns[i].constant;
                continue;
            }
            const std::string_view cell = cells[next++];
            if (cell.size() >= 3 && startsWith(cell, "^{") && cell.back() == '}') {
                std::vector<std::string> names;
                if (!sharedNames(cell, names))
                    return false;
                memory.names[i] = std::move(names);
                pending[i] = true;
                continue;
            }
            Value value;
            Marker marker = Marker::None;
            if (!scalar(cell, value, &marker))
                return false;
            if (marker == Marker::Attachment)
                pending[i] = true;
            else if (marker == Marker::None)
                values[i] = std::move(value);
        }
        if (!attachments(columns, byName, memory, pending, values, depth, level))
            return false;
        row = Value::object();
        MemberIndex index;
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (values[i] && !place(row, index, columns[i].name, std::move(*values[i]), level + 1))
                return false;
        return true;
    }

    static std::optional<std::size_t> columnIndex(const std::vector<Column>& columns, const std::string& name)
    {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].name == name)
                return i;
        return std::nullopt;
    }

    // F5: the lines after a row that fill its "^" cells.
    bool attachments(const std::vector<Column>& columns, const ColumnIndex& byName, ColumnMemory& memory,
                     const std::vector<bool>& pending, std::vector<std::optional<Value>>& values, std::size_t depth,
                     std::size_t level)
    {
        std::vector<bool> filled(columns.size(), false);
        // Columns before the cursor are all settled, so a row with many
        // attachments is walked once.
        std::size_t cursor = 0;
        const auto firstOpen = [&]() -> std::optional<std::size_t> {
            while (cursor < columns.size() && (!pending[cursor] || filled[cursor]))
                ++cursor;
            if (cursor == columns.size())
                return std::nullopt;
            return cursor;
        };
        while (m_pos < m_lines.size()) {
            const std::string_view line = m_lines[m_pos];
            if (!hasIndent(line, depth))
                break;
            std::string_view c = line.substr(2 * depth);
            std::size_t lineDepth = depth;
            if (startsWith(c, "  ") && !startsWith(c, "   ")) {
                c.remove_prefix(2);
                lineDepth = depth + 1;
            }
            if (startsWith(c, " "))
                break;
            if (startsWith(c, ".")) {
                std::string name;
                std::string_view rest;
                if (startsWith(c.substr(1), "\"")) {
                    std::size_t end = 0;
                    if (!quoted(c.substr(1), name, end))
                        return false;
                    rest = c.substr(1 + end);
                } else {
                    const std::size_t space = c.find(' ');
                    name = std::string(c.substr(1, space == std::string_view::npos ? std::string_view::npos : space - 1));
                    rest = space == std::string_view::npos ? std::string_view{} : c.substr(space);
                }
                const auto found = byName.find(name);
                const auto index = found == byName.end() ? std::nullopt : std::optional<std::size_t>(found->second);
                if (!index || !pending[*index])
                    return fail(msg::kOrphanAttachment + name);
                if (filled[*index])
                    return fail(msg::kDuplicateAttachment + name);
                if (!startsWith(rest, " "))
                    return fail(msg::kInvalidAttachmentForm + std::string(c));
                const std::string_view form = rest.substr(1);
                ++m_pos;
                Value value;
                if (form == "{}") {
                    if (!object(lineDepth + 2, level + 1 + columns[*index].levels, value))
                        return false;
                } else if (startsWith(form, "[")) {
                    if (!attachedArray(form, memory.tables[*index], lineDepth + 2, level + 1 + columns[*index].levels,
                                       line, value))
                        return false;
                } else {
                    return fail(msg::kInvalidAttachmentForm + std::string(c));
                }
                values[*index] = std::move(value);
                filled[*index] = true;
                continue;
            }
            const auto open = firstOpen();
            if (!open)
                break;
            if (!memory.names[*open]) {
                if (lineDepth > depth)
                    return fail(msg::kMissingInlineSchemaForField + columns[*open].name);
                break;
            }
            const auto& names = *memory.names[*open];
            const auto cells = splitOutside(c, '|');
            if (cells.size() != names.size())
                return fail(msg::kInlineWidthMismatch + columns[*open].name + ", expected "
                            + std::to_string(names.size()) + ", got " + std::to_string(cells.size()));
            ++m_pos;
            Value object = Value::object();
            std::unordered_set<std::string> seen;
            for (std::size_t i = 0; i < names.size(); ++i) {
                Value value;
                if (!plainScalar(cells[i], value) || !addMember(object, seen, names[i], std::move(value)))
                    return false;
            }
            values[*open] = std::move(object);
            filled[*open] = true;
        }
        if (const auto open = firstOpen())
            return fail(msg::kMissingAttachment + columns[*open].name);
        return true;
    }

    // An array attachment whose content lies at `depth`. A bare "[N]" over
    // rows rather than "@" elements is a table in the columns that the
    // column's earlier table declared.
    bool attachedArray(std::string_view form, std::optional<std::vector<Column>>& declared, std::size_t depth,
                       std::size_t level, std::string_view line, Value& out)
    {
        if (declared && form.size() > 2 && form.back() == ']' && form.find(']') == form.size() - 1) {
            const auto count = parseCount(form.substr(1, form.size() - 2));
            const bool elements = m_pos < m_lines.size() && hasIndent(m_lines[m_pos], depth)
                               && startsWith(m_lines[m_pos].substr(2 * depth), "@");
            if (count && *count > 0 && !elements) {
                std::uint64_t actual = 0;
                return !tooDeep(level) && tableRows(*declared, *count, false, false, depth, level, out, actual);
            }
        }
        return arrayHeader(form, depth, level, Header::Attachment, line, out, &declared);
    }

    bool groupedSection(std::string_view clause, const std::vector<Column>& columns, std::uint64_t count,
                        bool deferred, std::size_t depth, std::size_t level, Value& out, std::uint64_t& actual)
    {
        std::string groupName;
        if (clause.empty() || clause.find_first_of(" \t") != std::string_view::npos || !keyText(clause, groupName))
            return fail(msg::kInvalidGroupHeaderMalformedGroupClause);
        std::optional<std::size_t> keyIndex;
        std::size_t keys = 0;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].key) {
                keyIndex = i;
                ++keys;
            }
        }
        if (keys != 1)
            return fail(msg::kInvalidGroupHeaderAGroupedSectionRequires);
        const auto group = columnIndex(columns, groupName);
        if (!group)
            return fail(msg::kInvalidGroupHeaderGroupColumn + groupName + " is not a declared field");
        if (columns[*group].constant || *group == *keyIndex)
            return fail(msg::kInvalidGroupHeaderGroupColumn + groupName + " must be a plain declared field");
        std::size_t plain = 0;
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (!columns[i].constant && i != *group)
                ++plain;

        out = Value::array();
        std::unordered_set<std::string> groups;
        std::unordered_set<std::string> keyTexts;
        while ((deferred || out.size() < count) && m_pos < m_lines.size()) {
            const std::string_view line = m_lines[m_pos];
            if (!hasIndent(line, depth))
                break;
            const std::string_view c = line.substr(2 * depth);
            if (startsWith(c, " ") || startsWith(c, "## "))
                break;
            const std::size_t eq = c.find('=');
            if (eq == std::string_view::npos) {
                if (deferred)
                    break;
                return fail(msg::kInvalidGroupHeaderSubheaderMissing);
            }
            std::string subColumn;
            if (!keyText(trim(c.substr(0, eq)), subColumn))
                return false;
            const std::string_view valueAndCount = c.substr(eq + 1);
            const std::size_t bracket = valueAndCount.rfind(" [");
            if (bracket == std::string_view::npos || valueAndCount.back() != ']')
                return fail(msg::kInvalidGroupHeaderSubheaderMissingCountBracket);
            if (subColumn != groupName)
                return fail(msg::kInvalidGroupHeaderSubheaderColumn + subColumn + " does not match group column "
                            + groupName);
            const std::string_view valueText = valueAndCount.substr(0, bracket);
            const std::string_view countText = valueAndCount.substr(bracket + 2, valueAndCount.size() - bracket - 3);
            const auto rows = parseCount(countText);
            if (!rows)
                return fail(msg::kInvalidCount + std::string(countText));
            if (*rows == 0)
                return fail(msg::kInvalidCountAGroupNamesAtLeast);
            Value groupValue;
            if (!plainScalar(valueText, groupValue))
                return false;
            if (!groups.insert(std::string(valueText)).second)
                return fail(msg::kDuplicateGroup + std::string(valueText));
            ++m_pos;
            for (std::uint64_t r = 0; r < *rows; ++r) {
                if (m_pos >= m_lines.size() || !hasIndent(m_lines[m_pos], depth)
                    || startsWith(m_lines[m_pos].substr(2 * depth), " ")
                    || startsWith(m_lines[m_pos].substr(2 * depth), "## "))
                    return fail(msg::kCountMismatchGroup + std::string(valueText) + " declared "
                                + std::to_string(*rows) + " rows, found fewer");
                std::string_view rowText = m_lines[m_pos++].substr(2 * depth);
                if (startsWith(rowText, "@"))
                    return fail(msg::kInvalidGroupHeaderGroupedRecordsMustNot);
                const auto cells = splitOutside(rowText, '|');
                if (cells.size() != plain)
                    return fail(msg::kRowWidthMismatchExpected + std::to_string(plain) + " fields, got "
                                + std::to_string(cells.size()));
                Value record = Value::object();
                MemberIndex index;
                std::size_t next = 0;
                bool hasKey = false;
                for (std::size_t i = 0; i < columns.size(); ++i) {
                    Value value;
                    if (i == *group) {
                        value = groupValue;
                    } else if (columns[i].constant) {
                        value = *columns[i].constant;
                    } else {
                        const std::string_view cell = cells[next++];
                        Marker marker = Marker::None;
                        if (!scalar(cell, value, &marker))
                            return false;
                        if (marker == Marker::Attachment)
                            return fail(msg::kInvalidGroupHeaderGroupedRecordsMustNot);
                        if (marker == Marker::Absent)
                            continue;
                        if (i == *keyIndex) {
                            hasKey = true;
                            if (!keyTexts.insert(std::string(cell)).second)
                                return fail(msg::kDuplicateKey + std::string(cell));
                        }
                    }
                    if (!place(record, index, columns[i].name, std::move(value), level + 1))
                        return false;
                }
                if (!hasKey && !columns[*keyIndex].constant)
                    return fail(msg::kInvalidGroupHeaderRecordMissingKeyColumn + columns[*keyIndex].name);
                out.push_back(std::move(record));
            }
        }
        actual = out.size();
        if (!deferred && out.size() != count)
            return fail(msg::kCountMismatchDeclared + std::to_string(count) + ", got " + std::to_string(out.size()));
        return true;
    }

    std::vector<std::string_view> m_lines;
    std::size_t m_pos = 0;
    std::vector<std::uint64_t> m_deferredActual;
    std::string m_error;
};

} // namespace

Result<Value> read(std::string_view text)
{
    return Reader().run(text);
}

} // namespace fenk_tagloom::gcf
