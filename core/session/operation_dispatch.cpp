#include "core/session/operations.h"

#include "core/session/operation_forms.h"
#include "core/session/operator_history.h"
#include "core/session/performance_probe.h"
#include "core/session/session.h"
#include "core/text/text_normalization.h"

#include <algorithm>
#include <exception>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fenk::core {
namespace {

constexpr char kOperationFailed[] = "Operation failed";
constexpr char kShellOperationFailed[] = "Shell operation failed";
constexpr char kUnknownOperation[] = "Unknown operation: ";

struct Call {
    Session& session;
    OperatorHistory* history;
    const OperationParameters& parameters;
};

using Operation = OperationResult (*)(Call&);

std::int32_t optionalInt(const OperationParameters& parameters, std::string_view key, std::int32_t fallback)
{
    return optionalParameter(parameters, key) ? requiredInt(parameters, key) : fallback;
}

// Runs `action` (it reads its parameters, makes the session call and says
// whether the call had an effect) as one undoable action when a history is
// attached. Cancelling never rolls the session back.
template <typename Action>
bool runTracked(Call& call, Action&& action)
{
    OperatorHistory* history = call.history;
    if (history == nullptr) {
        return action();
    }
    if (!history->begin(call.session)) {
        return false;
    }
    bool effect = false;
    try {
        effect = action();
    } catch (...) {
        if (history->transactionOpen()) {
            history->cancel();
        }
        throw;
    }
    if (!effect) {
        history->cancel();
        return false;
    }
    TrackedCommit commit = TrackedCommit::Failed;
    try {
        if (history->commit(call.session)) {
            commit = TrackedCommit::Recorded;
        } else if (!history->transactionOpen()) {
            commit = TrackedCommit::NothingVisible;
        }
    } catch (...) {
        // The change is in place; only its record is missing.
        commit = TrackedCommit::Failed;
    }
    if (history->transactionOpen()) {
        history->cancel();
    }
    return plannedTrackedActionDone(effect, commit);
}

// A tracked call answered by its truth value.
template <typename Action>
OperationResult trackedBool(Call& call, std::string_view message, Action&& action)
{
    return boolResult(runTracked(call, std::forward<Action>(action)), message);
}

// A tracked call that hands out an id: the id when done, else `refused`.
template <typename Action>
OperationResult trackedId(Call& call, std::string_view key, std::string_view done, std::string_view refused,
                          Action&& action)
{
    std::int32_t id = 0;
    const bool ok = runTracked(call, [&] {
        id = action();
        return id > 0;
    });
    return ok ? resultWithInt(key, id, done) : boolResult(false, refused);
}

OperationResult state(Call& call)
{
    return coreStateReport(call.session, call.history);
}

OperationResult operations(Call&)
{
    OperationResult result = makeOk("Operations listed");
    result.json = "{\"status\":\"ok\",\"operations\":[";
    bool first = true;
    for (const std::string& name : coreOperationNames()) {
        if (!first) {
            result.json += ',';
        }
        first = false;
        detail::appendJsonString(result.json, name);
    }
    result.json += "]}";
    return result;
}

OperationResult addSong(Call& call)
{
    const std::string_view format = requiredString(call.parameters, "format");
    const std::string_view artist = requiredString(call.parameters, "artist");
    const std::string_view title = requiredString(call.parameters, "title");
    const std::string_view path = requiredString(call.parameters, "path");
    const std::int32_t id = call.session.addSong(path, title, artist, format);
    return id > 0 ? resultWithInt("songId", id, "Song added") : makeError(400, "Song was not added");
}

OperationResult scanFolder(Call& call)
{
    const std::string_view folder = requiredString(call.parameters, "folderPath");
    return resultWithInt("indexed", call.session.scanFolder(folder), "Folder scanned");
}

OperationResult replaceLibraryFromFolder(Call& call)
{
    const std::string_view folder = requiredString(call.parameters, "folderPath");
    return resultWithInt("indexed", call.session.replaceLibraryFromFolder(folder), "Library replaced");
}

// A search lists at most this many songs, and this many when no limit is given.
constexpr std::int32_t kSearchLimitMax = 250;
constexpr std::int32_t kSearchLimitDefault = 100;

OperationResult search(Call& call)
{
    const std::int32_t limit = std::clamp(optionalInt(call.parameters, "limit", kSearchLimitDefault), 1, kSearchLimitMax);
    const std::string_view query = requiredString(call.parameters, "query");
    const std::vector<Song> songs = call.session.search(query, static_cast<std::uint64_t>(limit));
    OperationResult result = makeOk("Search completed");
    std::string count;
    detail::appendJsonUnsigned(count, songs.size());
    result.fields.insert_or_assign("count", count);
    result.json = "{\"status\":\"ok\",\"count\":" + count + ",\"results\":[";
    for (std::size_t at = 0; at < songs.size(); ++at) {
        if (at != 0) {
            result.json += ',';
        }
        appendSongJson(result.json, songs[at]);
    }
    result.json += "]}";
    return result;
}

OperationResult addSinger(Call& call)
{
    return trackedId(call, "singerId", "Singer added", "Singer was not added",
                     [&] { return call.session.addSinger(requiredString(call.parameters, "name")); });
}

OperationResult updateSinger(Call& call)
{
    return trackedBool(call, "Singer updated", [&] {
        const std::string_view name = requiredString(call.parameters, "name");
        return call.session.updateSinger(requiredInt(call.parameters, "singerId"), name);
    });
}

OperationResult deleteSinger(Call& call)
{
    return trackedBool(call, "Singer deleted",
                       [&] { return call.session.deleteSinger(requiredInt(call.parameters, "singerId")); });
}

OperationResult moveSingerBefore(Call& call)
{
    return trackedBool(call, "Singer moved", [&] {
        const std::int32_t before = optionalInt(call.parameters, "beforeSingerId", 0);
        return call.session.moveSingerBefore(requiredInt(call.parameters, "singerId"), before);
    });
}

OperationResult enqueue(Call& call)
{
    return trackedId(call, "queueId", "Song queued", "Song was not queued", [&] {
        const std::string_view singer = requiredString(call.parameters, "singer");
        return call.session.enqueue(requiredInt(call.parameters, "songId"), singer);
    });
}

OperationResult enqueueForSinger(Call& call)
{
    return trackedId(call, "queueId", "Song queued", "Song was not queued", [&] {
        const std::int32_t singerId = requiredInt(call.parameters, "singerId");
        return call.session.enqueueForSinger(requiredInt(call.parameters, "songId"), singerId);
    });
}

OperationResult removeQueuedEntry(Call& call)
{
    return trackedBool(call, "Queue entry removed",
                       [&] { return call.session.removeQueuedEntry(requiredInt(call.parameters, "queueEntryId")); });
}

OperationResult moveQueuedEntry(Call& call)
{
    return trackedBool(call, "Queue entry moved", [&] {
        const std::int32_t direction = requiredInt(call.parameters, "direction");
        return call.session.moveQueuedEntry(requiredInt(call.parameters, "queueEntryId"), direction);
    });
}

OperationResult moveQueuedEntryToTop(Call& call)
{
    return trackedBool(call, "Queue entry moved",
                       [&] { return call.session.moveQueuedEntryToTop(requiredInt(call.parameters, "queueEntryId")); });
}

OperationResult moveQueuedEntryToSingerBefore(Call& call)
{
    return trackedBool(call, "Queue entry reassigned", [&] {
        const std::int32_t before = optionalInt(call.parameters, "beforeQueueEntryId", 0);
        const std::int32_t singerId = requiredInt(call.parameters, "singerId");
        const std::int32_t entryId = requiredInt(call.parameters, "queueEntryId");
        return call.session.moveQueuedEntryToSingerBefore(entryId, singerId, before);
    });
}

OperationResult activateQueuedEntry(Call& call)
{
    const std::int32_t entryId = requiredInt(call.parameters, "queueEntryId");
    return boolResult(call.session.activateQueuedEntry(entryId), "Queue entry activated");
}

OperationResult advance(Call& call)
{
    return boolResult(call.session.advance(), "Advanced rotation");
}

OperationResult advanceForSinger(Call& call)
{
    const std::int32_t singerId = requiredInt(call.parameters, "singerId");
    return boolResult(call.session.advanceForSinger(singerId), "Advanced singer");
}

OperationResult previous(Call& call)
{
    return boolResult(call.session.previous(), "Restored previous item");
}

OperationResult resetEvent(Call& call)
{
    call.session.resetEvent();
    if (call.history != nullptr) {
        call.history->clear();
    }
    return boolResult(true, "Event reset");
}

OperationResult restoreCurrent(Call& call)
{
    const std::int32_t singerId = requiredInt(call.parameters, "singerId");
    const std::int32_t songId = requiredInt(call.parameters, "songId");
    return boolResult(call.session.restoreCurrent(songId, singerId), "Current restored");
}

OperationResult restoreHistoryEntry(Call& call)
{
    const double playedAt = requiredDouble(call.parameters, "playedAt");
    const std::string_view singer = requiredString(call.parameters, "singer");
    const std::int32_t singerId = requiredInt(call.parameters, "singerId");
    const std::int32_t songId = requiredInt(call.parameters, "songId");
    return boolResult(call.session.restoreHistoryEntry(songId, singerId, singer, playedAt), "History restored");
}

OperationResult replayHistoryEntry(Call& call)
{
    const std::int32_t singerId = requiredInt(call.parameters, "singerId");
    const std::int32_t entryId = requiredInt(call.parameters, "historyEntryId");
    return boolResult(call.session.replayHistoryEntry(entryId, singerId), "History replayed");
}

OperationResult clearCurrent(Call& call)
{
    call.session.clearCurrent();
    return boolResult(true, "Current cleared");
}

OperationResult clearQueue(Call& call)
{
    call.session.clearQueue();
    return boolResult(true, "Queue cleared");
}

OperationResult play(Call& call)
{
    return boolResult(call.session.play(), "Playback started");
}

OperationResult pause(Call& call)
{
    call.session.pause();
    return boolResult(true, "Playback paused");
}

OperationResult stop(Call& call)
{
    call.session.stop();
    return boolResult(true, "Playback stopped");
}

OperationResult setMusicVolume(Call& call)
{
    call.session.setMusicVolume(requiredDouble(call.parameters, "value"));
    return boolResult(true, "Music volume set");
}

OperationResult performanceProbe(Call& call)
{
    PerformanceProbeRequest request;
    request.diagnosticsDirectory = optionalPath(call.parameters, "diagnosticsDirectory");
    request.targetDirectory = optionalPath(call.parameters, "targetDirectory");
    request.writeBytes = optionalUint64(call.parameters, "writeBytes", kProbeDefaultWriteBytes);
    request.blockBytes = optionalUint64(call.parameters, "blockBytes", kProbeDefaultBlockBytes);
    request.skipWriteTest = optionalBool(call.parameters, "skipWriteTest", false);
    PerformanceProbeResult probe = runPerformanceProbe(request);
    OperationResult result;
    result.statusCode = probe.statusCode;
    result.status = probe.ok ? "ok" : "error";
    result.message = probe.message;
    result.fields.emplace("message", probe.message);
    if (probe.exportedPath) {
        result.fields.emplace("exportedPath", pathToUtf8(*probe.exportedPath));
    }
    result.json = std::move(probe.document);
    return result;
}

OperationResult historyBegin(Call& call)
{
    return boolResult(call.history->begin(call.session), "Operator transaction opened");
}

OperationResult historyCommit(Call& call)
{
    return boolResult(call.history->commit(call.session), "Operator transaction committed");
}

OperationResult historyCancel(Call& call)
{
    call.history->cancel();
    return boolResult(true, "Operator transaction cancelled");
}

OperationResult historyUndo(Call& call)
{
    return boolResult(call.history->undo(call.session), "Undo applied");
}

OperationResult historyRedo(Call& call)
{
    return boolResult(call.history->redo(call.session), "Redo applied");
}

OperationResult historyClear(Call& call)
{
    call.history->clear();
    return boolResult(true, "Operator history cleared");
}

const std::unordered_map<std::string_view, Operation>& sessionOperations()
{
    static const std::unordered_map<std::string_view, Operation> table = {
        {"state", state},
        {"operations", operations},
        {"add_song", addSong},
        {"scan_folder", scanFolder},
        {"replace_library_from_folder", replaceLibraryFromFolder},
        {"search", search},
        {"add_singer", addSinger},
        {"update_singer", updateSinger},
        {"delete_singer", deleteSinger},
        {"move_singer_before", moveSingerBefore},
        {"enqueue", enqueue},
        {"enqueue_for_singer", enqueueForSinger},
        {"remove_queued_entry", removeQueuedEntry},
        {"move_queued_entry", moveQueuedEntry},
        {"move_queued_entry_to_top", moveQueuedEntryToTop},
        {"move_queued_entry_to_singer_before", moveQueuedEntryToSingerBefore},
        {"activate_queued_entry", activateQueuedEntry},
        {"advance", advance},
        {"advance_for_singer", advanceForSinger},
        {"previous", previous},
        {"reset_event", resetEvent},
        {"restore_current", restoreCurrent},
        {"restore_history_entry", restoreHistoryEntry},
        {"replay_history_entry", replayHistoryEntry},
        {"clear_current", clearCurrent},
        {"clear_queue", clearQueue},
        {"play", play},
        {"pause", pause},
        {"stop", stop},
        {"set_music_volume", setMusicVolume},
        {"performance_probe", performanceProbe},
    };
    return table;
}

// Known only while a history is attached.
const std::unordered_map<std::string_view, Operation>& historyOperations()
{
    static const std::unordered_map<std::string_view, Operation> table = {
        {"operator_history_begin", historyBegin},
        {"operator_history_commit", historyCommit},
        {"operator_history_cancel", historyCancel},
        {"operator_history_undo", historyUndo},
        {"operator_history_redo", historyRedo},
        {"operator_history_clear", historyClear},
    };
    return table;
}

Operation findOperation(std::string_view name, bool historyAttached)
{
    const auto& session = sessionOperations();
    if (const auto found = session.find(name); found != session.end()) {
        return found->second;
    }
    if (historyAttached) {
        const auto& history = historyOperations();
        if (const auto found = history.find(name); found != history.end()) {
            return found->second;
        }
    }
    return nullptr;
}

OperationResult unknownOperation(std::string_view name)
{
    std::string message = kUnknownOperation;
    message += name;
    return makeError(404, message);
}

// The last resort when even the error result cannot be built (memory is
// gone): a result whose texts need no allocation.
OperationResult bareFailure() noexcept
{
    OperationResult result;
    result.statusCode = 500;
    result.status = "error";
    return result;
}

template <typename Body>
OperationResult guarded(Body&& body, const char* otherFailure) noexcept
{
    try {
        try {
            return body();
        } catch (const std::exception& error) {
            return makeError(400, error.what());
        } catch (...) {
            return makeError(500, otherFailure);
        }
    } catch (...) {
        return bareFailure();
    }
}

} // namespace

OperationResult dispatchCoreOperation(Session& session, OperatorHistory* history, const OperationRequest& request)
{
    PrimitiveDiagnostics diagnostics{};
    OperationResult result;
    {
        PrimitiveDiagnosticScope scope(diagnostics);
        result = guarded(
            [&] {
                if (!admitOperationRequest(request)) {
                    return makeError(400, kInvalidCommandBytes);
                }
                const Operation operation = findOperation(request.name, history != nullptr);
                if (operation == nullptr) {
                    return unknownOperation(request.name);
                }
                Call call{session, history, request.parameters};
                return operation(call);
            },
            kOperationFailed);
    }
    return guarded([&] { return withDiagnostics(std::move(result), diagnostics); }, kOperationFailed);
}

OperationResult dispatchCoreOperation(Session& session, OperatorHistory* history, const OperationRequest& request,
                                      const OperationHostHandlers& handlers)
{
    const auto handler = handlers.find(request.name);
    if (handler == handlers.end()) {
        return dispatchCoreOperation(session, history, request);
    }
    PrimitiveDiagnostics diagnostics{};
    bool admitted = false;
    {
        PrimitiveDiagnosticScope scope(diagnostics);
        admitted = admitOperationRequest(request);
    }
    if (!admitted) {
        return guarded([&] { return withDiagnostics(makeError(400, kInvalidCommandBytes), diagnostics); },
                       kShellOperationFailed);
    }
    return guarded([&] { return handler->second(request); }, kShellOperationFailed);
}

} // namespace fenk::core
