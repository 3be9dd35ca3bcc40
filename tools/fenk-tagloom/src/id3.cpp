#include "id3.h"

#include "chapters.h"
#include "utf8.h"

namespace fenk_tagloom {

namespace {

std::uint8_t byteAt(std::string_view bytes, std::size_t i)
{
    return static_cast<std::uint8_t>(bytes[i]);
}

// The basic field an editable frame carries, or empty for a kept frame.
std::string_view fieldOf(std::string_view id)
{
    if (id == "TIT2") return "title";
    if (id == "TPE1") return "artist";
    if (id == "TALB") return "album";
    if (id == "TDRC" || id == "TYER") return "year";
    if (id == "TRCK") return "track";
    if (id == "TCON") return "genre";
    if (id == "COMM") return "comment";
    return {};
}

bool validIdByte(std::uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

void appendSyncsafe(std::string& out, std::uint32_t value)
{
    out.push_back(static_cast<char>((value >> 21) & 0x7F));
    out.push_back(static_cast<char>((value >> 14) & 0x7F));
    out.push_back(static_cast<char>((value >> 7) & 0x7F));
    out.push_back(static_cast<char>(value & 0x7F));
}

void appendBigEndian(std::string& out, std::uint32_t value)
{
    out.push_back(static_cast<char>(value >> 24));
    out.push_back(static_cast<char>(value >> 16));
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

// The descriptor of a COMM payload, decoded and trimmed.
Result<std::string> commentDescriptor(std::string_view payload)
{
    const auto parts = comment_parts(payload);
    if (!parts.ok())
        return failure<std::string>(parts.error);
    return text(parts.value.first, byteAt(payload, 0));
}

} // namespace

const std::string* Tag::field(std::string_view name) const
{
    for (const auto& [key, value] : fields)
        if (key == name)
            return &value;
    return nullptr;
}

Result<std::uint64_t> tag_extent(std::string_view bytes)
{
    if (bytes.size() < 3 || bytes.substr(0, 3) != "ID3")
        return success<std::uint64_t>(0);
    if (bytes.size() < kHeaderBytes)
        return failure<std::uint64_t>(std::string(kTruncatedHeader));
    if ((byteAt(bytes, 3) != 3 && byteAt(bytes, 3) != 4) || byteAt(bytes, 4) != 0)
        return failure<std::uint64_t>(std::string(kUnsupportedVersion));
    if (byteAt(bytes, 5) != 0)
        return failure<std::uint64_t>(std::string(kHeaderFlags));
    const auto size = syncsafe(bytes.substr(6, 4));
    if (!size.ok())
        return failure<std::uint64_t>(size.error);
    if (size.value > kMaxTagSize)
        return failure<std::uint64_t>(std::string(kTagTooLarge));
    return success<std::uint64_t>(size.value + kHeaderBytes);
}

Result<std::uint32_t> syncsafe(std::string_view bytes)
{
    if (bytes.size() != 4)
        return failure<std::uint32_t>(std::string(kInvalidSyncsafe));
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (byteAt(bytes, i) & 0x80)
            return failure<std::uint32_t>(std::string(kInvalidSyncsafe));
        value = (value << 7) | byteAt(bytes, i);
    }
    return success(value);
}

Result<Tag> parse(std::string_view bytes)
{
    const auto extent = tag_extent(bytes);
    if (!extent.ok())
        return failure<Tag>(extent.error);
    Tag tag;
    if (extent.value == 0)
        return success(std::move(tag));
    const std::size_t end = static_cast<std::size_t>(extent.value);
    tag.version = byteAt(bytes, 3);
    if (bytes.size() < end)
        return failure<Tag>(std::string(kTruncatedTag));
    std::size_t pos = kHeaderBytes;
    while (pos < end) {
        if (byteAt(bytes, pos) == 0) {
            for (std::size_t i = pos; i < end; ++i)
                if (byteAt(bytes, i) != 0)
                    return failure<Tag>(std::string(kNonzeroPadding));
            break;
        }
        if (end - pos < kHeaderBytes)
            return failure<Tag>(std::string(kTruncatedFrameHeader));
        for (std::size_t i = 0; i < 4; ++i)
            if (!validIdByte(byteAt(bytes, pos + i)))
                return failure<Tag>(std::string(kInvalidFrameId));
        std::uint32_t size = 0;
        if (tag.version == 4) {
            const auto safe = syncsafe(bytes.substr(pos + 4, 4));
            if (!safe.ok())
                return failure<Tag>(safe.error);
            size = safe.value;
        } else {
            for (std::size_t i = 0; i < 4; ++i)
                size = (size << 8) | byteAt(bytes, pos + 4 + i);
        }
        if (size == 0 || size > end - pos - kHeaderBytes)
            return failure<Tag>(std::string(kInvalidFrame));
        Frame frame;
        frame.id = std::string(bytes.substr(pos, 4));
        frame.flags = {byteAt(bytes, pos + 8), byteAt(bytes, pos + 9)};
        frame.raw = std::string(bytes.substr(pos, kHeaderBytes + size));
        const std::string_view name = fieldOf(frame.id);
        if (!name.empty()) {
            if (frame.flags[0] != 0 || frame.flags[1] != 0)
                return failure<Tag>(std::string(kFlaggedEditable));
            const std::string_view payload = frame.payload();
            Result<std::string> value;
            bool carries = true;
            if (frame.id == "COMM") {
                const auto parts = comment_parts(payload);
                if (!parts.ok())
                    return failure<Tag>(parts.error);
                const auto descriptor = text(parts.value.first, byteAt(payload, 0));
                if (!descriptor.ok())
                    return failure<Tag>(descriptor.error);
                carries = descriptor.value.empty();
                if (carries)
                    value = text(parts.value.second, byteAt(payload, 0));
            } else {
                value = text(payload.substr(1), byteAt(payload, 0));
            }
            if (carries) {
                if (!value.ok())
                    return failure<Tag>(value.error);
                if (!tag.field(name))
                    tag.fields.emplace_back(std::string(name), std::move(value.value));
            }
        }
        if (tag.frames.size() >= kMaxFrames)
            return failure<Tag>(std::string(kTooManyFrames));
        tag.frames.push_back(std::move(frame));
        pos += kHeaderBytes + size;
    }
    tag.audio_offset = extent.value;
    return success(std::move(tag));
}

Result<std::string> decoded_text(std::string_view bytes, std::uint8_t encoding)
{
    std::string out;
    if (encoding == 0) {
        out.reserve(bytes.size());
        for (const char c : bytes)
            utf8::append(out, static_cast<unsigned char>(c));
    } else if (encoding == 1 || encoding == 2) {
        bool little = false;
        if (encoding == 1) {
            if (bytes.size() < 2)
                return failure<std::string>(std::string(kUtf16NeedsBom));
            const std::uint8_t a = byteAt(bytes, 0);
            const std::uint8_t b = byteAt(bytes, 1);
            if (a == 0xFF && b == 0xFE)
                little = true;
            else if (!(a == 0xFE && b == 0xFF))
                return failure<std::string>(std::string(kUtf16NeedsBom));
            bytes.remove_prefix(2);
        }
        if (bytes.size() % 2 != 0)
            return failure<std::string>(std::string(kOddUtf16));
        out.reserve(bytes.size());
        const auto unitAt = [&](std::size_t i) -> std::uint32_t {
            const std::uint32_t first = byteAt(bytes, i);
            const std::uint32_t second = byteAt(bytes, i + 1);
            return little ? (second << 8) | first : (first << 8) | second;
        };
        for (std::size_t i = 0; i < bytes.size(); i += 2) {
            std::uint32_t unit = unitAt(i);
            if (unit >= 0xDC00 && unit <= 0xDFFF)
                return failure<std::string>(std::string(kInvalidUtf16));
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (bytes.size() - i < 4)
                    return failure<std::string>(std::string(kInvalidUtf16));
                const std::uint32_t low = unitAt(i + 2);
                if (low < 0xDC00 || low > 0xDFFF)
                    return failure<std::string>(std::string(kInvalidUtf16));
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
            utf8::append(out, unit);
        }
    } else if (encoding == 3) {
        if (utf8::findFault(bytes))
            return failure<std::string>(std::string(kInvalidUtf8));
        out = std::string(bytes);
    } else {
        return failure<std::string>(std::string(kUnsupportedEncoding));
    }
    while (!out.empty() && out.back() == '\0')
        out.pop_back();
    return success(std::move(out));
}

Result<std::string> text(std::string_view bytes, std::uint8_t encoding)
{
    auto decoded = decoded_text(bytes, encoding);
    if (!decoded.ok())
        return decoded;
    return success(std::string(utf8::trimSpace(decoded.value)));
}

std::string encoded_text(std::string_view text, std::uint8_t version)
{
    if (version == 4) {
        std::string out(1, '\x03');
        out += text;
        return out;
    }
    std::string out = "\x01\xFF\xFE";
    out.reserve(3 + 2 * text.size());
    utf8::appendUtf16Le(out, text);
    return out;
}

Result<std::pair<std::string_view, std::string_view>> comment_parts(std::string_view payload)
{
    using Parts = std::pair<std::string_view, std::string_view>;
    if (payload.size() <= 3)
        return failure<Parts>(std::string(kTruncatedComment));
    const std::uint8_t encoding = byteAt(payload, 0);
    const std::size_t width = encoding == 1 || encoding == 2 ? 2 : 1;
    for (std::size_t pos = 4; payload.size() - pos >= width && pos < payload.size(); pos += width) {
        bool zero = true;
        for (std::size_t k = 0; k < width; ++k)
            zero = zero && byteAt(payload, pos + k) == 0;
        if (zero)
            return success(Parts{payload.substr(4, pos - 4), payload.substr(pos + width)});
    }
    return failure<Parts>(std::string(kMissingCommentTerminator));
}

Result<std::string> rewrite(const Tag& tag, const structured::Value& edits)
{
    for (const auto& [name, value] : edits.items()) {
        bool known = false;
        for (const auto field : kBasicFields)
            known = known || field == name;
        if (!known)
            return failure<std::string>(std::string(kUnknownField) + name);
        if (!value.is_string())
            return failure<std::string>(std::string(kFieldsMustBeStrings));
        const auto& s = value.get_ref<const std::string&>();
        if (s.size() > kMaxFieldBytes || s.find('\0') != std::string::npos)
            return failure<std::string>(std::string(kFieldBounds));
    }
    const auto edited = [&](std::string_view field) { return edits.contains(field); };

    std::string body;
    for (const auto& frame : tag.frames) {
        const std::string_view field = fieldOf(frame.id);
        if (!field.empty() && edited(field)) {
            if (frame.id != "COMM")
                continue;
            const auto descriptor = commentDescriptor(frame.payload());
            if (!descriptor.ok())
                return failure<std::string>(descriptor.error);
            if (descriptor.value.empty())
                continue;
        }
        body += frame.raw;
    }
    for (const auto field : kBasicFields) {
        if (!edited(field))
            continue;
        const std::string_view value = utf8::trimSpace(edits[std::string(field)].get_ref<const std::string&>());
        if (value.empty())
            continue;
        std::string id = field == "title"    ? "TIT2"
                       : field == "artist"   ? "TPE1"
                       : field == "album"    ? "TALB"
                       : field == "year"     ? (tag.version == 3 ? "TYER" : "TDRC")
                       : field == "track"    ? "TRCK"
                       : field == "genre"    ? "TCON"
                                             : "COMM";
        std::string payload = encoded_text(value, tag.version);
        if (field == "comment") {
            const std::string descriptor = tag.version == 3 ? std::string("\xFF\xFE\0\0", 4) : std::string(1, '\0');
            payload = payload.substr(0, 1) + "eng" + descriptor + payload.substr(1);
        }
        body += id;
        if (tag.version == 4)
            appendSyncsafe(body, static_cast<std::uint32_t>(payload.size()));
        else
            appendBigEndian(body, static_cast<std::uint32_t>(payload.size()));
        body.append(2, '\0');
        body += payload;
    }
    if (body.size() > kMaxTagSize)
        return failure<std::string>(std::string(kRewriteTooLarge));
    std::string out = "ID3";
    out.push_back(static_cast<char>(tag.version));
    out.push_back('\0');
    out.push_back('\0');
    appendSyncsafe(out, static_cast<std::uint32_t>(body.size()));
    out += body;
    // CHAP byte offsets count from the start of the file: they follow the
    // audio when the tag changes length.
    if (const auto moved = chapters::leading(tag, out); !moved.ok())
        return failure<std::string>(moved.error);
    return success(std::move(out));
}

} // namespace fenk_tagloom
