#include "tagfile.h"

#include "flac.h"
#include "id3v2.h"
#include "mpeg.h"
#include "ogg.h"
#include "riff.h"

#include <algorithm>
#include <string>

namespace fenk_tagloom::tagfile {
namespace {

using tags::FileKind;

constexpr std::string_view kNotVorbis = "Not a Vorbis-tagged container";

std::string parseFailed(FileKind kind)
{
    return "failed to parse " + std::string(tags::file_kind_name(kind)) + " file";
}

std::optional<FileKind> signature(std::string_view b)
{
    if (b.substr(0, 4) == "fLaC")
        return FileKind::Flac;
    if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WAVE")
        return FileKind::Wav;
    if (b.size() >= 12 && b.substr(0, 4) == "FORM" && (b.substr(8, 4) == "AIFF" || b.substr(8, 4) == "AIFC"))
        return FileKind::Aiff;
    if (b.substr(0, 4) == "MAC ")
        return FileKind::Ape;
    if (b.substr(0, 4) == "MPCK" || b.substr(0, 3) == "MP+")
        return FileKind::Mpc;
    if (b.substr(0, 4) == "wvpk")
        return FileKind::WavPack;
    if (b.size() >= 8 && b.substr(4, 4) == "ftyp")
        return FileKind::Mp4;
    if (b.substr(0, 4) == "OggS" && b.size() > 27) {
        const std::size_t first = 27 + static_cast<unsigned char>(b[26]);
        if (first < b.size())
            return ogg::codec(b.substr(first));
    }
    return std::nullopt;
}

} // namespace

Result<FileKind> probe(media::Stream& stream)
{
    auto total = stream.length();
    if (!total.ok())
        return failure<FileKind>(total.error);
    std::uint64_t start = 0;
    for (int i = 0; i < 4; ++i) {
        auto skip = id3v2::tag_length_at(stream, start);
        if (!skip.ok())
            return failure<FileKind>(skip.error);
        if (skip.value == 0)
            break;
        start += skip.value;
    }
    const std::uint64_t available = total.value - std::min(start, total.value);
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(available, kMaxJunk + 512));
    if (auto s = stream.seek_to(start); !s.ok())
        return failure<FileKind>(s.error);
    // The stated length may be larger than what the stream yields.
    std::string head(want, '\0');
    std::size_t filled = 0;
    while (filled < want) {
        auto r = stream.read(reinterpret_cast<unsigned char*>(head.data()) + filled, want - filled);
        if (!r.ok())
            return failure<FileKind>(r.error);
        if (r.value == 0)
            break;
        filled += r.value;
    }
    head.resize(filled);
    const std::string_view b = head;
    if (auto kind = signature(b))
        return success(*kind);
    // Other containers that a stray sync pattern inside them must not turn
    // into MPEG audio.
    for (std::string_view other : {"OggS", "RIFF", "RF64", "FORM", "\x1A\x45\xDF\xA3", "fLaC"})
        if (b.substr(0, other.size()) == other)
            return failure<FileKind>(std::string(kUnknownFile));
    // A sync pattern counts when the frame it announces is followed by
    // another one, or when it opens the stream and its frame runs past what
    // was read.
    const auto confirmed = [&](std::size_t at, std::size_t length, auto next) {
        if (length == 0)
            return false;
        if (b.size() - at <= length)
            return at == 0 || start > 0;
        return next(b.substr(at + length)) != 0;
    };
    for (std::size_t i = 0; i <= kMaxJunk && i < b.size(); ++i) {
        if (static_cast<unsigned char>(b[i]) != 0xFF)
            continue;
        const std::string_view here = b.substr(i);
        if (confirmed(i, mpeg::adts_length(here), mpeg::adts_length))
            return success(FileKind::Aac);
        if (confirmed(i, mpeg::frame_length(here), mpeg::frame_length))
            return success(FileKind::Mpeg);
    }
    // A leading ID3v2 tag is what MP3 files carry; it is read as one even
    // when no audio frame follows within reach.
    if (start > 0)
        return success(FileKind::Mpeg);
    return failure<FileKind>(std::string(kUnknownFile));
}

Result<tags::File> read(media::Stream& stream, FileKind kind)
{
    tags::File file;
    file.kind = kind;
    switch (kind) {
    case FileKind::Flac: {
        auto layout = flac::read(stream, false);
        if (!layout.ok())
            return failure<tags::File>(layout.error);
        auto list = flac::native(layout.value, false);
        if (!list.ok())
            return failure<tags::File>(list.error);
        const bool hasComments = std::any_of(layout.value.blocks.begin(), layout.value.blocks.end(),
                                             [](const flac::Block& b) { return b.type == flac::kComments; });
        if (hasComments || !list.value.pictures.empty())
            file.tags.push_back(tags::vorbis_tag(list.value));
        return success(std::move(file));
    }
    case FileKind::Opus:
    case FileKind::Vorbis:
    case FileKind::Speex: {
        auto list = ogg::read(stream, kind, false);
        if (!list.ok())
            return failure<tags::File>(list.error);
        file.tags.push_back(tags::vorbis_tag(list.value));
        return success(std::move(file));
    }
    case FileKind::Mpeg:
    case FileKind::Aac: {
        auto found = mpeg::read_tags(stream);
        if (!found.ok())
            return failure<tags::File>(found.error);
        file.tags = std::move(found.value);
        return success(std::move(file));
    }
    case FileKind::Wav:
    case FileKind::Aiff: {
        auto found = riff::read_tags(stream, kind == FileKind::Wav ? riff::Form::Wave : riff::Form::Aiff);
        if (!found.ok())
            return failure<tags::File>(found.error);
        file.tags = std::move(found.value);
        return success(std::move(file));
    }
    default:
        return failure<tags::File>(parseFailed(kind));
    }
}

Result<tags::NativeVorbis> native_vorbis(media::Stream& stream, FileKind kind)
{
    if (auto s = stream.rewind(); !s.ok())
        return failure<tags::NativeVorbis>(s.error);
    if (kind == FileKind::Flac) {
        auto layout = flac::read(stream, true);
        if (!layout.ok())
            return failure<tags::NativeVorbis>(layout.error);
        return flac::native(layout.value, true);
    }
    if (kind == FileKind::Opus || kind == FileKind::Vorbis || kind == FileKind::Speex)
        return ogg::read(stream, kind, true);
    return failure<tags::NativeVorbis>(std::string(kNotVorbis));
}

Status save_id3(media::Stream& stream, FileKind kind, const tags::Tag& tag)
{
    const std::string failed = "failed to write " + std::string(tags::file_kind_name(kind)) + " file";
    switch (kind) {
    case FileKind::Mpeg:
    case FileKind::Aac:
        return id3v2::write_leading(stream, tag, failed);
    case FileKind::Wav:
        return riff::write_id3(stream, riff::Form::Wave, tag);
    case FileKind::Aiff:
        return riff::write_id3(stream, riff::Form::Aiff, tag);
    default:
        return refused(failed);
    }
}

Status save_vorbis(media::Stream& stream, FileKind kind, const tags::NativeVorbis& native)
{
    if (kind == FileKind::Flac)
        return flac::write(stream, native);
    if (kind == FileKind::Opus || kind == FileKind::Vorbis || kind == FileKind::Speex)
        return ogg::write(stream, kind, native);
    return refused(std::string(kNotVorbis));
}

} // namespace fenk_tagloom::tagfile
