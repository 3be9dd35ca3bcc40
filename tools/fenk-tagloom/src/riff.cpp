#include "riff.h"

#include "bytes.h"
#include "id3v2.h"
#include "stream_replace.h"
#include "utf8.h"

#include <array>

namespace fenk_tagloom::riff {
namespace {

using tags::ItemKind;

constexpr std::size_t kMaxChunks = 4'096;
constexpr std::uint64_t kMaxTextChunk = 1'048'576;

constexpr std::array<std::pair<std::string_view, ItemKind>, 11> kInfo = {{
    {"INAM", ItemKind::TrackTitle},
    {"IART", ItemKind::TrackArtist},
    {"IPRD", ItemKind::AlbumTitle},
    {"ICRD", ItemKind::RecordingDate},
    {"IPRT", ItemKind::TrackNumber},
    {"IFRM", ItemKind::TrackTotal},
    {"IGNR", ItemKind::Genre},
    {"ICMT", ItemKind::Comment},
    {"IMUS", ItemKind::Composer},
    {"ICOP", ItemKind::CopyrightMessage},
    {"ILNG", ItemKind::Language},
}};

constexpr std::array<std::pair<std::string_view, ItemKind>, 4> kAiffText = {{
    {"NAME", ItemKind::TrackTitle},
    {"AUTH", ItemKind::TrackArtist},
    {"ANNO", ItemKind::Comment},
    {"(c) ", ItemKind::CopyrightMessage},
}};

std::string kindName(Form form)
{
    return form == Form::Wave ? "Wav" : "Aiff";
}

std::uint32_t size32(Form form, std::string_view b, std::size_t at)
{
    return form == Form::Wave ? bytes::le32(b, at) : bytes::be32(b, at);
}

void putSize(Form form, std::string& out, std::uint64_t value)
{
    if (form == Form::Wave)
        bytes::put_le(out, value, 4);
    else
        bytes::put_be(out, value, 4);
}

// Text stored without an encoding: UTF-8 when it is, else ISO-8859-1.
std::string chunkText(std::string_view raw)
{
    while (!raw.empty() && (raw.back() == '\0' || raw.back() == ' '))
        raw.remove_suffix(1);
    if (!utf8::findFault(raw))
        return std::string(raw);
    std::string out;
    for (const char c : raw)
        utf8::append(out, static_cast<unsigned char>(c));
    return out;
}

bool isId3(std::string_view id)
{
    return id == "id3 " || id == "ID3 ";
}

} // namespace

Result<Layout> read_layout(media::Stream& stream, Form form)
{
    auto total = stream.length();
    if (!total.ok())
        return failure<Layout>(total.error);
    const std::string failed = "failed to parse " + kindName(form) + " file";
    if (total.value < 12)
        return failure<Layout>(failed);
    if (auto s = stream.seek_to(0); !s.ok())
        return failure<Layout>(s.error);
    auto head = stream.read_string(12);
    if (!head.ok())
        return failure<Layout>(head.error);
    const std::string_view h = head.value;
    const bool known = form == Form::Wave ? (h.substr(0, 4) == "RIFF" && h.substr(8, 4) == "WAVE")
                                          : (h.substr(0, 4) == "FORM" && (h.substr(8, 4) == "AIFF" || h.substr(8, 4) == "AIFC"));
    if (!known)
        return failure<Layout>(failed);
    Layout layout;
    layout.form = form;
    layout.formSize = size32(form, h, 4);
    layout.end = std::min<std::uint64_t>(total.value, 8 + layout.formSize);
    std::uint64_t pos = 12;
    while (layout.end - pos >= 8 && pos < layout.end && layout.chunks.size() < kMaxChunks) {
        if (auto s = stream.seek_to(pos); !s.ok())
            return failure<Layout>(s.error);
        auto header = stream.read_string(8);
        if (!header.ok())
            return failure<Layout>(header.error);
        Chunk chunk{header.value.substr(0, 4), pos, size32(form, header.value, 4)};
        if (chunk.size > layout.end - pos - 8)
            break;
        pos += 8 + chunk.size + (chunk.size & 1);
        layout.chunks.push_back(std::move(chunk));
    }
    return success(std::move(layout));
}

Result<std::vector<tags::Tag>> read_tags(media::Stream& stream, Form form)
{
    using Tags = std::vector<tags::Tag>;
    auto layout = read_layout(stream, form);
    if (!layout.ok())
        return failure<Tags>(layout.error);
    Tags out;
    tags::Tag text;
    text.kind = form == Form::Wave ? tags::TagKind::RiffInfo : tags::TagKind::AiffText;
    bool haveText = false;
    bool haveId3 = false;
    for (const auto& chunk : layout.value.chunks) {
        const bool id3 = isId3(chunk.id);
        const bool info = form == Form::Wave && chunk.id == "LIST";
        bool aiffText = false;
        for (const auto& [id, kind] : kAiffText)
            aiffText = aiffText || (form == Form::Aiff && chunk.id == id);
        if (!(id3 && !haveId3) && !info && !aiffText)
            continue;
        if (chunk.size > (id3 ? id3v2::kMaxTagBytes + 20 : kMaxTextChunk))
            continue;
        if (auto s = stream.seek_to(chunk.offset + 8); !s.ok())
            return failure<Tags>(s.error);
        auto data = stream.read_string(static_cast<std::size_t>(chunk.size));
        if (!data.ok())
            return failure<Tags>(data.error);
        const std::string_view d = data.value;
        if (id3) {
            if (auto tag = id3v2::read_tag(d)) {
                out.insert(out.begin(), std::move(*tag));
                haveId3 = true;
            }
            continue;
        }
        if (aiffText) {
            for (const auto& [id, kind] : kAiffText)
                if (chunk.id == id)
                    text.items.push_back(tags::Item{kind, chunk.id, chunkText(d), {}});
            haveText = true;
            continue;
        }
        if (d.substr(0, 4) != "INFO")
            continue;
        std::size_t pos = 4;
        while (d.size() - pos >= 8 && pos < d.size()) {
            const std::string id(d.substr(pos, 4));
            const std::uint32_t size = bytes::le32(d, pos + 4);
            if (size > d.size() - pos - 8)
                break;
            ItemKind kind = ItemKind::Unknown;
            for (const auto& [name, k] : kInfo)
                if (id == name)
                    kind = k;
            text.items.push_back(tags::Item{kind, id, chunkText(d.substr(pos + 8, size)), {}});
            pos += 8 + size + (size & 1);
        }
        haveText = true;
    }
    if (haveText)
        out.push_back(std::move(text));
    return success(std::move(out));
}

Status write_id3(media::Stream& stream, Form form, const tags::Tag& tag)
{
    auto layout = read_layout(stream, form);
    if (!layout.ok())
        return refused(layout.error);
    const std::string failed = "failed to write " + kindName(form) + " file";
    auto bytesOfTag = id3v2::write_tag(tag, 0);
    if (!bytesOfTag)
        return refused(failed);
    std::string chunk = form == Form::Wave ? "id3 " : "ID3 ";
    putSize(form, chunk, bytesOfTag->size());
    chunk += *bytesOfTag;
    if (bytesOfTag->size() & 1)
        chunk.push_back('\0');
    std::uint64_t start = layout.value.end;
    std::uint64_t old = 0;
    for (const auto& c : layout.value.chunks) {
        if (isId3(c.id)) {
            start = c.offset;
            old = std::min<std::uint64_t>(8 + c.size + (c.size & 1), layout.value.end - c.offset);
            break;
        }
    }
    const std::uint64_t formSize = layout.value.end - 8 - old + chunk.size();
    if (formSize > 0xFFFFFFFFu)
        return refused(failed);
    if (auto s = stream_replace::replace(stream, start, old, chunk); !s.ok())
        return s;
    std::string size;
    putSize(form, size, formSize);
    if (auto s = stream.seek_to(4); !s.ok())
        return refused(s.error);
    if (auto s = stream.write_all(size); !s.ok())
        return s;
    return stream.flush();
}

} // namespace fenk_tagloom::riff
