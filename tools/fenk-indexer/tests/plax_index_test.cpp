#include "fenk_plax_index.h"

#include "generation_writer.h"
#include "plax_internal.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fenk_indexer {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::TrackRow;
using testing::writeFile;
using testing::writeGeneration;

struct Row {
    std::uint32_t ordinal;
    std::string media, cdg, artist, title, provider;
};

void collect(const FenkPlaxIndexResult* row, void* user)
{
    static_cast<std::vector<Row>*>(user)->push_back(
        {row->ordinal, row->mediaPath, row->cdgPath, row->artist, row->title, row->provider});
}

void ignore(const FenkPlaxIndexResult*, void*) {}

struct Diagnostic {
    std::uint32_t operation, stage, outcome;
    std::uint64_t inspected, skipped;
    bool operator==(const Diagnostic&) const = default;
};

Diagnostic lastDiagnostic()
{
    const FenkPlaxIndexDiagnostic d = fenk_plax_index_diagnostic();
    return {d.operation, d.stage, d.outcome, d.inspectedEntries, d.skippedEntries};
}

std::ostream& operator<<(std::ostream& out, const Diagnostic& d)
{
    return out << "{op " << d.operation << ", stage " << d.stage << ", outcome " << d.outcome << ", inspected "
               << d.inspected << ", skipped " << d.skipped << "}";
}

// Ten tracks whose title holds "waterloo", and a few others.
std::vector<TrackRow> library()
{
    std::vector<TrackRow> tracks = testing::sampleTracks();
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(i);
        tracks.push_back({"cover" + n + ".mp3", "", "Cover Band " + n, "Waterloo Live " + n, ""});
    }
    return tracks;
}

class Opened {
public:
    explicit Opened(const std::string& path) : m_handle(fenk_plax_index_open(path.c_str())) {}
    ~Opened() { fenk_plax_index_close(m_handle); }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    FenkPlaxIndex* get() const { return m_handle; }

private:
    FenkPlaxIndex* m_handle;
};

TEST(PlaxIndex, Limits)
{
    EXPECT_EQ(fenk_plax_index_query_limit(), 1024u);
    EXPECT_EQ(fenk_plax_index_result_limit(), 4096u);
}

TEST(PlaxIndex, OpenRootGivesTheCurrentGenerationAndItsRows)
{
    TempDir dir;
    writeGeneration(dir / "generations/3", library());
    writeFile(dir / "current.txt", " generations/3 \n");
    Opened index(dir.path());
    ASSERT_NE(index.get(), nullptr);
    EXPECT_EQ(lastDiagnostic(), (Diagnostic{1, 12, 1, 11, 0}));
    EXPECT_EQ(std::string(fenk_plax_index_generation(index.get())), dir / "generations/3");
    EXPECT_EQ(fenk_plax_index_generation(nullptr), nullptr);

    std::vector<Row> rows;
    EXPECT_EQ(fenk_plax_index_search(index.get(), "Bohemian", 1, 10, collect, &rows), 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ordinal, 1u);
    EXPECT_EQ(rows[0].media, "/media/Queen - Bohemian Rhapsody.mp3");
    EXPECT_EQ(rows[0].cdg, "");
    EXPECT_EQ(rows[0].artist, "Queen");
    EXPECT_EQ(rows[0].title, "Bohemian Rhapsody");
    EXPECT_EQ(rows[0].provider, "");
    EXPECT_EQ(lastDiagnostic(), (Diagnostic{2, 12, 1, 1, 0}));

    rows.clear();
    EXPECT_EQ(fenk_plax_index_search(index.get(), "abba watreloo", 2, 10, collect, &rows), 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cdg, "/media/ABBA - Waterloo.cdg");
    EXPECT_EQ(rows[0].provider, "SC");
}

TEST(PlaxIndex, SearchArguments)
{
    TempDir dir;
    writeGeneration(dir.path(), library());
    Opened index(dir.path());
    ASSERT_NE(index.get(), nullptr);
    const std::string longest(1024, 'w');
    const std::string tooLong(1025, 'w');
    struct Case {
        const char* name;
        const FenkPlaxIndex* handle;
        const char* query;
        std::size_t limit;
        FenkPlaxIndexRowCallback callback;
        std::int32_t want;
        Diagnostic diagnostic;
    };
    const Case kCases[] = {
        {"limit 0", index.get(), "waterloo", 0, collect, -1, {2, 1, 2, 0, 0}},
        {"limit 4096", index.get(), "waterloo", 4096, collect, 10, {2, 12, 1, 10, 0}},
        {"limit 4097", index.get(), "waterloo", 4097, collect, -1, {2, 1, 5, 0, 0}},
        {"null handle", nullptr, "waterloo", 5, collect, -1, {2, 1, 2, 0, 0}},
        {"null callback", index.get(), "waterloo", 5, nullptr, -1, {2, 1, 2, 0, 0}},
        {"null query", index.get(), nullptr, 5, collect, -1, {2, 1, 2, 0, 0}},
        {"query of 1,024 bytes", index.get(), longest.c_str(), 5, collect, 0, {2, 12, 1, 0, 0}},
        {"query of 1,025 bytes", index.get(), tooLong.c_str(), 5, collect, -1, {2, 1, 5, 0, 0}},
        {"query not UTF-8", index.get(), "water\xFFloo", 5, collect, -1, {2, 1, 2, 0, 0}},
        {"punctuation only", index.get(), "?!- ...", 5, collect, 0, {2, 12, 1, 0, 0}},
        {"limit 3 of 10 matches", index.get(), "waterloo", 3, collect, 3, {2, 12, 1, 3, 0}},
    };
    for (const Case& c : kCases) {
        std::vector<Row> rows;
        EXPECT_EQ(fenk_plax_index_search(c.handle, c.query, 1, c.limit, c.callback, &rows), c.want) << c.name;
        EXPECT_EQ(lastDiagnostic(), c.diagnostic) << c.name;
        EXPECT_EQ(rows.size(), c.want > 0 ? static_cast<std::size_t>(c.want) : 0u) << c.name;
    }
}

TEST(PlaxIndex, OpenPaths)
{
    TempDir dir;
    writeGeneration(dir / "gen", library());
    writeGeneration(dir / "gen ", testing::sampleTracks());
    const std::string tooLong(32769, 'a');
    struct Case {
        const char* name;
        const char* path;
        bool opens;
        Diagnostic diagnostic;
    };
    const std::string spaced = dir / "gen ";
    const std::string plain = dir / "gen";
    const std::string missing = dir / "none";
    const Case kCases[] = {
        {"null path", nullptr, false, {1, 1, 2, 0, 0}},
        {"blank path", "  \t", false, {1, 1, 2, 0, 0}},
        {"no-break spaces only", "\xC2\xA0\xC2\xA0", false, {1, 1, 2, 0, 0}},
        {"path not UTF-8", "/tmp/\xC3", false, {1, 1, 2, 0, 0}},
        {"path of 32,769 bytes", tooLong.c_str(), false, {1, 1, 5, 0, 0}},
        {"trailing space kept", spaced.c_str(), true, {1, 12, 1, 3, 0}},
        {"plain", plain.c_str(), true, {1, 12, 1, 11, 0}},
        {"missing generation", missing.c_str(), false, {1, 3, 2, 0, 0}},
    };
    for (const Case& c : kCases) {
        FenkPlaxIndex* index = fenk_plax_index_open(c.path);
        EXPECT_EQ(index != nullptr, c.opens) << c.name;
        EXPECT_EQ(lastDiagnostic(), c.diagnostic) << c.name;
        fenk_plax_index_close(index);
    }
    fenk_plax_index_close(nullptr);
}

TEST(PlaxIndex, MemoryIsHeldWhileOpen)
{
    TempDir dir;
    writeGeneration(dir.path(), library());
    const std::uint64_t before = fenk_plax_index_memory_bytes();
    FenkPlaxIndex* first = fenk_plax_index_open(dir.path().c_str());
    ASSERT_NE(first, nullptr);
    const std::uint64_t one = fenk_plax_index_memory_bytes();
    EXPECT_GE(one - before, 64u << 20);
    FenkPlaxIndex* second = fenk_plax_index_open(dir.path().c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_GE(fenk_plax_index_memory_bytes() - one, 64u << 20);
    fenk_plax_index_close(second);
    EXPECT_EQ(fenk_plax_index_memory_bytes(), one);
    fenk_plax_index_close(first);
    EXPECT_EQ(fenk_plax_index_memory_bytes(), before);
}

// A loaded generation never holds a NUL in a field; a handle over tracks
// built in memory shows what the search does if one ever does.
TEST(PlaxIndex, RowsWithANulAreSkipped)
{
    std::vector<Track> tracks;
    for (std::uint32_t i = 0; i < 4; ++i) {
        tracks.push_back(Track{"/m/" + std::to_string(i) + ".mp3", "", "Artist", "Title", "SC", i});
    }
    tracks[1].title = std::string("Ti\0tle", 6);
    tracks[2].provider = std::string("S\0C", 3);
    FenkPlaxIndex handle{Index{"/m", testing::openMap(testing::buildRanked({"title"})), {{0, 1, 2, 3}},
                               std::move(tracks), "/g",
                               resource::Reservation(resource::kIndexReservationBytes,
                                                     resource::kProcessReservationBytes)}};
    std::vector<Row> rows;
    EXPECT_EQ(fenk_plax_index_search(&handle, "title", 0, 100, collect, &rows), 3);
    EXPECT_EQ(lastDiagnostic(), (Diagnostic{2, 11, 4, 4, 1}));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].ordinal, 0u);
    EXPECT_EQ(rows[1].ordinal, 2u);
    EXPECT_EQ(rows[1].provider, "");
    EXPECT_EQ(rows[2].ordinal, 3u);
    EXPECT_EQ(rows[2].provider, "SC");
}

// A callback that fails inside a search: the guard turns it into an ordinary
// failure of the call with outcome 3.
void failing(const FenkPlaxIndexResult*, void*) { throw std::runtime_error("caller fault"); }

TEST(PlaxIndex, GuardReportsAnInternalFailure)
{
    TempDir dir;
    writeGeneration(dir.path(), library());
    Opened index(dir.path());
    ASSERT_NE(index.get(), nullptr);
    EXPECT_EQ(fenk_plax_index_search(index.get(), "waterloo", 0, 5, failing, nullptr), -1);
    EXPECT_EQ(lastDiagnostic(), (Diagnostic{2, 11, 3, 0, 0}));
}

// A query whose walk would pass the step budget: the caller learns that the
// search was cut short, rather than getting no rows.
TEST(PlaxIndex, ExhaustedWorkBudgetIsReportedNotEmpty)
{
    FenkPlaxIndex handle{Index{"/m", testing::openMap(testing::wideChainMap()), {{0}},
                               {Track{"/m/a.mp3", "", "A", "B", "", 0}}, "/g",
                               resource::Reservation(resource::kIndexReservationBytes,
                                                     resource::kProcessReservationBytes)}};
    EXPECT_EQ(fenk_plax_index_search(&handle, "y", 3, 10, ignore, nullptr), -1);
    EXPECT_EQ(lastDiagnostic(), (Diagnostic{2, 10, 6, 0, 0}));
    // The same query without typos walks nothing and finds nothing.
    EXPECT_EQ(fenk_plax_index_search(&handle, "y", 0, 10, ignore, nullptr), 0);
    EXPECT_EQ(lastDiagnostic(), (Diagnostic{2, 12, 1, 0, 0}));
    // A query of one whole key finds its track.
    EXPECT_EQ(fenk_plax_index_search(&handle, "0a1b2c", 0, 10, ignore, nullptr), 1);
    EXPECT_EQ(lastDiagnostic(), (Diagnostic{2, 12, 1, 1, 0}));
}

}  // namespace
}  // namespace fenk_indexer
