#include "data_tool.h"

#include "resource.h"
#include "structured.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <optional>

namespace fenk_indexer::data_tool {
namespace {

namespace structured = fenk_tagloom::structured;

constexpr std::size_t kInputLimit = 67108864;
constexpr std::string_view kUsage = "Usage: data encode|decode|stats FILE|- [--format json|gcf|auto]";

Outcome fail(const std::string& message)
{
    structured::Value doc = structured::Value::object();
    doc["schemaVersion"] = 1;
    doc["status"] = "error";
    doc["message"] = message;
    const std::string line = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return {true, 1};
}

bool isUtf8(const std::string& text) { return utf8Check(text).ok; }

// At most one byte past the limit, so the decoder sees an input that is too long.
std::optional<std::string> readInput(const std::string& name, std::string& error)
{
    FILE* file = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < kInputLimit + 1) {
        const std::size_t want = std::min(sizeof buffer, kInputLimit + 1 - bytes.size());
        const std::size_t got = std::fread(buffer, 1, want, file);
        bytes.append(buffer, got);
        if (got < want) {
            break;
        }
    }
    const bool bad = std::ferror(file) != 0;
    const int code = errno;
    if (file != stdin) {
        std::fclose(file);
    }
    if (bad) {
        error = std::strerror(code);
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

Outcome run_for(std::vector<std::string> args, std::string_view tool, std::string_view version)
{
    if (args.empty() || !isUtf8(args.front()) || (args.front() != "data" && args.front() != "capabilities")) {
        return {false, 0};
    }
    const std::string command = args.front();
    args.erase(args.begin());
    std::string action;
    std::uint32_t format = structured::kFormatJson;
    if (command == "data") {
        if (args.empty() || !isUtf8(args.front())) {
            return fail(std::string(kUsage));
        }
        action = args.front();
        args.erase(args.begin());
        if (action == "encode") {
            format = structured::kFormatGcf;
        }
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--format") {
            continue;
        }
        if (i + 1 >= args.size()) {
            return fail("--format requires json, gcf or auto");
        }
        const std::string& value = args[i + 1];
        if (value == "json") {
            format = structured::kFormatJson;
        } else if (value == "gcf") {
            format = structured::kFormatGcf;
        } else if (value == "auto") {
            format = structured::kFormatAutomatic;
        } else {
            return fail("--format requires json, gcf or auto");
        }
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        break;
    }
    structured::Value doc;
    if (command == "capabilities") {
        if (!args.empty()) {
            return fail("capabilities accepts only --format");
        }
        doc = structured::Value::object();
        doc["schemaVersion"] = 1;
        doc["tool"] = std::string(tool);
        doc["version"] = std::string(version);
        doc["formats"] = {"json", "gcf", "auto"};
        doc["commands"] = {"capabilities", "data encode", "data decode", "data stats",
                           "build",        "watch",       "search",      "bench"};
        doc["maximumBytes"] = kInputLimit;
        doc["dataCommandsReadOnly"] = true;
        doc["mediaCommandsReadOnly"] = true;
    } else {
        if (args.size() != 1 || (action != "encode" && action != "decode" && action != "stats")) {
            return fail(std::string(kUsage));
        }
        std::string error;
        const std::optional<std::string> input = readInput(args.front(), error);
        if (!input) {
            return fail(error);
        }
        auto decoded = structured::decode_bounded(*input, kInputLimit);
        if (!decoded.ok()) {
            return fail(decoded.error);
        }
        doc = std::move(decoded.value);
        if (action == "stats") {
            auto json = structured::encode(doc, structured::kFormatJson);
            if (!json.ok()) {
                return fail(json.error);
            }
            auto gcf = structured::encode(doc, structured::kFormatGcf);
            if (!gcf.ok()) {
                return fail(gcf.error);
            }
            doc = structured::Value::object();
            doc["schemaVersion"] = 1;
            doc["jsonBytes"] = json.value.size();
            doc["gcfBytes"] = gcf.value.size();
            doc["selected"] = gcf.value.size() < json.value.size() ? "gcf" : "json";
        }
    }
    auto encoded = structured::encode(doc, format);
    if (!encoded.ok()) {
        return fail(encoded.error);
    }
    std::string text = std::move(encoded.value);
    if (text.empty() || text.back() != '\n') {
        text += '\n';
    }
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        return fail(std::strerror(errno));
    }
    return {true, 0};
}

}  // namespace fenk_indexer::data_tool
