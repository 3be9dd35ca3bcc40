#include "core/documents/document_projections.h"

#include "core/primitives/kernel_call.h"
#include "core/documents/document_projections_kernel.h"

#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace fenk::core {
namespace {

constexpr std::size_t kMaxLyricFacts = 4096;
// A remote text view at or above this is a broken kernel answer.
constexpr std::uint64_t kMaxRemoteUnits = std::uint64_t{1} << 31;

struct SidecarFree {
    void operator()(FenkSidecarProjection* p) const noexcept { fenk_core_sidecar_projection_free(p); }
};
struct RemoteFree {
    void operator()(FenkRemoteProjection* p) const noexcept { fenk_core_remote_projection_free(p); }
};

std::string copySidecarView(const FenkPlaxBytes& view, std::size_t jsonLength)
{
    if (view.length > jsonLength || (view.length != 0 && view.data == nullptr)) {
        throw std::runtime_error("invalid Plax sidecar view");
    }
    return std::string(reinterpret_cast<const char*>(view.data), static_cast<std::size_t>(view.length));
}

std::u16string copyRemoteView(const FenkUtf16View& view)
{
    if (view.length >= kMaxRemoteUnits || (view.length != 0 && view.data == nullptr)) {
        throw std::runtime_error("invalid Plax remote text view");
    }
    return std::u16string(reinterpret_cast<const char16_t*>(view.data), static_cast<std::size_t>(view.length));
}

const std::uint16_t* units(std::u16string_view text)
{
    return reinterpret_cast<const std::uint16_t*>(text.data());
}

FenkUtf16View viewOf(const std::u16string& text)
{
    return {units(text), text.size()};
}

} // namespace

SongSidecarProjection projectSongSidecar(std::string_view json, std::string_view mediaPath)
{
    const std::unique_ptr<FenkSidecarProjection, SidecarFree> result(fenk_core_sidecar_projection(
        detail::bytesOf(json), json.size(), detail::bytesOf(mediaPath), mediaPath.size()));
    if (!result) {
        return {};
    }
    SongSidecarProjection out;
    out.artist = copySidecarView(result->artist, json.size());
    out.songTitle = copySidecarView(result->songTitle, json.size());
    out.mediaPath = copySidecarView(result->mediaPath, json.size());
    out.filePairBad = (result->flags & FENK_SIDECAR_FILE_PAIR_BAD) != 0;
    out.venueFavorite = (result->flags & FENK_SIDECAR_VENUE_FAVORITE) != 0;
    out.hasContent = (result->flags & FENK_SIDECAR_HAS_CONTENT) != 0;
    return out;
}

LocalEnvelopeProjection projectLocalEnvelope(std::u16string_view presentedToken,
                                             std::u16string_view expectedToken,
                                             std::u16string_view command,
                                             std::uint64_t maximumUnits)
{
    const std::size_t size =
        maximumUnits < command.size() ? static_cast<std::size_t>(maximumUnits) : command.size();
    LocalEnvelopeProjection out;
    out.command.assign(size, u'\0');
    std::size_t written = 0;
    out.accepted = fenk_core_local_envelope(
        units(presentedToken), presentedToken.size(), units(expectedToken), expectedToken.size(),
        units(command), command.size(), maximumUnits,
        reinterpret_cast<std::uint16_t*>(out.command.data()), out.command.size(), &written);
    if (written > size) {
        throw std::runtime_error("invalid Plax local command view");
    }
    out.command.resize(out.accepted ? written : 0);
    return out;
}

int localResponseFormat(std::u16string_view text)
{
    return fenk_core_local_response_format(units(text), text.size());
}

RemoteRequestProjection projectRemoteRequest(const RemoteRequestText& request)
{
    FenkRemoteRequest in{};
    const std::u16string* fields[10] = {&request.singer, &request.requestedBy, &request.peerAddress,
                                        &request.singerCode, &request.title, &request.song,
                                        &request.query, &request.fileBaseName, &request.artist,
                                        &request.path};
    for (std::size_t i = 0; i < 10; ++i) {
        in.fields[i] = viewOf(*fields[i]);
    }
    in.songId = request.songId;
    const std::unique_ptr<FenkRemoteProjection, RemoteFree> result(fenk_core_remote_projection(&in));
    if (!result) {
        throw std::runtime_error("invalid Plax remote request projection");
    }
    RemoteRequestProjection out;
    std::u16string* targets[8] = {&out.singer, &out.requestedBy, &out.singerCode, &out.title,
                                  &out.artist, &out.path, &out.query, &out.peerAddress};
    for (std::size_t i = 0; i < 8; ++i) {
        *targets[i] = copyRemoteView(result->fields[i]);
    }
    return out;
}

std::uint64_t remoteLibraryRevision(double value)
{
    return fenk_core_request_revision(value);
}

bool admitLyricSelectionRecords(std::span<const LyricSelectionFact> facts, bool requireDigest)
{
    if (facts.size() > kMaxLyricFacts) {
        return false;
    }
    if (facts.empty()) {
        return true;
    }
    std::vector<FenkLyricSelectionRecord> records;
    try {
        records.reserve(facts.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (const LyricSelectionFact& fact : facts) {
        records.push_back({detail::bytesOf(fact.digest), fact.digest.size(), detail::bytesOf(fact.kind),
                           fact.kind.size(), fact.languageLength, fact.documentBytes, fact.memberCount,
                           fact.stringMembers});
    }
    return fenk_core_lyric_selections(records.data(), records.size(), requireDigest);
}

} // namespace fenk::core
