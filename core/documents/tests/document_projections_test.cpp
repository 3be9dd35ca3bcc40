#include "core/documents/document_projections.h"

#include "core/documents/document_projections_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace fenk::core {
namespace {

TEST(SongSidecarProjection, Members)
{
    struct Case {
        const char* name;
        std::string json;
        SongSidecarProjection want;
    };
    const std::string path = "/m/Song.mp3";
    const Case kCases[] = {
        {"matching document",
         R"({"mediaPath": "/m/Song.mp3", "artist": "A", "songTitle": "T", "filePairHealth": "OK", "venueFavorite": true})",
         {"A", "T", "/m/Song.mp3", false, true, true}},
        {"another file's document drops the names",
         R"({"mediaPath": "/m/Other.mp3", "artist": "A", "songTitle": "T", "venueFavorite": true})",
         {}},
        {"no mediaPath keeps the artist",
         R"({"artist": "A"})", {"A", "", "", false, false, true}},
        {"BAD with a leading space and a line feed",
         R"({"filePairHealth": " BAD\n"})", {"", "", "", true, false, false}},
        {"other health text is not bad",
         R"({"filePairHealth": "bad file"})", {}},
        {"favourite as a string does not count",
         R"({"venueFavorite": "true"})", {}},
        {"favourite as a number does not count",
         R"({"venueFavorite": 1})", {}},
        {"a non-string artist is empty",
         R"({"artist": 7, "songTitle": "T"})", {"", "T", "", false, false, true}},
        {"the last of a repeated member counts",
         R"({"artist": "A", "artist": "B"})", {"B", "", "", false, false, true}},
        {"escapes are decoded",
         R"({"artist": "A\u00e9\"", "mediaPath": "\/m\/Song.mp3"})",
         {"A\xC3\xA9\"", "", "/m/Song.mp3", false, false, true}},
        {"not an object", R"(["artist"])", {}},
        {"trailing bytes after the object", R"({"artist": "A"} x)", {}},
        {"invalid UTF-8", "{\"artist\": \"\xFF\"}", {}},
        {"empty text", "", {}},
    };
    for (const Case& c : kCases) {
        const SongSidecarProjection got = projectSongSidecar(c.json, path);
        EXPECT_EQ(got.artist, c.want.artist) << c.name;
        EXPECT_EQ(got.songTitle, c.want.songTitle) << c.name;
        EXPECT_EQ(got.mediaPath, c.want.mediaPath) << c.name;
        EXPECT_EQ(got.filePairBad, c.want.filePairBad) << c.name;
        EXPECT_EQ(got.venueFavorite, c.want.venueFavorite) << c.name;
        EXPECT_EQ(got.hasContent, c.want.hasContent) << c.name;
    }
}

TEST(SongSidecarProjection, SizeBound)
{
    const std::string head = R"({"artist": "A", "pad": ")";
    const std::string tail = "\"}";
    std::string atLimit = head + std::string(1048576 - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(atLimit.size(), 1048576u);
    EXPECT_EQ(projectSongSidecar(atLimit, "/m/a.mp3").artist, "A");
    const std::string over = head + std::string(1048577 - head.size() - tail.size(), 'x') + tail;
    EXPECT_FALSE(projectSongSidecar(over, "/m/a.mp3").hasContent);
    EXPECT_EQ(fenk_core_sidecar_projection(nullptr, 3, nullptr, 0), nullptr) << "null data with a length";
}

TEST(LocalEnvelope, Tokens)
{
    EXPECT_FALSE(projectLocalEnvelope(u"", u"", u"play", 100).accepted)
        << "an empty token is refused even against an empty one";
    EXPECT_FALSE(projectLocalEnvelope(u"secret", u"secreT", u"play", 100).accepted);
    EXPECT_FALSE(projectLocalEnvelope(u"secret", u"secret2", u"play", 100).accepted) << "a prefix";
    EXPECT_FALSE(projectLocalEnvelope(u"secret2", u"secret", u"play", 100).accepted) << "longer";
    const LocalEnvelopeProjection refused = projectLocalEnvelope(u"x", u"y", u"play", 100);
    EXPECT_TRUE(refused.command.empty());
    const LocalEnvelopeProjection accepted = projectLocalEnvelope(u"secret", u"secret", u"  play  ", 100);
    EXPECT_TRUE(accepted.accepted);
    EXPECT_EQ(accepted.command, u"play");
}

TEST(LocalEnvelope, CommandBounding)
{
    struct Case {
        const char* name;
        std::u16string command;
        std::uint64_t maximum;
        std::u16string want;
    };
    const std::u16string emoji = u"\U0001F3A4"; // two units
    const Case kCases[] = {
        {"bell characters are removed", u"\u0007run\u0007", 100, u"run"},
        {"tab and line feed stay inside", u"a\tb\nc", 100, u"a\tb\nc"},
        {"DEL is removed", u"a\u007Fb", 100, u"ab"},
        {"cut to the maximum", u"abcdef", 3, u"abc"},
        // The cut would split the pair: it moves before the pair, so the kept
        // text stays well-formed and its controls are still removed.
        {"cut inside a pair still removes controls", u"\u0007ab" + emoji, 4, u"ab"},
        {"a whole pair is kept", u"\u0007ab" + emoji, 5, u"ab" + emoji},
        {"a lone surrogate keeps the controls", u"\u0007a\xD800", 100, u"\u0007a\xD800"},
        {"Unicode spaces trimmed", u"\u3000play\u00A0", 100, u"play"},
        {"maximum 0 keeps nothing", u"play", 0, u""},
    };
    for (const Case& c : kCases) {
        const LocalEnvelopeProjection got = projectLocalEnvelope(u"t", u"t", c.command, c.maximum);
        EXPECT_TRUE(got.accepted) << c.name;
        EXPECT_EQ(got.command, c.want) << c.name;
    }
}

TEST(LocalEnvelope, ResponseFormat)
{
    EXPECT_EQ(localResponseFormat(u"json"), 0);
    EXPECT_EQ(localResponseFormat(u"gcf"), 1);
    EXPECT_EQ(localResponseFormat(u"auto"), 2);
    EXPECT_EQ(localResponseFormat(u"JSON"), -1);
    EXPECT_EQ(localResponseFormat(u""), -1);
    EXPECT_EQ(localResponseFormat(u"json "), -1);
}

TEST(LocalEnvelope, KernelRefusesOverlapAndBadViews)
{
    std::u16string buffer = u"secretplay";
    auto* units = reinterpret_cast<std::uint16_t*>(buffer.data());
    std::size_t written = 99;
    EXPECT_FALSE(fenk_core_local_envelope(units, 6, units, 6, units + 6, 4, 10, units + 6, 4, &written))
        << "output over the command";
    EXPECT_FALSE(fenk_core_local_envelope(nullptr, 2, units, 6, units, 0, 10, nullptr, 0, &written));
    const auto* odd = reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const char*>(units) + 1);
    EXPECT_FALSE(fenk_core_local_envelope(odd, 1, odd, 1, nullptr, 0, 10, nullptr, 0, &written))
        << "misaligned view";
}

TEST(RemoteRequest, Fields)
{
    RemoteRequestText peerOnly;
    peerOnly.peerAddress = u"10.0.0.7";
    RemoteRequestProjection got = projectRemoteRequest(peerOnly);
    EXPECT_EQ(got.singer, u"Remote");
    EXPECT_EQ(got.requestedBy, u"10.0.0.7");
    EXPECT_EQ(got.peerAddress, u"10.0.0.7");

    RemoteRequestText byId;
    byId.songId = 42;
    EXPECT_EQ(projectRemoteRequest(byId).title, u"42");
    byId.songId = 0;
    EXPECT_EQ(projectRemoteRequest(byId).title, u"");
    byId.songId = -5;
    EXPECT_EQ(projectRemoteRequest(byId).title, u"");

    RemoteRequestText full;
    full.singer = u"  Ann\u0007 ";
    full.requestedBy = u"Bob";
    full.singerCode = u"ABCDEFGH";
    full.song = u"Song";
    full.query = u"ignored";
    full.artist = u"Band";
    full.path = u"/m/a.mp3";
    got = projectRemoteRequest(full);
    EXPECT_EQ(got.singer, u"Ann");
    EXPECT_EQ(got.requestedBy, u"Ann");
    EXPECT_EQ(got.singerCode, u"ABCDEF");
    EXPECT_EQ(got.title, u"Song");
    EXPECT_EQ(got.query, u"Song");
    EXPECT_EQ(got.artist, u"Band");
    EXPECT_EQ(got.path, u"/m/a.mp3");
    EXPECT_EQ(got.peerAddress, u"");

    RemoteRequestText longQuery;
    longQuery.query = std::u16string(200, u'q');
    got = projectRemoteRequest(longQuery);
    EXPECT_EQ(got.title.size(), 160u);
    EXPECT_EQ(got.query.size(), 120u);
}

TEST(RemoteRequest, FileBaseNameIsBoundedAndCleaned)
{
    RemoteRequestText request;
    request.fileBaseName = u"\u0007" + std::u16string(5000, u'n') + u"\u0007";
    const RemoteRequestProjection got = projectRemoteRequest(request);
    EXPECT_EQ(got.title, std::u16string(159, u'n')) << "bell removed, cut to 160 units";

    request.fileBaseName = u"  My Song\u001B ";
    EXPECT_EQ(projectRemoteRequest(request).title, u"My Song");
}

TEST(RemoteRequest, LibraryRevision)
{
    EXPECT_EQ(remoteLibraryRevision(-1), 0u);
    EXPECT_EQ(remoteLibraryRevision(3.9), 3u);
    EXPECT_EQ(remoteLibraryRevision(0), 0u);
    EXPECT_EQ(remoteLibraryRevision(18446744073709551616.0), 0u);
    EXPECT_EQ(remoteLibraryRevision(18446744073709549568.0), 18446744073709549568u) << "largest double below 2^64";
    EXPECT_EQ(remoteLibraryRevision(std::numeric_limits<double>::quiet_NaN()), 0u);
    EXPECT_EQ(remoteLibraryRevision(std::numeric_limits<double>::infinity()), 0u);
}

TEST(LyricSelections, Records)
{
    const std::string digest(64, 'a');
    const std::string upper(64, 'A');
    const LyricSelectionFact good{digest, "plain", 2, 100, 3, 7};
    struct Case {
        const char* name;
        LyricSelectionFact fact;
        bool requireDigest;
        bool want;
    };
    const Case kCases[] = {
        {"good record", good, true, true},
        {"synchronized kind", {digest, "synchronized", 2, 100, 3, 7}, true, true},
        {"upper-case digest fails when required", {upper, "plain", 2, 100, 3, 7}, true, false},
        {"upper-case digest ignored when not required", {upper, "plain", 2, 100, 3, 7}, false, true},
        {"short digest", {std::string_view(digest).substr(1), "plain", 2, 100, 3, 7}, true, false},
        {"unknown kind", {digest, "Plain", 2, 100, 3, 7}, true, false},
        {"member count 4", {digest, "plain", 2, 100, 4, 7}, true, false},
        {"a member is not a string", {digest, "plain", 2, 100, 3, 3}, true, false},
        {"empty language", {digest, "plain", 0, 100, 3, 7}, true, false},
        {"document of 8192 bytes", {digest, "plain", 2, 8192, 3, 7}, true, true},
        {"document of 8193 bytes", {digest, "plain", 2, 8193, 3, 7}, true, false},
    };
    for (const Case& c : kCases) {
        const LyricSelectionFact facts[] = {good, c.fact};
        EXPECT_EQ(admitLyricSelectionRecords(facts, c.requireDigest), c.want) << c.name;
    }
    EXPECT_TRUE(admitLyricSelectionRecords({}, true));
    const std::vector<LyricSelectionFact> many(4096, good);
    EXPECT_TRUE(admitLyricSelectionRecords(many, true));
    const std::vector<LyricSelectionFact> tooMany(4097, good);
    EXPECT_FALSE(admitLyricSelectionRecords(tooMany, true));
}

} // namespace
} // namespace fenk::core
