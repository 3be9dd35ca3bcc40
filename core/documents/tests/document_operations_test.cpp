#include "core/documents/document_operations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>
#include <vector>

namespace fenk::core {
namespace {

// A consistent recovery document: singers 1..3, two queue entries, two
// history entries and a current entry, which edits below break one at a time.
struct Recovery {
    RecoveryDocumentFact document{2, 0, 12, 2, 2};
    std::vector<PersistedSingerFact> singers;
    std::vector<RecoveryEntryFact> entries;

    Recovery()
    {
        for (int id = 1; id <= 3; ++id) {
            singers.push_back({id, singer_flags::kIsObject, 5});
        }
        for (int p = 0; p < 5; ++p) {
            RecoveryEntryFact entry{};
            entry.singerId = 1 + p % 3;
            entry.songId = 0;
            entry.flags = entry_flags::kIsObject | entry_flags::kHasPath;
            if (p == 2 || p == 3) {
                entry.flags |= entry_flags::kIsHistory;
            }
            entries.push_back(entry);
        }
    }

    bool admit() const { return admitRecoveryDocument(document, singers, entries); }
};

RecoveryPartnerFact partner(std::int32_t id)
{
    return {id, 0xF, static_cast<double>(id), 4};
}

void setPartners(RecoveryEntryFact& entry, std::vector<RecoveryPartnerFact> partners)
{
    entry.flags |= entry_flags::kHasPartners | entry_flags::kPartnersIsList;
    entry.partnerCount = partners.size();
    for (std::size_t i = 0; i < partners.size() && i < 4; ++i) {
        entry.partners[i] = partners[i];
    }
}

void setProvider(RecoveryEntryFact& entry, std::string_view text, std::uint32_t units)
{
    entry.flags |= entry_flags::kHasProvider | entry_flags::kProviderIsText;
    entry.providerLength = units;
    entry.providerBytes = static_cast<std::uint32_t>(text.size());
    std::memcpy(entry.provider, text.data(), text.size());
}

constexpr std::uint32_t kFullArchive = 0xFF;

TEST(RecoveryDocument, Cases)
{
    struct Case {
        const char* name;
        std::function<void(Recovery&)> edit;
        bool want;
    };
    using namespace entry_flags;
    const Case kCases[] = {
        {"the fixture is consistent", [](Recovery&) {}, true},
        {"nothing at all", [](Recovery& r) { r.document = {1, 0, 0, 0, 0}; r.singers.clear(); r.entries.clear(); }, true},
        {"schema version 3", [](Recovery& r) { r.document.schemaVersion = 3; }, false},
        {"schema version 0", [](Recovery& r) { r.document.schemaVersion = 0; }, false},
        {"media folder of 131072 bytes", [](Recovery& r) { r.document.mediaFolderBytes = 131072; }, true},
        {"media folder of 131073 bytes", [](Recovery& r) { r.document.mediaFolderBytes = 131073; }, false},
        {"no current entry", [](Recovery& r) { r.entries.pop_back(); }, true},
        {"one entry short of the lists", [](Recovery& r) { r.entries.pop_back(); r.entries.pop_back(); }, false},
        {"two entries past the lists", [](Recovery& r) { r.entries.push_back(r.entries.back()); }, false},
        {"queue count over 100000", [](Recovery& r) { r.document.queueCount = 100001; }, false},
        {"empty archive object passes", [](Recovery& r) { r.document.archiveFlags = 0x3; }, true},
        {"archive that is not an object", [](Recovery& r) { r.document.archiveFlags = 0x1; }, false},
        {"complete archive", [](Recovery& r) { r.document.archiveFlags = kFullArchive; }, true},
        {"archive path not a zip", [](Recovery& r) { r.document.archiveFlags = kFullArchive & ~(1u << 5); }, false},
        {"archive path not the current path", [](Recovery& r) { r.document.archiveFlags = kFullArchive & ~(1u << 4); }, false},
        {"archive members differ from the current entry's", [](Recovery& r) { r.document.archiveFlags = kFullArchive & ~(1u << 7); }, false},
        {"duplicate singer id", [](Recovery& r) { r.singers[2].id = 1; }, false},
        {"singer id 0", [](Recovery& r) { r.singers[0].id = 0; }, false},
        {"singer that is not an object", [](Recovery& r) { r.singers[0].flags = 0; }, false},
        {"singer name of 1024 bytes", [](Recovery& r) { r.singers[0].nameLength = 1024; }, true},
        {"singer name of 1025 bytes", [](Recovery& r) { r.singers[0].nameLength = 1025; }, false},
        {"blank singer name", [](Recovery& r) { r.singers[0].nameLength = 0; }, false},
        {"history entry among the queue positions", [](Recovery& r) { r.entries[1].flags |= kIsHistory; }, false},
        {"queue entry among the history positions", [](Recovery& r) { r.entries[2].flags &= ~kIsHistory; }, false},
        {"current entry marked history", [](Recovery& r) { r.entries[4].flags |= kIsHistory; }, false},
        {"entry that is not an object", [](Recovery& r) { r.entries[0].flags &= ~kIsObject; }, false},
        {"neither path nor song id", [](Recovery& r) { r.entries[0].flags &= ~kHasPath; }, false},
        {"song id without a path", [](Recovery& r) { r.entries[0].flags &= ~kHasPath; r.entries[0].songId = 9; }, true},
        {"queue entry with singer 0", [](Recovery& r) { r.entries[0].singerId = 0; }, false},
        {"history entry with singer 0", [](Recovery& r) { r.entries[2].singerId = 0; }, true},
        {"queue singer need not be listed", [](Recovery& r) { r.entries[0].singerId = 77; }, true},
        {"archive members on a zip", [](Recovery& r) { r.entries[0].flags |= kHasArchiveMembers | kPathIsZip | kArchiveMembersValid; }, true},
        {"archive members on a path that is not a zip", [](Recovery& r) { r.entries[0].flags |= kHasArchiveMembers | kArchiveMembersValid; }, false},
        {"duet partner who is a singer", [](Recovery& r) { setPartners(r.entries[0], {partner(2)}); }, true},
        {"partner is the entry's own singer", [](Recovery& r) { setPartners(r.entries[0], {partner(1)}); }, false},
        {"partner listed twice", [](Recovery& r) { setPartners(r.entries[0], {partner(2), partner(2)}); }, false},
        {"partner who is not a singer", [](Recovery& r) { setPartners(r.entries[0], {partner(9)}); }, false},
        {"current entry partner who is not a singer", [](Recovery& r) { setPartners(r.entries[4], {partner(9)}); }, false},
        {"history partner who is not a singer", [](Recovery& r) { setPartners(r.entries[2], {partner(9)}); }, true},
        {"five partners", [](Recovery& r) { setPartners(r.entries[0], {partner(2), partner(3)}); r.entries[0].partnerCount = 5; }, false},
        {"history partners with id 0 twice", [](Recovery& r) { setPartners(r.entries[2], {partner(0), partner(0)}); }, true},
        {"queue partner with id 0", [](Recovery& r) { setPartners(r.entries[0], {partner(0)}); }, false},
        {"partner id read as 3 from 3.5", [](Recovery& r) { auto p = partner(3); p.singerIdNumber = 3.5; setPartners(r.entries[0], {p}); }, false},
        {"partner with a blank name", [](Recovery& r) { auto p = partner(3); p.flags = 0x7; setPartners(r.entries[0], {p}); }, false},
        {"partner name of 1025 bytes", [](Recovery& r) { auto p = partner(3); p.nameBytes = 1025; setPartners(r.entries[0], {p}); }, false},
        {"partners that are not a list", [](Recovery& r) { r.entries[0].flags |= kHasPartners; }, false},
        {"provider SC", [](Recovery& r) { setProvider(r.entries[0], "SC", 2); }, true},
        {"provider in lower case with a space", [](Recovery& r) { setProvider(r.entries[0], " sc", 3); }, true},
        {"empty provider", [](Recovery& r) { setProvider(r.entries[0], "", 0); }, true},
        {"provider of four characters", [](Recovery& r) { setProvider(r.entries[0], "", 4); }, false},
        {"provider with a dash", [](Recovery& r) { setProvider(r.entries[0], "S-C", 3); }, false},
        {"provider of spaces", [](Recovery& r) { setProvider(r.entries[0], "  ", 2); }, false},
        {"provider with an accented letter", [](Recovery& r) { setProvider(r.entries[0], "\xC3\x89", 1); }, false},
        {"provider of invalid UTF-8", [](Recovery& r) { setProvider(r.entries[0], "S\xFF", 2); }, false},
        {"provider that is not text", [](Recovery& r) { r.entries[0].flags |= kHasProvider; }, false},
    };
    for (const Case& c : kCases) {
        Recovery r;
        c.edit(r);
        EXPECT_EQ(r.admit(), c.want) << c.name;
    }
}

TEST(RecoveryDocument, CountLimits)
{
    Recovery r;
    r.document = {1, 0, 0, 0, 0};
    r.entries.clear();
    r.singers.clear();
    for (int id = 1; id <= 10000; ++id) {
        r.singers.push_back({id, singer_flags::kIsObject, 3});
    }
    EXPECT_TRUE(r.admit()) << "10000 singers";
    r.singers.push_back({10001, singer_flags::kIsObject, 3});
    EXPECT_FALSE(r.admit()) << "10001 singers";
    EXPECT_FALSE(fenk_core_recovery_document(&r.document, r.singers.data(), r.singers.size(),
                                             nullptr, 0))
        << "the kernel holds the singer limit as well";

    Recovery q;
    q.singers.clear();
    q.document = {1, 0, 0, 100001, 0};
    RecoveryEntryFact entry{};
    entry.singerId = 1;
    entry.flags = entry_flags::kIsObject | entry_flags::kHasPath;
    q.entries.assign(100001, entry);
    EXPECT_FALSE(q.admit()) << "100001 queue entries";
    q.document.queueCount = 100000;
    q.entries.resize(100000);
    EXPECT_TRUE(q.admit()) << "100000 queue entries";
    q.entries.resize(200002);
    EXPECT_FALSE(q.admit()) << "200002 entries";
}

TEST(RecoveryDocument, KernelRefusesBadArrays)
{
    Recovery r;
    EXPECT_FALSE(fenk_core_recovery_document(nullptr, r.singers.data(), r.singers.size(),
                                             r.entries.data(), r.entries.size()));
    EXPECT_FALSE(fenk_core_recovery_document(&r.document, nullptr, 3, r.entries.data(),
                                             r.entries.size()));
    const auto* misaligned = reinterpret_cast<const PersistedSingerFact*>(
        reinterpret_cast<const char*>(r.singers.data()) + 1);
    EXPECT_FALSE(fenk_core_recovery_document(&r.document, misaligned, 1, r.entries.data(),
                                             r.entries.size()));
    RecoveryDocumentFact empty{1, 0, 0, 0, 0};
    EXPECT_TRUE(fenk_core_recovery_document(&empty, nullptr, 0, nullptr, 0));
}

// A session that converts: version 2, absolute media folder, every list, a
// position and volumes, two singers, a queue entry, a history entry and the
// current entry.
struct Legacy {
    LegacySessionFact session{2,
                              legacy_flags::kMediaFolderAbsolute | legacy_flags::kPositionIsNumber |
                                  legacy_flags::kMusicVolumeIsNumber |
                                  legacy_flags::kFillerVolumeIsNumber,
                              0xF, 12.345, 0.85, 0.45};
    std::vector<PersistedSingerFact> singers{{1, 0, 4}, {2, 0, 3}};
    std::vector<LegacyEntryFact> entries;

    Legacy()
    {
        using namespace legacy_entry_flags;
        entries.push_back({1, kHasSongPath | kSongPathAbsolute});
        entries.push_back({5, kIsHistory | kHasSongPath | kSongPathAbsolute});
        entries.push_back({2, kHasSongPath | kSongPathAbsolute});
    }

    LegacyPlan plan() const { return planLegacySession(session, singers, entries); }
};

constexpr std::uint32_t kSoundRelativePath =
    legacy_entry_flags::kHasRelativePath | legacy_entry_flags::kRelativePathNotEmpty |
    legacy_entry_flags::kRelativePathIsRelative | legacy_entry_flags::kRelativePathNoParent |
    legacy_entry_flags::kMediaFolderNotEmpty | legacy_entry_flags::kRelativePathMatches;

TEST(LegacySession, Codes)
{
    struct Case {
        const char* name;
        std::function<void(Legacy&)> edit;
        std::int32_t code;
    };
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    const double kHuge = std::numeric_limits<double>::max();
    const Case kCases[] = {
        {"the fixture converts", [](Legacy&) {}, 0},
        {"version 1 converts", [](Legacy& l) { l.session.version = 1; }, 0},
        {"version 3 even when everything is wrong",
         [](Legacy& l) { l.session = {3, 0, 0, -1.0, 9.0, 9.0}; l.singers = {{0, 0, 0}}; }, 1},
        {"relative media folder", [](Legacy& l) { l.session.flags &= ~legacy_flags::kMediaFolderAbsolute; }, 2},
        {"empty media folder text passes",
         [](Legacy& l) { l.session.flags = (l.session.flags & ~legacy_flags::kMediaFolderAbsolute) | legacy_flags::kMediaFolderEmpty; }, 0},
        {"no singers list", [](Legacy& l) { l.session.lists = 0xE; }, 3},
        {"no queue list", [](Legacy& l) { l.session.lists = 0xD; }, 4},
        {"no history list", [](Legacy& l) { l.session.lists = 0xB; }, 5},
        {"no filler tracks list", [](Legacy& l) { l.session.lists = 0x7; }, 6},
        {"lists checked in order", [](Legacy& l) { l.session.lists = 0x0; }, 3},
        {"position -0.5", [](Legacy& l) { l.session.playbackPosition = -0.5; }, 7},
        {"position minus zero passes", [](Legacy& l) { l.session.playbackPosition = -0.0; }, 0},
        {"position NaN", [kNaN](Legacy& l) { l.session.playbackPosition = kNaN; }, 7},
        {"position whose milliseconds overflow", [kHuge](Legacy& l) { l.session.playbackPosition = kHuge; }, 7},
        {"position not a number", [](Legacy& l) { l.session.flags &= ~legacy_flags::kPositionIsNumber; }, 7},
        {"volume 1.0 passes", [](Legacy& l) { l.session.musicVolume = 1.0; l.session.fillerVolume = 0.0; }, 0},
        {"volume 1.0001", [](Legacy& l) { l.session.fillerVolume = 1.0001; }, 8},
        {"negative volume", [](Legacy& l) { l.session.musicVolume = -0.1; }, 8},
        {"volume NaN", [kNaN](Legacy& l) { l.session.musicVolume = kNaN; }, 8},
        {"filler volume not a number", [](Legacy& l) { l.session.flags &= ~legacy_flags::kFillerVolumeIsNumber; }, 8},
        {"duplicate singer", [](Legacy& l) { l.singers[1].id = 1; }, 9},
        {"singer id 0", [](Legacy& l) { l.singers[0].id = 0; }, 9},
        {"singer without a name", [](Legacy& l) { l.singers[0].nameLength = 0; }, 9},
        {"queue singer unknown", [](Legacy& l) { l.entries[0].singerId = 7; }, 10},
        {"history singer unknown passes", [](Legacy& l) { l.entries[1].singerId = 70; }, 0},
        {"history singer negative", [](Legacy& l) { l.entries[1].singerId = -1; }, 10},
        {"current entry singer unknown", [](Legacy& l) { l.entries[2].singerId = 9; }, 10},
        {"queue entry without a song path", [](Legacy& l) { l.entries[0].flags = 0; }, 10},
        {"history song path not absolute", [](Legacy& l) { l.entries[1].flags &= ~legacy_entry_flags::kSongPathAbsolute; }, 10},
        {"sound relative path", [](Legacy& l) { l.entries[0].flags |= kSoundRelativePath; }, 0},
        {"relative path with ..",
         [](Legacy& l) { l.entries[0].flags |= kSoundRelativePath & ~legacy_entry_flags::kRelativePathNoParent; }, 11},
        {"relative path with .. in version 1",
         [](Legacy& l) { l.session.version = 1; l.entries[0].flags |= kSoundRelativePath & ~legacy_entry_flags::kRelativePathNoParent; }, 0},
        {"first bad entry decides: 10 before a later 11",
         [](Legacy& l) { l.entries[0].singerId = 7; l.entries[1].flags |= legacy_entry_flags::kHasRelativePath; }, 10},
        {"first bad entry decides: 11 before a later 10",
         [](Legacy& l) { l.entries[0].flags |= legacy_entry_flags::kHasRelativePath; l.entries[2].singerId = 9; }, 11},
        {"current that is not an object", [](Legacy& l) { l.session.flags |= legacy_flags::kCurrentNotObject; }, 12},
        {"entries checked before the current object",
         [](Legacy& l) { l.session.flags |= legacy_flags::kCurrentNotObject; l.entries[0].singerId = 7; }, 10},
        {"no entries", [](Legacy& l) { l.entries.clear(); }, 0},
    };
    for (const Case& c : kCases) {
        Legacy l;
        c.edit(l);
        const LegacyPlan plan = l.plan();
        EXPECT_EQ(plan.code, c.code) << c.name;
        if (c.code != 0) {
            EXPECT_EQ(plan.positionMilliseconds, 0.0) << c.name;
        }
    }
}

TEST(LegacySession, ConvertKeepsTheUnroundedPosition)
{
    Legacy l;
    const LegacyPlan plan = l.plan();
    EXPECT_EQ(plan.code, 0);
    EXPECT_EQ(plan.positionMilliseconds, 12.345 * 1000.0);
    EXPECT_NEAR(plan.positionMilliseconds, 12345.0, 1e-9);
}

TEST(LegacySession, RefusedArgumentsPlanCode7)
{
    Legacy l;
    LegacyPlan plan{42, 1.0};
    EXPECT_FALSE(fenk_core_legacy_session(nullptr, l.singers.data(), l.singers.size(),
                                          l.entries.data(), l.entries.size(), &plan));
    EXPECT_EQ(plan.code, 42) << "a refused plan stays untouched";
    EXPECT_FALSE(fenk_core_legacy_session(&l.session, l.singers.data(), l.singers.size(),
                                          l.entries.data(), l.entries.size(), nullptr));
    // The plan may not overlap the facts it is computed from.
    static_assert(sizeof(LegacyPlan) <= sizeof(LegacySessionFact));
    EXPECT_FALSE(fenk_core_legacy_session(&l.session, l.singers.data(), l.singers.size(),
                                          l.entries.data(), l.entries.size(),
                                          reinterpret_cast<LegacyPlan*>(&l.session)));
    EXPECT_FALSE(fenk_core_legacy_session(&l.session, nullptr, 2, l.entries.data(),
                                          l.entries.size(), &plan));
    const auto* misaligned = reinterpret_cast<const LegacyEntryFact*>(
        reinterpret_cast<const char*>(l.entries.data()) + 2);
    EXPECT_FALSE(fenk_core_legacy_session(&l.session, l.singers.data(), l.singers.size(),
                                          misaligned, 1, &plan));

    // The wrapper turns the same refusal into code 7 with 0 ms: a span whose
    // byte size cannot exist is refused before any element is read.
    const std::span<const LegacyEntryFact> impossible(
        l.entries.data(), std::numeric_limits<std::size_t>::max() / sizeof(LegacyEntryFact));
    const LegacyPlan refused = planLegacySession(l.session, l.singers, impossible);
    EXPECT_EQ(refused.code, 7);
    EXPECT_EQ(refused.positionMilliseconds, 0.0);
}

} // namespace
} // namespace fenk::core
