#include "filename.h"

#include "entry.h"
#include "json_rules.h"
#include "lib.h"
#include "providers.h"
#include "utf8.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace fenk_tagloom::filename {

namespace {

struct FieldName {
    std::string_view key;
    char code;
    std::array<std::string_view, 2> longNames;
};

constexpr std::array<FieldName, 8> kFields = {{
    {"title", 't', {"title", {}}},
    {"artist", 'a', {"artist", {}}},
    {"album", 'l', {"album", {}}},
    {"track", 'n', {"track", "tracknumber"}},
    {"genre", 'g', {"genre", {}}},
    {"comment", 'c', {"comment", {}}},
    {"karaokeProvider", 'p', {"provider", "karaokeprovider"}},
    {"year", 'y', {"year", {}}},
}};

bool controlCharacter(char32_t cp)
{
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

bool asciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string asciiLower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string asciiUpper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool hasControlCharacter(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size())
        if (controlCharacter(utf8::next(text, pos)))
            return true;
    return false;
}

// Characters that Windows and most removable-media file systems refuse in a
// name, and control characters, become "_".
std::string cleaned(std::string_view text)
{
    constexpr std::string_view kRefused = "\"\\*/:<>?|";
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const char32_t cp = utf8::next(text, pos);
        if (controlCharacter(cp) || (cp < 0x80 && kRefused.find(static_cast<char>(cp)) != std::string_view::npos))
            out.push_back('_');
        else
            out.append(text.substr(start, pos - start));
    }
    return out;
}

// Trimmed of Unicode white space at both ends, then of trailing dots and
// spaces, which Windows drops from a name.
std::string_view tidied(std::string_view text)
{
    text = utf8::trimSpace(text);
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.remove_suffix(1);
    return text;
}

std::string_view trimTrailingSpace(std::string_view text)
{
    const std::string_view trimmed = utf8::trimSpace(text);
    if (trimmed.empty())
        return trimmed;
    return text.substr(0, static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size());
}

// Device names that Windows reserves whatever extension follows them.
bool reserved(std::string_view name)
{
    const std::string stem = asciiUpper(trimTrailingSpace(name.substr(0, name.find('.'))));
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1'
           && stem[3] <= '9';
}

struct Filling {
    std::string output;
    bool placed = false;
    std::vector<std::string> empty;
};

Status placeField(std::string_view key, const Value& fields, Filling& filling)
{
    filling.placed = true;
    const Value& given = member(fields, key);
    std::string_view value;
    if (given.is_string()) {
        value = given.get_ref<const std::string&>();
        if (value.size() > kMaxFieldBytes || value.find('\0') != std::string_view::npos)
            return refused(std::string(kFieldBounds));
    }
    if (key == "track")
        value = value.substr(0, value.find('/'));
    value = utf8::trimSpace(value);
    if (value.empty()) {
        if (std::find(filling.empty.begin(), filling.empty.end(), key) == filling.empty.end())
            filling.empty.emplace_back(key);
    } else if (key == "karaokeProvider") {
        const auto code = providers::normalize(value);
        if (!code)
            return refused(std::string(kProvider));
        filling.output += *code;
    } else {
        filling.output += value;
    }
    if (filling.output.size() > kMaxFilledBytes)
        return refused(std::string(kTooLongWhileFilling));
    return accepted();
}

Result<Filling> fill(std::string_view format, const Value& fields)
{
    Filling filling;
    std::size_t pos = 0;
    while (pos < format.size()) {
        const char c = format[pos];
        if (c == '$')
            return failure<Filling>(std::string(kFunctions));
        if (c != '%') {
            filling.output.push_back(c);
            ++pos;
            continue;
        }
        if (pos + 1 == format.size())
            return failure<Filling>(std::string(kLonePercent));
        if (format[pos + 1] == '%') {
            filling.output.push_back('%');
            pos += 2;
            continue;
        }
        const std::size_t close = format.find('%', pos + 1);
        if (close != std::string_view::npos) {
            const std::string_view name = format.substr(pos + 1, close - pos - 1);
            if (name.size() >= 2 && std::all_of(name.begin(), name.end(), asciiLetter)) {
                const auto key = field(name);
                if (!key)
                    return failure<Filling>(std::string(kUnknownPlaceholder) + std::string(name) + "%");
                if (const auto placed = placeField(*key, fields, filling); !placed.ok())
                    return failure<Filling>(placed.error);
                pos = close + 1;
                continue;
            }
        }
        std::size_t after = pos + 1;
        utf8::next(format, after);
        const std::string_view code = format.substr(pos + 1, after - pos - 1);
        const auto key = code.size() == 1 ? field(code) : std::nullopt;
        if (!key)
            return failure<Filling>(std::string(kUnknownPlaceholder) + std::string(code));
        if (const auto placed = placeField(*key, fields, filling); !placed.ok())
            return failure<Filling>(placed.error);
        pos = after;
    }
    return success(std::move(filling));
}

} // namespace

std::optional<std::string_view> field(std::string_view placeholder)
{
    if (placeholder.empty())
        return std::nullopt;
    for (const auto& row : kFields) {
        if (placeholder.size() == 1 ? placeholder[0] == row.code
                                    : std::find(row.longNames.begin(), row.longNames.end(), placeholder)
                                          != row.longNames.end())
            return row.key;
    }
    return std::nullopt;
}

Result<Value> render(const Value& request)
{
    const Value& action = member(request, "action");
    if (action.is_string() && action.get_ref<const std::string&>() == "smart")
        return failure<Value>(std::string(kSmart));

    const Value& given = member(request, "template");
    if (!given.is_string())
        return failure<Value>(std::string(kNoTemplate));
    const auto& format = given.get_ref<const std::string&>();
    if (format.empty() || format.size() > kMaxTemplateBytes || hasControlCharacter(format))
        return failure<Value>(std::string(kTemplateBounds));

    const Value& extensionValue = member(request, "extension");
    const std::string extension =
        asciiLower(extensionValue.is_string() ? std::string_view(extensionValue.get_ref<const std::string&>()) : "mp3");
    if (std::find(kExtensions.begin(), kExtensions.end(), extension) == kExtensions.end())
        return failure<Value>(std::string(kUnsupportedExtension));
    const std::string suffix = "." + extension;

    const Value& fields = member(request, "fields");
    if (!fields.is_object())
        return failure<Value>(std::string(kNoFields));

    auto filled = fill(format, fields);
    if (!filled.ok())
        return failure<Value>(filled.error);
    if (!filled.value.placed)
        return failure<Value>(std::string(kNoPlaceholder));
    if (!filled.value.empty.empty()) {
        auto keys = filled.value.empty;
        std::sort(keys.begin(), keys.end());
        std::string message(kFillFields);
        for (std::size_t i = 0; i < keys.size(); ++i)
            message += (i ? ", " : "") + keys[i];
        return failure<Value>(std::move(message));
    }

    const std::string clean = cleaned(filled.value.output);
    std::string name(tidied(clean));
    if (name.size() >= suffix.size() && asciiLower(std::string_view(name).substr(name.size() - suffix.size())) == suffix)
        name = std::string(tidied(std::string_view(name).substr(0, name.size() - suffix.size())));
    if (name.empty() || name == "." || name == "..")
        return failure<Value>(std::string(kEmptyName));
    if (reserved(name))
        name = "_" + name;
    name += suffix;
    if (name.size() > kMaxNameBytes)
        return failure<Value>(std::string(kTooLong));

    Value result = Value::object();
    result["ok"] = true;
    result["filename"] = std::move(name);
    return success(std::move(result));
}

} // namespace fenk_tagloom::filename

extern "C" void fenk_tagloom_filename(const unsigned char* request, size_t requestLength,
                                      FenkTagloomResultCallback callback, void* user)
{
    namespace filename = fenk_tagloom::filename;
    namespace entry = fenk_tagloom::entry;
    if (!callback)
        return;
    entry::deliver(callback, user, filename::kInternalFailure, [&]() -> fenk_tagloom::Result<entry::Outcome> {
        if (!request || requestLength > filename::kMaxRequestBytes)
            return entry::refused(filename::kInvalidBuffer);
        const auto decoded = fenk_tagloom::structured::decode_bounded(entry::viewOf(request, requestLength),
                                                                      filename::kMaxRequestBytes);
        if (!decoded.ok())
            return entry::refused(decoded.error);
        auto rendered = filename::render(decoded.value);
        if (!rendered.ok())
            return entry::refused(rendered.error);
        return fenk_tagloom::success(entry::Outcome{std::move(rendered.value), {}});
    });
}
