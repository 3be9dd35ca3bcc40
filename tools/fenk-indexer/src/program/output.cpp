#include "output.h"

#include <cstdio>

namespace fenk_indexer {

bool REPORT_PROGRESS = false;

std::string json_escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
                out += buffer;
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string fixed(double value, int decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::string progress_line(std::uint64_t percent, std::uint64_t processed, std::uint64_t total, std::string_view status)
{
    return "PROGRESS\t{\"percent\":" + std::to_string(percent > 99 ? 99 : percent) +
           ",\"processed\":" + std::to_string(processed) + ",\"total\":" + std::to_string(total) +
           ",\"status\":\"" + json_escape(status) + "\"}\n";
}

void report_progress(std::uint64_t percent, std::uint64_t processed, std::uint64_t total, std::string_view status)
{
    if (!REPORT_PROGRESS) {
        return;
    }
    const std::string line = progress_line(percent, processed, total, status);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace fenk_indexer
