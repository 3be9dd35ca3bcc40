// File names, provider codes, sidecars and phone requests all arrive from
// outside: each is fed the same bytes and must answer without a crash, a
// hang or a sanitizer report.

#include "core/documents/document_projections.h"
#include "core/media/karaoke_provider.h"
#include "core/media/media_library_internal.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const fenk::core::KaraokeProviderParts parts = fenk::core::karaokeProviderFilenameParts(text);
    if (parts.remainingName.size() > text.size() || parts.code.size() > 3) {
        __builtin_trap();
    }
    fenk::core::normalizeKaraokeProvider(text);
    const fenk::core::media::ParsedName name = fenk::core::media::parseSongName(text);
    if (name.artist.size() > text.size() || name.title.size() > text.size()) {
        __builtin_trap();
    }
    fenk::core::projectSongSidecar(text, "/m/Song.mp3");

    fenk::core::RemoteRequestText request;
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    request.singer = units;
    request.fileBaseName = units;
    request.path = units;
    const fenk::core::RemoteRequestProjection projection = fenk::core::projectRemoteRequest(request);
    if (projection.title.size() > 160 || projection.singer.size() > 160) {
        __builtin_trap();
    }
    fenk::core::projectLocalEnvelope(units, units, units, 64);
    return 0;
}
