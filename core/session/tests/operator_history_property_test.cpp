// Random operator scripts against the undo history: whatever the operator
// does inside transactions, undoing everything gives back the first state
// the history can reach, redoing everything the last one, and no singer or
// queue-entry id is ever handed out twice.

#include "core/session/history_deltas.h"
#include "core/session/operator_history.h"
#include "core/session/snapshots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fenk::core {
namespace {

constexpr int kScripts = 3000;
constexpr int kStepsPerScript = 40;
constexpr int kSongs = 6;

// Built by appending: g++ 12 warns falsely on literal + to_string.
std::string numbered(std::string_view prefix, long number, std::string_view suffix = {})
{
    std::string text(prefix);
    text += std::to_string(number);
    text += suffix;
    return text;
}

class Script {
public:
    explicit Script(unsigned seed) : m_random(seed)
    {
        for (int n = 1; n <= kSongs; ++n) {
            Song song;
            song.path = numbered("/m/", n, ".mp3");
            song.title = numbered("Song ", n);
            m_session.addSong(song);
        }
        const std::uint64_t limits[] = {512, 512, 4, 1};
        m_history = OperatorHistory(limits[pick(4)]);
    }

    void run()
    {
        for (int step = 0; step < kStepsPerScript; ++step) {
            const int choice = pick(10);
            if (choice < 6) {
                action();
            } else if (choice < 8) {
                undo();
            } else {
                redo();
            }
            checkCounters();
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
        if (m_timeline.empty()) {
            return;
        }
        while (m_history.undo(m_session)) {
            --m_at;
        }
        EXPECT_EQ(m_at, m_floor) << "undo stopped early";
        EXPECT_TRUE(detail::equalVisibleState(m_session.captureOperatorState(), m_timeline[m_floor]))
            << "undoing everything gives the first reachable state";
        while (m_history.redo(m_session)) {
            ++m_at;
        }
        EXPECT_EQ(m_at, m_timeline.size() - 1) << "redo stopped early";
        EXPECT_TRUE(detail::equalVisibleState(m_session.captureOperatorState(), m_timeline.back()))
            << "redoing everything gives the last state";
        checkCounters();
    }

private:
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }

    std::int32_t anySinger()
    {
        const auto singers = m_session.singers();
        return singers.empty() ? 0 : singers[static_cast<std::size_t>(pick(static_cast<int>(singers.size())))].id;
    }

    std::int32_t anyEntry()
    {
        const auto queue = m_session.queue();
        return queue.empty() ? 0 : queue[static_cast<std::size_t>(pick(static_cast<int>(queue.size())))].id;
    }

    void handedOut(std::set<std::int32_t>& ids, std::int32_t id)
    {
        if (id != 0) {
            EXPECT_TRUE(ids.insert(id).second) << "id " << id << " handed out twice";
        }
    }

    void mutate()
    {
        switch (pick(14)) {
        case 0:
        case 1:
            handedOut(m_singerIds, m_session.addSinger(numbered("S", pick(100))));
            break;
        case 2:
            m_session.updateSinger(anySinger(), numbered("R", pick(100)));
            break;
        case 3:
            m_session.deleteSinger(anySinger());
            break;
        case 4:
            m_session.moveSingerBefore(anySinger(), pick(3) == 0 ? 0 : anySinger());
            break;
        case 5:
        case 6:
            handedOut(m_entryIds, m_session.enqueueForSinger(1 + pick(kSongs), anySinger()));
            break;
        case 7: {
            const std::int32_t next = m_session.nextSingerId();
            const std::int32_t entry = m_session.enqueue(1 + pick(kSongs), "E");
            if (entry != 0) {
                handedOut(m_singerIds, next);
                handedOut(m_entryIds, entry);
            }
            break;
        }
        case 8:
            m_session.removeQueuedEntry(anyEntry());
            break;
        case 9:
            if (pick(2) == 0) {
                m_session.moveQueuedEntry(anyEntry(), pick(2) == 0 ? -1 : 1);
            } else {
                m_session.moveQueuedEntryToTop(anyEntry());
            }
            break;
        case 10:
            m_session.moveQueuedEntryToSingerBefore(anyEntry(), anySinger(), 0);
            break;
        case 11: {
            const std::int32_t partners[] = {anySinger(), anySinger()};
            m_session.setQueuedEntryPartners(anyEntry(), std::span(partners, static_cast<std::size_t>(pick(3))));
            break;
        }
        case 12:
            m_session.activateQueuedEntry(anyEntry());
            break;
        default: {
            const std::int32_t next = m_session.nextQueueEntryId();
            if (pick(2) == 0) {
                m_session.advance();
            } else if (m_session.previous()) {
                handedOut(m_entryIds, next);
            }
            break;
        }
        }
    }

    void action()
    {
        ASSERT_TRUE(m_history.begin(m_session));
        if (m_timeline.empty()) {
            m_timeline.push_back(m_session.captureOperatorState());
        }
        if (pick(8) == 0) {
            // A failed action: nothing changed, so the cancel leaves the
            // recorded actions usable.
            m_history.cancel();
            return;
        }
        const int mutations = 1 + pick(2);
        for (int n = 0; n < mutations; ++n) {
            mutate();
        }
        const OperatorState after = m_session.captureOperatorState();
        if (m_history.commit(m_session)) {
            m_timeline.resize(m_at + 1);
            m_timeline.push_back(after);
            ++m_at;
            if (m_at - m_floor > m_history.actionLimit()) {
                m_floor = m_at - m_history.actionLimit();
            }
        } else {
            EXPECT_FALSE(m_history.transactionOpen());
            EXPECT_TRUE(detail::equalVisibleState(after, m_timeline[m_at])) << "a commit refused a visible change";
        }
        EXPECT_EQ(m_history.undoCount(), m_at - m_floor);
        EXPECT_EQ(m_history.redoCount(), m_timeline.size() - 1 - m_at);
    }

    void undo()
    {
        const bool want = !m_timeline.empty() && m_at > m_floor;
        ASSERT_EQ(m_history.undo(m_session), want);
        if (want) {
            --m_at;
            EXPECT_TRUE(detail::equalVisibleState(m_session.captureOperatorState(), m_timeline[m_at]));
        }
    }

    void redo()
    {
        const bool want = !m_timeline.empty() && m_at + 1 < m_timeline.size();
        ASSERT_EQ(m_history.redo(m_session), want);
        if (want) {
            ++m_at;
            EXPECT_TRUE(detail::equalVisibleState(m_session.captureOperatorState(), m_timeline[m_at]));
        }
    }

    // Every id handed out stays below the counters, which never go down.
    void checkCounters()
    {
        const std::int32_t nextSinger = m_session.nextSingerId();
        const std::int32_t nextEntry = m_session.nextQueueEntryId();
        EXPECT_GE(nextSinger, m_lastNextSinger);
        EXPECT_GE(nextEntry, m_lastNextEntry);
        if (!m_singerIds.empty()) {
            EXPECT_GT(nextSinger, *m_singerIds.rbegin());
        }
        if (!m_entryIds.empty()) {
            EXPECT_GT(nextEntry, *m_entryIds.rbegin());
        }
        m_lastNextSinger = nextSinger;
        m_lastNextEntry = nextEntry;
    }

    std::mt19937 m_random;
    Session m_session;
    OperatorHistory m_history{512};
    // Visible states in action order; m_at is where the session is, m_floor
    // the oldest state undo can still reach.
    std::vector<OperatorState> m_timeline;
    std::size_t m_at = 0;
    std::size_t m_floor = 0;
    std::set<std::int32_t> m_singerIds;
    std::set<std::int32_t> m_entryIds;
    std::int32_t m_lastNextSinger = 1;
    std::int32_t m_lastNextEntry = 1;
};

TEST(OperatorHistoryProperty, RandomScriptsUndoAndRedoEverything)
{
    for (unsigned seed = 1; seed <= kScripts; ++seed) {
        Script script(seed);
        script.run();
        if (::testing::Test::HasFailure()) {
            FAIL() << "seed " << seed;
        }
    }
}

} // namespace
} // namespace fenk::core
