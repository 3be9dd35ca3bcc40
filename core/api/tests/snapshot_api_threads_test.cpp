// Event snapshots taken on one thread while another changes the core, and
// read on a third thread that never touches the core: each snapshot must be
// one consistent moment, and stay readable after later changes and after
// the core is gone.

#include "core/api/tests/api_test_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fenk::core::testing {
namespace {

constexpr int kRounds = 400;

using Snapshot = std::shared_ptr<fenk_event_snapshot>;

// Hands snapshots from the taking thread to the reading thread, as the
// operator state hands them to the recovery writer.
class Handoff {
public:
    void push(Snapshot snapshot)
    {
        {
            std::lock_guard lock(m_mutex);
            m_pending.push_back(std::move(snapshot));
        }
        m_ready.notify_one();
    }

    void close()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_ready.notify_one();
    }

    // Null once closed and drained.
    Snapshot pop()
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return m_closed || !m_pending.empty(); });
        if (m_pending.empty()) {
            return nullptr;
        }
        Snapshot snapshot = std::move(m_pending.front());
        m_pending.pop_front();
        return snapshot;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Snapshot> m_pending;
    bool m_closed = false;
};

// The mutator keeps one rule in every state the core can be seen in: each
// singer is named "<id>-<generation>", and every queue and current entry
// carries its singer's present name. A snapshot mixing two moments breaks it.
std::string nameFor(int id, int generation)
{
    std::string name = std::to_string(id);
    name += '-';
    name += std::to_string(generation);
    return name;
}

struct ReadOutcome {
    int snapshots = 0;
    int inconsistent = 0;
    int historyWentBack = 0;
};

void readSnapshot(const fenk_event_snapshot* snapshot, ReadOutcome& outcome, int& lastHistory)
{
    ++outcome.snapshots;
    std::vector<std::pair<int, std::string>> singers;
    for (int at = 0; at < fenk_event_snapshot_singer_count(snapshot); ++at) {
        fenk_event_person person{};
        if (fenk_event_snapshot_singer(snapshot, at, &person) != 1) {
            ++outcome.inconsistent;
            return;
        }
        singers.emplace_back(person.id, person.name);
    }
    const auto nameOf = [&](int id) -> const std::string* {
        for (const auto& [singerId, name] : singers) {
            if (singerId == id) {
                return &name;
            }
        }
        return nullptr;
    };
    const auto check = [&](const fenk_event_entry& entry) {
        const std::string* name = nameOf(entry.singerId);
        if (name == nullptr || *name != entry.singer || std::strcmp(entry.song.path, "") == 0) {
            ++outcome.inconsistent;
        }
    };
    for (int at = 0; at < fenk_event_snapshot_queue_count(snapshot); ++at) {
        fenk_event_entry entry{};
        if (fenk_event_snapshot_queue(snapshot, at, &entry) != 1) {
            ++outcome.inconsistent;
            continue;
        }
        check(entry);
        fenk_event_person partner{};
        if (fenk_event_snapshot_queue_partner(snapshot, at, 0, &partner) == 1) {
            const std::string* name = nameOf(partner.id);
            if (name == nullptr || *name != partner.name) {
                ++outcome.inconsistent;
            }
        }
    }
    fenk_event_entry current{};
    if (fenk_event_snapshot_current(snapshot, &current) == 1) {
        check(current);
    }
    const int history = fenk_event_snapshot_history_count(snapshot);
    for (int at = 0; at < history; ++at) {
        fenk_event_entry played{};
        if (fenk_event_snapshot_history(snapshot, at, &played) != 1 || played.playedAt <= 0) {
            ++outcome.inconsistent;
        }
    }
    if (history < lastHistory) {
        ++outcome.historyWentBack;
    }
    lastHistory = history;
}

TEST(EventSnapshotThreads, SnapshotsAreConsistentWhileTheCoreChanges)
{
    auto core = std::make_unique<ApiCore>();
    for (int n = 0; n < 4; ++n) {
        core->addSong("song " + std::to_string(n));
    }
    std::atomic<bool> mutating{true};

    std::thread mutator([&] {
        fenk_core* c = core->get();
        std::vector<int> generation(1, 0);
        for (int round = 0; round < kRounds; ++round) {
            fenk_operator_history_begin(c);
            const int singer = fenk_add_singer(c, "pending");
            generation.resize(static_cast<std::size_t>(singer) + 1, 0);
            // A rename reaches every queue, current and partner copy within
            // one call, so no moment shows a stale copy.
            fenk_update_singer(c, singer, nameFor(singer, 0).c_str());
            const int entry = fenk_enqueue_for_singer(c, 1 + round % 4, singer);
            const int partner[] = {fenk_singer_id(c, 0)};
            fenk_set_queued_entry_partners(c, entry, partner, partner[0] == singer ? 0 : 1);
            fenk_operator_history_commit(c);
            const int renamed = fenk_singer_id(c, round % fenk_singer_count(c));
            generation[static_cast<std::size_t>(renamed)] += 1;
            fenk_update_singer(c, renamed, nameFor(renamed, generation[static_cast<std::size_t>(renamed)]).c_str());
            if (round % 3 == 0) {
                fenk_advance(c);
            }
            if (round % 7 == 0) {
                fenk_operator_history_undo(c);
            }
            if (round % 11 == 0 && fenk_singer_count(c) > 4) {
                fenk_delete_singer(c, fenk_singer_id(c, 1));
            }
        }
        mutating = false;
    });

    Handoff handoff;
    ReadOutcome outcome;
    std::thread reader([&] {
        int lastHistory = 0;
        while (Snapshot snapshot = handoff.pop()) {
            readSnapshot(snapshot.get(), outcome, lastHistory);
        }
    });

    // The taking thread, as the GUI thread: snapshots handed over, and one
    // kept back to be read after everything else.
    Snapshot early;
    int taken = 0;
    while (mutating.load() || taken < 10) {
        Snapshot snapshot(fenk_event_snapshot_create(core->get()), &fenk_event_snapshot_destroy);
        ASSERT_NE(snapshot, nullptr);
        if (!early && fenk_event_snapshot_queue_count(snapshot.get()) > 3) {
            early = snapshot;
        }
        handoff.push(std::move(snapshot));
        ++taken;
    }
    mutator.join();
    handoff.close();
    reader.join();

    EXPECT_GT(outcome.snapshots, 0);
    EXPECT_EQ(outcome.inconsistent, 0);
    EXPECT_EQ(outcome.historyWentBack, 0) << "the history only grows, in every later snapshot";

    // The snapshot outlives the core it came from.
    ASSERT_NE(early, nullptr);
    core.reset();
    ReadOutcome late;
    int lastHistory = 0;
    readSnapshot(early.get(), late, lastHistory);
    EXPECT_EQ(late.inconsistent, 0);
}

TEST(EventSnapshotThreads, OneSnapshotReadByManyThreads)
{
    ApiCore core;
    core.addSong("one");
    for (int n = 0; n < 50; ++n) {
        const int singer = fenk_add_singer(core, nameFor(n + 1, 0).c_str());
        fenk_enqueue_for_singer(core, 1, singer);
        if (n % 2 == 0) {
            fenk_advance(core);
        }
    }
    const Snapshot snapshot(fenk_event_snapshot_create(core), &fenk_event_snapshot_destroy);
    ASSERT_NE(snapshot, nullptr);
    std::vector<ReadOutcome> outcomes(4);
    std::vector<std::thread> readers;
    for (ReadOutcome& outcome : outcomes) {
        readers.emplace_back([&snapshot, &outcome] {
            for (int n = 0; n < 50; ++n) {
                int lastHistory = 0;
                readSnapshot(snapshot.get(), outcome, lastHistory);
            }
        });
    }
    // Meanwhile the core moves on and takes more snapshots sharing the list.
    for (int n = 0; n < 50; ++n) {
        fenk_update_singer(core, 1, nameFor(1, n + 1).c_str());
        fenk_event_snapshot_destroy(fenk_event_snapshot_create(core));
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    for (const ReadOutcome& outcome : outcomes) {
        EXPECT_EQ(outcome.inconsistent, 0);
        EXPECT_EQ(outcome.snapshots, 50);
    }
}

} // namespace
} // namespace fenk::core::testing
