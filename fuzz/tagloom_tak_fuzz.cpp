// The TAK reader over arbitrary stream bytes: loading never crashes; a tag
// that loads is written back over its own span and must load again with the
// same items and layout; the media entry's inspection of the bytes never
// crashes.

#include "media.h"
#include "tak.h"

#include "memory_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using fenk_fuzz::Memory;

void ignoreResult(const char*, size_t, const unsigned char*, size_t, void*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace tak = fenk_tagloom::tak;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Memory memory{bytes, 0};
    fenk_tagloom::media::Stream stream{fenk_fuzz::memoryStream, &memory, false};
    const auto loaded = tak::load(stream);

    Memory inspected{bytes, 0};
    fenk_tagloom::media::fenk_tagloom_media(fenk_fuzz::memoryStream, &inspected, nullptr, 0, ignoreResult, nullptr);

    // A tag without items is written as nothing at all, so only a tag with
    // items is sure to come back.
    if (!loaded.ok() || loaded.value.tag.items.empty())
        return 0;
    const tak::Layout& layout = loaded.value.layout;
    Memory copy{bytes, 0};
    fenk_tagloom::media::Stream writable{fenk_fuzz::memoryStream, &copy, true};
    if (!tak::save(writable, loaded.value.tag, layout.apeOffset, layout.apeSize).ok())
        std::abort();
    copy.pos = 0;
    const auto again = tak::load(writable);
    if (!again.ok() || again.value.tag.items != loaded.value.tag.items ||
        again.value.tag.read_only != loaded.value.tag.read_only || again.value.layout.apeOffset != layout.apeOffset ||
        again.value.layout.nativeAudioEnd != layout.nativeAudioEnd ||
        again.value.layout.secondaryId3v1Present != layout.secondaryId3v1Present)
        std::abort();
    return 0;
}
