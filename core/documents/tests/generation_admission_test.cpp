#include "core/documents/generation_admission.h"

#include "core/documents/generation_tsv_kernel.h"
#include "core/primitives/primitive_diagnostics.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace fenk::core {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

struct Rejection {
    std::uint32_t reason;
    std::uint64_t offset;
    std::uint64_t expected;
    std::uint64_t actual;
};

void expectOne(const PrimitiveDiagnostics& d, PrimitiveTarget target, std::uint64_t length,
               const Rejection& want, const std::string& name)
{
    SCOPED_TRACE(name);
    ASSERT_EQ(d.rejected, 1u);
    EXPECT_EQ(d.first.target, static_cast<std::uint32_t>(target));
    EXPECT_EQ(d.first.reason, want.reason);
    EXPECT_EQ(d.first.offset, want.offset);
    EXPECT_EQ(d.first.length, length);
    EXPECT_EQ(d.first.expected, want.expected);
    EXPECT_EQ(d.first.actual, want.actual);
}

const std::string kHeader6 = "ordinal\tmedia_rel\tcdg_rel\tartist\ttitle\tprovider";
const std::string kHeader5 = "ordinal\tmedia_rel\tcdg_rel\tartist\ttitle";

TEST(TrackHeader, Cases)
{
    struct Case {
        std::string name;
        std::string line;
        std::optional<std::uint64_t> want;
        Rejection rejection;
    };
    const Case kCases[] = {
        {"six columns", kHeader6, 6, {}},
        {"five columns", kHeader5, 5, {}},
        {"six columns with a carriage return left in", kHeader6 + "\r", std::nullopt, {10, 0, 0, 0}},
        {"trailing tab", kHeader5 + "\t", std::nullopt, {10, 0, 0, 0}},
        {"different case", "Ordinal\tmedia_rel\tcdg_rel\tartist\ttitle", std::nullopt, {10, 0, 0, 0}},
        {"other order", "ordinal\tcdg_rel\tmedia_rel\tartist\ttitle", std::nullopt, {10, 0, 0, 0}},
        {"empty line", "", std::nullopt, {10, 0, 0, 0}},
        {"invalid UTF-8 at its offset", "ordi\xFFnal", std::nullopt, {10, 4, 0, 0}},
        {"NUL at its offset", std::string("ord\0inal", 8), std::nullopt, {10, 3, 0, 0}},
        {"longer than 1 MiB", std::string(1048577, 'a'), std::nullopt, {6, 0, 1048576, 1048577}},
    };
    for (const Case& c : kCases) {
        PrimitiveDiagnostics d;
        std::optional<std::uint64_t> got;
        {
            PrimitiveDiagnosticScope scope(d);
            got = admitTrackHeader(c.line);
        }
        EXPECT_EQ(got, c.want) << c.name;
        if (c.want) {
            EXPECT_EQ(d.rejected, 0u) << c.name;
        } else {
            expectOne(d, PrimitiveTarget::TrackHeader, c.line.size(), c.rejection, c.name);
        }
    }
}

TEST(TrackHeader, KernelRefusesMissingSlotAndNullData)
{
    FenkPlaxVerdict verdict{};
    fenk_core_track_header(&verdict, nullptr, 0, nullptr);
    EXPECT_EQ(verdict.reason, 1u);
    std::uint64_t columns = 0;
    fenk_core_track_header(&verdict, nullptr, 3, &columns);
    EXPECT_EQ(verdict.reason, 1u);
    EXPECT_EQ(verdict.actual, 3u);
}

TEST(TrackRow, Cases)
{
    const std::string big(32768, 'x');
    struct Case {
        std::string name;
        std::string row;
        std::uint64_t expected;
        bool accepted;
        Rejection rejection;
    };
    const Case kCases[] = {
        {"six fields", "3\tsongs/a.mp3\tsongs/a.cdg\tArtist\tTitle\tSC", 3, true, {}},
        {"five fields with empty optional fields", "0\tsongs/a.mp3\t\t\t", 0, true, {}},
        {"ordinal with a plus sign", "+7\ta.mp3\t\t\t\t", 7, true, {}},
        {"leading zeros in the ordinal", "007\ta.mp3\t\t\t", 7, true, {}},
        {"largest ordinal value still compared", "4294967295\ta\t\t\t", 12, false,
         {10, 0, 12, 4294967295ULL}},
        {"ordinal past 32 bits", "4294967296\ta\t\t\t", 4, false, {10, 0, 4, kMax}},
        {"minus sign", "-1\ta\t\t\t", 1, false, {10, 0, 1, kMax}},
        {"empty ordinal", "\ta\t\t\t", 0, false, {10, 0, 0, kMax}},
        {"lone plus sign", "+\ta\t\t\t", 0, false, {10, 0, 0, kMax}},
        {"gap in the ordinals", "5\ta\t\t\t", 4, false, {10, 0, 4, 5}},
        {"empty media path", "0\t\tb.cdg\t\t", 0, false, {2, 2, 1, 0}},
        {"seven fields at the tab that opens the seventh", "0\ta\t\t\t\t\t", 0, false, {7, 7, 6, 7}},
        {"four fields", "0\ta\t\t", 0, false, {7, 0, 5, 4}},
        {"empty row has one field", "", 0, false, {7, 0, 5, 1}},
        {"field of 32768 bytes", "0\t" + big + "\t\t\t", 0, true, {}},
        {"field of 32769 bytes at its start", "0\ta\t" + big + "x\t\t", 0, false,
         {6, 4, 32768, 32769}},
        {"long field reported before a seventh field", "0\t" + big + "x\t\t\t\t\t\t", 0, false,
         {6, 2, 32768, 32769}},
        {"invalid UTF-8", "0\ta\xC3\x28\t\t\t", 0, false, {10, 3, 0, 0}},
        {"NUL byte", std::string("0\ta\0\t\t\t", 7), 0, false, {10, 3, 0, 0}},
        {"expected ordinal at the limit", "499999\ta\t\t\t", 500000, false,
         {9, 0, 500000, 500000}},
        {"expected ordinal below the limit", "499999\ta\t\t\t", 499999, true, {}},
    };
    for (const Case& c : kCases) {
        PrimitiveDiagnostics d;
        std::optional<GenerationTrackRow> got;
        {
            PrimitiveDiagnosticScope scope(d);
            got = admitTrackRow(c.row, c.expected);
        }
        EXPECT_EQ(got.has_value(), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(d.rejected, 0u) << c.name;
        } else {
            expectOne(d, PrimitiveTarget::TrackRow, c.row.size(), c.rejection, c.name);
        }
    }
}

TEST(TrackRow, FieldsAreViewsIntoTheRow)
{
    const std::string six = "3\tsongs/a.mp3\tsongs/a.cdg\tArtist\tTitle\tSC";
    const auto row = admitTrackRow(six, 3);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->fieldCount, 6u);
    EXPECT_EQ(row->ordinal, "3");
    EXPECT_EQ(row->mediaRel, "songs/a.mp3");
    EXPECT_EQ(row->cdgRel, "songs/a.cdg");
    EXPECT_EQ(row->artist, "Artist");
    EXPECT_EQ(row->title, "Title");
    EXPECT_EQ(row->provider, "SC");
    EXPECT_EQ(row->title.data(), six.data() + 33);

    const auto five = admitTrackRow("0\tb.mp3\t\tX\tY", 0);
    ASSERT_TRUE(five);
    EXPECT_EQ(five->fieldCount, 5u);
    EXPECT_EQ(five->artist, "X");
    EXPECT_EQ(five->title, "Y");
    EXPECT_TRUE(five->provider.empty());
}

TEST(TrackRow, KernelChecksItsFieldArray)
{
    FenkPlaxVerdict verdict{};
    FenkPlaxByteField fields[5] = {};
    std::uint64_t count = 0;
    fenk_core_track_row(&verdict, reinterpret_cast<const std::uint8_t*>("0\ta\t\t\t"), 6, 0,
                        fields, 5, &count);
    EXPECT_EQ(verdict.reason, 8u);
    EXPECT_EQ(verdict.expected, 6u);
    EXPECT_EQ(verdict.actual, 5u);
}

TEST(GenerationDecode, Cases)
{
    struct Case {
        const char* name;
        std::string field;
        std::string want;
    };
    const Case kCases[] = {
        {"plain text", "Artist", "Artist"},
        {"backslash and x keeps both", "a\\xb", "a\\xb"},
        {"backslash and t is a tab", "a\\tb", "a\tb"},
        {"backslash and n, r", "\\n\\r", "\n\r"},
        {"two backslashes are one", "c:\\\\dir", "c:\\dir"},
        {"trailing backslash stays", "end\\", "end\\"},
        {"empty", "", ""},
        {"escape at 32768 bytes", std::string(32766, 'a') + "\\t", std::string(32766, 'a') + "\t"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(decodeGenerationTsv(c.field), c.want) << c.name;
    }
}

TEST(GenerationDecode, RejectionsThrowAfterRecording)
{
    struct Case {
        const char* name;
        std::string field;
        Rejection rejection;
    };
    const Case kCases[] = {
        {"longer than 32768 bytes", std::string(32769, 'a'), {6, 0, 32768, 32769}},
        {"invalid UTF-8", "a\xFF", {10, 0, 0, 0}},
        {"NUL byte", std::string("a\0b", 3), {10, 0, 0, 0}},
    };
    for (const Case& c : kCases) {
        PrimitiveDiagnostics d;
        {
            PrimitiveDiagnosticScope scope(d);
            try {
                decodeGenerationTsv(c.field);
                ADD_FAILURE() << c.name << ": no exception";
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), "Invalid generation field") << c.name;
            }
        }
        expectOne(d, PrimitiveTarget::GenerationTsv, c.field.size(), c.rejection, c.name);
    }
}

TEST(GenerationDecode, KernelRefusesBadBuffers)
{
    const std::string field = "a\\tb";
    const auto* in = reinterpret_cast<const std::uint8_t*>(field.data());
    std::uint8_t out[8] = {};
    alignas(8) std::uint64_t written = 0;
    FenkPlaxVerdict verdict{};

    fenk_core_generation_decode(&verdict, in, field.size(), out, 2, &written);
    EXPECT_EQ(verdict.reason, 8u) << "capacity below the size";
    EXPECT_EQ(verdict.expected, 3u);
    EXPECT_EQ(verdict.actual, 2u);

    fenk_core_generation_decode(&verdict, in, field.size(), nullptr, 4, &written);
    EXPECT_EQ(verdict.reason, 1u) << "null destination with capacity";

    fenk_core_generation_decode(&verdict, in, field.size(), out, 8, nullptr);
    EXPECT_EQ(verdict.reason, 1u) << "missing written slot";

    std::string overlap = "abcdefgh";
    auto* bytes = reinterpret_cast<std::uint8_t*>(overlap.data());
    fenk_core_generation_decode(&verdict, bytes, 4, bytes + 2, 4, &written);
    EXPECT_EQ(verdict.reason, 1u) << "destination overlaps the input";

    alignas(8) std::uint8_t slotBytes[16] = {};
    fenk_core_generation_decode(&verdict, in, field.size(), out, 8,
                                reinterpret_cast<std::uint64_t*>(slotBytes + 1));
    EXPECT_EQ(verdict.reason, 1u) << "misaligned written slot";
    EXPECT_EQ(verdict.offset + verdict.expected + verdict.actual, 0u);

    fenk_core_generation_decode(&verdict, in, field.size(), out, 8, &written);
    EXPECT_EQ(verdict.reason, 0u);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "a\tb");
}

TEST(GenerationStringBudget, Cases)
{
    struct Case {
        const char* name;
        std::uint64_t used, needed, total;
        bool want;
        std::uint64_t remaining;
    };
    const Case kCases[] = {
        {"exactly fits", 100, 50, 150, true, 0},
        {"one byte too many", 100, 51, 150, false, 50},
        {"used past the total", 200, 1, 150, false, 0},
        {"nothing needed past the total", 200, 0, 150, true, 0},
        {"import budget", 0, kGenerationStringBudgetBytes, kGenerationStringBudgetBytes, true, 0},
    };
    for (const Case& c : kCases) {
        PrimitiveDiagnostics d;
        bool got = false;
        {
            PrimitiveDiagnosticScope scope(d);
            got = admitGenerationStringBudget(c.used, c.needed, c.total);
        }
        EXPECT_EQ(got, c.want) << c.name;
        if (c.want) {
            EXPECT_EQ(d.rejected, 0u) << c.name;
        } else {
            expectOne(d, PrimitiveTarget::GenerationStringBudget, c.needed,
                      {9, 0, c.remaining, c.needed}, c.name);
        }
    }
}

TEST(TrackRow, RecordNumberComesFromTheImporterScope)
{
    PrimitiveDiagnostics d;
    {
        PrimitiveDiagnosticScope scope(d);
        PrimitiveRecordScope record(42);
        EXPECT_FALSE(admitTrackRow("1\ta\t\t\t", 0));
    }
    EXPECT_EQ(d.first.record, 42u);
}

} // namespace
} // namespace fenk::core
