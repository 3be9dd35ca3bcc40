#include "gcf.h"

#include "numbers.h"
#include "utf8.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace fenk_tagloom::gcf {

namespace {

// Rows with more members than this are looked up through a hash index.
constexpr std::size_t kLinearMembers = 16;


constexpr char kNoDelimiter = 0;

bool isScalar(const Value& v)
{
    return !v.is_structured();
}

bool allScalars(const Value& array)
{
    for (const auto& element : array)
        if (!isScalar(element))
            return false;
    return true;
}

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

// The pattern \[[^\]]*\]\s*: anywhere in the text.
bool bracketColon(std::string_view s)
{
    bool open = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '[') {
            open = true;
        } else if (s[i] == ']') {
            if (open) {
                std::size_t j = i + 1;
                while (j < s.size() && utf8::asciiSpace(s[j]))
                    ++j;
                if (j < s.size() && s[j] == ':')
                    return true;
            }
            open = false;
        }
    }
    return false;
}

// Controls, and white space other than the plain space, which a reader could
// take for the end of a value or not see at all.
bool specialCharacter(char32_t cp)
{
    return cp == '"' || cp == ',' || cp == '\\' || cp == '|' || cp < 0x20 || (cp >= 0x80 && cp <= 0x9F)
        || (cp != ' ' && utf8::isSpace(cp)) || cp == 0xFEFF;
}

bool needsQuotes(std::string_view s, char delimiter)
{
    if (s.empty() || s == "-" || s == "^" || s == "~" || s == "true" || s == "false")
        return true;
    if (s.size() >= 3 && s.substr(0, 2) == "^{" && s.back() == '}')
        return true;
    if (numbers::isJsonNumber(s))
        return true;
    if (s.size() >= 2 && (s[0] == '+' || s[0] == '-')
        && (digit(s[1]) || (s[1] == '.' && s.size() >= 3 && digit(s[2]))))
        return true;
    if (s.size() >= 2 && ((s[0] == '.' && digit(s[1])) || (s[0] == '0' && digit(s[1]))))
        return true;
    if (s[0] == ' ' || s[0] == '#' || s[0] == '.' || s[0] == '@' || s.back() == ' ')
        return true;
    if (bracketColon(s))
        return true;
    std::size_t pos = 0;
    while (pos < s.size()) {
        const char32_t cp = utf8::next(s, pos);
        if (specialCharacter(cp) || (delimiter != kNoDelimiter && cp == static_cast<unsigned char>(delimiter)))
            return true;
    }
    return false;
}

void appendQuoted(std::string& out, std::string_view s)
{
    out.push_back('"');
    for (const char c : s) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                numbers::appendHexByte(out, byte);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

void appendDouble(std::string& out, double x)
{
    if (x == 0) {
        out.push_back('0');
        return;
    }
    char buffer[64];
    const double magnitude = x < 0 ? -x : x;
    if (magnitude >= 0.000001 && magnitude < 9007199254740992.0) {
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed).ptr;
        out.append(buffer, end);
        return;
    }
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific).ptr;
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = text.find('e');
    std::string_view mantissa = text.substr(0, e);
    if (mantissa.find('.') != std::string_view::npos) {
        while (mantissa.back() == '0')
            mantissa.remove_suffix(1);
        if (mantissa.back() == '.')
            mantissa.remove_suffix(1);
    }
    std::string_view exponent = text.substr(e + 1);
    const char sign = exponent[0] == '-' ? '-' : '+';
    if (exponent[0] == '-' || exponent[0] == '+')
        exponent.remove_prefix(1);
    while (exponent.size() > 1 && exponent[0] == '0')
        exponent.remove_prefix(1);
    out.append(mantissa);
    out.push_back('e');
    out.push_back(sign);
    out.append(exponent);
}

void appendScalar(std::string& out, const Value& v, char delimiter)
{
    switch (v.type()) {
    case Value::value_t::null: out.push_back('-'); break;
    case Value::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
    case Value::value_t::number_integer: out += std::to_string(v.get<std::int64_t>()); break;
    case Value::value_t::number_unsigned: out += std::to_string(v.get<std::uint64_t>()); break;
    case Value::value_t::number_float: {
        const double x = v.get<double>();
        if (x != x || x - x != 0)
            out.push_back('-');  // not a JSON number; the read-back check refuses it
        else
            appendDouble(out, x);
        break;
    }
    case Value::value_t::string: {
        const auto& s = v.get_ref<const std::string&>();
        if (needsQuotes(s, delimiter))
            appendQuoted(out, s);
        else
            out += s;
        break;
    }
    default: out.push_back('-'); break;
    }
}

bool bareKey(std::string_view name)
{
    if (name.empty())
        return false;
    const auto first = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!first(name[0]))
        return false;
    for (const char c : name.substr(1))
        if (!first(c) && !digit(c))
            return false;
    return true;
}

void appendKey(std::string& out, std::string_view name)
{
    if (bareKey(name))
        out += name;
    else
        appendQuoted(out, name);
}

// Member names of a list of objects, each once, in order of first appearance.
std::vector<std::string_view> unionNames(const std::vector<const Value*>& objects)
{
    std::vector<std::string_view> names;
    std::unordered_set<std::string_view> seen;
    for (const Value* object : objects)
        for (const auto& [name, value] : object->get_ref<const Value::object_t&>())
            if (seen.insert(name).second)
                names.push_back(name);
    return names;
}

std::vector<const Value*> objectsOf(const Value& array)
{
    std::vector<const Value*> objects;
    for (const auto& element : array) {
        if (!element.is_object())
            return {};
        objects.push_back(&element);
    }
    return objects;
}

bool tableQualifies(const Value& array)
{
    if (array.empty())
        return false;
    const auto objects = objectsOf(array);
    return !objects.empty() && !unionNames(objects).empty();
}

bool keyedQualifies(const Value& object)
{
    if (object.size() < 2)
        return false;
    std::vector<const Value*> inner;
    for (const auto& [name, value] : object.get_ref<const Value::object_t&>()) {
        if (!value.is_object())
            return false;
        inner.push_back(&value);
    }
    const auto names = unionNames(inner);
    for (const auto name : names)
        if (name.find('>') == std::string_view::npos)
            return true;
    return false;
}

bool onlyScalarMembers(const Value& object)
{
    for (const auto& [name, value] : object.get_ref<const Value::object_t&>())
        if (!isScalar(value))
            return false;
    return true;
}

// Finds the first integer that cannot be written, in document order, and
// checks the nesting on the way.
std::string firstFault(const Value& v, std::size_t level)
{
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::string(kOutOfRangeHead) + std::to_string(v.get<std::uint64_t>()) + std::string(kOutOfRangeTail);
    if (!v.is_structured())
        return {};
    if (level > structured::kMaxDepth)
        return std::string(structured::kTooDeep);
    for (const auto& child : v) {
        auto fault = firstFault(child, level + 1);
        if (!fault.empty())
            return fault;
    }
    return {};
}

// One table row: the object, and for a keyed table the member name that
// fills the key column.
struct Row {
    const Value* object = nullptr;
    const Value* keyName = nullptr;
};

class Writer {
public:
    explicit Writer(std::size_t limit) : m_limit(limit) {}

    bool tooLong() const { return m_tooLong; }
    std::string take() { return std::move(m_out); }

    void document(const Value& v)
    {
        m_out += kHeader;
        endLine();
        if (v.is_object()) {
            if (keyedQualifies(v))
                keyed(v, "## ", 0);
            else
                members(v, 0);
        } else if (v.is_array()) {
            if (v.empty()) {
                m_out += "## [0]";
                endLine();
            } else if (allScalars(v)) {
                m_out += "## ";
                inlineArray(v, false);
                endLine();
            } else {
                arrayBody(v, "## ", 0, true);
            }
        } else {
            m_out.push_back('=');
            appendScalar(m_out, v, kNoDelimiter);
            endLine();
        }
    }

private:
    void endLine()
    {
        m_out.push_back('\n');
        if (m_out.size() > m_limit)
            m_tooLong = true;
    }

    void indent(std::size_t depth) { m_out.append(2 * depth, ' '); }

    // "[N]: v,v,…" (or " [N]: …" with the leading space).
    void inlineArray(const Value& array, bool space)
    {
        if (space)
            m_out.push_back(' ');
        m_out.push_back('[');
        m_out += std::to_string(array.size());
        m_out += "]: ";
        bool first = true;
        for (const auto& element : array) {
            if (!first)
                m_out.push_back(',');
            first = false;
            appendScalar(m_out, element, ',');
        }
    }

    void members(const Value& object, std::size_t depth)
    {
        for (const auto& [name, v] : object.get_ref<const Value::object_t&>()) {
            if (m_tooLong)
                return;
            if (isScalar(v)) {
                indent(depth);
                appendKey(m_out, name);
                m_out.push_back('=');
                appendScalar(m_out, v, kNoDelimiter);
                endLine();
            } else if (v.is_array() && v.empty()) {
                indent(depth);
                m_out += "## ";
                appendKey(m_out, name);
                m_out += " [0]";
                endLine();
            } else if (v.is_array() && allScalars(v)) {
                indent(depth);
                appendKey(m_out, name);
                inlineArray(v, false);
                endLine();
            } else if (v.is_array() || keyedQualifies(v)) {
                std::string prefix(2 * depth, ' ');
                prefix += "## ";
                appendKey(prefix, name);
                prefix.push_back(' ');
                if (v.is_array())
                    arrayBody(v, prefix, depth, true);
                else
                    keyed(v, prefix, depth);
            } else {
                indent(depth);
                m_out += "## ";
                appendKey(m_out, name);
                endLine();
                members(v, depth + 1);
            }
        }
    }

    void arrayBody(const Value& array, const std::string& prefix, std::size_t depth, bool constants)
    {
        if (!tableQualifies(array)) {
            expanded(array, prefix, depth);
            return;
        }
        std::vector<Row> rows;
        std::vector<const Value*> objects = objectsOf(array);
        for (const Value* object : objects)
            rows.push_back({object, nullptr});
        const auto names = unionNames(objects);
        std::vector<std::string> columns(names.begin(), names.end());
        table(rows, columns, prefix, depth, constants, false);
    }

    void keyed(const Value& object, const std::string& prefix, std::size_t depth)
    {
        std::vector<const Value*> inner;
        std::vector<Value> keyNames;
        keyNames.reserve(object.size());
        for (const auto& [name, value] : object.get_ref<const Value::object_t&>()) {
            inner.push_back(&value);
            keyNames.emplace_back(name);
        }
        const auto names = unionNames(inner);
        std::string keyColumn = "key";
        const std::unordered_set<std::string_view> taken(names.begin(), names.end());
        while (taken.count(keyColumn))
            keyColumn.insert(keyColumn.begin(), '_');
        std::vector<std::string> columns{keyColumn};
        columns.insert(columns.end(), names.begin(), names.end());
        std::vector<Row> rows;
        for (std::size_t i = 0; i < inner.size(); ++i)
            rows.push_back({inner[i], &keyNames[i]});
        table(rows, columns, prefix, depth, false, true);
    }

    void expanded(const Value& array, const std::string& prefix, std::size_t depth)
    {
        m_out += prefix;
        m_out.push_back('[');
        m_out += std::to_string(array.size());
        m_out.push_back(']');
        endLine();
        std::size_t i = 0;
        for (const auto& v : array) {
            if (m_tooLong)
                return;
            std::string lead(2 * depth, ' ');
            lead.push_back('@');
            lead += std::to_string(i++);
            if (isScalar(v)) {
                m_out += lead;
                m_out += " =";
                appendScalar(m_out, v, kNoDelimiter);
                endLine();
            } else if (v.is_array() && v.empty()) {
                m_out += lead;
                m_out += " [0]";
                endLine();
            } else if (v.is_array() && allScalars(v)) {
                m_out += lead;
                inlineArray(v, true);
                endLine();
            } else if (v.is_array()) {
                arrayBody(v, lead + " ", depth + 1, false);
            } else if (keyedQualifies(v)) {
                keyed(v, lead + " ", depth + 1);
            } else {
                m_out += lead;
                m_out += " {}";
                endLine();
                members(v, depth + 1);
            }
        }
    }

    class Cells {
    public:
        Cells(const std::vector<Row>& rows, const std::vector<std::string>& columns, bool keyed)
            : m_rows(rows), m_columns(columns), m_keyed(keyed), m_index(rows.size())
        {
            for (std::size_t r = 0; r < rows.size(); ++r) {
                const auto& members = rows[r].object->get_ref<const Value::object_t&>();
                if (members.size() > kLinearMembers)
                    for (const auto& [name, value] : members)
                        m_index[r].emplace(name, &value);
            }
        }

        const Value* at(std::size_t r, std::size_t c) const
        {
            if (m_keyed && c == 0)
                return m_rows[r].keyName;
            const std::string& name = m_columns[c];
            if (!m_index[r].empty()) {
                const auto it = m_index[r].find(name);
                return it == m_index[r].end() ? nullptr : it->second;
            }
            const auto& members = m_rows[r].object->get_ref<const Value::object_t&>();
            for (const auto& [member, value] : members)
                if (member == name)
                    return &value;
            return nullptr;
        }

    private:
        const std::vector<Row>& m_rows;
        const std::vector<std::string>& m_columns;
        bool m_keyed;
        std::vector<std::unordered_map<std::string_view, const Value*>> m_index;
    };

    static std::string constantText(const Value& v)
    {
        std::string text;
        if (v.is_string()) {
            const auto& s = v.get_ref<const std::string&>();
            // Braces would end or nest the field declaration early.
            if (needsQuotes(s, kNoDelimiter) || s.find_first_of("{}") != std::string::npos)
                appendQuoted(text, s);
            else
                text = s;
        } else {
            appendScalar(text, v, kNoDelimiter);
        }
        return text;
    }

    static std::vector<std::string_view> memberNames(const Value& object)
    {
        std::vector<std::string_view> names;
        for (const auto& [name, value] : object.get_ref<const Value::object_t&>())
            names.push_back(name);
        return names;
    }

    // A column whose objects all share one list of at least three scalar members.
    static bool sharedObjectColumn(const Cells& cells, std::size_t rowCount, std::size_t c)
    {
        const Value* first = cells.at(0, c);
        if (!first || !first->is_object() || first->empty() || !onlyScalarMembers(*first))
            return false;
        const auto names = memberNames(*first);
        if (names.size() < 3)
            return false;
        for (std::size_t r = 1; r < rowCount; ++r) {
            const Value* v = cells.at(r, c);
            if (!v || v->is_null())
                continue;
            if (!v->is_object() || !onlyScalarMembers(*v) || memberNames(*v) != names)
                return false;
        }
        return true;
    }

    static bool scalarTable(const Value& array, std::vector<std::string_view>& columns)
    {
        if (!tableQualifies(array))
            return false;
        for (const auto& element : array)
            if (!onlyScalarMembers(element))
                return false;
        columns = unionNames(objectsOf(array));
        return true;
    }

    // A column whose arrays are all tables of scalar members with one column list.
    static bool sharedArrayColumn(const Cells& cells, std::size_t rowCount, std::size_t c,
                                  std::vector<std::string_view>& shared)
    {
        const Value* first = cells.at(0, c);
        if (!first || !first->is_array() || !scalarTable(*first, shared))
            return false;
        for (std::size_t r = 1; r < rowCount; ++r) {
            const Value* v = cells.at(r, c);
            if (!v || v->is_null() || (v->is_array() && v->empty()))
                continue;
            std::vector<std::string_view> columns;
            if (!v->is_array() || !scalarTable(*v, columns) || columns != shared)
                return false;
        }
        return true;
    }

    void table(const std::vector<Row>& rows, const std::vector<std::string>& columns, const std::string& prefix,
               std::size_t depth, bool constants, bool keyedTable)
    {
        const Cells cells(rows, columns, keyedTable);
        const std::size_t count = columns.size();
        std::vector<bool> constant(count, false);
        std::vector<std::string> constantTexts(count);
        if (constants && rows.size() >= 2 && !keyedTable) {
            std::size_t constantCount = 0;
            for (std::size_t c = 0; c < count; ++c) {
                const Value* first = cells.at(0, c);
                if (!first || !isScalar(*first))
                    continue;
                const std::string text = constantText(*first);
                bool same = true;
                for (std::size_t r = 1; r < rows.size() && same; ++r) {
                    const Value* v = cells.at(r, c);
                    same = v && isScalar(*v) && constantText(*v) == text;
                }
                if (same) {
                    constant[c] = true;
                    constantTexts[c] = text;
                    ++constantCount;
                }
            }
            if (constantCount == count)
                constant[count - 1] = false;
        }
        std::vector<bool> sharedObject(count, false);
        std::vector<bool> sharedArray(count, false);
        std::vector<std::vector<std::string_view>> sharedColumns(count);
        for (std::size_t c = 0; c < count; ++c) {
            if (constant[c])
                continue;
            sharedObject[c] = sharedObjectColumn(cells, rows.size(), c);
            if (!sharedObject[c])
                sharedArray[c] = sharedArrayColumn(cells, rows.size(), c, sharedColumns[c]);
        }

        m_out += prefix;
        m_out.push_back('[');
        m_out += std::to_string(rows.size());
        m_out += keyedTable ? ":]{" : "]{";
        for (std::size_t c = 0; c < count; ++c) {
            if (c > 0)
                m_out.push_back(',');
            appendKey(m_out, columns[c]);
            if (constant[c]) {
                m_out.push_back('=');
                m_out += constantTexts[c];
            }
        }
        m_out.push_back('}');
        endLine();

        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (m_tooLong)
                return;
            std::string line;
            bool attachments = false;
            bool firstCell = true;
            for (std::size_t c = 0; c < count; ++c) {
                if (constant[c])
                    continue;
                if (!firstCell)
                    line.push_back('|');
                firstCell = false;
                const Value* v = cells.at(r, c);
                if (!v) {
                    line.push_back('~');
                } else if (v->is_structured()) {
                    attachments = true;
                    line.push_back('^');
                    if (sharedObject[c] && r == 0) {
                        line.push_back('{');
                        bool firstName = true;
                        for (const auto name : memberNames(*v)) {
                            if (!firstName)
                                line.push_back(',');
                            firstName = false;
                            appendKey(line, name);
                        }
                        line.push_back('}');
                    }
                } else {
                    appendScalar(line, *v, '|');
                }
            }
            indent(depth);
            if (attachments) {
                m_out.push_back('@');
                m_out += std::to_string(r);
                m_out.push_back(' ');
            }
            m_out += line;
            endLine();
            if (!attachments)
                continue;
            for (std::size_t c = 0; c < count; ++c) {
                const Value* v = cells.at(r, c);
                if (constant[c] || !v || !v->is_structured())
                    continue;
                if (sharedObject[c]) {
                    indent(depth);
                    bool first = true;
                    for (const auto& [name, value] : v->get_ref<const Value::object_t&>()) {
                        if (!first)
                            m_out.push_back('|');
                        first = false;
                        appendScalar(m_out, value, '|');
                    }
                    endLine();
                } else if (sharedArray[c] && r > 0 && !v->empty()) {
                    indent(depth);
                    m_out.push_back('.');
                    appendKey(m_out, columns[c]);
                    m_out += " [";
                    m_out += std::to_string(v->size());
                    m_out.push_back(']');
                    endLine();
                    sharedRows(*v, sharedColumns[c], depth + 2);
                } else {
                    attachment(*v, columns[c], depth);
                }
            }
        }
    }

    void sharedRows(const Value& array, const std::vector<std::string_view>& columns, std::size_t depth)
    {
        for (const auto& row : array) {
            indent(depth);
            bool first = true;
            for (const auto column : columns) {
                if (!first)
                    m_out.push_back('|');
                first = false;
                const auto it = row.find(column);
                if (it == row.end())
                    m_out.push_back('~');
                else
                    appendScalar(m_out, *it, '|');
            }
            endLine();
        }
    }

    void attachment(const Value& v, const std::string& column, std::size_t depth)
    {
        std::string lead(2 * depth, ' ');
        lead.push_back('.');
        appendKey(lead, column);
        if (v.is_object()) {
            if (keyedQualifies(v)) {
                keyed(v, lead + " ", depth + 2);
            } else {
                m_out += lead;
                m_out += " {}";
                endLine();
                members(v, depth + 2);
            }
        } else if (v.empty()) {
            m_out += lead;
            m_out += " [0]";
            endLine();
        } else if (allScalars(v)) {
            m_out += lead;
            inlineArray(v, true);
            endLine();
        } else {
            arrayBody(v, lead + " ", depth + 2, false);
        }
    }

    std::string m_out;
    std::size_t m_limit;
    bool m_tooLong = false;
};

} // namespace

Result<std::string> write(const Value& value, std::size_t limit)
{
    auto fault = firstFault(value, 1);
    if (!fault.empty())
        return failure<std::string>(std::move(fault));
    Writer writer(limit);
    writer.document(value);
    if (writer.tooLong())
        return failure<std::string>(std::string(kTextTooLong));
    return success(writer.take());
}

} // namespace fenk_tagloom::gcf
