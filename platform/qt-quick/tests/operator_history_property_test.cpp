#include "platform/qt-quick/operator_history.h"
#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/tests/event_editing_test_support.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"

#include "core/api/fenk_api.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace testing_support;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

// Everything an operator sees of the event that undo and redo put back.
struct Visible {
    std::vector<std::pair<int, std::string>> singers;
    // id, singer id, song id, partner ids
    std::vector<std::tuple<int, int, int, std::vector<int>>> queue;
    QHash<int, QString> states;
    QHash<int, qint64> singerTimes;
    QHash<int, qint64> queueTimes;
    int selected = -1;

    friend bool operator==(const Visible&, const Visible&) = default;
};

Visible visibleOf(State& state)
{
    fenk_core* core = coreOf(state);
    Visible v;
    for (int i = 0; i < fenk_singer_count(core); ++i)
        v.singers.emplace_back(fenk_singer_id(core, i), fenk_singer_name(core, i));
    for (int i = 0; i < fenk_queue_count(core); ++i) {
        std::vector<int> partners;
        for (int slot = 0; slot < 4 && fenk_queue_partner_id(core, i, slot) > 0; ++slot)
            partners.push_back(fenk_queue_partner_id(core, i, slot));
        v.queue.emplace_back(fenk_queue_id(core, i), fenk_queue_singer_id(core, i), fenk_queue_song_id(core, i), partners);
    }
    v.states = Access::singerShell(state).singerStates;
    v.singerTimes = Access::event(state).singerArrivalMs;
    v.queueTimes = Access::singerShell(state).queueEntryTimes;
    v.selected = state.selectedSingerIndex();
    return v;
}

std::string describe(const Visible& v)
{
    std::ostringstream out;
    out << "singers";
    for (const auto& [id, name] : v.singers)
        out << ' ' << id << '=' << name << '(' << v.states.value(id).toStdString() << ',' << v.singerTimes.value(id) << ')';
    out << " | queue";
    for (const auto& [id, singer, song, partners] : v.queue) {
        out << ' ' << id << ':' << singer << '/' << song << '@' << v.queueTimes.value(id);
        for (const int partner : partners)
            out << '+' << partner;
    }
    out << " | times " << v.singerTimes.size() << '/' << v.queueTimes.size() << " | selected " << v.selected;
    return out.str();
}

// Empty when the two layers agree with the core's counts and no untracked
// count is negative; otherwise what is wrong.
std::string layersDisagree(State& state)
{
    const FenkOperatorHistoryState& h = Access::history(state);
    fenk_core* core = coreOf(state);
    std::ostringstream out;
    if (h.untrackedCoreUndoCount < 0 || h.untrackedCoreRedoCount < 0)
        out << "negative untracked count " << h.untrackedCoreUndoCount << '/' << h.untrackedCoreRedoCount << "; ";
    if (trackedCoreActions(h.undoActions) + h.untrackedCoreUndoCount != fenk_operator_history_undo_count(core))
        out << "undo layers disagree with the core's " << fenk_operator_history_undo_count(core) << "; ";
    if (trackedCoreActions(h.redoActions) + h.untrackedCoreRedoCount != fenk_operator_history_redo_count(core))
        out << "redo layers disagree with the core's " << fenk_operator_history_redo_count(core) << "; ";
    return out.str();
}

// One random operator step of the singer and queue edits, undo or redo; its
// description goes to `log` so a failing script can be replayed by reading.
void randomStep(State& state, const QList<int>& songs, std::mt19937& rng, std::string& log)
{
    fenk_core* core = coreOf(state);
    const auto pick = [&](int bound) { return bound <= 0 ? 0 : std::uniform_int_distribution<int>(0, bound - 1)(rng); };
    const int singers = fenk_singer_count(core);
    const int queued = fenk_queue_count(core);
    const auto someIds = [&] {
        QVariantList ids;
        const int n = 1 + pick(3);
        for (int i = 0; i < n && queued > 0; ++i)
            ids.append(fenk_queue_id(core, pick(queued)));
        return ids;
    };
    const int step = pick(17);
    log += std::to_string(step) + ' ';
    switch (step) {
    // A name already in the rotation selects that singer without an action,
    // which no undo can put back: every added name is new.
    case 0: state.addSinger(u"Singer %1"_s.arg(log.size())); break;
    case 1: state.renameSinger(pick(singers), u"Name %1"_s.arg(pick(4))); break;
    case 2: state.deleteSinger(pick(singers)); break;
    case 3: state.moveSinger(pick(singers), pick(2) ? 1 : -1); break;
    case 4: state.moveSingerBefore(pick(singers), pick(singers + 1)); break;
    case 5: state.updateSingerState(pick(singers), QStringList{u"Ready"_s, u"Away"_s, u"Skipped"_s}.at(pick(3))); break;
    case 6: state.queueSongById(songs.at(pick(static_cast<int>(songs.size()))), pick(singers)); break;
    case 7: {
        QList<int> ids;
        for (int i = 0, n = 1 + pick(3); i < n; ++i)
            ids.append(songs.at(pick(static_cast<int>(songs.size()))));
        state.queueSongIdsForSinger(ids, singers > 0 ? fenk_singer_id(core, pick(singers)) : 0, false, false, false);
        break;
    }
    case 8: state.moveQueueEntry(pick(queued), pick(2) ? 1 : -1); break;
    case 9: state.moveQueueEntries(someIds(), pick(2) ? 1 : -1); break;
    case 10: state.moveQueueEntriesBefore(someIds(), pick(queued + 1)); break;
    case 11:
        if (pick(2))
            state.moveQueueEntryToSinger(pick(queued), pick(singers));
        else
            state.moveQueueEntriesToTop(someIds());
        break;
    case 12:
        if (pick(2))
            state.removeQueueEntry(pick(queued));
        else
            state.removeQueueEntries(someIds());
        break;
    case 13: {
        QVariantList partners;
        for (int i = 0, n = pick(3); i < n && singers > 0; ++i)
            partners.append(fenk_singer_id(core, pick(singers)));
        state.setQueuedPerformancePartners(queued > 0 ? fenk_queue_id(core, pick(queued)) : 0, partners);
        break;
    }
    case 14:
    case 15: state.undo(); break;
    default: state.redo(); break;
    }
}

// The 2,000 scripts run in shards of their own, so that they share the
// machine's cores: every save of the settings that an edit makes is part of
// each step.
constexpr int kScripts = 2000;
constexpr int kShards = 8;

class OperatorHistoryProperty : public testing::TestWithParam<int> {};

TEST_P(OperatorHistoryProperty, UndoingEverythingRestoresTheFirstStateAndRedoingItTheLast)
{
    constexpr int kSteps = 24;
    // One state for every script: each starts from an emptied event.
    State state;
    fenk_core* core = coreOf(state);
    QList<int> songs;
    for (int i = 0; i < 5; ++i)
        songs.append(addSongAt(state, u"/m/X - Song %1.mp3"_s.arg(i)));
    for (int script = GetParam(); script < kScripts; script += kShards) {
        fenk_reset_event(core);
        Access::singerShell(state) = {};
        Access::event(state).singerArrivalMs.clear();
        Access::event(state).selectedSingerIndex = -1;
        for (const char* name : {"Ann", "Bob", "Cat"})
            fenk_add_singer(core, name);
        fenk_enqueue_for_singer(core, songs.at(0), fenk_singer_id(core, 0));
        fenk_enqueue_for_singer(core, songs.at(1), fenk_singer_id(core, 1));
        Access::rotationSettings(state).singerRotationInsertMode = script % 2 ? u"fair"_s : u"end"_s;
        state.clearOperatorHistory();
        state.refresh();
        const Visible first = visibleOf(state);

        std::mt19937 rng(static_cast<unsigned>(script));
        std::string log;
        for (int i = 0; i < kSteps; ++i) {
            randomStep(state, songs, rng, log);
            const std::string wrong = layersDisagree(state);
            ASSERT_TRUE(wrong.empty()) << "script " << script << " after steps " << log << ": " << wrong;
        }
        const auto& history = Access::history(state);
        while (!history.redoActions.isEmpty()) {
            const int before = static_cast<int>(history.redoActions.size());
            state.redo();
            ASSERT_LT(history.redoActions.size(), before) << "script " << script << " steps " << log << ": "
                                                           << state.status().toStdString();
        }
        const Visible last = visibleOf(state);
        while (!history.undoActions.isEmpty()) {
            const int before = static_cast<int>(history.undoActions.size());
            state.undo();
            ASSERT_LT(history.undoActions.size(), before) << "script " << script << " steps " << log << ": "
                                                           << state.status().toStdString();
            ASSERT_TRUE(layersDisagree(state).empty()) << "script " << script;
        }
        ASSERT_TRUE(visibleOf(state) == first) << "undo all, script " << script << " steps " << log
                                             << "\n got  " << describe(visibleOf(state)) << "\n want " << describe(first);
        while (!history.redoActions.isEmpty())
            state.redo();
        ASSERT_TRUE(visibleOf(state) == last) << "redo all, script " << script << " steps " << log
                                            << "\n got  " << describe(visibleOf(state)) << "\n want " << describe(last);
        ASSERT_TRUE(layersDisagree(state).empty()) << "script " << script;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, OperatorHistoryProperty, testing::Range(0, kShards));

} // namespace
} // namespace fenk::qtquick
