#include "core/session/operations.h"

#include "core/session/operation_forms.h"
#include "core/session/operator_history.h"
#include "core/session/session.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace fenk::core {
namespace {

// Each list of the report stops here, so a huge event still answers with a
// document of bounded size.
constexpr std::size_t kStateListLimit = 1000;

const char* playbackStatusWord(std::int32_t status) noexcept
{
    switch (status) {
    case kPlaybackStopped:
        return "stopped";
    case kPlaybackPlaying:
        return "playing";
    case kPlaybackPaused:
        return "paused";
    default:
        return "unknown";
    }
}

std::string decimal(std::uint64_t value)
{
    std::string text;
    detail::appendJsonUnsigned(text, value);
    return text;
}

void appendHistoryEntryJson(std::string& out, const HistoryEntry& entry)
{
    out += "{\"id\":";
    detail::appendJsonInteger(out, entry.id);
    out += ",\"singerId\":";
    detail::appendJsonInteger(out, entry.singerId);
    out += ",\"singer\":";
    detail::appendJsonString(out, entry.singer);
    out += ",\"playedAt\":";
    detail::appendJsonNumber(out, entry.playedAt);
    out += ",\"song\":";
    appendSongJson(out, entry.song);
    detail::appendPartnersJson(out, entry.partnerIds, entry.partnerNames);
    out += '}';
}

template <typename List, typename Writer>
void appendLimitedArray(std::string& out, const List& list, Writer&& write)
{
    out += '[';
    const std::size_t count = std::min(list.size(), kStateListLimit);
    for (std::size_t at = 0; at < count; ++at) {
        if (at != 0) {
            out += ',';
        }
        write(out, list[at]);
    }
    out += ']';
}

const char* truncatedFlag(std::size_t count) noexcept
{
    return count > kStateListLimit ? "true" : "false";
}

} // namespace

OperationResult coreStateReport(const Session& session, const OperatorHistory* history)
{
    OperationResult result = makeOk("State captured");
    const PlaybackState playback = session.playbackState();
    const char* statusWord = playbackStatusWord(playback.status);
    const auto& singers = session.singers();
    const auto& queue = session.queue();
    const auto& played = session.history();

    result.fields.emplace("songCount", decimal(session.songs().size()));
    result.fields.emplace("singerCount", decimal(singers.size()));
    result.fields.emplace("queueCount", decimal(queue.size()));
    result.fields.emplace("historyCount", decimal(played.size()));
    result.fields.emplace("playbackStatus", statusWord);
    if (history != nullptr) {
        result.fields.emplace("undoCount", decimal(history->undoCount()));
        result.fields.emplace("redoCount", decimal(history->redoCount()));
    }

    std::string& out = result.json;
    out.reserve(512 + 160 * (std::min(singers.size(), kStateListLimit) + std::min(queue.size(), kStateListLimit) +
                             std::min(played.size(), kStateListLimit)));
    out += "{\"status\":\"ok\",\"playback\":{\"status\":";
    detail::appendJsonString(out, statusWord);
    out += ",\"musicVolume\":";
    detail::appendJsonNumber(out, playback.musicVolume);
    out += "},\"library\":{\"songCount\":";
    detail::appendJsonUnsigned(out, session.songs().size());
    out += "},\"singers\":";
    appendLimitedArray(out, singers, [](std::string& text, const Singer& singer) {
        text += "{\"id\":";
        detail::appendJsonInteger(text, singer.id);
        text += ",\"name\":";
        detail::appendJsonString(text, singer.name);
        text += '}';
    });
    out += ",\"queue\":";
    appendLimitedArray(out, queue, appendQueueEntryJson);
    out += ",\"current\":";
    if (const QueueEntry* current = session.current()) {
        appendQueueEntryJson(out, *current);
    } else {
        out += "null";
    }
    out += ",\"history\":";
    appendLimitedArray(out, played, appendHistoryEntryJson);
    out += ",\"truncated\":{\"singers\":";
    out += truncatedFlag(singers.size());
    out += ",\"queue\":";
    out += truncatedFlag(queue.size());
    out += ",\"history\":";
    out += truncatedFlag(played.size());
    out += '}';
    if (history != nullptr) {
        out += ",\"operatorHistory\":{\"undoCount\":";
        detail::appendJsonUnsigned(out, history->undoCount());
        out += ",\"redoCount\":";
        detail::appendJsonUnsigned(out, history->redoCount());
        out += ",\"transactionOpen\":";
        out += history->transactionOpen() ? "true" : "false";
        out += ",\"deltaBytes\":";
        detail::appendJsonUnsigned(out, history->deltaBytes());
        out += ",\"residentBytes\":";
        detail::appendJsonUnsigned(out, history->residentBytes());
        out += '}';
    }
    out += '}';
    return result;
}

} // namespace fenk::core
