#include "core/session/operations.h"

#include "core/media/tests/media_fixture.h"
#include "core/session/operation_forms.h"
#include "core/session/operator_history.h"
#include "core/session/tests/json_check_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fenk::core {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::mp3Bytes;
using testing::pythonJsonVerdict;
using testing::writeFile;

using Parameters = std::vector<std::pair<std::string, std::string>>;

// Every reply must be one JSON object to an independent reader.
void expectJson(const std::vector<std::string>& documents)
{
    std::string want = "ok ";
    want += std::to_string(documents.size());
    EXPECT_EQ(pythonJsonVerdict(documents), want);
}

Song song(std::string path, std::string title)
{
    // Member assignments of literals here trip g++ 12's false -Wrestrict.
    return Song{0, std::move(path), std::move(title), std::string("A"), std::string("mp3"), {}, {}, nullptr};
}

// Songs One (1) and Two (2); singers Ann (1) and Bob (2); queue Ann/One (1),
// Bob/Two (2); nothing on stage, no history.
void event(Session& session)
{
    session.addSong(song("/m/one.mp3", "One"));
    session.addSong(song("/m/two.mp3", "Two"));
    session.addSinger("Ann");
    session.addSinger("Bob");
    session.enqueueForSinger(1, 1);
    session.enqueueForSinger(2, 2);
}

std::string decimal(double value)
{
    std::array<char, 32> text{};
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), written.ptr);
}

// What the operations can change, in one line. Built by appending: g++ 12
// warns falsely on a literal + std::to_string.
std::string facts(const Session& session, const OperatorHistory* history)
{
    std::string out = "songs=";
    out += std::to_string(session.songs().size());
    out += "; singers=";
    for (const Singer& singer : session.singers()) {
        out += std::to_string(singer.id);
        out += ' ';
        out += singer.name;
        out += ',';
    }
    const auto entry = [&out](std::int32_t id, const std::string& singer, std::int32_t songId) {
        out += std::to_string(id);
        out += ' ';
        out += singer;
        out += ' ';
        out += std::to_string(songId);
    };
    out += "; queue=";
    for (const QueueEntry& queued : session.queue()) {
        entry(queued.id, queued.singer, queued.song.id);
        out += ',';
    }
    out += "; current=";
    if (const QueueEntry* current = session.current()) {
        entry(current->id, current->singer, current->song.id);
    } else {
        out += "none";
    }
    out += "; history=";
    for (const HistoryEntry& played : session.history()) {
        entry(played.id, played.singer, played.song.id);
        out += ' ';
        out += decimal(played.playedAt);
        out += ',';
    }
    out += "; playback=";
    out += std::to_string(session.playbackState().status);
    out += " volume=";
    out += decimal(session.playbackState().musicVolume);
    if (history != nullptr) {
        out += "; undo=";
        out += std::to_string(history->undoCount());
        out += history->transactionOpen() ? " open" : " closed";
    }
    return out;
}

constexpr char kEventFacts[] =
    "songs=2; singers=1 Ann,2 Bob,; queue=1 Ann 1,2 Bob 2,; current=none; history=; playback=0 volume=0.85; "
    "undo=0 closed";

struct Case {
    const char* row;
    const char* name;
    Parameters parameters;
    // Run before the request, after the event is in place.
    std::function<void(Session&, OperatorHistory&)> setup;
    std::int32_t wantCode;
    // The whole reply document.
    std::string wantJson;
    // `facts` after the request.
    std::string wantFacts;
};

void none(Session&, OperatorHistory&) {}

void activateFirst(Session& session, OperatorHistory&)
{
    session.activateQueuedEntry(1);
}

// Ann/One played at 1734412345.5; the queue as it was.
void playedFirst(Session& session, OperatorHistory&)
{
    session.restoreHistoryEntry(1, 1, "Ann", 1734412345.5);
}

void annHasTwoEntries(Session& session, OperatorHistory&)
{
    session.enqueueForSinger(2, 1);
}

void emptyQueue(Session& session, OperatorHistory&)
{
    session.clearQueue();
}

void transactionOpen(Session& session, OperatorHistory& history)
{
    history.begin(session);
}

void singerAddedUndoably(Session& session, OperatorHistory& history)
{
    history.begin(session);
    session.addSinger("Cy");
    history.commit(session);
}

void singerAddedThenUndone(Session& session, OperatorHistory& history)
{
    singerAddedUndoably(session, history);
    history.undo(session);
}

OperationResult run(const Case& row, const TempDir& dir, Session& session, OperatorHistory& history)
{
    event(session);
    row.setup(session, history);
    OperationRequest request{row.name, {}};
    for (const auto& [key, value] : row.parameters) {
        std::string text = value;
        if (const std::size_t at = text.find("{dir}"); at != std::string::npos) {
            text.replace(at, 5, dir.path().string());
        }
        request.parameters[key] = text;
    }
    return dispatchCoreOperation(session, &history, request);
}

std::string withFacts(std::string_view from, std::string_view replace, std::string_view with)
{
    std::string text(from);
    const std::size_t at = text.find(replace);
    if (at == std::string::npos) {
        throw std::logic_error("fact not found: " + std::string(replace));
    }
    text.replace(at, replace.size(), with);
    return text;
}

std::string changed(bool value, std::string_view message)
{
    return std::string("{\"status\":\"ok\",\"changed\":") + (value ? "true" : "false") + ",\"message\":\"" +
           std::string(message) + "\"}";
}

std::string error(std::string_view message)
{
    return "{\"status\":\"error\",\"message\":\"" + std::string(message) + "\"}";
}

const std::string& songJson(int which)
{
    static const std::string one =
        R"({"id":1,"path":"/m/one.mp3","title":"One","artist":"A","format":"mp3","karaokeProvider":"","cdgPath":""})";
    static const std::string two =
        R"({"id":2,"path":"/m/two.mp3","title":"Two","artist":"A","format":"mp3","karaokeProvider":"","cdgPath":""})";
    return which == 1 ? one : two;
}

std::vector<Case> sessionCases()
{
    const std::string e = kEventFacts;
    const std::string played = withFacts(e, "history=", "history=1 Ann 1 1734412345.5,");
    return {
        {"add_song adds a song", "add_song",
         {{"format", "mp3"}, {"artist", "Al"}, {"title", "Three"}, {"path", "/m/three.mp3"}}, none, 200,
         R"({"status":"ok","songId":3,"message":"Song added"})", withFacts(e, "songs=2", "songs=3")},
        {"add_song with a known path updates that song", "add_song",
         {{"format", "mp3"}, {"artist", "Al"}, {"title", "Uno"}, {"path", "/m/one.mp3"}}, none, 200,
         R"({"status":"ok","songId":1,"message":"Song added"})", e},
        {"add_song with an empty path is not added", "add_song",
         {{"format", "mp3"}, {"artist", ""}, {"title", "X"}, {"path", ""}}, none, 400, error("Song was not added"), e},
        {"add_song without parameters names format first", "add_song", {}, none, 400,
         error("Missing parameter: format"), e},
        {"add_song without a path names path", "add_song", {{"format", ""}, {"artist", ""}, {"title", ""}}, none, 400,
         error("Missing parameter: path"), e},
        {"scan_folder adds the folder's songs", "scan_folder", {{"folderPath", "{dir}/lib"}}, none, 200,
         R"({"status":"ok","indexed":2,"message":"Folder scanned"})", withFacts(e, "songs=2", "songs=4")},
        {"scan_folder of an empty folder finds nothing", "scan_folder", {{"folderPath", "{dir}/empty"}}, none, 200,
         R"({"status":"ok","indexed":0,"message":"Folder scanned"})", e},
        {"scan_folder without a folder", "scan_folder", {}, none, 400, error("Missing parameter: folderPath"), e},
        {"replace_library_from_folder installs the folder's songs", "replace_library_from_folder",
         {{"folderPath", "{dir}/lib"}}, none, 200, R"({"status":"ok","indexed":2,"message":"Library replaced"})",
         // The queued songs left the library, so their entries went with them.
         withFacts(e, "songs=2; singers=1 Ann,2 Bob,; queue=1 Ann 1,2 Bob 2,", "songs=2; singers=1 Ann,2 Bob,; queue=")},
        {"replace_library_from_folder keeps the library when the folder is empty", "replace_library_from_folder",
         {{"folderPath", "{dir}/empty"}}, none, 400, error("Media folder holds no songs; the present library is kept"),
         e},
        {"search finds by file name", "search", {{"query", "two"}}, none, 200,
         R"({"status":"ok","count":1,"results":[)" + songJson(2) + "]}", e},
        {"search with limit 0 searches for one song", "search", {{"limit", "0"}, {"query", ""}}, none, 200,
         R"({"status":"ok","count":1,"results":[)" + songJson(1) + "]}", e},
        {"search with a malformed limit", "search", {{"limit", "1.0"}, {"query", ""}}, none, 400,
         error("Invalid integer parameter: limit"), e},
        {"search without a query", "search", {}, none, 400, error("Missing parameter: query"), e},
        {"add_singer adds and records", "add_singer", {{"name", "Cy"}}, none, 200,
         R"({"status":"ok","singerId":3,"message":"Singer added"})",
         withFacts(withFacts(e, "2 Bob,;", "2 Bob,3 Cy,;"), "undo=0", "undo=1")},
        {"add_singer inside an open transaction is not done and reads nothing", "add_singer", {}, transactionOpen, 200,
         changed(false, "Singer was not added"), withFacts(e, "closed", "open")},
        {"add_singer without a name cancels its transaction", "add_singer", {}, none, 400,
         error("Missing parameter: name"), e},
        {"update_singer renames", "update_singer", {{"name", "Anna"}, {"singerId", "1"}}, none, 200,
         changed(true, "Singer updated"),
         withFacts(withFacts(withFacts(e, "1 Ann,", "1 Anna,"), "1 Ann 1", "1 Anna 1"), "undo=0", "undo=1")},
        {"update_singer to the same name changes nothing visible", "update_singer",
         {{"name", "Ann"}, {"singerId", "1"}}, none, 200, changed(false, "Singer updated"), e},
        {"update_singer of an unknown singer", "update_singer", {{"name", "Anna"}, {"singerId", "9"}}, none, 200,
         changed(false, "Singer updated"), e},
        {"update_singer reads the name first", "update_singer", {{"singerId", "1"}}, none, 400,
         error("Missing parameter: name"), e},
        {"update_singer with a malformed id", "update_singer", {{"name", "Anna"}, {"singerId", "+1"}}, none, 400,
         error("Invalid integer parameter: singerId"), e},
        {"delete_singer deletes with their entries", "delete_singer", {{"singerId", "2"}}, none, 200,
         changed(true, "Singer deleted"),
         withFacts(withFacts(e, "1 Ann,2 Bob,", "1 Ann,"), "1 Ann 1,2 Bob 2,; current=none; history=; playback=0 volume=0.85; undo=0",
                   "1 Ann 1,; current=none; history=; playback=0 volume=0.85; undo=1")},
        {"delete_singer of an unknown singer", "delete_singer", {{"singerId", "9"}}, none, 200,
         changed(false, "Singer deleted"), e},
        {"delete_singer without an id", "delete_singer", {}, none, 400, error("Missing parameter: singerId"), e},
        {"move_singer_before moves", "move_singer_before", {{"beforeSingerId", "1"}, {"singerId", "2"}}, none, 200,
         changed(true, "Singer moved"),
         withFacts(withFacts(e, "1 Ann,2 Bob,", "2 Bob,1 Ann,"), "undo=0", "undo=1")},
        {"move_singer_before without a before-id moves to the end", "move_singer_before", {{"singerId", "1"}}, none,
         200, changed(true, "Singer moved"), withFacts(withFacts(e, "1 Ann,2 Bob,", "2 Bob,1 Ann,"), "undo=0", "undo=1")},
        {"move_singer_before with a malformed before-id", "move_singer_before",
         {{"beforeSingerId", "x"}, {"singerId", "1"}}, none, 400, error("Invalid integer parameter: beforeSingerId"), e},
        {"move_singer_before of an unknown singer", "move_singer_before", {{"singerId", "9"}}, none, 200,
         changed(false, "Singer moved"), e},
        {"enqueue adds a singer and queues", "enqueue", {{"singer", "Dee"}, {"songId", "2"}}, none, 200,
         R"({"status":"ok","queueId":3,"message":"Song queued"})",
         withFacts(withFacts(withFacts(e, "2 Bob,;", "2 Bob,3 Dee,;"), "2 Bob 2,", "2 Bob 2,3 Dee 2,"), "undo=0",
                   "undo=1")},
        {"enqueue of an unknown song", "enqueue", {{"singer", "Dee"}, {"songId", "99"}}, none, 200,
         changed(false, "Song was not queued"), e},
        {"enqueue without a singer", "enqueue", {{"songId", "2"}}, none, 400, error("Missing parameter: singer"), e},
        {"enqueue_for_singer queues", "enqueue_for_singer", {{"singerId", "1"}, {"songId", "2"}}, none, 200,
         R"({"status":"ok","queueId":3,"message":"Song queued"})",
         withFacts(withFacts(e, "2 Bob 2,", "2 Bob 2,3 Ann 2,"), "undo=0", "undo=1")},
        {"enqueue_for_singer for an unknown singer", "enqueue_for_singer", {{"singerId", "9"}, {"songId", "2"}}, none,
         200, changed(false, "Song was not queued"), e},
        {"enqueue_for_singer reads the singer first", "enqueue_for_singer", {{"songId", "2"}}, none, 400,
         error("Missing parameter: singerId"), e},
        {"remove_queued_entry removes", "remove_queued_entry", {{"queueEntryId", "1"}}, none, 200,
         changed(true, "Queue entry removed"),
         withFacts(withFacts(e, "queue=1 Ann 1,2 Bob 2,", "queue=2 Bob 2,"), "undo=0", "undo=1")},
        {"remove_queued_entry of an unknown entry", "remove_queued_entry", {{"queueEntryId", "9"}}, none, 200,
         changed(false, "Queue entry removed"), e},
        {"remove_queued_entry with an id out of range", "remove_queued_entry", {{"queueEntryId", "2147483648"}}, none,
         400, error("Invalid integer parameter: queueEntryId"), e},
        {"move_queued_entry moves among the singer's entries", "move_queued_entry",
         {{"direction", "-1"}, {"queueEntryId", "3"}}, annHasTwoEntries, 200, changed(true, "Queue entry moved"),
         withFacts(withFacts(e, "queue=1 Ann 1,2 Bob 2,", "queue=3 Ann 2,2 Bob 2,1 Ann 1,"), "undo=0", "undo=1")},
        {"move_queued_entry with nowhere to go", "move_queued_entry", {{"direction", "1"}, {"queueEntryId", "2"}},
         none, 200, changed(false, "Queue entry moved"), e},
        {"move_queued_entry reads the direction first", "move_queued_entry", {{"queueEntryId", "1"}}, none, 400,
         error("Missing parameter: direction"), e},
        {"move_queued_entry_to_top moves to the singer's first place", "move_queued_entry_to_top",
         {{"queueEntryId", "3"}}, annHasTwoEntries, 200, changed(true, "Queue entry moved"),
         withFacts(withFacts(e, "queue=1 Ann 1,2 Bob 2,", "queue=3 Ann 2,2 Bob 2,1 Ann 1,"), "undo=0", "undo=1")},
        {"move_queued_entry_to_top without an id", "move_queued_entry_to_top", {}, none, 400,
         error("Missing parameter: queueEntryId"), e},
        {"move_queued_entry_to_singer_before hands the entry over", "move_queued_entry_to_singer_before",
         {{"beforeQueueEntryId", "2"}, {"singerId", "2"}, {"queueEntryId", "1"}}, none, 200,
         changed(true, "Queue entry reassigned"),
         withFacts(withFacts(e, "queue=1 Ann 1,2 Bob 2,", "queue=1 Bob 1,2 Bob 2,"), "undo=0", "undo=1")},
        {"move_queued_entry_to_singer_before to an unknown singer", "move_queued_entry_to_singer_before",
         {{"singerId", "9"}, {"queueEntryId", "1"}}, none, 200, changed(false, "Queue entry reassigned"), e},
        {"move_queued_entry_to_singer_before reads the singer before the entry", "move_queued_entry_to_singer_before",
         {{"queueEntryId", "1"}}, none, 400, error("Missing parameter: singerId"), e},
        {"activate_queued_entry puts it on stage", "activate_queued_entry", {{"queueEntryId", "2"}}, none, 200,
         changed(true, "Queue entry activated"),
         withFacts(withFacts(e, "queue=1 Ann 1,2 Bob 2,", "queue=1 Ann 1,"), "current=none", "current=2 Bob 2")},
        {"activate_queued_entry of an unknown entry", "activate_queued_entry", {{"queueEntryId", "9"}}, none, 200,
         changed(false, "Queue entry activated"), e},
        {"activate_queued_entry without an id", "activate_queued_entry", {}, none, 400,
         error("Missing parameter: queueEntryId"), e},
        {"advance takes the queue's first entry", "advance", {}, none, 200, changed(true, "Advanced rotation"),
         withFacts(withFacts(e, "queue=1 Ann 1,2 Bob 2,", "queue=2 Bob 2,"), "current=none", "current=1 Ann 1")},
        {"advance with an empty queue", "advance", {}, emptyQueue, 200, changed(false, "Advanced rotation"),
         withFacts(e, "queue=1 Ann 1,2 Bob 2,", "queue=")},
        {"advance_for_singer takes the singer's entry", "advance_for_singer", {{"singerId", "2"}}, none, 200,
         changed(true, "Advanced singer"),
         withFacts(withFacts(e, "queue=1 Ann 1,2 Bob 2,", "queue=1 Ann 1,"), "current=none", "current=2 Bob 2")},
        {"advance_for_singer for an unknown singer", "advance_for_singer", {{"singerId", "9"}}, none, 200,
         changed(false, "Advanced singer"), e},
        {"advance_for_singer without an id", "advance_for_singer", {}, none, 400, error("Missing parameter: singerId"),
         e},
        {"previous brings back the last played entry", "previous", {}, playedFirst, 200,
         changed(true, "Restored previous item"), withFacts(e, "current=none", "current=3 Ann 1")},
        {"previous with no history", "previous", {}, none, 200, changed(false, "Restored previous item"), e},
        {"reset_event empties the event and the history", "reset_event", {}, singerAddedUndoably, 200,
         changed(true, "Event reset"), "songs=2; singers=; queue=; current=none; history=; playback=0 volume=0.85; undo=0 closed"},
        {"restore_current puts a song on stage", "restore_current", {{"singerId", "1"}, {"songId", "2"}}, none, 200,
         changed(true, "Current restored"), withFacts(e, "current=none", "current=3 Ann 2")},
        {"restore_current of an unknown song", "restore_current", {{"singerId", "1"}, {"songId", "99"}}, none, 200,
         changed(false, "Current restored"), e},
        {"restore_current reads the singer first", "restore_current", {{"songId", "2"}}, none, 400,
         error("Missing parameter: singerId"), e},
        {"restore_history_entry keeps the exact time", "restore_history_entry",
         {{"playedAt", "1734412345.123456"}, {"singer", "Ann"}, {"singerId", "1"}, {"songId", "1"}}, none, 200,
         changed(true, "History restored"), withFacts(e, "history=", "history=1 Ann 1 1734412345.123456,")},
        {"restore_history_entry reads a hexadecimal time", "restore_history_entry",
         {{"playedAt", " 0x1p4"}, {"singer", "Ann"}, {"singerId", "1"}, {"songId", "1"}}, none, 200,
         changed(true, "History restored"), withFacts(e, "history=", "history=1 Ann 1 16,")},
        {"restore_history_entry without parameters names playedAt", "restore_history_entry", {}, none, 400,
         error("Missing parameter: playedAt"), e},
        {"restore_history_entry with only playedAt names singer", "restore_history_entry", {{"playedAt", "1"}}, none,
         400, error("Missing parameter: singer"), e},
        {"replay_history_entry puts the played song on stage", "replay_history_entry",
         {{"singerId", "2"}, {"historyEntryId", "1"}}, playedFirst, 200, changed(true, "History replayed"),
         withFacts(played, "current=none", "current=3 Bob 1")},
        {"replay_history_entry of an unknown entry", "replay_history_entry",
         {{"singerId", "2"}, {"historyEntryId", "9"}}, none, 200, changed(false, "History replayed"), e},
        {"replay_history_entry reads the singer first", "replay_history_entry", {{"historyEntryId", "1"}}, none, 400,
         error("Missing parameter: singerId"), e},
        {"clear_current clears the stage", "clear_current", {}, activateFirst, 200, changed(true, "Current cleared"),
         withFacts(e, "queue=1 Ann 1,2 Bob 2,", "queue=2 Bob 2,")},
        {"clear_current with nothing on stage still answers true", "clear_current", {}, none, 200,
         changed(true, "Current cleared"), e},
        {"clear_queue empties the queue", "clear_queue", {}, none, 200, changed(true, "Queue cleared"),
         withFacts(e, "queue=1 Ann 1,2 Bob 2,", "queue=")},
        {"play with a current entry plays", "play", {}, activateFirst, 200, changed(true, "Playback started"),
         withFacts(withFacts(withFacts(e, "queue=1 Ann 1,2 Bob 2,", "queue=2 Bob 2,"), "current=none", "current=1 Ann 1"),
                   "playback=0", "playback=1")},
        {"play with nothing on stage leaves the status", "play", {}, none, 200, changed(false, "Playback started"), e},
        {"pause answers true", "pause", {}, none, 200, changed(true, "Playback paused"), e},
        {"stop answers true", "stop", {}, none, 200, changed(true, "Playback stopped"), e},
        {"set_music_volume sets", "set_music_volume", {{"value", "0.5"}}, none, 200, changed(true, "Music volume set"),
         withFacts(e, "volume=0.85", "volume=0.5")},
        {"set_music_volume clamps", "set_music_volume", {{"value", "1e3"}}, none, 200,
         changed(true, "Music volume set"), withFacts(e, "volume=0.85", "volume=1")},
        {"set_music_volume without a value", "set_music_volume", {}, none, 400, error("Missing parameter: value"), e},
        {"operator_history_begin opens", "operator_history_begin", {}, none, 200,
         changed(true, "Operator transaction opened"), withFacts(e, "closed", "open")},
        {"operator_history_begin inside a transaction", "operator_history_begin", {}, transactionOpen, 200,
         changed(false, "Operator transaction opened"), withFacts(e, "closed", "open")},
        {"operator_history_commit without a change", "operator_history_commit", {}, transactionOpen, 200,
         changed(false, "Operator transaction committed"), e},
        {"operator_history_commit without a transaction", "operator_history_commit", {}, none, 200,
         changed(false, "Operator transaction committed"), e},
        {"operator_history_cancel closes", "operator_history_cancel", {}, transactionOpen, 200,
         changed(true, "Operator transaction cancelled"), e},
        {"operator_history_undo undoes", "operator_history_undo", {}, singerAddedUndoably, 200,
         changed(true, "Undo applied"), e},
        {"operator_history_undo with nothing to undo", "operator_history_undo", {}, none, 200,
         changed(false, "Undo applied"), e},
        {"operator_history_redo redoes", "operator_history_redo", {}, singerAddedThenUndone, 200,
         changed(true, "Redo applied"), withFacts(withFacts(e, "2 Bob,;", "2 Bob,3 Cy,;"), "undo=0", "undo=1")},
        {"operator_history_redo with nothing to redo", "operator_history_redo", {}, none, 200,
         changed(false, "Redo applied"), e},
        {"operator_history_clear forgets", "operator_history_clear", {}, singerAddedUndoably, 200,
         changed(true, "Operator history cleared"), withFacts(e, "2 Bob,;", "2 Bob,3 Cy,;")},
        {"a name written differently is unknown", "State", {}, none, 404, error("Unknown operation: State"), e},
        {"the empty name is unknown", "", {}, none, 404, error("Unknown operation: "), e},
        {"an unknown name with bytes that are not UTF-8", "add\xFF", {}, none, 404,
         error("Unknown operation: add\xEF\xBF\xBD"), e},
    };
}

TEST(OperationDispatch, EveryOperationMainPathAndRefusals)
{
    TempDir dir;
    writeFile(dir / "lib/Artist - Three.mp3", mp3Bytes());
    writeFile(dir / "lib/Artist - Four.mp3", mp3Bytes());
    fs::create_directories(dir / "empty");
    std::vector<std::string> documents;
    for (const Case& row : sessionCases()) {
        SCOPED_TRACE(row.row);
        Session session;
        OperatorHistory history(kMaxOperatorHistoryActions);
        const OperationResult result = run(row, dir, session, history);
        EXPECT_EQ(result.statusCode, row.wantCode);
        EXPECT_EQ(result.status, row.wantCode == 200 ? "ok" : "error");
        EXPECT_EQ(result.json, row.wantJson);
        EXPECT_EQ(facts(session, &history), row.wantFacts);
        EXPECT_EQ(result.diagnostics.rejected, 0u);
        documents.push_back(result.json);
    }
    expectJson(documents);
}

TEST(OperationDispatch, CatalogueIsCoveredByTheTable)
{
    std::vector<std::string> covered;
    for (const Case& row : sessionCases()) {
        covered.emplace_back(row.name);
    }
    for (const std::string& name : coreOperationNames()) {
        const bool hostDelegated = operationThreadingClass(name) == 4;
        const bool listed = std::find(covered.begin(), covered.end(), name) != covered.end();
        // "state", "operations" and the probe have tests of their own.
        const bool own = name == "state" || name == "operations" || name == "performance_probe";
        EXPECT_TRUE(hostDelegated || listed || own) << name;
    }
}

TEST(OperationDispatch, ResultFieldsFollowTheBuilders)
{
    Session session;
    event(session);
    OperatorHistory history(kMaxOperatorHistoryActions);
    const OperationResult added = dispatchCoreOperation(session, &history, {"add_singer", {{"name", "Cy"}}});
    EXPECT_EQ(added.message, "Singer added");
    EXPECT_EQ(added.fields, (std::unordered_map<std::string, std::string>{{"message", "Singer added"}, {"singerId", "3"}}));
    const OperationResult found = dispatchCoreOperation(session, nullptr, {"search", {{"query", ""}}});
    EXPECT_EQ(found.fields, (std::unordered_map<std::string, std::string>{{"message", "Search completed"}, {"count", "2"}}));
    const OperationResult moved = dispatchCoreOperation(session, nullptr, {"move_singer_before", {{"singerId", "9"}}});
    EXPECT_EQ(moved.fields, (std::unordered_map<std::string, std::string>{{"message", "Singer moved"}, {"changed", "false"}}));
    const OperationResult missing = dispatchCoreOperation(session, nullptr, {"search", {}});
    EXPECT_EQ(missing.message, "Missing parameter: query");
    EXPECT_EQ(missing.fields, (std::unordered_map<std::string, std::string>{{"message", "Missing parameter: query"}}));
    expectJson({added.json, found.json, moved.json, missing.json});
}

TEST(OperationDispatch, WithoutAHistoryTrackedActionsSimplyRunAndHistoryNamesAreUnknown)
{
    std::vector<std::string> documents;
    struct Row {
        const char* row;
        OperationRequest request;
        std::int32_t wantCode;
        std::string wantJson;
    };
    const Row rows[] = {
        {"add_singer adds", {"add_singer", {{"name", "Cy"}}}, 200,
         R"({"status":"ok","singerId":3,"message":"Singer added"})"},
        {"update_singer to the same name is a change for the session", {"update_singer", {{"name", "Ann"}, {"singerId", "1"}}},
         200, changed(true, "Singer updated")},
        {"reset_event still succeeds", {"reset_event", {}}, 200, changed(true, "Event reset")},
        {"operator_history_undo is unknown", {"operator_history_undo", {}}, 404,
         error("Unknown operation: operator_history_undo")},
        {"operator_history_begin is unknown", {"operator_history_begin", {}}, 404,
         error("Unknown operation: operator_history_begin")},
        {"operator_history_clear is unknown", {"operator_history_clear", {}}, 404,
         error("Unknown operation: operator_history_clear")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.row);
        Session session;
        event(session);
        const OperationResult result = dispatchCoreOperation(session, nullptr, row.request);
        EXPECT_EQ(result.statusCode, row.wantCode);
        EXPECT_EQ(result.json, row.wantJson);
        documents.push_back(result.json);
    }
    expectJson(documents);
}

TEST(OperationDispatch, HostDelegatedNamesAreNotCarriedOutByTheCore)
{
    std::vector<std::string> documents;
    std::size_t count = 0;
    for (const std::string& name : coreOperationNames()) {
        if (operationThreadingClass(name) != 4) {
            continue;
        }
        ++count;
        Session session;
        const OperationResult result = dispatchCoreOperation(session, nullptr, {name, {}});
        EXPECT_EQ(result.statusCode, 404) << name;
        EXPECT_EQ(result.json, error("Unknown operation: " + name));
        documents.push_back(result.json);
    }
    EXPECT_EQ(count, 25u);
    expectJson(documents);
}

TEST(OperationDispatch, OperationsListsTheCatalogue)
{
    std::vector<std::string> documents;
    Session session;
    const OperationResult result = dispatchCoreOperation(session, nullptr, {"operations", {{"ignored", "x"}}});
    EXPECT_EQ(result.statusCode, 200);
    EXPECT_EQ(result.message, "Operations listed");
    const nlohmann::json document = nlohmann::json::parse(result.json);
    EXPECT_EQ(document.size(), 2u);
    EXPECT_EQ(document.at("status"), "ok");
    EXPECT_EQ(document.at("operations").get<std::vector<std::string>>(), coreOperationNames());
    EXPECT_TRUE(result.json.starts_with(R"({"status":"ok","operations":["state","operations","add_song",)"));
    EXPECT_TRUE(result.json.ends_with(R"("operator_history_redo","operator_history_clear"]})"));
    documents.push_back(result.json);
    expectJson(documents);
}

TEST(OperationDispatch, SearchLimitIsClampedTo250)
{
    Session session;
    for (int at = 0; at < 300; ++at) {
        std::string path = "/m/s";
        path += std::to_string(1000 + at);
        path += ".mp3";
        session.addSong(song(path, "S"));
    }
    struct Row {
        const char* row;
        Parameters parameters;
        std::size_t wantCount;
    };
    const Row rows[] = {
        {"no limit searches for 100", {{"query", "s"}}, 100},
        {"limit 1000 searches for 250", {{"limit", "1000"}, {"query", "s"}}, 250},
        {"limit -5 searches for one", {{"limit", "-5"}, {"query", "s"}}, 1},
        {"limit 7 searches for 7", {{"limit", "7"}, {"query", "s"}}, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.row);
        OperationRequest request{"search", {row.parameters.begin(), row.parameters.end()}};
        const OperationResult result = dispatchCoreOperation(session, nullptr, request);
        EXPECT_EQ(result.fields.at("count"), std::to_string(row.wantCount));
        EXPECT_EQ(nlohmann::json::parse(result.json).at("results").size(), row.wantCount);
    }
}

TEST(OperationDispatch, InadmissibleRequestsCarryTheirDiagnostics)
{
    std::vector<std::string> documents;
    struct Row {
        const char* row;
        OperationRequest request;
        // The first failure: reason, length, expected, actual.
        std::array<std::uint64_t, 4> wantFirst;
    };
    const Row rows[] = {
        {"an empty key", {"state", {{"", "x"}}}, {2, 0, 1, 0}},
        {"a name of 129 bytes", {std::string(129, 'a'), {}}, {6, 129, 128, 129}},
        {"a key of 129 bytes", {"state", {{std::string(129, 'k'), "x"}}}, {6, 129, 128, 129}},
        {"a value of 32769 bytes", {"state", {{"k", std::string(32769, 'v')}}}, {6, 32769, 32768, 32769}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.row);
        Session session;
        const OperationResult result = dispatchCoreOperation(session, nullptr, row.request);
        EXPECT_EQ(result.statusCode, 400);
        EXPECT_EQ(result.message, "Invalid command bytes or size");
        EXPECT_EQ(result.diagnostics.rejected, 1u);
        EXPECT_EQ(result.diagnostics.first.target, 31u);
        EXPECT_EQ((std::array<std::uint64_t, 4>{result.diagnostics.first.reason, result.diagnostics.first.length,
                                                result.diagnostics.first.expected, result.diagnostics.first.actual}),
                  row.wantFirst);
        const std::string diagnostics = primitiveDiagnosticsJson(result.diagnostics);
        EXPECT_EQ(result.json, R"({"status":"error","message":"Invalid command bytes or size","primitiveDiagnostics":)" +
                                   diagnostics + "}");
        EXPECT_EQ(result.fields.at("primitiveDiagnostics"), diagnostics);
        documents.push_back(result.json);
    }
    expectJson(documents);
}

TEST(OperationDispatch, ReaderRejectionsCarryDiagnosticsIntoTheReply)
{
    std::vector<std::string> documents;
    struct Row {
        const char* row;
        OperationRequest request;
        std::string wantMessage;
        std::uint32_t wantTarget;
    };
    const Row rows[] = {
        {"a number that is not finite", {"set_music_volume", {{"value", "nan"}}}, "Invalid number parameter: value", 32},
        {"an overflowing exponent", {"set_music_volume", {{"value", "1e999"}}}, "Invalid number parameter: value", 32},
        {"a decimal comma", {"set_music_volume", {{"value", "0,5"}}}, "Invalid number parameter: value", 32},
        {"an unsigned size with a sign", {"performance_probe", {{"writeBytes", "-1"}}},
         "Invalid unsigned integer parameter: writeBytes", 1},
        {"a boolean written with a capital", {"performance_probe", {{"skipWriteTest", "True"}}},
         "Invalid boolean parameter: skipWriteTest", 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.row);
        Session session;
        const OperationResult result = dispatchCoreOperation(session, nullptr, row.request);
        EXPECT_EQ(result.statusCode, 400);
        EXPECT_EQ(result.message, row.wantMessage);
        EXPECT_EQ(result.diagnostics.rejected, 1u);
        EXPECT_EQ(result.diagnostics.first.target, row.wantTarget);
        EXPECT_TRUE(result.json.ends_with(",\"primitiveDiagnostics\":" + primitiveDiagnosticsJson(result.diagnostics) + "}"));
        documents.push_back(result.json);
    }
    expectJson(documents);
}

TEST(OperationDispatch, DiagnosticsMergeIntoTheCallersScope)
{
    PrimitiveDiagnostics outer{};
    {
        PrimitiveDiagnosticScope scope(outer);
        Session session;
        dispatchCoreOperation(session, nullptr, {"state", {{"", ""}}});
    }
    EXPECT_EQ(outer.rejected, 1u);
    EXPECT_EQ(outer.first.target, 31u);
}

TEST(OperationDispatch, PathParametersMustBeUtf8)
{
    std::vector<std::string> documents;
    Session session;
    const OperationResult result =
        dispatchCoreOperation(session, nullptr, {"performance_probe", {{"diagnosticsDirectory", "/tmp/\xFF"}}});
    EXPECT_EQ(result.statusCode, 400);
    EXPECT_EQ(result.json, error("Invalid UTF-8 path parameter: diagnosticsDirectory"));
    documents.push_back(result.json);
    expectJson(documents);
}

TEST(OperationDispatch, ExceptionsBecomeResults)
{
    std::vector<std::string> documents;
    TempDir dir;
    Session session;
    const OperationResult missing =
        dispatchCoreOperation(session, nullptr, {"scan_folder", {{"folderPath", (dir / "missing").string()}}});
    EXPECT_EQ(missing.statusCode, 400);
    EXPECT_EQ(missing.status, "error");
    EXPECT_FALSE(missing.message.empty());
    EXPECT_EQ(missing.json, error(missing.message));
    documents.push_back(missing.json);
    expectJson(documents);
}

TEST(OperationDispatch, HostHandlers)
{
    std::vector<std::string> documents;
    OperationResult canned = makeOk("Filler playing");
    canned.json = R"({"status":"ok","filler":true})";
    canned.statusCode = 202;
    const OperationHostHandlers handlers = {
        {"filler_play", [&](const OperationRequest&) { return canned; }},
        {"state", [](const OperationRequest& request) { return makeOk("host state of " + request.name); }},
        {"app_show_window", [](const OperationRequest&) -> OperationResult { throw std::runtime_error("No window"); }},
        {"app_hide_window", [](const OperationRequest&) -> OperationResult { throw 7; }},
        {"app_focus_window", OperationHostHandler()},
    };
    struct Row {
        const char* row;
        OperationRequest request;
        std::int32_t wantCode;
        std::string wantMessage;
        std::string wantJson;
    };
    const Row rows[] = {
        {"a handler's result comes back unchanged", {"filler_play", {}}, 202, "Filler playing",
         R"({"status":"ok","filler":true})"},
        {"a handler under a core name replaces the operation", {"state", {}}, 200, "host state of state", ""},
        {"without a handler the core answers", {"filler_pause", {}}, 404, "Unknown operation: filler_pause",
         error("Unknown operation: filler_pause")},
        {"a core operation without a handler runs", {"add_singer", {{"name", "Cy"}}}, 200, "Singer added",
         R"({"status":"ok","singerId":1,"message":"Singer added"})"},
        {"a standard exception becomes 400", {"app_show_window", {}}, 400, "No window", error("No window")},
        {"any other failure becomes 500", {"app_hide_window", {}}, 500, "Shell operation failed",
         error("Shell operation failed")},
        {"an empty handler counts as a standard exception", {"app_focus_window", {}}, 400, "bad_function_call",
         error("bad_function_call")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.row);
        Session session;
        const OperationResult result = dispatchCoreOperation(session, nullptr, row.request, handlers);
        EXPECT_EQ(result.statusCode, row.wantCode);
        EXPECT_EQ(result.message, row.wantMessage);
        EXPECT_EQ(result.json, row.wantJson);
        EXPECT_EQ(result.diagnostics.rejected, 0u);
        documents.push_back(result.json.empty() ? "{}" : result.json);
    }

    Session session;
    const OperationResult refused = dispatchCoreOperation(session, nullptr, {"filler_play", {{"", "x"}}}, handlers);
    EXPECT_EQ(refused.statusCode, 400);
    EXPECT_EQ(refused.message, "Invalid command bytes or size");
    EXPECT_EQ(refused.diagnostics.rejected, 1u);
    EXPECT_TRUE(refused.json.ends_with(",\"primitiveDiagnostics\":" + primitiveDiagnosticsJson(refused.diagnostics) + "}"));
    documents.push_back(refused.json);
    expectJson(documents);
}

TEST(OperationDispatch, ProbeRunsThroughTheDispatcher)
{
    std::vector<std::string> documents;
    TempDir dir;
    Session session;
    const OperationRequest request{"performance_probe",
                                   {{"diagnosticsDirectory", (dir / "reports").string()},
                                    {"targetDirectory", (dir / "target").string()},
                                    {"writeBytes", "1048576"},
                                    {"blockBytes", "65536"},
                                    {"skipWriteTest", "yes"}}};
    const OperationResult result = dispatchCoreOperation(session, nullptr, request);
    ASSERT_EQ(result.statusCode, 200) << result.json;
    EXPECT_EQ(result.status, "ok");
    EXPECT_EQ(result.message, "Performance probe completed");
    const std::string report = (dir / "reports/dated-timings.json").string();
    EXPECT_EQ(result.fields, (std::unordered_map<std::string, std::string>{
                                 {"message", "Performance probe completed"}, {"exportedPath", report}}));
    EXPECT_EQ(testing::readFile(report), result.json + "\n");
    const nlohmann::json document = nlohmann::json::parse(result.json);
    EXPECT_EQ(document.at("configuration"), nlohmann::json::parse(R"({"writeBytes":1048576,"blockBytes":65536,"skipWriteTest":true})"));
    EXPECT_EQ(document.at("targetDirectory"), (dir / "target").string());
    documents.push_back(result.json);
    expectJson(documents);
}

TEST(OperationDispatch, FullProbeRunUnderADecimalCommaLocaleGivesJson)
{
    testing::ProcessLocale locale("de_DE.UTF-8");
    ASSERT_TRUE(locale.active()) << "de_DE.UTF-8 is generated by scripts/setup";
    TempDir dir;
    Session session;
    const OperationResult result = dispatchCoreOperation(session, nullptr,
                                                         {"performance_probe",
                                                          {{"diagnosticsDirectory", (dir / "reports").string()},
                                                           {"targetDirectory", (dir / "target").string()},
                                                           {"writeBytes", "0"},
                                                           {"blockBytes", "1"}}});
    ASSERT_EQ(result.statusCode, 200) << result.json;
    expectJson({result.json});
    const nlohmann::ordered_json document = nlohmann::ordered_json::parse(result.json);
    std::vector<std::string> members;
    for (auto it = document.begin(); it != document.end(); ++it) {
        members.push_back(it.key());
    }
    EXPECT_EQ(members, (std::vector<std::string>{"status", "message", "kind", "schemaVersion", "platform", "summary",
                                                 "exportedPath", "archivedPath", "diagnosticsDirectory",
                                                 "targetDirectory", "configuration", "memory", "disk", "metrics"}));
    EXPECT_EQ(document.at("configuration").at("writeBytes"), 1048576);
    EXPECT_EQ(document.at("configuration").at("blockBytes"), 65536);
    EXPECT_EQ(document.at("metrics").size(), 5u);
    EXPECT_EQ(document.at("summary").at("payloadLabel"), "1 MiB");
}

TEST(OperationDispatch, ProbeFailureKeepsTheProbesOwnCode)
{
    std::vector<std::string> documents;
    TempDir dir;
    fs::create_directories(dir / "reports");
    // The report name taken by a folder: the export cannot replace it.
    fs::create_directories(dir / "reports/dated-timings.json/inside");
    Session session;
    const OperationResult result = dispatchCoreOperation(
        session, nullptr,
        {"performance_probe", {{"diagnosticsDirectory", (dir / "reports").string()}, {"skipWriteTest", "1"}}});
    EXPECT_EQ(result.statusCode, 500);
    EXPECT_EQ(result.status, "error");
    EXPECT_EQ(result.message, "Performance probe completed but export failed");
    EXPECT_EQ(result.fields, (std::unordered_map<std::string, std::string>{
                                 {"message", "Performance probe completed but export failed"}}));
    EXPECT_EQ(nlohmann::json::parse(result.json).at("status"), "error");
    documents.push_back(result.json);
    expectJson(documents);
}

} // namespace
} // namespace fenk::core
