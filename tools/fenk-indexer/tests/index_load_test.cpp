#include "index.h"

#include "crc32c.h"
#include "generation.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

namespace fenk_indexer {
namespace {

using testing::TempDir;
using testing::writeFile;

const std::string kBound = "index resource admission exceeded";
const std::string kMissingFile = "No such file or directory (os error 2)";

struct Row {
    std::string ordinal;
    std::string media;
    std::string cdg;
    std::string artist;
    std::string title;
    std::optional<std::string> provider;  // nullopt: a five-field row
};

// The four files of one generation, written from readable parts so that a
// case can spoil exactly one of them.
struct Generation {
    std::string manifest;
    std::string header = std::string(kTrackHeader6);
    std::vector<Row> rows;
    std::map<std::string, std::vector<std::uint32_t>> keys;
    std::optional<std::string> postingsOverride;
    std::optional<std::string> tracksOverride;
    std::function<void(std::vector<std::uint8_t>&)> spoilKeyMap;

    std::string tracksText() const
    {
        if (tracksOverride) {
            return *tracksOverride;
        }
        std::string out = header + "\n";
        for (const Row& r : rows) {
            for (const std::string* f : {&r.ordinal, &r.media, &r.cdg, &r.artist, &r.title}) {
                if (f != &r.ordinal) {
                    out.push_back('\t');
                }
                out += *f;
            }
            if (r.provider) {
                out.push_back('\t');
                out += *r.provider;
            }
            out += "\n";
        }
        return out;
    }

    std::string postingsText() const
    {
        if (postingsOverride) {
            return *postingsOverride;
        }
        std::string out;
        for (const auto& [key, ordinals] : keys) {
            out += key;
            for (const std::uint32_t o : ordinals) {
                out.push_back('\t');
                out += std::to_string(o);
            }
            out += "\n";
        }
        return out;
    }

    void write(const std::string& dir) const
    {
        std::vector<std::string> sorted;
        for (const auto& entry : keys) {
            sorted.push_back(entry.first);
        }
        std::vector<std::uint8_t> map = testing::buildRanked(sorted);
        if (spoilKeyMap) {
            spoilKeyMap(map);
        }
        writeFile(dir + "/tracks.tsv", tracksText());
        writeFile(dir + "/postings.tsv", postingsText());
        writeFile(dir + "/keys.fst", map);
        writeFile(dir + "/manifest.json", manifest);
    }
};

Generation sample()
{
    Generation g;
    g.manifest = R"({
  "schema": "fenk.fst-index.v1",
  "companionPolicy": "unicode17-nfd-simple-unique-v1",
  "zipMemberLimits": {"audioBytes": 268435456, "graphicsBytes": 67108864},
  "mediaRoot": "/m",
  "mediaRoots": ["/m"],
  "tracks": 4,
  "keys": 9,
  "indexBytes": 1,
  "scanMs": 1.000000,
  "buildMs": 2.000000,
  "createdUnix": 1
}
)";
    g.rows = {
        {"0", "/m/ABBA - Waterloo.mp3", "/m/ABBA - Waterloo.cdg", "ABBA", "Waterloo", "sc "},
        {"1", "songs/Queen - Bohemian Rhapsody.mp3", "", "Queen", "Bohemian Rhapsody", ""},
        {"2", "/m/tab\\tname.mp3", "", "Tab\\tArtist", "Back\\\\slash", "xx9"},
        {"+3", "/m/waterloo sunset.mp3", "", "The Kinks", "Waterloo Sunset", "toolong"},
    };
    g.keys = {
        {"abba", {0}},          {"abba waterloo", {0}},    {"bohemian", {1}},
        {"bohemian rhapsody", {1}}, {"queen", {1}},        {"rhapsody", {1}},
        {"waterloo", {0, 3}},   {"waterloo sunset", {3}},  {"kinks", {3}},
    };
    return g;
}

struct LoadOutcome {
    bool ok;
    std::string message;
    FenkPlaxIndexDiagnostic diagnostic;
};

LoadOutcome loadAndRelease(const std::string& path)
{
    Result<Index> index = load_index(path);
    const FenkPlaxIndexDiagnostic d = diagnostic();
    return {index.ok(), index.ok() ? std::string() : index.error().message, d};
}

TEST(LoadIndex, SampleGeneration)
{
    TempDir dir;
    sample().write(dir.path());
    const std::uint64_t before = resource::memory_bytes();
    {
        Result<Index> loaded = load_index(dir.path());
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
        const Index& index = loaded.value();
        EXPECT_EQ(index.mediaRoot, "/m");
        EXPECT_EQ(index.generation, dir.path());
        ASSERT_EQ(index.tracks.size(), 4u);
        EXPECT_EQ(index.tracks[0].mediaPath, "/m/ABBA - Waterloo.mp3");
        EXPECT_EQ(index.tracks[0].cdgPath, "/m/ABBA - Waterloo.cdg");
        EXPECT_EQ(index.tracks[0].provider, "SC");
        EXPECT_EQ(index.tracks[1].mediaPath, "/m/songs/Queen - Bohemian Rhapsody.mp3");
        EXPECT_EQ(index.tracks[1].cdgPath, "");
        EXPECT_EQ(index.tracks[1].provider, "");
        EXPECT_EQ(index.tracks[2].mediaPath, "/m/tab\tname.mp3");
        EXPECT_EQ(index.tracks[2].artist, "Tab\tArtist");
        EXPECT_EQ(index.tracks[2].title, "Back\\slash");
        EXPECT_EQ(index.tracks[2].provider, "XX9");
        EXPECT_EQ(index.tracks[3].ordinal, 3u);
        EXPECT_EQ(index.tracks[3].provider, "");
        EXPECT_EQ(index.keyMap.keyCount(), 9u);
        EXPECT_EQ(index.postings[7], (std::vector<std::uint32_t>{0, 3}));  // "waterloo", eighth in byte order
        const FenkPlaxIndexDiagnostic d = diagnostic();
        EXPECT_EQ(d.operation, 1u);
        EXPECT_EQ(d.stage, 12u);
        EXPECT_EQ(d.outcome, 1u);
        EXPECT_EQ(d.inspectedEntries, 4u);
        EXPECT_GE(resource::memory_bytes(), before + (64u << 20));
    }
    EXPECT_EQ(resource::memory_bytes(), before);
}

TEST(LoadIndex, RootWithPointerOpensItsGeneration)
{
    TempDir root;
    sample().write(root / "generations/1700000000123");
    writeFile(root / "current.txt", " generations/1700000000123\r\n");
    Result<Index> viaRoot = load_index(root.path());
    ASSERT_TRUE(viaRoot.ok()) << viaRoot.error().message;
    EXPECT_EQ(viaRoot.value().generation, root.path() + "/generations/1700000000123");
    Result<Index> direct = load_index(root / "generations/1700000000123");
    ASSERT_TRUE(direct.ok());
    EXPECT_EQ(direct.value().tracks.size(), viaRoot.value().tracks.size());
    EXPECT_EQ(direct.value().tracks[1].mediaPath, viaRoot.value().tracks[1].mediaPath);
}

TEST(LoadIndex, FailuresNameTheirStageAndGiveBackEveryByte)
{
    const auto manifestWith = [](const std::string& members) {
        return "{" + members + "}";
    };
    struct Case {
        const char* name;
        std::function<void(Generation&)> spoil;
        std::uint32_t stage;
        std::uint32_t outcome;
        std::string message;
    };
    // The member value is one level below the root object, each array one more.
    std::string deep = "0";
    for (int i = 0; i < 32; ++i) {
        deep = "[" + deep + "]";
    }
    std::string deep32 = "0";
    for (int i = 0; i < 31; ++i) {
        deep32 = "[" + deep32 + "]";
    }
    const std::vector<Case> cases = {
        {"no schema opens", [&](Generation& g) { g.manifest = manifestWith(R"("mediaRoot": "/m")"); }, 12, 1, ""},
        {"a value 32 levels below the root opens", [&](Generation& g) { g.manifest = manifestWith(R"("mediaRoot": "/m", "x": )" + deep32); }, 12, 1, ""},
        {"a value 33 levels below the root is refused", [&](Generation& g) { g.manifest = manifestWith(R"("mediaRoot": "/m", "x": )" + deep); }, 3, 5, kBound},
        {"another schema", [&](Generation& g) { g.manifest = manifestWith(R"("schema": "other", "mediaRoot": "/m")"); }, 3, 2, "invalid index schema"},
        {"schema as a number", [&](Generation& g) { g.manifest = manifestWith(R"("schema": 1, "mediaRoot": "/m")"); }, 3, 2, "invalid index schema"},
        {"no mediaRoot", [&](Generation& g) { g.manifest = "{}"; }, 3, 2, "missing mediaRoot in manifest"},
        {"white-space mediaRoot", [&](Generation& g) { g.manifest = manifestWith(R"("mediaRoot": " \t\n")"); }, 3, 2, "missing mediaRoot in manifest"},
        {"mediaRoot a number", [&](Generation& g) { g.manifest = manifestWith(R"("mediaRoot": 5)"); }, 3, 2, "missing mediaRoot in manifest"},
        {"tracks 500001", [&](Generation& g) { g.manifest = manifestWith(R"("mediaRoot": "/m", "tracks": 500001)"); }, 3, 2, "invalid manifest track count"},
        {"tracks negative", [&](Generation& g) { g.manifest = manifestWith(R"("mediaRoot": "/m", "tracks": -1)"); }, 3, 2, "invalid manifest track count"},
        {"tracks a float", [&](Generation& g) { g.manifest = manifestWith(R"("mediaRoot": "/m", "tracks": 4.0)"); }, 3, 2, "invalid manifest track count"},
        {"tracks a string", [&](Generation& g) { g.manifest = manifestWith(R"("mediaRoot": "/m", "tracks": "4")"); }, 3, 2, "invalid manifest track count"},
        {"manifest not JSON", [&](Generation& g) { g.manifest = "{\n  \"mediaRoot\": /m\n}"; }, 3, 2,
         "[json.exception.parse_error.101] parse error at line 2, column 16: syntax error while parsing value - invalid literal; last read: '\"mediaRoot\": /'"},
        {"manifest not UTF-8", [&](Generation& g) { g.manifest = "{\"mediaRoot\": \"/m\xff\"}"; }, 3, 2, "invalid utf-8 sequence of 1 bytes from index 17"},
        {"fewer tracks than the manifest says", [&](Generation& g) { g.manifest = manifestWith(R"("mediaRoot": "/m", "tracks": 5)"); }, 7, 2, "manifest track count disagrees"},
        {"another key count", [&](Generation& g) { g.manifest = manifestWith(R"("mediaRoot": "/m", "keys": 8)"); }, 7, 2, "manifest key count disagrees"},
        {"damaged key map", [&](Generation& g) { g.spoilKeyMap = [](std::vector<std::uint8_t>& m) { m[20] ^= 0x40; }; }, 4, 2, "checksum"},
        {"truncated key map", [&](Generation& g) { g.spoilKeyMap = [](std::vector<std::uint8_t>& m) { m.resize(30); }; }, 4, 2,
         "Error opening FST with size 30 bytes: An unknown error occurred. This usually means you're trying to read data that isn't actually an encoded FST."},
        {"damaged node of a map without checksum", [&](Generation& g) {
             g.spoilKeyMap = [](std::vector<std::uint8_t>& m) {
                 // Version 2 has no checksum; the root becomes a one-transition
                 // node whose delta points below the start of the file.
                 m.resize(m.size() - 4);
                 m[0] = 2;
                 const std::size_t root = m[m.size() - 8] | std::size_t{m[m.size() - 7]} << 8;
                 ASSERT_LT(root, 255u);
                 m[root] = 0x80;
                 m[root - 1] = 'a';
                 m[root - 2] = 0x11;
                 m[root - 3] = 0xFF;
             };
         }, 5, 3, "index key map is damaged"},
        {"postings out of key order", [&](Generation& g) { g.postingsOverride = "abba waterloo\t0\nabba\t0\n"; }, 5, 2, "index key and posting table disagree"},
        {"a key the map lacks", [&](Generation& g) { g.postingsOverride = "abbey\t0\n"; }, 5, 2, "index key and posting table disagree"},
        {"one line fewer than keys", [&](Generation& g) {
             std::string text = g.postingsText();
             text.erase(text.rfind("waterloo sunset"));
             g.postingsOverride = text;
         }, 5, 2, "index key and posting counts disagree"},
        {"an empty posting line", [&](Generation& g) { g.postingsOverride = "abba\t0\n\n"; }, 5, 2, "invalid index posting key"},
        {"a key without ordinals", [&](Generation& g) { g.postingsOverride = "abba\n"; }, 5, 2, "empty index posting"},
        {"an ordinal with a trailing space", [&](Generation& g) { g.postingsOverride = "abba\t0 \n"; }, 5, 2, "invalid digit found in string"},
        {"a posting beyond the tracks", [&](Generation& g) { g.keys["abba"] = {0, 4}; }, 7, 2, "index posting references an unknown track"},
        {"another track header", [&](Generation& g) { g.header = "ordinal\tmedia\tcdg\tartist\ttitle"; }, 6, 2, "invalid index track header"},
        {"an empty track file", [&](Generation& g) { g.tracksOverride = ""; }, 6, 2, "missing index track header"},
        {"an empty row", [&](Generation& g) { g.tracksOverride = g.tracksText() + "\n"; g.tracksOverride->insert(g.tracksOverride->find('\n') + 1, "\n"); }, 6, 2, "invalid index track row"},
        {"a row of four fields", [&](Generation& g) { g.tracksOverride = std::string(kTrackHeader6) + "\n0\ta\tb\tc\n"; }, 6, 2, "invalid index track row"},
        {"an ordinal out of place", [&](Generation& g) { g.rows[1].ordinal = "2"; }, 6, 2, "invalid index track ordinal or media path"},
        {"an empty media path", [&](Generation& g) { g.rows[1].media = ""; }, 6, 2, "invalid index track ordinal or media path"},
        {"an ordinal that is not a number", [&](Generation& g) { g.rows[1].ordinal = "1 "; }, 6, 2, "invalid digit found in string"},
        {"a dot segment makes a duplicate", [&](Generation& g) { g.rows[1].media = "/m/./ABBA - Waterloo.mp3"; }, 6, 2, "duplicate normalized media path"},
        {"a parent segment makes a duplicate", [&](Generation& g) { g.rows[1].media = "/m/x/../ABBA - Waterloo.mp3"; }, 6, 2, "duplicate normalized media path"},
        {"a relative path leaving the media root", [&](Generation& g) { g.rows[1].media = "../etc/passwd"; }, 6, 2, "index path leaves its root"},
        {"a NUL in a field", [&](Generation& g) { g.rows[1].artist = std::string("Qu\0een", 6); }, 6, 2, "index field contains NUL"},
        {"a field over 32,768 bytes", [&](Generation& g) { g.rows[1].title = std::string(32769, 't'); }, 6, 5, kBound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Generation g = sample();
        c.spoil(g);
        g.write(dir.path());
        const std::uint64_t before = resource::memory_bytes();
        const LoadOutcome got = loadAndRelease(dir.path());
        EXPECT_EQ(resource::memory_bytes(), before);
        EXPECT_EQ(got.diagnostic.operation, 1u);
        EXPECT_EQ(got.diagnostic.stage, c.stage);
        EXPECT_EQ(got.diagnostic.outcome, c.outcome);
        EXPECT_EQ(got.ok, c.message.empty());
        if (std::string(c.name) == "damaged key map") {
            EXPECT_EQ(got.message.rfind("Error opening FST: checksum mismatch", 0), 0u) << got.message;
        } else {
            EXPECT_EQ(got.message, c.message);
        }
    }
}

TEST(LoadIndex, FileAndPointerFailures)
{
    const std::uint64_t before = resource::memory_bytes();
    {
        TempDir root;  // neither current.txt nor manifest.json
        const LoadOutcome got = loadAndRelease(root.path());
        EXPECT_EQ(got.message, kMissingFile);
        EXPECT_EQ(got.diagnostic.stage, 3u);
        EXPECT_EQ(got.diagnostic.outcome, 2u);
    }
    {
        TempDir root;
        sample().write(root / "generations/5");
        writeFile(root / "current.txt", "generations/5x\n");
        const LoadOutcome got = loadAndRelease(root.path());
        EXPECT_EQ(got.message, "invalid current index pointer");
        EXPECT_EQ(got.diagnostic.stage, 2u);
    }
    {
        TempDir root;
        sample().write(root / "generations/5");
        writeFile(root / "current.txt", "generations/6\n");
        const LoadOutcome got = loadAndRelease(root.path());
        EXPECT_EQ(got.message, kMissingFile);
        EXPECT_EQ(got.diagnostic.stage, 3u);
    }
    {
        TempDir dir;
        TempDir elsewhere;
        sample().write(dir.path());
        sample().write(elsewhere.path());
        std::filesystem::remove(dir / "manifest.json");
        std::filesystem::create_symlink(elsewhere / "manifest.json", dir / "manifest.json");
        const LoadOutcome got = loadAndRelease(dir.path());
        EXPECT_EQ(got.message, kBound);
        EXPECT_EQ(got.diagnostic.stage, 3u);
        EXPECT_EQ(got.diagnostic.outcome, 5u);
    }
    {
        TempDir dir;
        sample().write(dir.path());
        std::filesystem::remove(dir / "keys.fst");
        const LoadOutcome got = loadAndRelease(dir.path());
        EXPECT_EQ(got.message, kMissingFile);
        EXPECT_EQ(got.diagnostic.stage, 4u);
    }
    EXPECT_EQ(resource::memory_bytes(), before);
}

TEST(LoadIndex, RowsAndHeaders)
{
    TempDir dir;
    Generation g = sample();
    // Five-field rows under the six-column header take their provider from
    // the media file name.
    g.rows[0].provider.reset();
    g.rows[0].media = "/m/ABBA - Waterloo [sc].mp3";
    g.rows[1].provider.reset();
    g.rows[1].media = "songs/[ZZ] Queen - Bohemian Rhapsody.mp3";
    g.rows[3].provider.reset();
    g.rows[3].media = "/m/[DK] waterloo sunset/";
    g.write(dir.path());
    Result<Index> loaded = load_index(dir.path());
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    EXPECT_EQ(loaded.value().tracks[0].provider, "SC");
    EXPECT_EQ(loaded.value().tracks[1].provider, "");
    EXPECT_EQ(loaded.value().tracks[2].provider, "XX9");
    EXPECT_EQ(loaded.value().tracks[3].mediaPath, "/m/[DK] waterloo sunset/");
    EXPECT_EQ(loaded.value().tracks[3].provider, "DK");

    TempDir headerOnly;
    Generation empty = sample();
    empty.rows.clear();
    empty.keys.clear();
    empty.manifest = R"({"mediaRoot": "/m", "tracks": 0, "keys": 0})";
    empty.header = std::string(kTrackHeader5);
    empty.write(headerOnly.path());
    Result<Index> none = load_index(headerOnly.path());
    ASSERT_TRUE(none.ok()) << none.error().message;
    EXPECT_TRUE(none.value().tracks.empty());
}

TEST(LoadIndex, RefusedAtOnceWhenOtherIndexesHoldTheProcessLimit)
{
    TempDir dir;
    sample().write(dir.path());
    const std::uint64_t before = resource::memory_bytes();
    resource::Reservation others(resource::kProcessReservationBytes, resource::kProcessReservationBytes);
    ASSERT_TRUE(others.charge(resource::kProcessReservationBytes - before - (64u << 20) + 1).ok());
    const LoadOutcome got = loadAndRelease(dir.path());
    EXPECT_EQ(got.message, kBound);
    EXPECT_EQ(got.diagnostic.stage, 1u);
    EXPECT_EQ(got.diagnostic.outcome, 5u);
    EXPECT_EQ(resource::memory_bytes(), resource::kProcessReservationBytes - (64u << 20) + 1);
}

class Search : public ::testing::Test {
protected:
    void SetUp() override
    {
        sample().write(m_dir.path());
        Result<Index> loaded = load_index(m_dir.path());
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
        m_index.emplace(std::move(loaded.value()));
    }
    const Index& index() const { return *m_index; }

    TempDir m_dir;
    std::optional<Index> m_index;
};

TEST_F(Search, OrdinalsByPrefixFuzzyAndWordOrder)
{
    struct Case {
        const char* name;
        std::string query;
        std::uint32_t distance;
        std::size_t limit;
        std::vector<std::uint32_t> want;
    };
    const Case kCases[] = {
        {"exact word", "Queen", 0, 10, {1}},
        {"prefix at distance 0", "wat", 0, 10, {0, 3}},
        {"a missing letter within distance 1", "watrloo", 1, 10, {0, 3}},
        {"a swap is two edits", "watreloo", 1, 10, {}},
        {"a swap within distance 2", "watreloo", 2, 10, {0, 3}},
        {"distance 7 behaves as 3", "rpsdy", 7, 10, {1}},
        {"distance 2 misses what 3 finds", "rpsdy", 2, 10, {}},
        {"reversed words find the sorted key", "Waterloo ABBA", 0, 10, {0}},
        {"keys in byte order, tracks once", "a", 0, 10, {0}},
        {"limit 1 takes the lowest key's first track", "w", 0, 1, {0}},
        {"only punctuation", "?!--", 2, 10, {}},
        {"accented letter splits the word", "Rhapsod\xc3\xa9", 0, 10, {1}},
    };
    for (const Case& c : kCases) {
        Result<std::vector<std::uint32_t>> got = index().ordinals(c.query, c.distance, true, c.limit);
        ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().message;
        EXPECT_EQ(got.value(), c.want) << c.name;
    }
}

TEST_F(Search, KeyMatchesAndFuzzyOrdinals)
{
    EXPECT_EQ(index().key_matches("waterloo", 0, true).value(), 2u);   // waterloo, waterloo sunset
    EXPECT_EQ(index().key_matches("waterlo", 1, false).value(), 1u);   // waterloo only
    EXPECT_EQ(index().key_matches("!!", 1, false).value(), 0u);
    EXPECT_EQ(index().fuzzy_ordinals("kinkz", 1).value(), (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(index().fuzzy_ordinals("Sunset Waterloo", 1).value(), (std::vector<std::uint32_t>{}));
}

TEST_F(Search, BoundsAndBudgetsAreNotNoMatch)
{
    const std::string exact(1024, 'q');
    EXPECT_TRUE(index().ordinals(exact, 0, true, 10).ok());
    struct Case {
        const char* name;
        std::string query;
        std::uint32_t distance;
        std::size_t limit;
        std::string message;
        std::uint32_t outcome;
    };
    std::string longQuery;
    while (longQuery.size() < 1000) {
        longQuery += "abcdefghij klmnopqrst ";
    }
    const Case kCases[] = {
        {"query of 1,025 bytes", std::string(1025, 'q'), 0, 10, kBound, 5},
        {"query holding a NUL", std::string("ab\0c", 4), 0, 10, kBound, 5},
        {"limit 0", "abba", 0, 0, kBound, 5},
        {"limit 4,097", "abba", 0, 4097, kBound, 5},
        {"automaton over 10,000 states", longQuery, 3, 10, "index search work budget exceeded", 6},
    };
    for (const Case& c : kCases) {
        diagnostic_begin(kOperationSearch);
        Result<std::vector<std::uint32_t>> got = index().ordinals(c.query, c.distance, true, c.limit);
        ASSERT_FALSE(got.ok()) << c.name;
        EXPECT_EQ(got.error().message, c.message) << c.name;
        EXPECT_EQ(got.error().outcome, c.outcome) << c.name;
        EXPECT_EQ(diagnostic().outcome, c.outcome) << c.name;
    }
}

TEST(SearchBudget, StepBudgetExhaustionIsReportedNotEmpty)
{
    Result<KeyMap> map = KeyMap::open(testing::wideChainMap());
    ASSERT_TRUE(map.ok()) << map.error().message;
    EXPECT_EQ(map.value().get("0a1b2c").kind, KeyLookup::Found);
    Index index{"/m", std::move(map.value()), {{0}}, {Track{"/m/a.mp3", "", "", "", "", 0}}, "/g",
                resource::Reservation(resource::kIndexReservationBytes, resource::kProcessReservationBytes)};
    // "y" is no input of the map: at distance 0 the lookup ends at once with
    // no match; at distance 3 every path of up to four bytes stays alive.
    Result<std::vector<std::uint32_t>> none = index.ordinals("y", 0, true, 10);
    ASSERT_TRUE(none.ok()) << none.error().message;
    EXPECT_EQ(none.value(), std::vector<std::uint32_t>{});
    diagnostic_begin(kOperationSearch);
    Result<std::vector<std::uint32_t>> got = index.ordinals("y", 3, true, 10);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().message, "index search work budget exceeded");
    EXPECT_EQ(got.error().outcome, kOutcomeWorkExceeded);
    EXPECT_EQ(diagnostic().outcome, 6u);
    EXPECT_EQ(diagnostic().stage, 10u);
}

}  // namespace
}  // namespace fenk_indexer
