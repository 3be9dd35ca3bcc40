#pragma once

// Document projections: an outside document or request turned into the few
// bounded fields the system uses, and nothing more. A song's sidecar, a
// local-control envelope, a phone's song request, the requested library
// revision and the stored lyric selections. Pure; any thread; nothing is
// recorded.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace fenk::core {

struct SongSidecarProjection {
    std::string artist;
    std::string songTitle;
    std::string mediaPath;
    bool filePairBad = false;
    bool venueFavorite = false;
    bool hasContent = false;
};

// The sidecar's names when it is one JSON object that does not name another
// media file. Throws std::runtime_error "invalid Plax sidecar view" only for
// a broken kernel answer; a rejected document gives the empty projection.
SongSidecarProjection projectSongSidecar(std::string_view json, std::string_view mediaPath);

struct LocalEnvelopeProjection {
    bool accepted = false;
    std::u16string command;
};

// Accepted only for a non-empty presented token equal to the expected one,
// compared in constant time; the command bounded to `maximumUnits`.
LocalEnvelopeProjection projectLocalEnvelope(std::u16string_view presentedToken,
                                             std::u16string_view expectedToken,
                                             std::u16string_view command,
                                             std::uint64_t maximumUnits);

// "json" 0, "gcf" 1, "auto" 2 (exact case), anything else -1.
int localResponseFormat(std::u16string_view text);

struct RemoteRequestText {
    std::u16string singer;
    std::u16string requestedBy;
    // The network address of the requesting connection.
    std::u16string peerAddress;
    std::u16string singerCode;
    std::u16string title;
    std::u16string song;
    std::u16string query;
    std::u16string fileBaseName;
    std::u16string artist;
    std::u16string path;
    std::int32_t songId = 0;
};

struct RemoteRequestProjection {
    std::u16string singer;
    std::u16string requestedBy;
    std::u16string singerCode;
    std::u16string title;
    std::u16string artist;
    std::u16string path;
    std::u16string query;
    std::u16string peerAddress;
};

// Every field bounded and cleaned; "Remote" stands in for a nameless singer.
// Throws std::runtime_error "invalid Plax remote text view" or "invalid Plax
// remote request projection" only for a broken kernel answer.
RemoteRequestProjection projectRemoteRequest(const RemoteRequestText& request);

// A finite value in [0, 2^64) truncated toward zero; otherwise 0.
std::uint64_t remoteLibraryRevision(double value);

struct LyricSelectionFact {
    std::string_view digest;
    std::string_view kind;
    std::uint64_t languageLength = 0;
    std::uint64_t documentBytes = 0;
    std::int32_t memberCount = 0;
    // Bit 0: "kind" is a JSON string, bit 1: "language", bit 2: "description".
    std::uint32_t stringMembers = 0;
};

// True when every remembered lyric choice is well-formed; at most 4096.
bool admitLyricSelectionRecords(std::span<const LyricSelectionFact> facts, bool requireDigest);

} // namespace fenk::core
