#include "platform/qt-quick/operator_history.h"
#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/remote_singer_names.h"
#include "platform/qt-quick/singer_rotation_plans.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/settings_store_isolation.h"
#include "platform/qt-quick/workflow_automation.h"

#include "core/api/fenk_api.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

// The venue store of the profile subsystem as the singer operations reach it
// through its seam: one profile "p1" with one venue "v1" whose saved state
// outlives the operator states that use it, as the stored profiles outlive
// one night's process.
struct VenueStore {
    QJsonObject repository;
    bool active = true;
    int stores = 0;
};

// Answers the profile operations from a venue store and records every other
// operation handed to any seam.
class Seams {
public:
    Seams(State& state, VenueStore& store) : m_state(state), m_store(store)
    {
        for (std::size_t i = 0; i < kFenkOperatorFeatureCount; ++i) {
            m_seams[i] = std::make_unique<Seam>(*this);
            state.setFeatureSeam(static_cast<FenkOperatorFeature>(i), m_seams[i].get());
        }
        Access::profiles(state).selectedDJProfileId = u"p1"_s;
    }
    // The state's destructor still hands operations over; seams that go
    // first take themselves back.
    ~Seams()
    {
        for (std::size_t i = 0; i < kFenkOperatorFeatureCount; ++i)
            m_state.setFeatureSeam(static_cast<FenkOperatorFeature>(i), nullptr);
    }
    Seams(const Seams&) = delete;
    Seams& operator=(const Seams&) = delete;

    int count(const std::string& operation) const
    {
        int n = 0;
        for (const std::string& call : m_calls)
            n += call == operation;
        return n;
    }
    void clear() { m_calls.clear(); }
    // Runs once when the operation is next handed over.
    void onNext(const std::string& operation, std::function<void()> action) { m_hooks[operation] = std::move(action); }

private:
    struct Seam : FenkFeatureSeam {
        explicit Seam(Seams& owner) : owner(owner) {}
        QVariant invoke(std::string_view operation, const QVariantList& arguments) override
        {
            return owner.answer(std::string(operation), arguments);
        }
        Seams& owner;
    };

    State& m_state;
    QVariant answer(const std::string& operation, const QVariantList& arguments)
    {
        m_calls.push_back(operation);
        if (const auto hook = m_hooks.find(operation); hook != m_hooks.end()) {
            const auto action = hook->second;
            m_hooks.erase(hook);
            action();
        }
        if (operation == "activeDJVenueId")
            return m_store.active ? u"v1"_s : QString();
        if (operation == "storedDJProfiles") {
            const QJsonObject venue{{u"id"_s, u"v1"_s}, {u"repository"_s, m_store.repository}};
            return QJsonArray{QJsonObject{{u"id"_s, u"p1"_s}, {u"venues"_s, QJsonArray{venue}}}};
        }
        if (operation == "djVenueRepository")
            return arguments.at(0).toJsonObject().value(u"repository"_s).toObject();
        if (operation == "currentDJVenueState")
            return QJsonObject{{u"singers"_s, QJsonArray{}}, {u"queue"_s, QJsonArray{}}};
        if (operation == "storeActiveDJVenueRepository") {
            if (!m_store.active)
                return false;
            const QJsonObject state = arguments.at(0).toJsonObject();
            for (auto it = state.begin(); it != state.end(); ++it)
                m_store.repository.insert(it.key(), it.value());
            ++m_store.stores;
            return true;
        }
        return {};
    }

    VenueStore& m_store;
    std::array<std::unique_ptr<Seam>, kFenkOperatorFeatureCount> m_seams;
    std::vector<std::string> m_calls;
    std::map<std::string, std::function<void()>> m_hooks;
};

QStringList singerNames(State& state)
{
    QStringList names;
    fenk_core* core = Access::core(state);
    for (int i = 0; i < fenk_singer_count(core); ++i)
        names.append(QString::fromUtf8(fenk_singer_name(core, i)));
    return names;
}

int singerId(State& state, int index)
{
    return fenk_singer_id(Access::core(state), index);
}

int addSong(State& state, const QString& path)
{
    return fenk_add_song_with_provider(Access::core(state), path.toUtf8().constData(), "", "", "", nullptr);
}

void addSingers(State& state, const QStringList& names)
{
    for (const QString& name : names)
        ASSERT_GT(fenk_add_singer(Access::core(state), name.toUtf8().constData()), 0);
}

// The singer operations write the session trace: keep it in a folder of the
// test's own rather than the user's data folder.
class TraceFolder : public testing::Environment {
public:
    void SetUp() override { ::setenv("FENK_UI_SMOKE_DATA_ROOT", m_folder.path().toUtf8().constData(), 1); }

private:
    QTemporaryDir m_folder;
};
const testing::Environment* const kTraceFolder = testing::AddGlobalTestEnvironment(new TraceFolder);

// ---- pure rules

TEST(SingerRules, NamesAreSimplifiedAndOptionallyTitleCased)
{
    struct Case { const char* name; QString input; bool titleCase; QString want; };
    const Case kCases[] = {
        {"blanks around and between collapse", u"  ann   lee "_s, false, u"ann lee"_s},
        {"title case lowers the rest of each word", u"  mARY   jANE  "_s, true, u"Mary Jane"_s},
        {"title case keeps one-letter words", u"a b"_s, true, u"A B"_s},
        {"title case of umlauts", u"ÜLLA öz"_s, true, u"Ülla Öz"_s},
        {"blank stays empty", u"  \t "_s, true, QString()},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(plannedSingerName(c.input, c.titleCase), c.want) << c.name;
}

TEST(SingerRules, StatesMapCaseInsensitivelyAndDefaultToReady)
{
    struct Case { const char* name; QString input; QString want; int code; };
    const Case kCases[] = {
        {"away in capitals", u"AWAY"_s, u"Away"_s, 1},
        {"skipped with blanks", u"  skipped "_s, u"Skipped"_s, 2},
        {"ready", u"ready"_s, u"Ready"_s, 0},
        {"unknown word", u"gone"_s, u"Ready"_s, 0},
        {"empty", QString(), u"Ready"_s, 0},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(plannedSingerState(c.input), c.want) << c.name;
        EXPECT_EQ(rotationStateCode(plannedSingerState(c.input)), c.code) << c.name;
    }
    EXPECT_EQ(rotationStateCode(u"away"_s), 0) << "only the stored spelling counts";
}

TEST(SingerRules, InsertionIndexHalfAndFair)
{
    struct Case { const char* name; int n; int singers; std::vector<int> performances; bool fair; int want; };
    const Case kCases[] = {
        {"half of 1 is the end", 1, 2, {}, false, 1},
        {"half of 2", 2, 3, {}, false, 1},
        {"half of 3", 3, 4, {}, false, 2},
        {"half of 4", 4, 5, {}, false, 2},
        {"half of 5", 5, 6, {}, false, 3},
        {"no singer before it", 0, 1, {}, false, 0},
        {"count not below the rotation", 3, 3, {}, false, 3},
        {"fair: only D performed least", 4, 5, {2, 1, 1, 0}, true, 4},
        {"fair: B C D least, middle is C", 4, 5, {1, 0, 0, 0}, true, 3},
        {"fair without history equals half", 5, 6, {}, true, 3},
        {"fair: two least take the first", 3, 4, {0, 1, 0}, true, 1},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(plannedSingerRotationInsertionIndex(c.n, c.singers, c.performances, c.fair), c.want) << c.name;
}

TEST(SingerRules, MovesByStepAndByDrop)
{
    struct Case { const char* name; bool drop; int index; int other; int count; FenkSingerMovePlan want; };
    const Case kCases[] = {
        {"step up", false, 2, -1, 4, {true, 1}},
        {"step up from the top", false, 0, -3, 4, {}},
        {"step down", false, 1, 5, 4, {true, 3}},
        {"step down to the end", false, 2, 1, 4, {true, 4}},
        {"step down from the bottom", false, 3, 1, 4, {}},
        {"direction 0", false, 1, 0, 4, {}},
        {"index out of range", false, 4, -1, 4, {}},
        {"drop after itself", true, 2, 3, 4, {}},
        {"drop before itself", true, 2, 2, 4, {}},
        {"drop at the top", true, 2, 0, 4, {true, 0}},
        {"negative target from the top", true, 0, -5, 4, {}},
        {"negative target is the top", true, 2, -5, 4, {true, 0}},
        {"far target is the end", true, 0, 99, 4, {true, 4}},
        {"source out of range", true, -1, 0, 4, {}},
    };
    for (const Case& c : kCases) {
        const FenkSingerMovePlan got = c.drop ? plannedSingerMoveBefore(c.index, c.other, c.count)
                                              : plannedSingerStepMove(c.index, c.other, c.count);
        EXPECT_EQ(got.moves, c.want.moves) << c.name;
        if (c.want.moves) {
            EXPECT_EQ(got.beforeIndex, c.want.beforeIndex) << c.name;
        }
    }
}

TEST(SingerRules, NameKeysMeetAcrossSpellings)
{
    struct Case { const char* name; QString input; QString want; };
    const Case kCases[] = {
        {"case and blanks", u"  Ann \t LEE "_s, u"ann lee"_s},
        {"controls removed, tab kept as blank", u"An\u0001n\u007F\tLee"_s, u"ann lee"_s},
        {"folded, not lowered: a final sigma meets the plain one", u"ΟΔΟΣ ς"_s, u"οδοσ σ"_s},
        {"blank", u"   "_s, QString()},
        {"cut at 160 before simplifying", QString(200, u'a'), QString(160, u'a')},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(remoteSingerNameKey(c.input), c.want) << c.name;
}

TEST(SingerRules, SmokeDataRootIsTheTrimmedVariable)
{
    const QByteArray kept = qgetenv("FENK_UI_SMOKE_DATA_ROOT");
    ::unsetenv("FENK_UI_SMOKE_DATA_ROOT");
    EXPECT_TRUE(isolatedUiSmokeDataRoot().isEmpty()) << "unset";
    ::setenv("FENK_UI_SMOKE_DATA_ROOT", "  /tmp/smoke root \n", 1);
    EXPECT_EQ(isolatedUiSmokeDataRoot(), u"/tmp/smoke root"_s) << "trimmed";
    ::setenv("FENK_UI_SMOKE_DATA_ROOT", "   ", 1);
    EXPECT_TRUE(isolatedUiSmokeDataRoot().isEmpty()) << "blank";
    ::setenv("FENK_UI_SMOKE_DATA_ROOT", kept.constData(), 1);
}

// ---- history: pure planning

OperatorHistoryAction action(const char* label, bool core)
{
    return {QString::fromUtf8(label), core, {}, {}};
}

QStringList labels(const QList<OperatorHistoryAction>& actions)
{
    QStringList out;
    for (const OperatorHistoryAction& a : actions)
        out.append(a.label + (a.coreAction ? u"*"_s : QString()));
    return out;
}

TEST(OperatorHistoryPlans, AppendEvictsTrimsAndRefusesCountsThatDoNotFit)
{
    // Core entries are marked with *; s are shell-only actions.
    struct Case {
        const char* name;
        QStringList undo;
        QStringList redo;
        int undoAtBegin, redoAtBegin, untracked;
        bool core;
        FenkCoreHistoryCounts counts;
        bool accepted;
        QStringList wantUndo;
    };
    const auto build = [](const QStringList& names) {
        QList<OperatorHistoryAction> list;
        for (const QString& n : names)
            list.append({n.chopped(n.endsWith(u'*') ? 1 : 0), n.endsWith(u'*'), {}, {}});
        return list;
    };
    const Case kCases[] = {
        {"a core action is appended", {u"a*"_s}, {}, 1, 0, 0, true, {2, 0, 512}, true, {u"a*"_s, u"new*"_s}},
        {"the redo list empties", {u"a*"_s}, {u"r"_s}, 1, 0, 0, true, {2, 0, 512}, true, {u"a*"_s, u"new*"_s}},
        {"byte budget evicted the oldest core entry and the shell actions before it",
         {u"s1"_s, u"a*"_s, u"s2"_s, u"b*"_s}, {}, 2, 0, 0, true, {2, 0, 512}, true,
         {u"s2"_s, u"b*"_s, u"new*"_s}},
        {"an eviction of an untracked core entry keeps the shell list",
         {u"a*"_s}, {}, 2, 0, 1, true, {2, 0, 512}, true, {u"a*"_s, u"new*"_s}},
        {"more core entries than one new one is refused", {}, {}, 0, 0, 0, true, {2, 0, 512}, false, {}},
        {"a core action with core redo entries is refused", {}, {}, 0, 1, 0, true, {1, 1, 512}, false, {}},
        {"a shell action while the core counts stayed", {u"a*"_s}, {}, 1, 0, 0, false, {1, 0, 512}, true,
         {u"a*"_s, u"new"_s}},
        {"a shell action after the core counts moved is refused", {u"a*"_s}, {}, 1, 0, 0, false, {2, 0, 512},
         false, {}},
        {"the limit drops the oldest", {u"a"_s, u"b"_s}, {}, 0, 0, 0, false, {0, 0, 2}, true, {u"b"_s, u"new"_s}},
        {"a limit below 1 counts as 1", {u"a"_s}, {}, 0, 0, 0, false, {0, 0, 0}, true, {u"new"_s}},
    };
    for (const Case& c : kCases) {
        FenkOperatorHistoryState history;
        history.undoActions = build(c.undo);
        history.redoActions = build(c.redo);
        history.coreUndoCountAtBegin = c.undoAtBegin;
        history.coreRedoCountAtBegin = c.redoAtBegin;
        history.untrackedCoreUndoCount = c.untracked;
        const FenkOperatorHistoryAppendPlan plan = plannedOperatorHistoryAppend(history, action("new", c.core), c.counts);
        EXPECT_EQ(plan.accepted, c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(labels(plan.undoActions), c.wantUndo) << c.name;
            EXPECT_TRUE(plan.redoActions.isEmpty()) << c.name;
        }
    }
}

TEST(OperatorHistoryPlans, ReconcileAndWhatMakesAnAction)
{
    FenkOperatorHistoryState history;
    history.undoActions = {action("a", true), action("s", false)};
    history.redoActions = {action("r", true)};
    history.untrackedCoreUndoCount = 7;
    const FenkOperatorHistoryReconcilePlan ok = plannedOperatorHistoryReconcile(history, {3, 1, 512});
    EXPECT_TRUE(ok.consistent);
    EXPECT_EQ(ok.untrackedCoreUndoCount, 2);
    EXPECT_EQ(ok.untrackedCoreRedoCount, 0);
    const FenkOperatorHistoryReconcilePlan short_ = plannedOperatorHistoryReconcile(history, {3, 0, 512});
    EXPECT_FALSE(short_.consistent) << "the core lost a redo entry the shell holds";
    EXPECT_EQ(short_.untrackedCoreUndoCount, 7) << "counts kept";

    OperatorHistoryShellState before;
    before.selectedSingerId = 1;
    OperatorHistoryShellState moved = before;
    moved.selectedSingerId = 2;
    OperatorHistoryShellState stated = before;
    stated.singerStates.insert(1, u"Away"_s);
    OperatorHistoryShellState timed = before;
    timed.queueEntryTimes.insert(4, 1000);
    timed.singerEntryTimes.insert(1, 1000);
    struct Case { const char* name; int commit; const OperatorHistoryShellState& after; bool want; };
    const Case kCases[] = {
        {"the core recorded an entry", 1, before, true},
        {"nothing changed", 0, before, false},
        {"the selection changed", 0, moved, true},
        {"a singer state changed", 0, stated, true},
        {"entry times alone", 0, timed, false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(plannedOperatorHistoryRecords(c.commit, before, c.after), c.want) << c.name;
}

TEST(OperatorHistoryPlans, EveryOperationHasItsLabel)
{
    using Op = OperatorHistoryOperation;
    const std::pair<Op, const char*> kLabels[] = {
        {Op::AddSinger, "Add singer"},
        {Op::RestoreSingerQueue, "Restore singer queue"},
        {Op::RenameSinger, "Rename singer"},
        {Op::DeleteSinger, "Delete singer"},
        {Op::SetSingerState, "Set singer state"},
        {Op::ClearSingerQueue, "Clear singer queue"},
        {Op::MoveSinger, "Move singer"},
        {Op::ClearQueue, "Clear queue"},
        {Op::RemoveQueuedSong, "Remove queued song"},
        {Op::RemoveQueuedSongs, "Remove queued songs"},
        {Op::MoveQueuedSong, "Move queued song"},
        {Op::MoveQueuedSongs, "Move queued songs"},
        {Op::MoveQueuedSongToTop, "Move queued song to top"},
        {Op::MoveQueuedSongsToTop, "Move queued songs to top"},
        {Op::MoveQueuedSongToBottom, "Move queued song to bottom"},
        {Op::MoveQueuedSongsToBottom, "Move queued songs to bottom"},
        {Op::MoveQueuedSongToSinger, "Move queued song to singer"},
        {Op::QueueSong, "Queue song"},
        {Op::QueueSongs, "Queue songs"},
        {Op::QueueSongAtPosition, "Queue song at position"},
        {Op::ChangePerformancePartners, "Change performance partners"},
        {Op::MoveLiveSingerToBottom, "Move live singer to bottom"},
        {Op::CompleteSingerRotation, "Complete singer rotation"},
        {Op::SkipSingerTurn, "Skip singer turn"},
    };
    for (const auto& [op, label] : kLabels)
        EXPECT_EQ(operatorHistoryLabel(op), QString::fromUtf8(label));
}

// ---- history actions against a real core

TEST(OperatorHistoryActions, TheProtocolRecordsOnlyWhatChanged)
{
    const QString unavailable = u"Session Timeline History is unavailable"_s;
    struct Case {
        const char* name;
        std::function<void(State&, fenk_core*)> run;
        std::function<void(State&, fenk_core*)> check;
    };
    const Case kCases[] = {
        {"a core call that changes nothing records nothing and keeps the redo list",
         [](State& s, fenk_core*) {
             s.updateSingerState(0, u"Away"_s);
             auto& h = Access::history(s);
             h.redoActions = h.undoActions;
             h.undoActions.clear();
             s.renameSinger(0, u"Ann"_s);
         },
         [](State& s, fenk_core* core) {
             const auto& h = Access::history(s);
             EXPECT_TRUE(h.undoActions.isEmpty());
             EXPECT_EQ(h.redoActions.size(), 1);
             EXPECT_EQ(fenk_operator_history_undo_count(core), 0);
             EXPECT_FALSE(h.pending);
         }},
        {"only a singer's state changed: a shell-only action",
         [](State& s, fenk_core*) { s.updateSingerState(1, u"skipped"_s); },
         [](State& s, fenk_core* core) {
             const auto& h = Access::history(s);
             ASSERT_EQ(h.undoActions.size(), 1);
             EXPECT_EQ(h.undoActions.front().label, u"Set singer state"_s);
             EXPECT_FALSE(h.undoActions.front().coreAction);
             EXPECT_EQ(h.undoActions.front().after.singerStates.value(fenk_singer_id(core, 1)), u"Skipped"_s);
             EXPECT_TRUE(h.undoActions.front().before.singerStates.isEmpty());
             EXPECT_EQ(s.status(), u"Bob marked skipped"_s);
         }},
        {"a state change whose core counts moved since begin is not recorded",
         [](State& s, fenk_core* core) {
             ASSERT_TRUE(s.beginOperatorHistoryAction());
             Access::singerShell(s).singerStates.insert(fenk_singer_id(core, 0), u"Away"_s);
             // Someone else's change reaches the core's history meanwhile.
             fenk_operator_history_cancel(core);
             ASSERT_EQ(fenk_operator_history_begin(core), 1);
             fenk_add_singer(core, "Intruder");
             ASSERT_EQ(fenk_operator_history_commit(core), 1);
             ASSERT_EQ(fenk_operator_history_begin(core), 1);
             EXPECT_FALSE(s.commitOperatorHistoryAction(u"Set singer state"_s));
         },
         [](State& s, fenk_core* core) {
             EXPECT_TRUE(Access::history(s).undoActions.isEmpty());
             EXPECT_EQ(fenk_operator_history_undo_count(core), 0) << "both layers cleared";
             EXPECT_FALSE(fenk_operator_history_transaction_open(core));
         }},
        {"513 recorded actions keep 512",
         [](State& s, fenk_core*) {
             for (int i = 0; i < 513; ++i)
                 ASSERT_TRUE(s.addSinger(u"Singer %1"_s.arg(i)));
             s.refreshCoreSummaryProjection();
         },
         [](State& s, fenk_core* core) {
             EXPECT_EQ(s.undoCount(), 512);
             EXPECT_EQ(s.redoCount(), 0);
             EXPECT_EQ(fenk_operator_history_undo_count(core), 512);
             EXPECT_EQ(Access::history(s).untrackedCoreUndoCount, 0);
             const int oldest = Access::history(s).undoActions.front().after.selectedSingerId;
             QString oldestName;
             for (int i = 0; i < fenk_singer_count(core); ++i) {
                 if (fenk_singer_id(core, i) == oldest)
                     oldestName = QString::fromUtf8(fenk_singer_name(core, i));
             }
             EXPECT_EQ(oldestName, u"Singer 1"_s) << "the oldest action (adding Singer 0) went";
         }},
        {"begin while an action is open fails and leaves it open",
         [](State& s, fenk_core*) {
             ASSERT_TRUE(s.beginOperatorHistoryAction());
             EXPECT_FALSE(s.addSinger(u"Zed"_s));
         },
         [unavailable](State& s, fenk_core* core) {
             EXPECT_EQ(s.status(), unavailable);
             EXPECT_EQ(s.toastMessage(), unavailable);
             EXPECT_TRUE(Access::history(s).pending);
             EXPECT_EQ(fenk_operator_history_transaction_open(core), 1);
             EXPECT_EQ(fenk_singer_count(core), 3);
             s.cancelOperatorHistoryAction();
             EXPECT_EQ(fenk_operator_history_transaction_open(core), 0);
         }},
        {"a deleted selected singer restores to the first singer",
         [](State& s, fenk_core* core) {
             Access::event(s).selectedSingerIndex = 1;
             const OperatorHistoryShellState saved = s.captureOperatorHistoryShellState();
             fenk_delete_singer(core, fenk_singer_id(core, 1));
             Access::event(s).selectedSingerIndex = 1;
             s.restoreOperatorHistoryShellState(saved);
         },
         [](State& s, fenk_core*) { EXPECT_EQ(s.selectedSingerIndex(), 0); }},
        {"a saved selection of 0 restores to none",
         [](State& s, fenk_core*) {
             Access::event(s).selectedSingerIndex = -1;
             const OperatorHistoryShellState saved = s.captureOperatorHistoryShellState();
             EXPECT_EQ(saved.selectedSingerId, 0);
             Access::event(s).selectedSingerIndex = 2;
             s.restoreOperatorHistoryShellState(saved);
         },
         [](State& s, fenk_core*) { EXPECT_EQ(s.selectedSingerIndex(), -1); }},
        {"states of singers that no longer exist are not restored",
         [](State& s, fenk_core* core) {
             OperatorHistoryShellState saved = s.captureOperatorHistoryShellState();
             saved.singerStates = {{fenk_singer_id(core, 0), u"Away"_s}, {fenk_singer_id(core, 2), u"Skipped"_s}};
             saved.queueEntryTimes = {{99, 5}};
             fenk_delete_singer(core, fenk_singer_id(core, 2));
             s.restoreOperatorHistoryShellState(saved);
         },
         [](State& s, fenk_core* core) {
             const QHash<int, QString> want{{fenk_singer_id(core, 0), u"Away"_s}};
             EXPECT_EQ(Access::singerShell(s).singerStates, want);
             EXPECT_EQ(Access::singerShell(s).queueEntryTimes.value(99), 5) << "entry times come back as saved";
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const FreshSettingsStore settingsStore;
        State state;
        VenueStore store;
        Seams seams(state, store);
        fenk_core* core = Access::core(state);
        addSingers(state, {u"Ann"_s, u"Bob"_s, u"Cat"_s});
        c.run(state, core);
        c.check(state, core);
    }
}

// ---- rotation against a real core

TEST(OperatorStateRotation, TheNextSingerAndThosePassedOver)
{
    struct Case {
        const char* name;
        QStringList singers;
        QStringList states;      // per singer
        QStringList withSongs;   // singers with a queued song
        QString current;         // the loaded performance's singer
        bool playing;
        QString wantNext;
        QStringList wantPassed;
    };
    const QStringList abcde{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s};
    const Case kCases[] = {
        {"E is next, C passed over", abcde, {u"Ready"_s, u"Away"_s, u"Skipped"_s, u"Ready"_s, u"Ready"_s},
         {u"A"_s, u"B"_s, u"C"_s, u"E"_s}, u"A"_s, true, u"E"_s, {u"C"_s}},
        {"without E the live singer sings again", {u"A"_s, u"B"_s, u"C"_s, u"D"_s},
         {u"Ready"_s, u"Away"_s, u"Skipped"_s, u"Ready"_s}, {u"A"_s, u"B"_s, u"C"_s}, u"A"_s, true, u"A"_s,
         {u"C"_s}},
        {"all away", {u"A"_s, u"B"_s}, {u"Away"_s, u"Away"_s}, {u"A"_s, u"B"_s}, QString(), false, QString(), {}},
        {"a live skipped singer alone with songs", {u"A"_s, u"B"_s}, {u"Skipped"_s, u"Ready"_s}, {u"A"_s},
         u"A"_s, true, QString(), {u"A"_s}},
        {"stopped leaves nobody out", {u"A"_s, u"B"_s}, {u"Ready"_s, u"Ready"_s}, {u"A"_s, u"B"_s}, u"A"_s, false,
         u"A"_s, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const FreshSettingsStore settingsStore;
        State state;
        fenk_core* core = Access::core(state);
        std::map<QString, int> ids;
        for (const QString& name : c.singers)
            ids[name] = fenk_add_singer(core, name.toUtf8().constData());
        const int song = addSong(state, u"/m/Artist - Song.mp3"_s);
        ASSERT_GT(song, 0);
        for (int i = 0; i < c.singers.size(); ++i)
            Access::singerShell(state).singerStates.insert(ids[c.singers[i]], c.states[i]);
        if (!c.current.isEmpty()) {
            ASSERT_GT(fenk_enqueue_for_singer(core, song, ids[c.current]), 0);
            ASSERT_EQ(fenk_advance_for_singer(core, ids[c.current]), 1);
            if (c.playing) {
                ASSERT_EQ(fenk_play(core), 1);
            }
        }
        for (const QString& name : c.withSongs)
            ASSERT_GT(fenk_enqueue_for_singer(core, song, ids[name]), 0);

        const fenk::core::RotationPlan plan = state.nextRotationPlan();
        EXPECT_EQ(plan.nextEligibleSingerId, c.wantNext.isEmpty() ? 0 : ids[c.wantNext]);
        EXPECT_EQ(state.nextEligibleSingerId(), plan.nextEligibleSingerId);
        std::vector<std::int32_t> wantPassed;
        for (const QString& name : c.wantPassed)
            wantPassed.push_back(ids[name]);
        EXPECT_EQ(plan.skippedSingerIds, wantPassed);
    }
}

TEST(OperatorStateRotation, InsertionIndexReadsTheRotationAndTheHistoryRows)
{
    State state;
    fenk_core* core = Access::core(state);
    addSingers(state, {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s});
    const auto historyRow = [&](int index) { return QVariantMap{{u"singerId"_s, fenk_singer_id(core, index)}}; };
    struct Case { const char* name; std::vector<int> performers; int n; bool fair; int want; };
    const Case kCases[] = {
        {"half of 4", {}, 4, false, 2},
        {"fair: A 2, B 1, C 1, D 0 keeps the new singer last", {0, 0, 1, 2}, 4, true, 4},
        {"fair: A 1, B 0, C 0, D 0 goes after C", {0}, 4, true, 3},
        {"the new singer is the whole rotation", {}, 5, false, 5},
    };
    for (const Case& c : kCases) {
        QVariantList rows;
        for (const int performer : c.performers)
            rows.append(historyRow(performer));
        Access::event(state).historyRows = rows;
        EXPECT_EQ(state.singerRotationInsertionIndex(c.n, c.fair), c.want) << c.name;
    }
    State withoutSingers;
    EXPECT_EQ(withoutSingers.singerRotationInsertionIndex(3, false), 3) << "n past the rotation";
}

TEST(OperatorStateRotation, TopReadySingerFromTheRowsThenTheCore)
{
    State state;
    fenk_core* core = Access::core(state);
    addSingers(state, {u"A"_s, u"B"_s, u"C"_s});
    const int a = fenk_singer_id(core, 0);
    const int b = fenk_singer_id(core, 1);
    const int c = fenk_singer_id(core, 2);
    struct Case { const char* name; QVariantList singerRows; QVariantList queueRows; QHash<int, QString> states; int want; };
    const Case kCases[] = {
        {"a Ready row without songs that is the staged performance",
         {QVariantMap{{u"id"_s, a}, {u"state"_s, u"Away"_s}, {u"queueCount"_s, 2}},
          QVariantMap{{u"id"_s, b}, {u"state"_s, u"Ready"_s}, {u"queueCount"_s, 0}, {u"activeCurrent"_s, true}}},
         {}, {}, b},
        {"a Ready row with songs",
         {QVariantMap{{u"id"_s, a}, {u"state"_s, u"Ready"_s}, {u"queueCount"_s, 0}},
          QVariantMap{{u"id"_s, c}, {u"state"_s, u"Ready"_s}, {u"queueCount"_s, 1}}},
         {}, {}, c},
        {"without rows the queue rows decide, Away is not Ready", {},
         {QVariantMap{{u"singerId"_s, a}}, QVariantMap{{u"singerId"_s, c}}}, {{a, u"Away"_s}}, c},
        {"a row with id 0 falls back to the core", {QVariantMap{{u"id"_s, 0}, {u"state"_s, u"Ready"_s}, {u"queueCount"_s, 1}}},
         {QVariantMap{{u"singerId"_s, b}}}, {}, b},
        {"nobody can sing", {}, {}, {}, 0},
    };
    for (const Case& k : kCases) {
        Access::event(state).singerRows = k.singerRows;
        Access::event(state).queueRows = k.queueRows;
        Access::singerShell(state).singerStates = k.states;
        EXPECT_EQ(state.topReadySingerId(), k.want) << k.name;
    }
}

// ---- singers against a real core

QStringList undoLabels(State& state)
{
    QStringList out;
    for (const OperatorHistoryAction& a : Access::history(state).undoActions)
        out.append(a.label);
    return out;
}

TEST(OperatorStateSingers, SingerOperations)
{
    struct Case {
        const char* name;
        QStringList singers;
        std::function<void(State&, Seams&)> run;
        QStringList wantSingers;
        QString wantStatus;
        QStringList wantLabels;
        std::function<void(State&, Seams&)> check;
    };
    const auto nothing = [](State&, Seams&) {};
    const QStringList abc{u"Ann"_s, u"Bob"_s, u"Cat"_s};
    const Case kCases[] = {
        {"title case with extra blanks", {},
         [](State& s, Seams&) {
             Access::rotationSettings(s).titleCaseSingerNames = true;
             EXPECT_TRUE(s.addSinger(u"  mARY    jANE  "_s));
         },
         {u"Mary Jane"_s}, u"Added singer Mary Jane"_s, {u"Add singer"_s},
         [](State& s, Seams& seams) {
             EXPECT_EQ(s.selectedSingerIndex(), 0);
             EXPECT_EQ(seams.count("ensureRemoteSingerClaim"), 1);
             EXPECT_EQ(seams.count("scheduleRecoverySave"), 1) << "one light refresh";
             EXPECT_TRUE(Access::event(s).singerArrivalMs.contains(fenk_singer_id(Access::core(s), 0)));
         }},
        {"a duplicate in any case names the stored singer and selects it", {u"Bob"_s, u"Mary Jane"_s},
         [](State& s, Seams&) {
             Access::rotationSettings(s).titleCaseSingerNames = true;
             EXPECT_FALSE(s.addSinger(u"MARY   jane"_s));
         },
         {u"Bob"_s, u"Mary Jane"_s}, u"Mary Jane is already in the singer rotation"_s, {},
         [](State& s, Seams&) { EXPECT_EQ(s.selectedSingerIndex(), 1); }},
        {"a blank add changes nothing", abc, [](State& s, Seams&) { EXPECT_FALSE(s.addSinger(u"  \t "_s)); }, abc,
         u"Qt Quick parity shell ready"_s, {}, nothing},
        {"a blank rename changes nothing", abc, [](State& s, Seams&) { s.renameSinger(1, u"   "_s); }, abc,
         u"Qt Quick parity shell ready"_s, {}, nothing},
        {"rename trims only", abc, [](State& s, Seams&) { s.renameSinger(1, u"  bob  b "_s); },
         {u"Ann"_s, u"bob  b"_s, u"Cat"_s}, u"Renamed singer"_s, {u"Rename singer"_s}, nothing},
        {"half puts a fourth singer at index 2", abc, [](State& s, Seams&) { EXPECT_TRUE(s.addSinger(u"Dee"_s)); },
         {u"Ann"_s, u"Bob"_s, u"Dee"_s, u"Cat"_s}, u"Added singer Dee"_s, {u"Add singer"_s},
         [](State& s, Seams&) { EXPECT_EQ(s.selectedSingerIndex(), 2); }},
        {"alwaysLast keeps a fourth singer at index 3", abc,
         [](State& s, Seams&) {
             Access::rotationSettings(s).singerRotationInsertMode = u"alwaysLast"_s;
             EXPECT_TRUE(s.addSinger(u"Dee"_s));
         },
         {u"Ann"_s, u"Bob"_s, u"Cat"_s, u"Dee"_s}, u"Added singer Dee"_s, {u"Add singer"_s}, nothing},
        {"the picker opens after an add when asked", {},
         [](State& s, Seams&) {
             Access::rotationSettings(s).autoOpenSongPickerAfterSingerAdd = true;
             QSignalSpy picker(&s, &State::songSearchRequested);
             EXPECT_TRUE(s.addSinger(u"Ann"_s));
             EXPECT_EQ(picker.count(), 1);
         },
         {u"Ann"_s}, u"Added singer Ann"_s, {u"Add singer"_s}, nothing},
        {"AWAY stores Away", abc, [](State& s, Seams&) { s.updateSingerState(1, u"AWAY"_s); }, abc,
         u"Bob marked away"_s, {u"Set singer state"_s},
         [](State& s, Seams& seams) {
             EXPECT_EQ(Access::singerShell(s).singerStates.value(fenk_singer_id(Access::core(s), 1)), u"Away"_s);
             EXPECT_EQ(seams.count("saveQtSettings"), 1);
         }},
        {"an unknown word stores Ready", abc,
         [](State& s, Seams&) {
             s.updateSingerState(1, u"away"_s);
             s.updateSingerState(1, u"gone"_s);
         },
         abc, u"Bob marked ready"_s, {u"Set singer state"_s, u"Set singer state"_s},
         [](State& s, Seams&) {
             EXPECT_EQ(Access::singerShell(s).singerStates.value(fenk_singer_id(Access::core(s), 1)), u"Ready"_s);
         }},
        {"the same state records nothing", abc,
         [](State& s, Seams&) {
             QSignalSpy changed(&s, &State::changed);
             s.updateSingerState(0, QString());
             EXPECT_EQ(changed.count(), 1);
         },
         abc, u"Singer is already marked ready"_s, {}, nothing},
        {"drops next to itself or above the top do nothing", abc,
         [](State& s, Seams&) {
             s.moveSingerBefore(2, 3);
             s.moveSingerBefore(2, 2);
             s.moveSingerBefore(0, -5);
             s.moveSinger(2, 1);
         },
         abc, u"Qt Quick parity shell ready"_s, {}, nothing},
        {"a drop at 0 puts the singer first and keeps the selection", abc,
         [](State& s, Seams&) {
             Access::event(s).selectedSingerIndex = 0;
             s.moveSingerBefore(2, 0);
         },
         {u"Cat"_s, u"Ann"_s, u"Bob"_s}, u"Moved singer"_s, {u"Move singer"_s},
         [](State& s, Seams&) { EXPECT_EQ(s.selectedSingerIndex(), 1) << "still Ann"; }},
        {"a step down", abc, [](State& s, Seams&) { s.moveSinger(0, 7); }, {u"Bob"_s, u"Ann"_s, u"Cat"_s},
         u"Moved singer"_s, {u"Move singer"_s}, nothing},
        {"clearing a singer without songs", abc, [](State& s, Seams&) { s.clearSingerQueue(1); }, abc,
         u"Singer has no queued songs"_s, {}, nothing},
        {"clearing a singer's two songs", abc,
         [](State& s, Seams&) {
             fenk_core* core = Access::core(s);
             const int song = addSong(s, u"/m/A - B.mp3"_s);
             const int bob = fenk_singer_id(core, 1);
             const int q1 = fenk_enqueue_for_singer(core, song, bob);
             fenk_enqueue_for_singer(core, song, fenk_singer_id(core, 0));
             const int q2 = fenk_enqueue_for_singer(core, song, bob);
             Access::singerShell(s).queueEntryTimes = {{q1, 1}, {q2, 2}};
             s.clearSingerQueue(1);
         },
         abc, u"Cleared 2 queued songs"_s, {u"Clear singer queue"_s},
         [](State& s, Seams&) {
             EXPECT_EQ(fenk_queue_count(Access::core(s)), 1);
             EXPECT_TRUE(Access::singerShell(s).queueEntryTimes.isEmpty());
         }},
        {"an index out of range still runs the guard", abc,
         [](State& s, Seams&) {
             Access::eventGuard(s).restoreInProgress = true;
             s.deleteSinger(7);
         },
         abc, u"Session restore skipped; keeping current event"_s, {},
         [](State& s, Seams&) {
             EXPECT_FALSE(Access::eventGuard(s).restoreInProgress);
             EXPECT_EQ(s.toastMessage(), u"Session restore skipped; keeping current event"_s);
         }},
        {"the guard refuses while imported media are checked", abc,
         [](State& s, Seams&) {
             Access::eventGuard(s).bulkAddInProgress = true;
             EXPECT_FALSE(s.addSinger(u"Dee"_s));
         },
         abc, u"Checking imported media..."_s, {}, nothing},
        {"deleting the loaded performance's singer resets the position", abc,
         [](State& s, Seams&) {
             fenk_core* core = Access::core(s);
             const int song = addSong(s, u"/m/A - B.mp3"_s);
             const int ann = fenk_singer_id(core, 0);
             fenk_enqueue_for_singer(core, song, ann);
             fenk_enqueue_for_singer(core, song, ann);
             ASSERT_EQ(fenk_advance_for_singer(core, ann), 1);
             ASSERT_EQ(fenk_play(core), 1);
             Access::transport(s).playbackPositionMilliseconds = 5000.0;
             Access::transport(s).playbackDurationMilliseconds = 9000.0;
             Access::audience(s).audiencePlaybackProgress = 0.5;
             Access::performance(s).currentPerformanceStarted = true;
             Access::singerShell(s).singerStates.insert(ann, u"Away"_s);
             s.deleteSinger(0);
         },
         {u"Bob"_s, u"Cat"_s}, u"Deleted singer"_s, {u"Delete singer"_s},
         [](State& s, Seams&) {
             fenk_core* core = Access::core(s);
             EXPECT_EQ(fenk_current_singer_id(core), 0);
             EXPECT_EQ(s.playbackPositionMilliseconds(), 0.0);
             EXPECT_EQ(s.playbackDurationMilliseconds(), 0.0);
             EXPECT_EQ(Access::audience(s).audiencePlaybackProgress, 0.0);
             EXPECT_FALSE(Access::performance(s).currentPerformanceLoaded);
             EXPECT_FALSE(Access::performance(s).currentPerformanceStarted);
             EXPECT_TRUE(Access::singerShell(s).singerStates.isEmpty());
             EXPECT_EQ(s.restorableSingerQueueCount(u"ann"_s), 1) << "the song still queued is saved";
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const FreshSettingsStore settingsStore;
        State state;
        VenueStore store;
        Seams seams(state, store);
        addSingers(state, c.singers);
        seams.clear();
        c.run(state, seams);
        EXPECT_EQ(singerNames(state), c.wantSingers);
        EXPECT_EQ(state.status(), c.wantStatus);
        EXPECT_EQ(undoLabels(state), c.wantLabels);
        c.check(state, seams);
    }
}

QStringList queuedPaths(State& state, int singerId)
{
    QStringList paths;
    fenk_core* core = Access::core(state);
    for (int i = 0; i < fenk_queue_count(core); ++i) {
        if (fenk_queue_singer_id(core, i) == singerId)
            paths.append(QString::fromUtf8(fenk_queue_path(core, i)));
    }
    return paths;
}

TEST(OperatorStateSingers, ASingerReturningOnAnotherNightGetsTheSongsBackByPath)
{
    QTemporaryDir media;
    ASSERT_TRUE(media.isValid());
    QStringList files;
    for (const char* name : {"Abba - Waterloo.mp3", "Blur - Song 2.mp3", "Cher - Believe.mp3"}) {
        const QString path = media.filePath(QString::fromUtf8(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        files.append(path);
    }
    VenueStore store;

    // The first night: Ann leaves with two songs, the first sung with Bob.
    {
        State night;
        Seams seams(night, store);
        fenk_core* core = Access::core(night);
        for (const QString& path : files)
            ASSERT_GT(addSong(night, path), 0);
        addSingers(night, {u"Ann"_s, u"Bob"_s, u"Cat"_s});
        const int ann = singerId(night, 0);
        const int first = fenk_enqueue_for_singer(core, fenk_song_id_for_path(core, files[0].toUtf8().constData()), ann);
        const int bob = singerId(night, 1);
        ASSERT_EQ(fenk_set_queued_entry_partners(core, first, &bob, 1), 1);
        ASSERT_GT(fenk_enqueue_for_singer(core, fenk_song_id_for_path(core, files[1].toUtf8().constData()), ann), 0);
        night.deleteSinger(0);
        EXPECT_EQ(night.status(), u"Deleted singer"_s);
        EXPECT_EQ(night.restorableSingerQueueCount(u"  ANN "_s), 2);
        store.active = false;
        EXPECT_EQ(night.restorableSingerQueueCount(u"Ann"_s), 0) << "without an active venue";
        store.active = true;
    }
    const QJsonObject savedAfterFirstNight = store.repository;

    // Another night, another process: the library numbers the same files in
    // another order, and Bob is singer 1 where singer 2 is someone else.
    {
        State night;
        Seams seams(night, store);
        for (const QString& path : {files[2], files[1], files[0]})
            ASSERT_GT(addSong(night, path), 0);
        addSingers(night, {u"Bob"_s, u"Zed"_s});
        night.addSingerWithRestore(u" ann "_s, true);
        EXPECT_EQ(night.status(), u"Restored 2 queued songs for Ann"_s);
        fenk_core* core = Access::core(night);
        const int ann = fenk_singer_id(core, 1);
        // Names are title-cased unless the operator turned it off.
        ASSERT_EQ(QString::fromUtf8(fenk_singer_name(core, 1)), u"Ann"_s) << "half mode put her second";
        EXPECT_EQ(queuedPaths(night, ann), (QStringList{files[0], files[1]}));
        EXPECT_EQ(fenk_queue_partner_id(core, 0, 0), singerId(night, 0)) << "Bob by name, not Zed by id";
        EXPECT_EQ(fenk_queue_partner_id(core, 0, 1), 0);
        EXPECT_EQ(fenk_queue_partner_id(core, 1, 0), 0);
        EXPECT_EQ(undoLabels(night), (QStringList{u"Add singer"_s, u"Restore singer queue"_s}));
        EXPECT_EQ(night.restorableSingerQueueCount(u"Ann"_s), 0);
        EXPECT_EQ(Access::singerShell(night).queueEntryTimes.size(), 2);
    }

    // A night on which one of the files has left the library.
    store.repository = savedAfterFirstNight;
    {
        State night;
        Seams seams(night, store);
        ASSERT_GT(addSong(night, files[1]), 0);
        night.addSingerWithRestore(u"Ann"_s, true);
        EXPECT_EQ(night.status(), u"Restored 1 queued song for Ann"_s);
        EXPECT_EQ(queuedPaths(night, singerId(night, 0)), QStringList{files[1]});
    }

    // Declining the restore discards the saved songs.
    store.repository = savedAfterFirstNight;
    {
        State night;
        Seams seams(night, store);
        ASSERT_GT(addSong(night, files[0]), 0);
        night.addSingerWithRestore(u"Ann"_s, false);
        EXPECT_EQ(night.status(), u"Added singer Ann"_s);
        EXPECT_EQ(fenk_queue_count(Access::core(night)), 0);
        EXPECT_EQ(night.restorableSingerQueueCount(u"Ann"_s), 0);
    }

    // When the restore cannot be one action the saved songs stay saved.
    store.repository = savedAfterFirstNight;
    {
        State night;
        Seams seams(night, store);
        ASSERT_GT(addSong(night, files[0]), 0);
        seams.onNext("ensureRemoteSingerClaim", [&night] { ASSERT_TRUE(night.beginOperatorHistoryAction()); });
        night.addSingerWithRestore(u"Ann"_s, true);
        EXPECT_EQ(night.status(), u"Session Timeline History is unavailable"_s);
        EXPECT_EQ(fenk_queue_count(Access::core(night)), 0);
        night.cancelOperatorHistoryAction();
        EXPECT_EQ(night.restorableSingerQueueCount(u"Ann"_s), 2);
    }
}

} // namespace
} // namespace fenk::qtquick
