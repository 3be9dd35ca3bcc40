#include "core/documents/document_projections_kernel.h"

#include "core/text/text_kernel.h"
#include "core/primitives/bounded_json_kernel.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <string_view>

namespace fenk_core_plax::document_projections {
namespace {

constexpr std::size_t kMaxSidecarBytes = 1048576;
constexpr std::uint64_t kMaxLyricDocumentBytes = 8192;
constexpr std::size_t kDigestLength = 64;
constexpr std::size_t kNameUnits = 160;
constexpr std::size_t kCodeUnits = 6;
constexpr std::size_t kPathUnits = 4096;
constexpr std::size_t kQueryUnits = 120;

// Checks one (pointer, count) view of elements of `elementSize` bytes.
bool slice(const void* data, std::uint64_t count, std::size_t elementSize, std::size_t alignment)
{
    if (data == nullptr) {
        return count == 0;
    }
    const auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (count > limit / elementSize) {
        return false;
    }
    const std::uint64_t bytes = count * elementSize;
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    if (address % alignment != 0) {
        return false;
    }
    return bytes <= std::numeric_limits<std::uintptr_t>::max() - address;
}

template <typename T>
bool slice(const T* data, std::uint64_t count)
{
    return slice(data, count, sizeof(T), alignof(T));
}

bool isHigh(std::uint16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(std::uint16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

bool isRemovedControl(std::uint16_t u)
{
    return u <= 0x08 || u == 0x0B || u == 0x0C || (u >= 0x0E && u <= 0x1F) || u == 0x7F;
}

bool wellFormed(const std::u16string& units)
{
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto u = static_cast<std::uint16_t>(units[i]);
        if (isHigh(u)) {
            if (i + 1 >= units.size() || !isLow(static_cast<std::uint16_t>(units[i + 1]))) {
                return false;
            }
            ++i;
        } else if (isLow(u)) {
            return false;
        }
    }
    return true;
}

std::u16string_view viewOf(const FenkUtf16View& view)
{
    if (view.length == 0) {
        return {};
    }
    return {reinterpret_cast<const char16_t*>(view.data), static_cast<std::size_t>(view.length)};
}

std::u16string boundedView(const FenkUtf16View& view, std::size_t maximum)
{
    return bounded(view.data, static_cast<std::size_t>(view.length), maximum);
}

bool overlaps(const void* a, std::size_t aBytes, const void* b, std::size_t bBytes)
{
    if (aBytes == 0 || bBytes == 0) {
        return false;
    }
    const auto x = reinterpret_cast<std::uintptr_t>(a);
    const auto y = reinterpret_cast<std::uintptr_t>(b);
    return x < y + bBytes && y < x + aBytes;
}

// Owned results are one allocation: the record, then the bytes its views
// point at, so the free function is a single std::free.
FenkSidecarProjection* packSidecar(const std::array<std::string, 3>& texts, std::uint32_t flags)
{
    std::size_t total = sizeof(FenkSidecarProjection);
    for (const std::string& text : texts) {
        total += text.size();
    }
    void* block = std::malloc(total);
    if (block == nullptr) {
        return nullptr;
    }
    auto* record = new (block) FenkSidecarProjection{};
    auto* cursor = static_cast<std::uint8_t*>(block) + sizeof(FenkSidecarProjection);
    FenkPlaxBytes* views[3] = {&record->artist, &record->songTitle, &record->mediaPath};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        *views[i] = {texts[i].empty() ? nullptr : cursor, texts[i].size()};
        if (!texts[i].empty()) {
            std::memcpy(cursor, texts[i].data(), texts[i].size());
            cursor += texts[i].size();
        }
    }
    record->flags = flags;
    return record;
}

FenkRemoteProjection* packRemote(const std::array<std::u16string, 8>& texts)
{
    std::size_t total = sizeof(FenkRemoteProjection);
    for (const std::u16string& text : texts) {
        total += text.size() * sizeof(std::uint16_t);
    }
    void* block = std::malloc(total);
    if (block == nullptr) {
        return nullptr;
    }
    auto* record = new (block) FenkRemoteProjection{};
    auto* cursor = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(block) +
                                                    sizeof(FenkRemoteProjection));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        record->fields[i] = {texts[i].empty() ? nullptr : cursor, texts[i].size()};
        if (!texts[i].empty()) {
            std::memcpy(cursor, texts[i].data(), texts[i].size() * sizeof(std::uint16_t));
            cursor += texts[i].size();
        }
    }
    return record;
}

std::string decodedMember(std::string_view object, const fenk::kernels::bounded_json::MemberSpan& span)
{
    if (!span.found) {
        return {};
    }
    const std::string_view token = object.substr(span.valueOffset, span.valueLength);
    if (token.empty() || token.front() != '"') {
        return {};
    }
    std::string out(token.size(), '\0');
    std::size_t written = 0;
    if (!fenk::kernels::bounded_json::decodeStringToken(
            token, reinterpret_cast<std::uint8_t*>(out.data()), &written) ||
        written > out.size()) {
        return {};
    }
    out.resize(written);
    return out;
}

bool healthIsBad(std::string health)
{
    for (char& c : health) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            c = ' ';
        }
    }
    std::size_t begin = 0;
    std::size_t end = health.size();
    while (begin < end && static_cast<unsigned char>(health[begin]) <= 0x20) {
        ++begin;
    }
    while (end > begin && static_cast<unsigned char>(health[end - 1]) <= 0x20) {
        --end;
    }
    if (end - begin != 3) {
        return false;
    }
    constexpr char kBad[] = "bad";
    for (std::size_t i = 0; i < 3; ++i) {
        char c = health[begin + i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 0x20);
        }
        if (c != kBad[i]) {
            return false;
        }
    }
    return true;
}

bool isHexDigest(const std::uint8_t* data, std::uint64_t length)
{
    if (length != kDigestLength) {
        return false;
    }
    for (std::size_t i = 0; i < kDigestLength; ++i) {
        const std::uint8_t c = data[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

bool equalsText(const std::uint8_t* data, std::uint64_t length, std::string_view text)
{
    return length == text.size() && (length == 0 || std::memcmp(data, text.data(), text.size()) == 0);
}

} // namespace

std::u16string trimmed(std::u16string units)
{
    std::size_t begin = 0;
    std::size_t end = units.size();
    while (begin < end && fenk_core_plax::text::is_white_space(static_cast<std::uint16_t>(units[begin]))) {
        ++begin;
    }
    while (end > begin && fenk_core_plax::text::is_white_space(static_cast<std::uint16_t>(units[end - 1]))) {
        --end;
    }
    return units.substr(begin, end - begin);
}

std::u16string bounded(const std::uint16_t* units, std::size_t count, std::size_t maximum)
{
    std::size_t keep = std::min(count, maximum);
    // A cut between the halves of a pair would make the kept text ill-formed
    // and so let control characters through; cut before the pair instead.
    if (keep > 0 && keep < count && isHigh(units[keep - 1]) && isLow(units[keep])) {
        --keep;
    }
    std::u16string kept(reinterpret_cast<const char16_t*>(units), keep);
    if (wellFormed(kept)) {
        std::size_t w = 0;
        for (const char16_t u : kept) {
            if (!isRemovedControl(static_cast<std::uint16_t>(u))) {
                kept[w++] = u;
            }
        }
        kept.resize(w);
    }
    return trimmed(std::move(kept));
}

} // namespace fenk_core_plax::document_projections

using namespace fenk_core_plax::document_projections;

extern "C" FenkSidecarProjection* fenk_core_sidecar_projection(const uint8_t* json, size_t jsonLength,
                                                               const uint8_t* mediaPath,
                                                               size_t mediaPathLength)
{
    if (jsonLength > kMaxSidecarBytes || !slice(json, jsonLength) ||
        !slice(mediaPath, mediaPathLength)) {
        return nullptr;
    }
    try {
        const std::string_view object =
            jsonLength == 0 ? std::string_view{} : std::string_view(reinterpret_cast<const char*>(json), jsonLength);
        const std::string_view expected =
            mediaPathLength == 0 ? std::string_view{}
                                 : std::string_view(reinterpret_cast<const char*>(mediaPath), mediaPathLength);
        constexpr std::array<std::string_view, 5> kWanted{"mediaPath", "artist", "songTitle",
                                                          "filePairHealth", "venueFavorite"};
        std::array<fenk::kernels::bounded_json::MemberSpan, 5> spans{};
        FenkPlaxVerdict verdict{};
        fenk::kernels::bounded_json::collectMembers(&verdict, object, kWanted, spans);
        std::array<std::string, 3> texts; // artist, songTitle, mediaPath
        std::uint32_t flags = 0;
        if (verdict.reason == 0) {
            std::string path = decodedMember(object, spans[0]);
            if (path.empty() || path == expected) {
                texts[2] = std::move(path);
                texts[0] = decodedMember(object, spans[1]);
                texts[1] = decodedMember(object, spans[2]);
                if (healthIsBad(decodedMember(object, spans[3]))) {
                    flags |= FENK_SIDECAR_FILE_PAIR_BAD;
                }
                if (spans[4].found && object.substr(spans[4].valueOffset, spans[4].valueLength) == "true") {
                    flags |= FENK_SIDECAR_VENUE_FAVORITE;
                }
                if (!texts[0].empty() || !texts[1].empty() || !texts[2].empty()) {
                    flags |= FENK_SIDECAR_HAS_CONTENT;
                }
            }
        }
        return packSidecar(texts, flags);
    } catch (...) {
        return nullptr;
    }
}

extern "C" void fenk_core_sidecar_projection_free(FenkSidecarProjection* projection)
{
    std::free(projection);
}

extern "C" bool fenk_core_local_envelope(const uint16_t* presented, size_t presentedLength,
                                         const uint16_t* expected, size_t expectedLength,
                                         const uint16_t* command, size_t commandLength,
                                         uint64_t maximum, uint16_t* out, size_t outCapacity,
                                         size_t* written)
{
    if (written == nullptr || !slice(presented, presentedLength) || !slice(expected, expectedLength) ||
        !slice(command, commandLength) || !slice(out, outCapacity)) {
        return false;
    }
    const std::size_t outBytes = outCapacity * sizeof(std::uint16_t);
    if (overlaps(out, outBytes, presented, presentedLength * 2) ||
        overlaps(out, outBytes, expected, expectedLength * 2) ||
        overlaps(out, outBytes, command, commandLength * 2)) {
        return false;
    }
    *written = 0;
    // The token is a secret: every unit of the expected token is looked at,
    // whatever the presented one holds, so timing tells nothing about where
    // they differ.
    std::uint32_t difference = presentedLength == expectedLength ? 0u : 1u;
    for (std::size_t i = 0; i < expectedLength; ++i) {
        const std::uint16_t given = i < presentedLength ? presented[i] : 0;
        difference |= static_cast<std::uint32_t>(given ^ expected[i]);
    }
    const volatile std::uint32_t settled = difference;
    if (presentedLength == 0 || settled != 0) {
        return false;
    }
    try {
        const std::u16string kept = bounded(command, commandLength,
                                            maximum > commandLength ? commandLength
                                                                    : static_cast<std::size_t>(maximum));
        if (kept.size() > outCapacity) {
            return false;
        }
        std::memcpy(out, kept.data(), kept.size() * sizeof(std::uint16_t));
        *written = kept.size();
        return true;
    } catch (...) {
        return false;
    }
}

extern "C" int32_t fenk_core_local_response_format(const uint16_t* text, size_t length)
{
    if (!slice(text, length)) {
        return -1;
    }
    const std::u16string_view view = viewOf(FenkUtf16View{text, length});
    if (view == u"json") {
        return 0;
    }
    if (view == u"gcf") {
        return 1;
    }
    if (view == u"auto") {
        return 2;
    }
    return -1;
}

extern "C" FenkRemoteProjection* fenk_core_remote_projection(const FenkRemoteRequest* request)
{
    if (request == nullptr) {
        return nullptr;
    }
    for (const FenkUtf16View& field : request->fields) {
        if (!slice(field.data, field.length)) {
            return nullptr;
        }
    }
    try {
        const auto& in = request->fields;
        enum { Singer, RequestedBy, Peer, SingerCode, Title, SongField, Query, FileBaseName, Artist, Path };
        std::array<std::u16string, 8> out;
        const std::u16string singer = boundedView(in[Singer], kNameUnits);
        const std::u16string requestedBy = boundedView(in[RequestedBy], kNameUnits);
        const std::u16string peer = boundedView(in[Peer], kNameUnits);
        out[0] = !singer.empty() ? singer : !requestedBy.empty() ? requestedBy : u"Remote";
        out[1] = !singer.empty()        ? singer
                 : !requestedBy.empty() ? requestedBy
                 : !peer.empty()        ? peer
                                        : u"Remote";
        out[2] = boundedView(in[SingerCode], kCodeUnits);
        std::u16string title = boundedView(in[Title], kNameUnits);
        if (title.empty()) {
            title = boundedView(in[SongField], kNameUnits);
        }
        if (title.empty()) {
            title = boundedView(in[Query], kNameUnits);
        }
        if (title.empty()) {
            // A phone can send any file name: it gets the same bound and
            // cleaning as every other field.
            title = boundedView(in[FileBaseName], kNameUnits);
        }
        if (title.empty() && request->songId > 0) {
            const std::string digits = std::to_string(request->songId);
            title.assign(digits.begin(), digits.end());
        }
        out[3] = std::move(title);
        out[4] = boundedView(in[Artist], kNameUnits);
        out[5] = boundedView(in[Path], kPathUnits);
        const FenkUtf16View* raw = &in[Query];
        if (in[Title].length != 0) {
            raw = &in[Title];
        } else if (in[SongField].length != 0) {
            raw = &in[SongField];
        }
        out[6] = boundedView(*raw, kQueryUnits);
        out[7] = peer;
        return packRemote(out);
    } catch (...) {
        return nullptr;
    }
}

extern "C" void fenk_core_remote_projection_free(FenkRemoteProjection* projection)
{
    std::free(projection);
}

extern "C" uint64_t fenk_core_request_revision(double value)
{
    // 2^64 as a double; every finite value below it fits after truncation.
    constexpr double kTwoTo64 = 18446744073709551616.0;
    if (!std::isfinite(value) || value < 0.0 || value >= kTwoTo64) {
        return 0;
    }
    return static_cast<std::uint64_t>(value);
}

extern "C" bool fenk_core_lyric_selections(const FenkLyricSelectionRecord* records, size_t count,
                                           bool requireDigest)
{
    if (!slice(records, count)) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const FenkLyricSelectionRecord& r = records[i];
        if (!slice(r.digest, r.digestLength) || !slice(r.kind, r.kindLength)) {
            return false;
        }
        if (requireDigest && !isHexDigest(r.digest, r.digestLength)) {
            return false;
        }
        if (r.memberCount != 3 || (r.stringMembers & 7u) != 7u) {
            return false;
        }
        if (!equalsText(r.kind, r.kindLength, "plain") && !equalsText(r.kind, r.kindLength, "synchronized")) {
            return false;
        }
        if (r.languageLength == 0 || r.documentBytes > kMaxLyricDocumentBytes) {
            return false;
        }
    }
    return true;
}
