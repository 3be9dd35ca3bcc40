#include "resource.h"

#include "generation.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <thread>

namespace fenk_indexer {
namespace {

using testing::TempDir;
using testing::writeFile;

const std::string kBound = "index resource admission exceeded";

TEST(JoinedPath, Cases)
{
    struct Case {
        const char* name;
        std::string root;
        std::string text;
        std::optional<std::string> want;  // nullopt: refused
        std::string error;
    };
    const Case kCases[] = {
        {"dot and parent segments fold", "/m", "a/./b/../c", "/m/a/c", ""},
        {"a removed name leaves a trailing separator", "/m", "x/..", "/m/", ""},
        {"a trailing separator survives", "/m", "x/", "/m/x/", ""},
        {"a final dot segment keeps a separator", "/m", "x/.", "/m/x/", ""},
        {"an absolute text ignores the root", "/m", "/other/x", "/other/x", ""},
        {"an absolute text folds its own parents", "/m", "/a/../b//c", "/b/c", ""},
        {"empty text stays empty", "/m", "", "", ""},
        {"root with its own separator", "/m/", "a", "/m/a", ""},
        {"relative root", "lib", "a/../b", "lib/b", ""},
        {"climbing above the root is refused", "/m", "../..", std::nullopt, "index path leaves its root"},
        {"climbing after a name is refused", "/m/songs", "a/../../x", std::nullopt, "index path leaves its root"},
        {"climbing from a relative root is refused", "lib", "../x", std::nullopt, "index path leaves its root"},
        {"a NUL in the text is refused", "/m", std::string("a\0b", 3), std::nullopt, "index field contains NUL"},
        {"invalid UTF-8 is refused", "/m", "a\xff", std::nullopt, "index path is not UTF-8"},
        {"a result above 32,768 bytes is refused", "/m", std::string(32766, 'a'), std::nullopt, kBound},
        {"a result of 32,768 bytes is accepted", "/m", std::string(32765, 'a'), "/m/" + std::string(32765, 'a'), ""},
    };
    for (const Case& c : kCases) {
        const Result<std::string> got = resource::joined_path(c.root, c.text);
        if (c.want) {
            ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().message;
            EXPECT_EQ(got.value(), *c.want) << c.name;
        } else {
            ASSERT_FALSE(got.ok()) << c.name << " gave " << got.value();
            EXPECT_EQ(got.error().message, c.error) << c.name;
        }
    }
}

TEST(Field, LimitsAndEncodedLength)
{
    EXPECT_TRUE(resource::field(std::string(32768, 'x')).ok());
    const Status tooLong = resource::field(std::string(32769, 'x'));
    ASSERT_FALSE(tooLong.ok());
    EXPECT_EQ(tooLong.error().message, kBound);
    EXPECT_EQ(tooLong.error().outcome, kOutcomeBoundExceeded);
    const Status nul = resource::field(std::string("a\0", 2));
    ASSERT_FALSE(nul.ok());
    EXPECT_EQ(nul.error().message, "index field contains NUL");
    EXPECT_EQ(nul.error().outcome, kOutcomeFailed);

    EXPECT_EQ(resource::encoded_len("a\tb\nc\rd\\e").value(), 13u);
    EXPECT_EQ(resource::encoded_len(std::string(16384, '\t')).value(), 32768u);
    EXPECT_FALSE(resource::encoded_len(std::string(16383, '\t') + "abc").ok());
}

TEST(TrackFields, EscapeAndDecode)
{
    struct Case {
        const char* name;
        std::string stored;
        std::string decoded;
        std::uint64_t decodedLen;
    };
    const Case kCases[] = {
        {"tab escape between letters", "a\\tb", "a\tb", 3},
        {"the four known pairs", "\\\\\\n\\r\\t", "\\\n\r\t", 4},
        {"unknown pair kept as both bytes", "a\\qb", "a\\qb", 4},
        {"final lone backslash kept", "ab\\", "ab\\", 3},
        {"escaped backslash before t", "\\\\t", "\\t", 2},
        {"UTF-8 passes through", "caf\xc3\xa9", "caf\xc3\xa9", 5},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(tsv_unescape(c.stored), c.decoded) << c.name;
        EXPECT_EQ(generation_tsv::decoded_len(c.stored), c.decodedLen) << c.name;
    }
    const std::string raw = "a\\b\tc\nd\re\\t";
    EXPECT_EQ(tsv_escape(raw), "a\\\\b\\tc\\nd\\re\\\\t");
    EXPECT_EQ(tsv_unescape(tsv_escape(raw)), raw);
}

TEST(TrackFields, ProviderFromTheFileName)
{
    struct Case {
        const char* name;
        std::string stem;
        std::string want;
    };
    const Case kCases[] = {
        {"code at the end", "ABBA - Waterloo [SC]", "SC"},
        {"code at the start, lower case", "[sf] ABBA - Waterloo", "SF"},
        {"spaces inside the brackets are no code, as in the application", "Waterloo [ zm ]", ""},
        {"surrounding Unicode white space", "\xC2\xA0[SBI] Waterloo\xE3\x80\x80", "SBI"},
        {"in the middle of the name", "ABBA [SC] Waterloo", ""},
        {"not a catalogue code", "Waterloo [XYZ]", ""},
        {"too long for a code", "Waterloo [SCSC]", ""},
        {"nothing beside the code", " [SC]\xE3\x80\x80", ""},
        {"two pairs", "[SC] Waterloo [SF]", ""},
        {"brackets reversed", "Waterloo ]SC[", ""},
        {"no brackets", "Waterloo", ""},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(fileNameProvider(c.stem), c.want) << c.name;
    }
}

TEST(TrackFields, ProviderCodeNormalForm)
{
    struct Case {
        const char* name;
        std::string text;
        std::string want;
    };
    const Case kCases[] = {
        {"lower case is upper-cased", "sc", "SC"},
        {"ASCII blanks trimmed", " sc\t", "SC"},
        {"no-break space trimmed", "\u00A0sc", "SC"},
        {"ideographic space trimmed", "\xE3\x80\x80pi1\xE3\x80\x80", "PI1"},
        {"three characters", "xx9", "XX9"},
        {"four characters refused", "abcd", ""},
        {"white space only", "\u00A0 ", ""},
        {"inner space refused", "s c", ""},
        {"non-ASCII letter refused", "s\u00E9", ""},
        {"invalid UTF-8 refused", "s\xFF", ""},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(providerCode(c.text), c.want) << c.name;
    }
}

TEST(CurrentPointer, Cases)
{
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> want;
    };
    const Case kCases[] = {
        {"plain", "generations/123\n", "generations/123"},
        {"carriage return and line feed", "generations/7\r\n", "generations/7"},
        {"surrounded by spaces", "  generations/42  ", "generations/42"},
        {"nothing after the prefix", "generations/", std::nullopt},
        {"a letter in the name", "generations/12a", std::nullopt},
        {"a name beginning with a space", "generations/ 12", std::nullopt},
        {"a parent segment", "generations/../12", std::nullopt},
        {"another folder", "staging/12", std::nullopt},
    };
    for (const Case& c : kCases) {
        const Result<std::string> got = parseCurrentPointer(c.text);
        if (c.want) {
            ASSERT_TRUE(got.ok()) << c.name;
            EXPECT_EQ(got.value(), *c.want) << c.name;
        } else {
            ASSERT_FALSE(got.ok()) << c.name;
            EXPECT_EQ(got.error().message, "invalid current index pointer") << c.name;
        }
    }
}

TEST(Numbers, OrdinalParser)
{
    struct Case {
        const char* text;
        std::optional<std::uint32_t> want;
        const char* error;
    };
    const Case kCases[] = {
        {"0", 0u, ""},
        {"+17", 17u, ""},
        {"4294967295", 4294967295u, ""},
        {"4294967296", std::nullopt, "number too large to fit in target type"},
        {"99999999999x", std::nullopt, "number too large to fit in target type"},
        {"", std::nullopt, "cannot parse integer from empty string"},
        {"+", std::nullopt, "invalid digit found in string"},
        {"-1", std::nullopt, "invalid digit found in string"},
        {"1 ", std::nullopt, "invalid digit found in string"},
        {" 1", std::nullopt, "invalid digit found in string"},
    };
    for (const Case& c : kCases) {
        const Result<std::uint32_t> got = parseOrdinal(c.text);
        if (c.want) {
            ASSERT_TRUE(got.ok()) << c.text;
            EXPECT_EQ(got.value(), *c.want) << c.text;
        } else {
            ASSERT_FALSE(got.ok()) << c.text;
            EXPECT_EQ(got.error().message, c.error) << c.text;
        }
    }
}

TEST(Utf8, DecoderMessages)
{
    struct Case {
        std::string bytes;
        std::string want;
    };
    const Case kCases[] = {
        {"plain \xc3\xa9 \xf0\x9f\x8e\xa4", ""},
        {"ab\xff", "invalid utf-8 sequence of 1 bytes from index 2"},
        {"a\xe2\x82", "incomplete utf-8 byte sequence from index 1"},
        {"a\xe2\x82z", "invalid utf-8 sequence of 2 bytes from index 1"},
        {"\xed\xa0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"xy\xf0\x9f\x8e!", "invalid utf-8 sequence of 3 bytes from index 2"},
        {"\xc0\xaf", "invalid utf-8 sequence of 1 bytes from index 0"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(utf8Error(c.bytes), c.want) << c.want;
    }
}

TEST(RegularFile, RefusesWhatIsNotAPlainFileWithinItsCap)
{
    TempDir dir;
    writeFile(dir / "ten", std::string(10, 'x'));
    ASSERT_EQ(::symlink((dir / "ten").c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    ::mkdir((dir / "folder").c_str(), 0700);
    struct Case {
        const char* name;
        std::string path;
        std::uint64_t cap;
        std::string error;  // empty: accepted
    };
    const Case kCases[] = {
        {"exactly the cap", dir / "ten", 10, ""},
        {"one byte over the cap", dir / "ten", 9, kBound},
        {"a symbolic link to a good file", dir / "link", 100, kBound},
        {"a named pipe", dir / "pipe", 100, kBound},
        {"a directory", dir / "folder", 100, kBound},
        {"a missing file", dir / "missing", 100, "No such file or directory (os error 2)"},
    };
    for (const Case& c : kCases) {
        Result<resource::File> file = resource::regular_file(c.path, c.cap);
        if (c.error.empty()) {
            ASSERT_TRUE(file.ok()) << c.name;
            const auto bytes = resource::read_file(file.value(), c.cap, nullptr);
            ASSERT_TRUE(bytes.ok()) << c.name;
            EXPECT_EQ(bytes.value().size(), 10u);
        } else {
            ASSERT_FALSE(file.ok()) << c.name;
            EXPECT_EQ(file.error().message, c.error) << c.name;
        }
    }
}

TEST(Lines, CapsLineEndsAndEncoding)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string content;
        std::uint64_t lineCap;
        std::uint64_t fileCap;
        std::vector<std::string> want;
        std::string error;
    };
    const Case kCases[] = {
        {"line of exactly the cap", "abcd\nxy\n", 4, 100, {"abcd", "xy"}, ""},
        {"line one byte over the cap", "abcde\n", 4, 100, {}, kBound},
        {"long line read to its end before the cap", "ok\n" + std::string(20000, 'x') + "\n", 4, 30000, {"ok"}, kBound},
        {"long line with invalid UTF-8 past the cap", "ok\n" + std::string(9000, 'x') + "\xff\n", 4, 30000, {"ok"},
         "stream did not contain valid UTF-8"},
        {"long line cut inside a character at the end", std::string(9000, 'x') + "\xe2\x82", 4, 30000, {},
         "stream did not contain valid UTF-8"},
        {"long line with a character across reads", std::string(8191, 'x') + "\xe2\x82\xac" + std::string(10, 'y') + "\nz", 4,
         30000, {}, kBound},
        {"CRLF counts without both", "abcd\r\nxy\r\n", 4, 100, {"abcd", "xy"}, ""},
        {"last line without line feed, with CR", "a\nb\r", 4, 100, {"a", "b"}, ""},
        {"empty lines are lines", "\n\nz", 4, 100, {"", "", "z"}, ""},
        {"no bytes, no lines", "", 4, 100, {}, ""},
        {"invalid UTF-8", "ok\n\xff\n", 4, 100, {"ok"}, "stream did not contain valid UTF-8"},
        {"file over its cap refused before reading", "abc\n", 4, 3, {}, kBound},
        {"file of exactly its cap", "abc\n", 4, 4, {"abc"}, ""},
    };
    for (const Case& c : kCases) {
        writeFile(dir / "t", c.content);
        std::vector<std::string> got;
        const Status status = resource::lines(dir / "t", c.lineCap, c.fileCap, [&](std::string_view line) {
            got.emplace_back(line);
            return okStatus();
        });
        EXPECT_EQ(got, c.want) << c.name;
        if (c.error.empty()) {
            EXPECT_TRUE(status.ok()) << c.name << ": " << status.error().message;
        } else {
            ASSERT_FALSE(status.ok()) << c.name;
            EXPECT_EQ(status.error().message, c.error) << c.name;
        }
    }
    // A handler's error ends the read with that error.
    writeFile(dir / "t", "a\nb\nc\n");
    int calls = 0;
    const Status stopped = resource::lines(dir / "t", 10, 100, [&](std::string_view) -> Status {
        return ++calls == 2 ? Status(failure("stop here")) : okStatus();
    });
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error().message, "stop here");
    EXPECT_EQ(calls, 2);
}

TEST(ReservationTest, ChargesWithinBothLimitsAndGivesBack)
{
    const std::uint64_t before = resource::memory_bytes();
    {
        resource::Reservation r(100, ~0ull);
        EXPECT_TRUE(r.charge(60).ok());
        EXPECT_TRUE(r.charge(40).ok());
        const Status over = r.charge(1);
        ASSERT_FALSE(over.ok());
        EXPECT_EQ(over.error().message, kBound);
        EXPECT_EQ(r.charged(), 100u);
        EXPECT_EQ(resource::memory_bytes(), before + 100);
        EXPECT_FALSE(r.charge(~0ull).ok());
        resource::Reservation moved(std::move(r));
        EXPECT_EQ(moved.charged(), 100u);
        EXPECT_EQ(resource::memory_bytes(), before + 100);
    }
    EXPECT_EQ(resource::memory_bytes(), before);
}

TEST(ReservationTest, ConcurrentChargesNeverPassTheProcessLimit)
{
    const std::uint64_t before = resource::memory_bytes();
    constexpr std::uint64_t kGlobal = 2ull << 30;
    constexpr std::uint64_t kEach = 600ull << 20;  // four fit below 2 GiB, five do not
    constexpr int kThreads = 8;
    std::vector<std::optional<resource::Reservation>> held(kThreads);
    std::vector<int> accepted(kThreads, 0);
    std::atomic<std::uint64_t> peak{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            held[t].emplace(resource::kIndexReservationBytes, kGlobal);
            accepted[t] = held[t]->charge(kEach).ok() ? 1 : 0;
            std::uint64_t now = resource::memory_bytes();
            std::uint64_t seen = peak.load();
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    int total = 0;
    for (int a : accepted) {
        total += a;
    }
    const std::uint64_t room = (kGlobal - before) / kEach;
    EXPECT_EQ(static_cast<std::uint64_t>(total), std::min<std::uint64_t>(room, kThreads));
    EXPECT_LE(peak.load(), kGlobal);
    held.clear();
    EXPECT_EQ(resource::memory_bytes(), before);
}

TEST(Diagnostic, BeginStageFinish)
{
    diagnostic_begin(kOperationSearch);
    FenkPlaxIndexDiagnostic d = diagnostic();
    EXPECT_EQ(d.operation, 2u);
    EXPECT_EQ(d.stage, 1u);
    EXPECT_EQ(d.outcome, 2u);
    diagnostic_stage(10);
    EXPECT_EQ(work_error().outcome, kOutcomeWorkExceeded);
    d = diagnostic();
    EXPECT_EQ(d.stage, 10u);
    EXPECT_EQ(d.outcome, 6u);
    diagnostic_finish(kOperationSearch, 5, 0);
    d = diagnostic();
    EXPECT_EQ(d.stage, 12u);
    EXPECT_EQ(d.outcome, 1u);
    EXPECT_EQ(d.inspectedEntries, 5u);
    diagnostic_finish(kOperationSearch, 5, 2);
    d = diagnostic();
    EXPECT_EQ(d.stage, 11u);
    EXPECT_EQ(d.outcome, 4u);
    EXPECT_EQ(d.skippedEntries, 2u);
    // Each thread has its own record.
    std::thread([] {
        diagnostic_begin(kOperationPrune);
        EXPECT_EQ(diagnostic().operation, 3u);
    }).join();
    EXPECT_EQ(diagnostic().operation, 2u);
}

}  // namespace
}  // namespace fenk_indexer
