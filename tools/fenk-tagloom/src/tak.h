#pragma once

// TAK streams: the native metadata blocks are walked and checked only far
// enough to know where the audio ends, so that the APEv2 tag behind it (and
// an ID3v1 tail after that) can be found without guessing. The tag itself is
// parsed strictly here and handed to the APEv2 adapter, which inspects and
// edits it; saving replaces the old tag's byte span. Any thread; no state.

#include "ape.h"
#include "json_rules.h"
#include "result.h"
#include "stream.h"
#include "structured.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fenk_tagloom::tak {

using structured::Value;

inline constexpr std::uint64_t kMinStreamBytes = 12;
inline constexpr std::uint64_t kMaxStreamBytes = 4'294'967'296;
// One positioned read, the native metadata together and one APEv2 tag are
// each bounded by this, so a damaged size field cannot make the reader
// allocate more.
inline constexpr std::uint64_t kMaxReadBytes = 16'777'216;
inline constexpr std::uint64_t kMaxMetadataBytes = 16'777'216;
inline constexpr std::uint32_t kMaxApeTagBytes = 16'777'216;
inline constexpr std::uint32_t kMaxBlocks = 65'535;
inline constexpr std::uint32_t kMaxItems = 65'536;

inline constexpr std::string_view kInvalidStream = "Invalid TAK stream";
inline constexpr std::string_view kTruncatedBlock = "Truncated TAK metadata block";
inline constexpr std::string_view kNonemptyEnd = "Nonempty TAK end block";
inline constexpr std::string_view kMetadataBounds = "TAK metadata bounds exceeded";
inline constexpr std::string_view kCrcMismatch = "TAK metadata CRC mismatch";
inline constexpr std::string_view kAmbiguousInfo = "Ambiguous TAK stream information";
inline constexpr std::string_view kLastFrameLocation = "Invalid TAK last-frame location";
inline constexpr std::string_view kEmptyLastFrame = "Empty TAK last frame";
inline constexpr std::string_view kMissingAudio = "Missing TAK stream metadata/audio";
inline constexpr std::string_view kLastFrameBeyond = "TAK last frame exceeds stream";
inline constexpr std::string_view kFooter = "Unsupported APEv2 footer";
inline constexpr std::string_view kMissingHeader = "Missing APEv2 header";
inline constexpr std::string_view kHeaderMismatch = "APEv2 header/footer mismatch";
inline constexpr std::string_view kTruncatedItem = "Truncated APEv2 item";
inline constexpr std::string_view kItemFlags = "Unsupported APEv2 item flags";
inline constexpr std::string_view kKeyTerminator = "Missing APEv2 key terminator";
inline constexpr std::string_view kKeyLength = "Invalid APEv2 key length";
inline constexpr std::string_view kKeyText = "Invalid APEv2 key";
inline constexpr std::string_view kAmbiguousItem = "Ambiguous/truncated APEv2 item";
inline constexpr std::string_view kValueText = "Invalid APEv2 UTF-8";
inline constexpr std::string_view kLocatorText = "Invalid APEv2 locator";
inline constexpr std::string_view kSpanBytes = "Unexpected bytes inside APEv2 span";
inline constexpr std::string_view kBoundary = "TAK audio/tag boundary mismatch";
inline constexpr std::string_view kReadBounds = "TAK metadata exceeds 16 MiB";

// Where the APEv2 tag sits. Without a tag `apeOffset` is where one would go
// (the end of the audio, before any ID3v1 tail) and `apeSize` is 0.
struct Layout {
    std::uint64_t apeOffset = 0;
    std::uint64_t apeSize = 0;
    // Known only from a last-frame block.
    std::optional<std::uint64_t> nativeAudioEnd;
    bool secondaryId3v1Present = false;
};

struct Loaded {
    ape::Tag tag;
    Layout layout;
};

// The block checksum: CRC-24 with initial value 0xB704CE and polynomial
// 0x864CFB, most significant bit first, no final XOR.
std::uint32_t crc24(std::string_view bytes);

// Exactly `length` bytes from `position`.
Result<std::string> read(media::Stream& stream, std::uint64_t position, std::uint64_t length);
// Reads only; the stream position is left where the last read ended.
Result<Loaded> load(media::Stream& stream);
// Replaces [apeOffset, apeOffset + apeSize) with the serialised tag (nothing
// for a tag without items) and reads the span back. The caller loads again to
// check the layout.
Status save(media::Stream& stream, const ape::Tag& tag, std::uint64_t apeOffset, std::uint64_t apeSize);
// Sets "format" in place and the layout members after it.
void annotate(Value& document, const Layout& layout);

} // namespace fenk_tagloom::tak
