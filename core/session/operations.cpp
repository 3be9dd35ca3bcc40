#include "core/session/operations.h"

#include "core/primitives/bounded_json.h"
#include "core/primitives/stability_primitives.h"
#include "core/session/operation_forms.h"
#include "core/session/operator_history.h"
#include "core/text/text_normalization.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace fenk::core {
namespace {

// In catalogue order: callers list and number the operations this way.
constexpr std::array<std::string_view, 62> kOperationNames = {
    "state",
    "operations",
    "add_song",
    "scan_folder",
    "replace_library_from_folder",
    "search",
    "add_singer",
    "update_singer",
    "delete_singer",
    "move_singer_before",
    "enqueue",
    "enqueue_for_singer",
    "remove_queued_entry",
    "move_queued_entry",
    "move_queued_entry_to_top",
    "move_queued_entry_to_singer_before",
    "activate_queued_entry",
    "advance",
    "advance_for_singer",
    "previous",
    "reset_event",
    "restore_current",
    "restore_history_entry",
    "replay_history_entry",
    "clear_current",
    "clear_queue",
    "play",
    "pause",
    "stop",
    "set_music_volume",
    "filler_state",
    "filler_set_mode",
    "filler_set_shuffle",
    "filler_set_volume",
    "filler_set_playlist",
    "filler_add_track",
    "filler_remove_track",
    "filler_move_track",
    "filler_previous_track",
    "filler_next_track",
    "filler_play",
    "filler_pause",
    "filler_toggle",
    "media_set_folder",
    "media_rebuild_library",
    "app_status_message",
    "app_show_window",
    "app_hide_window",
    "app_focus_window",
    "app_open_settings",
    "app_open_library",
    "app_open_diagnostics",
    "performance_probe",
    "app_audience_show",
    "app_audience_toggle_fullscreen",
    "app_audience_next_display",
    "operator_history_begin",
    "operator_history_commit",
    "operator_history_cancel",
    "operator_history_undo",
    "operator_history_redo",
    "operator_history_clear",
};

// The session mutations stand together in the catalogue: "add_song" and the
// run from "add_singer" to "set_music_volume".
constexpr std::size_t kAddSongPosition = 2;
constexpr std::size_t kFirstMutationPosition = 6;
constexpr std::size_t kLastMutationPosition = 29;

[[noreturn]] void refuse(std::string_view prefix, std::string_view key)
{
    std::string message(prefix);
    message += key;
    throw std::invalid_argument(message);
}

// The "C" numeric conventions for every number read from a request, so a
// decimal comma locale neither breaks "2.5" nor admits "2,5".
locale_t cNumericLocale()
{
    static const locale_t locale = ::newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) {
        throw std::runtime_error("Number conversion is unavailable");
    }
    return locale;
}

} // namespace

std::vector<std::string> coreOperationNames()
{
    return std::vector<std::string>(kOperationNames.begin(), kOperationNames.end());
}

std::int32_t operationThreadingClass(std::string_view name)
{
    if (name == "state" || name == "search" || name == "operations") {
        return 1;
    }
    if (name == "scan_folder" || name == "replace_library_from_folder" || name == "performance_probe") {
        return 3;
    }
    if (name.starts_with("filler_") || name.starts_with("media_") || name.starts_with("app_")) {
        return 4;
    }
    if (name.starts_with("operator_history_")) {
        return 2;
    }
    const auto found = std::find(kOperationNames.begin(), kOperationNames.end(), name);
    const auto position = static_cast<std::size_t>(found - kOperationNames.begin());
    if (position == kAddSongPosition || (position >= kFirstMutationPosition && position <= kLastMutationPosition)) {
        return 2;
    }
    return 0;
}

bool admitOperationRequest(const OperationRequest& request)
{
    if (!admitCommandBytes(request.name, kOperationNameLimitBytes)) {
        return false;
    }
    for (const auto& [key, value] : request.parameters) {
        if (!admitCommandBytes(key, kOperationNameLimitBytes) || !admitCommandBytes(value, kOperationValueLimitBytes)) {
            return false;
        }
        if (key.empty()) {
            recordPrimitiveFailure(PrimitiveTarget::CommandBytes, static_cast<std::uint32_t>(PrimitiveReason::Empty),
                                   0, 0, 1, 0);
            return false;
        }
    }
    return true;
}

std::optional<std::string_view> optionalParameter(const OperationParameters& parameters, std::string_view key)
{
    const auto found = parameters.find(std::string(key));
    if (found == parameters.end()) {
        return std::nullopt;
    }
    return std::string_view(found->second);
}

std::string_view requiredString(const OperationParameters& parameters, std::string_view key)
{
    const std::optional<std::string_view> value = optionalParameter(parameters, key);
    if (!value) {
        refuse("Missing parameter: ", key);
    }
    if (value->size() > kOperationValueLimitBytes) {
        refuse("Parameter is too large: ", key);
    }
    return *value;
}

std::int32_t requiredInt(const OperationParameters& parameters, std::string_view key)
{
    const std::string_view text = requiredString(parameters, key);
    // from_chars takes a "-" but no "+" and no white space, as the rule asks;
    // the digits must then run to the end.
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const std::from_chars_result parsed = std::from_chars(text.data(), end, value);
    if (parsed.ec != std::errc() || parsed.ptr != end) {
        refuse("Invalid integer parameter: ", key);
    }
    return value;
}

double requiredDouble(const OperationParameters& parameters, std::string_view key)
{
    const std::string text(requiredString(parameters, key));
    char* end = nullptr;
    const double value = ::strtod_l(text.c_str(), &end, cNumericLocale());
    const auto consumed = static_cast<std::uint64_t>(end - text.c_str());
    if (!admitFiniteNumber(text.size(), consumed, value)) {
        refuse("Invalid number parameter: ", key);
    }
    return value;
}

std::filesystem::path optionalPath(const OperationParameters& parameters, std::string_view key)
{
    const std::optional<std::string_view> value = optionalParameter(parameters, key);
    if (!value || value->empty()) {
        return {};
    }
    if (!isStructurallyValidUtf8(*value)) {
        refuse("Invalid UTF-8 path parameter: ", key);
    }
    return pathFromUtf8(*value);
}

std::uint64_t optionalUint64(const OperationParameters& parameters, std::string_view key, std::uint64_t fallback)
{
    if (!optionalParameter(parameters, key)) {
        return fallback;
    }
    const std::optional<std::uint64_t> value = detail::parseUnsignedToken(requiredString(parameters, key));
    if (!value) {
        refuse("Invalid unsigned integer parameter: ", key);
    }
    return *value;
}

bool optionalBool(const OperationParameters& parameters, std::string_view key, bool fallback)
{
    const std::optional<std::string_view> text = optionalParameter(parameters, key);
    if (!text) {
        return fallback;
    }
    const std::optional<bool> value = detail::parseBooleanToken(*text);
    if (!value) {
        refuse("Invalid boolean parameter: ", key);
    }
    return *value;
}

OperationResult makeOk(std::string_view message)
{
    OperationResult result;
    result.message = message;
    if (!message.empty()) {
        result.fields.emplace("message", message);
    }
    return result;
}

OperationResult makeError(std::int32_t statusCode, std::string_view message)
{
    OperationResult result;
    result.statusCode = statusCode;
    result.status = "error";
    result.message = message;
    result.fields.emplace("message", message);
    result.json = "{\"status\":\"error\",\"message\":";
    detail::appendJsonString(result.json, message);
    result.json += '}';
    return result;
}

OperationResult resultWithInt(std::string_view key, std::int32_t value, std::string_view message)
{
    OperationResult result = makeOk(message);
    std::string decimal;
    detail::appendJsonInteger(decimal, value);
    result.fields.insert_or_assign(std::string(key), decimal);
    result.json = "{\"status\":\"ok\",";
    detail::appendJsonString(result.json, key);
    result.json += ':';
    result.json += decimal;
    if (!message.empty()) {
        result.json += ",\"message\":";
        detail::appendJsonString(result.json, message);
    }
    result.json += '}';
    return result;
}

OperationResult boolResult(bool changed, std::string_view message)
{
    OperationResult result = makeOk(message);
    result.fields.insert_or_assign("changed", changed ? "true" : "false");
    result.json = changed ? "{\"status\":\"ok\",\"changed\":true" : "{\"status\":\"ok\",\"changed\":false";
    if (!message.empty()) {
        result.json += ",\"message\":";
        detail::appendJsonString(result.json, message);
    }
    result.json += '}';
    return result;
}

OperationResult withDiagnostics(OperationResult result, const PrimitiveDiagnostics& diagnostics)
{
    result.diagnostics = diagnostics;
    if (diagnostics.rejected == 0) {
        return result;
    }
    const std::string document = primitiveDiagnosticsJson(diagnostics);
    result.fields.emplace("primitiveDiagnostics", document);
    if (!result.json.empty() && result.json.back() == '}') {
        result.json.insert(result.json.size() - 1, ",\"primitiveDiagnostics\":" + document);
    }
    return result;
}

namespace detail {

void appendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    if (isStructurallyValidUtf8(text)) {
        out += encodeJsonString(text);
    } else {
        out += encodeJsonString(withReplacementCharacters(text));
    }
    out += '"';
}

void appendJsonNumber(std::string& out, double value)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // The shortest round-trip form is at most 24 characters.
    std::array<char, 32> text{};
    const std::to_chars_result written = std::to_chars(text.data(), text.data() + text.size(), value);
    out.append(text.data(), written.ptr);
}

void appendJsonInteger(std::string& out, std::int64_t value)
{
    std::array<char, 24> text{};
    const std::to_chars_result written = std::to_chars(text.data(), text.data() + text.size(), value);
    out.append(text.data(), written.ptr);
}

void appendJsonUnsigned(std::string& out, std::uint64_t value)
{
    std::array<char, 24> text{};
    const std::to_chars_result written = std::to_chars(text.data(), text.data() + text.size(), value);
    out.append(text.data(), written.ptr);
}

void appendPartnersJson(std::string& out, const std::array<std::int32_t, kMaxPerformancePartners>& ids,
                        const std::array<std::string, kMaxPerformancePartners>& names)
{
    bool opened = false;
    for (std::size_t slot = 0; slot < kMaxPerformancePartners; ++slot) {
        if (names[slot].empty()) {
            continue;
        }
        out += opened ? "," : ",\"partners\":[";
        opened = true;
        out += "{\"singerId\":";
        appendJsonInteger(out, ids[slot]);
        out += ",\"singer\":";
        appendJsonString(out, names[slot]);
        out += '}';
    }
    if (opened) {
        out += ']';
    }
}

} // namespace detail

void appendSongJson(std::string& out, const Song& song)
{
    out += "{\"id\":";
    detail::appendJsonInteger(out, song.id);
    out += ",\"path\":";
    detail::appendJsonString(out, song.path);
    out += ",\"title\":";
    detail::appendJsonString(out, song.title);
    out += ",\"artist\":";
    detail::appendJsonString(out, song.artist);
    out += ",\"format\":";
    detail::appendJsonString(out, song.format);
    out += ",\"karaokeProvider\":";
    detail::appendJsonString(out, song.karaokeProvider);
    out += ",\"cdgPath\":";
    detail::appendJsonString(out, song.cdgPath);
    out += '}';
}

void appendQueueEntryJson(std::string& out, const QueueEntry& entry)
{
    out += "{\"id\":";
    detail::appendJsonInteger(out, entry.id);
    out += ",\"singerId\":";
    detail::appendJsonInteger(out, entry.singerId);
    out += ",\"singer\":";
    detail::appendJsonString(out, entry.singer);
    out += ",\"song\":";
    appendSongJson(out, entry.song);
    detail::appendPartnersJson(out, entry.partnerIds, entry.partnerNames);
    out += '}';
}

bool plannedTrackedActionDone(bool callHadEffect, TrackedCommit commit) noexcept
{
    return callHadEffect && commit != TrackedCommit::NothingVisible;
}

} // namespace fenk::core
