#include "core/media/karaoke_provider.h"

#include "core/media/provider_kernel.h"
#include "core/primitives/primitive_diagnostics.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace fenk::core {
namespace {

template <typename Call>
PrimitiveDiagnostics collect(Call&& call)
{
    PrimitiveDiagnostics diagnostics;
    PrimitiveDiagnosticScope scope(diagnostics);
    call();
    return diagnostics;
}

TEST(KaraokeProvider, CatalogueIsInNormalForm)
{
    ASSERT_EQ(karaokeProviderCatalog.size(), 37u);
    EXPECT_EQ(karaokeProviderCatalog.front().code, "SC");
    EXPECT_EQ(karaokeProviderCatalog[9].name, "Party Tyme / Sybersound");
    EXPECT_EQ(karaokeProviderCatalog.back().code, "BKD");
    std::set<std::string_view> codes;
    for (const KaraokeProvider& provider : karaokeProviderCatalog) {
        EXPECT_EQ(normalizeKaraokeProvider(provider.code), provider.code) << provider.name;
        EXPECT_TRUE(codes.insert(provider.code).second) << "duplicate " << provider.code;
    }
}

TEST(KaraokeProvider, Normalisation)
{
    struct Case {
        const char* name;
        std::string input;
        std::string want;
    };
    const Case kCases[] = {
        {"lower case is raised", "sc", "SC"},
        {"spaces around are trimmed", "  Sc  ", "SC"},
        {"Unicode spaces around are trimmed", "\xC2\xA0" "sc\xE3\x80\x80", "SC"},
        {"tab and line feed are white space", "\tsf\n", "SF"},
        {"unknown but well-formed code passes", "XYZ", "XYZ"},
        {"digits pass", "k9", "K9"},
        {"four characters have no normal form", "abcd", ""},
        {"a dash has no normal form", "S-C", ""},
        {"a non-ASCII letter has no normal form", "\xC3\x89", ""},
        {"an inner space has no normal form", "S C", ""},
        {"empty text has no normal form", "", ""},
        {"only spaces have no normal form", "   ", ""},
    };
    for (const Case& c : kCases) {
        std::string got;
        const PrimitiveDiagnostics d = collect([&] { got = normalizeKaraokeProvider(c.input); });
        EXPECT_EQ(got, c.want) << c.name;
        EXPECT_EQ(d.rejected, 0u) << c.name << ": no normal form is not a rejection";
    }
}

TEST(KaraokeProvider, NormalisationRejections)
{
    std::string got = "x";
    PrimitiveDiagnostics d = collect([&] { got = normalizeKaraokeProvider(std::string(32769, 'a')); });
    EXPECT_EQ(got, "");
    EXPECT_EQ(d.first, (PrimitiveFailure{40, 6, 0, 32769, 32768, 32769, 0}));

    d = collect([&] { got = normalizeKaraokeProvider(std::string(32768, ' ') ); });
    EXPECT_EQ(d.rejected, 0u) << "32768 bytes are within the bound";

    d = collect([&] { got = normalizeKaraokeProvider("s\xFF"); });
    EXPECT_EQ(got, "");
    EXPECT_EQ(d.first, (PrimitiveFailure{40, 10, 0, 2, 0, 0, 0}));
}

TEST(KaraokeProvider, FilenameSplit)
{
    struct Case {
        const char* name;
        std::string stem;
        std::string wantName;
        std::string wantCode;
    };
    const Case kCases[] = {
        {"code opening the name", "[SC] Artist - Title", "Artist - Title", "SC"},
        {"code closing the name, lower case", "Artist - Title [sf]", "Artist - Title", "SF"},
        {"unknown code stays in the name", "[XX] Song", "[XX] Song", ""},
        {"group in the middle is not a code", "Artist [SC] Title", "Artist [SC] Title", ""},
        {"spaces inside the brackets", "[ SC ] Song", "[ SC ] Song", ""},
        {"code alone leaves no name", "[SC]", "[SC]", ""},
        {"two groups", "[SC] [SF] Song", "[SC] [SF] Song", ""},
        {"spaces around the stem and the name", "  [KV]  Song  ", "Song", "KV"},
        {"no brackets, stem trimmed", "  Plain Song ", "Plain Song", ""},
        {"closing bracket before opening", "]SC[ Song", "]SC[ Song", ""},
        {"code too long", "[ABCD] Song", "[ABCD] Song", ""},
        {"empty text", "", "", ""},
        {"multi-byte name keeps its bytes", "[DK] Caf\xC3\xA9", "Caf\xC3\xA9", "DK"},
    };
    for (const Case& c : kCases) {
        KaraokeProviderParts got;
        const PrimitiveDiagnostics d = collect([&] { got = karaokeProviderFilenameParts(c.stem); });
        EXPECT_EQ(got.remainingName, c.wantName) << c.name;
        EXPECT_EQ(got.code, c.wantCode) << c.name;
        EXPECT_EQ(d.rejected, 0u) << c.name;
    }
}

TEST(KaraokeProvider, FilenameRejections)
{
    KaraokeProviderParts got{"x", "y"};
    PrimitiveDiagnostics d = collect([&] { got = karaokeProviderFilenameParts("[SC] \xC3"); });
    EXPECT_EQ(got.remainingName, "");
    EXPECT_EQ(got.code, "");
    EXPECT_EQ(d.first, (PrimitiveFailure{41, 10, 0, 6, 0, 0, 0}));

    d = collect([&] { got = karaokeProviderFilenameParts(std::string(32769, 'a')); });
    EXPECT_EQ(d.first, (PrimitiveFailure{41, 6, 0, 32769, 32768, 32769, 0}));
}

TEST(KaraokeProvider, KernelArgumentChecks)
{
    FenkPlaxVerdict verdict{};
    const std::uint8_t stem[] = "[SC] Song";
    std::size_t offset = 0;
    std::size_t length = 0;
    std::size_t codeLength = 0;
    std::uint8_t code[3] = {};
    const FenkPlaxTextView sc{reinterpret_cast<const std::uint8_t*>("SC"), 2};

    fenk_core_provider_filename(&verdict, stem, 9, &sc, 1, nullptr, &length, code, 3, &codeLength);
    EXPECT_EQ(verdict.reason, 1u) << "missing output";
    fenk_core_provider_filename(&verdict, stem, 9, nullptr, 1, &offset, &length, code, 3, &codeLength);
    EXPECT_EQ(verdict.reason, 1u) << "missing code list";
    fenk_core_provider_filename(&verdict, stem, 9, &sc, 1025, &offset, &length, code, 3, &codeLength);
    EXPECT_EQ(verdict.reason, 1u) << "more than 1024 codes";

    fenk_core_provider_filename(&verdict, stem, 9, &sc, 1, &offset, &length, code, 1, &codeLength);
    EXPECT_EQ(verdict.reason, 8u);
    EXPECT_EQ(verdict.expected, 2u);
    EXPECT_EQ(verdict.actual, 1u);

    const FenkPlaxTextView broken{reinterpret_cast<const std::uint8_t*>("\xFF"), 1};
    const FenkPlaxTextView list[] = {sc, broken};
    fenk_core_provider_filename(&verdict, stem, 9, list, 2, &offset, &length, code, 3, &codeLength);
    EXPECT_EQ(verdict.reason, 10u) << "every catalogue code is checked";

    fenk_core_provider_filename(&verdict, stem, 9, &sc, 0, &offset, &length, code, 3, &codeLength);
    EXPECT_EQ(verdict.reason, 0u);
    EXPECT_EQ(codeLength, 0u) << "an empty catalogue matches nothing";
    EXPECT_EQ(length, 9u);

    fenk_core_provider_filename(&verdict, stem, 9, &sc, 1, &offset, &length, code, 3, &codeLength);
    EXPECT_EQ(verdict.reason, 0u);
    EXPECT_EQ(offset, 5u);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(codeLength, 2u);

    fenk_core_provider_code(&verdict, stem, 2, code, 3, nullptr);
    EXPECT_EQ(verdict.reason, 1u);
    fenk_core_provider_code(&verdict, reinterpret_cast<const std::uint8_t*>("abc"), 3, code, 2, &codeLength);
    EXPECT_EQ(verdict.reason, 8u);
    EXPECT_EQ(verdict.expected, 3u);
    fenk_core_provider_code(&verdict, nullptr, 4, code, 3, &codeLength);
    EXPECT_EQ(verdict.reason, 1u);
    EXPECT_EQ(verdict.actual, 4u);
}

} // namespace
} // namespace fenk::core
