#include "legacy.h"

#include "compat.h"
#include "json_rules.h"
#include "review.h"
#include "rich.h"

#include <array>
#include <cstdio>

namespace fenk_tagloom::legacy {
namespace {

template <typename T>
Result<T> fails(std::string_view sentence)
{
    return failure<T>(std::string(sentence));
}

std::uint8_t at(std::string_view b, std::size_t i)
{
    return static_cast<std::uint8_t>(b[i]);
}

std::string_view viewOf(const unsigned char* bytes, std::size_t length)
{
    return bytes ? std::string_view(reinterpret_cast<const char*>(bytes), length) : std::string_view();
}

// ID3v2.2 identifiers and their ID3v2.3 successors. CRM (encrypted meta
// frame) has no successor.
constexpr std::array<std::pair<std::string_view, std::string_view>, 62> kMapped22 = {{
    {"BUF", "RBUF"}, {"CNT", "PCNT"}, {"COM", "COMM"}, {"CRA", "AENC"}, {"ETC", "ETCO"}, {"EQU", "EQUA"},
    {"GEO", "GEOB"}, {"IPL", "IPLS"}, {"LNK", "LINK"}, {"MCI", "MCDI"}, {"MLL", "MLLT"}, {"PIC", "APIC"},
    {"POP", "POPM"}, {"REV", "RVRB"}, {"RVA", "RVAD"}, {"SLT", "SYLT"}, {"STC", "SYTC"}, {"TAL", "TALB"},
    {"TBP", "TBPM"}, {"TCM", "TCOM"}, {"TCO", "TCON"}, {"TCR", "TCOP"}, {"TDA", "TDAT"}, {"TDY", "TDLY"},
    {"TEN", "TENC"}, {"TFT", "TFLT"}, {"TIM", "TIME"}, {"TKE", "TKEY"}, {"TLA", "TLAN"}, {"TLE", "TLEN"},
    {"TMT", "TMED"}, {"TOA", "TOPE"}, {"TOF", "TOFN"}, {"TOL", "TOLY"}, {"TOR", "TORY"}, {"TOT", "TOAL"},
    {"TP1", "TPE1"}, {"TP2", "TPE2"}, {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TPA", "TPOS"}, {"TPB", "TPUB"},
    {"TRC", "TSRC"}, {"TRD", "TRDA"}, {"TRK", "TRCK"}, {"TSI", "TSIZ"}, {"TSS", "TSSE"}, {"TT1", "TIT1"},
    {"TT2", "TIT2"}, {"TT3", "TIT3"}, {"TXT", "TEXT"}, {"TXX", "TXXX"}, {"TYE", "TYER"}, {"UFI", "UFID"},
    {"ULT", "USLT"}, {"WAF", "WOAF"}, {"WAR", "WOAR"}, {"WAS", "WOAS"}, {"WCM", "WCOM"}, {"WCP", "WCOP"},
    {"WPB", "WPUB"}, {"WXX", "WXXX"},
}};

std::string frameNote(std::size_t index, std::string_view rest)
{
    return "Frame " + std::to_string(index) + std::string(rest);
}

bool validIdChar(std::uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Parses the extended header at the start of `body`.
Result<Extended> extended(std::string_view body, std::uint8_t version)
{
    Extended ext;
    if (body.size() <= 5)
        return fails<Extended>(kTruncatedExtended);
    std::vector<std::string> notes{"Extended header is removed from the ordinary target"};
    if (version == 3) {
        const std::uint64_t size = (std::uint64_t{at(body, 0)} << 24) | (at(body, 1) << 16) | (at(body, 2) << 8) |
                                   at(body, 3);
        if ((size != 6 && size != 10) || size + 4 > body.size())
            return fails<Extended>(kExtended23Size);
        const bool crc = at(body, 4) & 0x80;
        if ((at(body, 4) & 0x7F) || at(body, 5) != 0 || crc != (size == 10))
            return fails<Extended>(kExtended23Flags);
        ext.padding = (std::uint64_t{at(body, 6)} << 24) | (at(body, 7) << 16) | (at(body, 8) << 8) | at(body, 9);
        if (crc)
            ext.crc = (std::uint32_t{at(body, 10)} << 24) | (std::uint32_t{at(body, 11)} << 16) |
                      (std::uint32_t{at(body, 12)} << 8) | at(body, 13);
        ext.size = size + 4;
        ext.notes = std::move(notes);
        return success(std::move(ext));
    }
    for (std::size_t i = 0; i < 4; ++i)
        if (at(body, i) & 0x80)
            return fails<Extended>(kSyncsafe);
    const std::uint64_t size = (std::uint64_t{at(body, 0)} << 21) | (at(body, 1) << 14) | (at(body, 2) << 7) |
                               at(body, 3);
    const std::uint8_t flags = at(body, 5);
    if (size < 6 || size > body.size() || at(body, 4) != 1 || (flags & ~0x70))
        return fails<Extended>(kExtended24);
    std::size_t pos = 6;
    constexpr std::array<std::pair<std::uint8_t, std::size_t>, 3> kFlagData = {{{0x40, 0}, {0x20, 5}, {0x10, 1}}};
    for (const auto& [flag, width] : kFlagData) {
        if (!(flags & flag))
            continue;
        if (pos >= body.size() || at(body, pos) != width || pos + 1 + width > size)
            return fails<Extended>(kExtendedFlagData);
        const std::string_view data = body.substr(pos + 1, width);
        pos += 1 + width;
        if (flag == 0x20) {
            if (at(data, 0) > 0x0F)
                return fails<Extended>(kSyncsafeCrc);
            std::uint32_t value = at(data, 0);
            for (std::size_t i = 1; i < 5; ++i) {
                if (at(data, i) & 0x80)
                    return fails<Extended>(kSyncsafeCrc);
                value = (value << 7) | at(data, i);
            }
            ext.crc = value;
        } else if (flag == 0x10) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", at(data, 0));
            notes.push_back(std::string("Target removes original tag restrictions 0x") + hex);
        }
    }
    if (pos != size)
        return fails<Extended>(kExtendedData);
    if (flags & 0x40)
        return fails<Extended>(kUpdateTag);
    ext.size = size;
    ext.notes = std::move(notes);
    return success(std::move(ext));
}

// PIC payload: the three-letter image format becomes a MIME text; an
// unknown format keeps its bytes and marks the frame as protected.
Status picture(std::string& payload, std::uint8_t& status)
{
    if (payload.size() < 5)
        return refused(std::string(kPicture));
    const std::string_view format = std::string_view(payload).substr(1, 3);
    std::string mime;
    if (format == "PNG")
        mime = "image/png";
    else if (format == "JPG")
        mime = "image/jpeg";
    else if (format == "-->")
        mime = "-->";
    if (mime.empty()) {
        status = 0x80;
        return accepted();
    }
    std::string converted(1, payload[0]);
    converted += mime;
    converted.push_back('\0');
    converted.append(payload, 4, std::string::npos);
    payload = std::move(converted);
    return accepted();
}

// The first unflagged COMM frame with an empty description gives "comment".
void commentField(Tag& tag)
{
    for (const auto& frame : tag.frames) {
        if (frame.id != "COMM" || frame.flags[0] != 0 || frame.flags[1] != 0)
            continue;
        const std::string_view payload = frame.payload();
        const auto parts = comment_parts(payload);
        if (!parts.ok() || payload.empty())
            continue;
        const std::uint8_t encoding = at(payload, 0);
        const auto description = compat::decode_segment(parts.value.first, encoding, parts.value.first);
        if (!description.ok() || !description.value.empty())
            continue;
        const auto text = compat::decode_segment(parts.value.second, encoding, parts.value.first);
        if (!text.ok())
            continue;
        if (!tag.field("comment"))
            tag.fields.emplace_back("comment", text.value);
        return;
    }
}

// Sets `name` in place when present, else appends it.
void put(Value& document, std::string_view name, Value value)
{
    document[std::string(name)] = std::move(value);
}

Value strings(const std::vector<std::string>& list)
{
    Value out = Value::array();
    for (const auto& s : list)
        out.push_back(s);
    return out;
}

} // namespace

Result<std::uint64_t> extent(std::string_view b)
{
    if (b.size() < 3 || b.substr(0, 3) != "ID3")
        return success<std::uint64_t>(0);
    if (b.size() < 10)
        return fails<std::uint64_t>(kTruncatedHeader);
    const std::uint8_t version = at(b, 3);
    if (version < 2 || version > 4 || at(b, 4) != 0)
        return fails<std::uint64_t>(kVersion);
    const std::uint8_t flags = at(b, 5);
    if (version == 2) {
        if (flags & 0x3F)
            return fails<std::uint64_t>(kReservedFlags);
        if (flags & 0x40)
            return fails<std::uint64_t>(kCompressed22);
    } else if ((version == 3 && (flags & 0x1F)) || (version == 4 && (flags & 0x0F))) {
        return fails<std::uint64_t>(kReservedFlags);
    }
    const auto size = syncsafe(b.substr(6, 4));
    if (!size.ok())
        return failure<std::uint64_t>(size.error);
    if (size.value > kMaxBodyBytes)
        return fails<std::uint64_t>(kTooLarge);
    return success<std::uint64_t>(std::uint64_t{size.value} + (version == 4 && (flags & 0x10) ? 20 : 10));
}

Result<std::string> unsync(std::string_view in)
{
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        out.push_back(in[i]);
        if (at(in, i) != 0xFF || i + 1 == in.size())
            continue;
        const std::uint8_t next = at(in, i + 1);
        if (next == 0x00) {
            ++i;
            if (i + 1 < in.size() && at(in, i + 1) >= 0x01 && at(in, i + 1) <= 0xDF)
                return fails<std::string>(kAmbiguousEscape);
        } else if (next >= 0xE0) {
            return fails<std::string>(kUnescapedSync);
        }
    }
    return success(std::move(out));
}

std::uint32_t crc32(const unsigned char* bytes, std::size_t length)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string framed(std::string_view id, std::string_view payload, std::uint8_t status, std::uint8_t format,
                   std::uint8_t targetVersion)
{
    std::string out(id);
    const std::uint64_t size = payload.size();
    if (targetVersion == 4) {
        for (int shift = 21; shift >= 0; shift -= 7)
            out.push_back(static_cast<char>((size >> shift) & 0x7F));
    } else {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>((size >> shift) & 0xFF));
    }
    out.push_back(static_cast<char>(status));
    out.push_back(static_cast<char>(format));
    out += payload;
    return out;
}

std::optional<std::string> mapped22(const unsigned char* id, std::size_t length)
{
    if (!id || length != 3)
        return std::nullopt;
    const std::string_view key = viewOf(id, length);
    for (const auto& [from, to] : kMapped22)
        if (from == key)
            return std::string(to);
    return std::nullopt;
}

Result<Source> source(std::string_view input)
{
    const auto ext = extent(input);
    if (!ext.ok())
        return failure<Source>(ext.error);
    if (ext.value == 0)
        return fails<Source>(kNoTag);
    if (input.size() < ext.value)
        return fails<Source>(kTruncatedContainer);
    Source src;
    src.version = at(input, 3);
    src.flags = at(input, 5);
    const std::size_t bodySize = static_cast<std::size_t>(syncsafe(input.substr(6, 4)).value);
    const std::uint8_t target = src.version == 2 ? 3 : src.version;
    if (src.flags & 0x20)
        src.notes.emplace_back("Experimental tag indicator is cleared in the ordinary target");
    if (src.version == 2)
        src.notes.emplace_back("ID3v2.2 frame identifiers/layout are converted to the target version");
    const bool footer = src.version == 4 && (src.flags & 0x10);
    if (footer) {
        const std::string_view tail = input.substr(10 + bodySize, 10);
        if (tail.substr(0, 3) != "3DI" || tail.substr(3) != input.substr(3, 7))
            return fails<Source>(kFooter);
        src.notes.emplace_back("Matching v2.4 footer is removed from the ordinary target");
    }
    std::string decoded;
    std::string_view body = input.substr(10, bodySize);
    if (src.version < 4 && (src.flags & 0x80)) {
        auto plain = unsync(body);
        if (!plain.ok())
            return failure<Source>(plain.error);
        decoded = std::move(plain.value);
        body = decoded;
        src.notes.emplace_back("Whole-tag unsynchronization is decoded before frame parsing");
    }
    Extended ext23;
    if (src.version >= 3 && (src.flags & 0x40)) {
        auto parsed = extended(body, src.version);
        if (!parsed.ok())
            return failure<Source>(parsed.error);
        ext23 = std::move(parsed.value);
        for (auto& n : ext23.notes)
            src.notes.push_back(std::move(n));
    }
    const std::size_t headerBytes = src.version == 2 ? 6 : 10;
    const std::size_t idBytes = src.version == 2 ? 3 : 4;
    const std::size_t framesStart = static_cast<std::size_t>(ext23.size);
    std::size_t pos = framesStart;
    std::size_t framesEnd = pos;
    while (pos < body.size()) {
        if (body[pos] == '\0') {
            for (std::size_t i = pos; i < body.size(); ++i)
                if (body[i] != '\0')
                    return fails<Source>(kNonzeroPadding);
            break;
        }
        if (body.size() - pos < headerBytes)
            return fails<Source>(kTruncatedFrameHeader);
        for (std::size_t i = 0; i < idBytes; ++i)
            if (!validIdChar(at(body, pos + i)))
                return fails<Source>(kFrameId);
        std::uint64_t size = 0;
        if (src.version == 2) {
            size = (std::uint64_t{at(body, pos + 3)} << 16) | (at(body, pos + 4) << 8) | at(body, pos + 5);
        } else if (src.version == 3) {
            size = (std::uint64_t{at(body, pos + 4)} << 24) | (at(body, pos + 5) << 16) | (at(body, pos + 6) << 8) |
                   at(body, pos + 7);
        } else {
            const auto s = syncsafe(body.substr(pos + 4, 4));
            if (!s.ok())
                return failure<Source>(s.error);
            size = s.value;
        }
        const std::size_t left = body.size() - pos - headerBytes;
        if (size < 1 || size > left)
            return fails<Source>(kFrameSize);
        std::uint8_t status = 0;
        std::uint8_t format = 0;
        if (src.version >= 3) {
            status = at(body, pos + 8);
            format = at(body, pos + 9);
            const bool refusedBits = src.version == 3 ? ((status & 0x1F) || (format & 0x1F))
                                                      : ((status & 0x8F) || (format & 0xB0));
            if (refusedBits)
                return fails<Source>(kFrameFlags);
        }
        const std::size_t index = src.tag.frames.size();
        const std::string sourceId(body.substr(pos, idBytes));
        std::string payload(body.substr(pos + headerBytes, static_cast<std::size_t>(size)));
        std::vector<std::string> notes;
        if (src.version == 4 && ((src.flags & 0x80) || (format & 0x02))) {
            auto plain = unsync(payload);
            if (!plain.ok())
                return failure<Source>(plain.error);
            payload = std::move(plain.value);
            notes.push_back(frameNote(index, " unsynchronization is decoded"));
            format &= static_cast<std::uint8_t>(~0x02);
        }
        const bool opaque = src.version == 3 ? (format & 0xC0) : (format & 0x0C);
        std::string id = sourceId;
        if (opaque) {
            notes.push_back(frameNote(index, " is compressed/encrypted; archive or discard is required"));
        } else {
            const std::uint8_t grouping = src.version == 3 ? 0x20 : 0x40;
            if (src.version >= 3 && (format & grouping)) {
                if (payload.empty())
                    return fails<Source>(kGrouping);
                notes.push_back(frameNote(index, " grouping identity " + std::to_string(at(payload, 0)) +
                                                     " is removed"));
                payload.erase(0, 1);
                format &= static_cast<std::uint8_t>(~grouping);
            }
            if (src.version == 4 && (format & 0x01)) {
                if (payload.size() <= 3)
                    return fails<Source>(kDataLength);
                const auto indicated = syncsafe(std::string_view(payload).substr(0, 4));
                if (!indicated.ok())
                    return failure<Source>(indicated.error);
                payload.erase(0, 4);
                if (indicated.value != payload.size())
                    return fails<Source>(kDataLengthMismatch);
                notes.push_back(frameNote(index, " validated data length indicator is removed"));
                format &= static_cast<std::uint8_t>(~0x01);
            }
            if (src.version == 2) {
                const auto mapped = mapped22(reinterpret_cast<const unsigned char*>(sourceId.data()), 3);
                id = mapped ? *mapped : "Z" + sourceId;
                if (sourceId == "PIC") {
                    if (auto s = picture(payload, status); !s.ok())
                        return failure<Source>(s.error);
                }
            }
        }
        Frame frame;
        frame.id = id;
        frame.flags = {status, format};
        frame.raw = framed(id, payload, status, format, target);
        src.tag.frames.push_back(std::move(frame));
        src.frame_ids.push_back(sourceId);
        src.frame_notes.push_back(std::move(notes));
        if (src.tag.frames.size() > kMaxSourceFrames)
            return fails<Source>(kTooManyFrames);
        pos += headerBytes + static_cast<std::size_t>(size);
        framesEnd = pos;
    }
    if (ext23.padding && *ext23.padding != body.size() - framesEnd)
        return fails<Source>(kPaddingMismatch);
    if (footer && framesEnd < body.size())
        return fails<Source>(kFooterPadding);
    if (ext23.crc) {
        const std::size_t end = src.version == 3 ? framesEnd : body.size();
        const std::string_view covered = body.substr(framesStart, end - framesStart);
        if (crc32(reinterpret_cast<const unsigned char*>(covered.data()), covered.size()) != *ext23.crc)
            return fails<Source>(kCrcMismatch);
        src.notes.emplace_back("Extended-header CRC validated; target omits the source CRC");
    }
    src.tag.version = target;
    commentField(src.tag);
    src.tag.audio_offset = ext.value;
    src.bytes = std::string(input.substr(0, static_cast<std::size_t>(ext.value)));
    return success(std::move(src));
}

Result<std::uint64_t> extent(const unsigned char* bytes, std::size_t length)
{
    return extent(viewOf(bytes, length));
}

Result<Source> source(const unsigned char* bytes, std::size_t length)
{
    return source(viewOf(bytes, length));
}

Result<std::string> unsync(const unsigned char* bytes, std::size_t length)
{
    return unsync(viewOf(bytes, length));
}

std::string archive_prefix()
{
    std::string prefix(kArchiveOwner);
    prefix.push_back('\0');
    prefix += kArchiveMagic;
    return prefix;
}

Result<Value> inspect(const unsigned char* bytes, std::size_t length)
{
    auto src = source(bytes, length);
    if (!src.ok())
        return failure<Value>(src.error);
    Value document = rich::inspect(src.value.tag);
    put(document, "sourceVersion", src.value.version);
    put(document, "sourceFlags", src.value.flags);
    put(document, "normalizationNotes", strings(src.value.notes));
    put(document, "requiresConversion", true);
    Value artwork = document.contains("artwork") ? document["artwork"] : Value::array();
    for (auto& record : artwork)
        record["readOnly"] = true;
    put(document, "artwork", std::move(artwork));
    put(document, "writableFields", Value::array());
    put(document, "multiWritableFields", Value::array());
    put(document, "customWritable", false);
    put(document, "artworkWritable", false);
    put(document, "sourceFrameIds", strings(src.value.frame_ids));
    Value notes = Value::array();
    for (const auto& list : src.value.frame_notes)
        notes.push_back(strings(list));
    put(document, "frameNormalization", std::move(notes));
    return success(std::move(document));
}

Result<Preview> preview(const unsigned char* bytes, std::size_t length, const Value& plan)
{
    auto read = source(bytes, length);
    if (!read.ok())
        return failure<Preview>(read.error);
    const Source& src = read.value;
    Value rest = plan;
    bool normalize = false;
    std::optional<bool> archive;
    if (rest.contains("normalize")) {
        if (!rest["normalize"].is_boolean())
            return fails<Preview>(kNormalizeBoolean);
        normalize = rest["normalize"].get<bool>();
        rest.erase("normalize");
    }
    if (rest.contains("archiveSource")) {
        if (!rest["archiveSource"].is_boolean())
            return fails<Preview>(kArchiveBoolean);
        archive = rest["archiveSource"].get<bool>();
        rest.erase("archiveSource");
    }
    auto review = compat::preview(src.tag, rest);
    if (!review.ok())
        return failure<Preview>(review.error);
    Value d = std::move(review.value.document);
    std::string target = std::move(review.value.output);
    put(d, "sourceVersion", src.version);
    put(d, "sourceFlags", src.flags);
    put(d, "sourceBytes", src.bytes.size());
    put(d, "normalizationNotes", strings(src.notes));
    const std::uint64_t page = d.at("page").get<std::uint64_t>();
    Value ids = Value::array();
    for (std::uint64_t i = page * kSourceIdsPerPage; i < src.frame_ids.size() && ids.size() < kSourceIdsPerPage; ++i)
        ids.push_back(src.frame_ids[static_cast<std::size_t>(i)]);
    put(d, "sourceFrameIds", std::move(ids));
    for (const char* list : {"changes", "issues"}) {
        for (auto& record : d.at(list)) {
            const std::size_t index = record.at("index").get<std::size_t>();
            record["sourceFrame"] = src.frame_ids.at(index);
            record["normalization"] = strings(src.frame_notes.at(index));
            if (record.contains("action") && record["action"] == "archive")
                record["note"] = kArchivedNote;
        }
    }
    const int unresolved = (normalize ? 0 : 1) + (archive ? 0 : 1);
    put(d, "normalizeAcknowledged", normalize);
    put(d, "sourceArchiveDecision", archive ? Value(*archive) : Value(nullptr));
    put(d, "sourceArchiveScope", kArchiveScope);
    put(d, "structuralUnresolved", unresolved);
    if (unresolved != 0) {
        put(d, "ready", false);
        put(d, "target", nullptr);
        target.clear();
    }
    const bool ready = d.at("ready").get<bool>();
    if (ready && archive && *archive) {
        const std::uint8_t version = d.at("targetVersion").get<std::uint8_t>();
        const std::string frame = framed("PRIV", archive_prefix() + src.bytes, 0, 0, version);
        const std::uint64_t body = std::uint64_t{target.size()} + frame.size() - 10;
        if (target.size() < 10 || body > kMaxBodyBytes)
            return fails<Preview>(kArchiveTooLarge);
        target += frame;
        for (int i = 0; i < 4; ++i)
            target[6 + static_cast<std::size_t>(i)] = static_cast<char>((body >> (21 - 7 * i)) & 0x7F);
        put(d, "sourceArchived", true);
        auto parsed = parse(target);
        if (!parsed.ok())
            return failure<Preview>(parsed.error);
        put(d, "target", rich::inspect(parsed.value));
    } else {
        put(d, "sourceArchived", false);
    }
    return success(Preview{std::move(d), std::move(target)});
}

Result<std::vector<std::string>> archived_sources(const unsigned char* bytes, std::size_t length)
{
    auto tag = parse(viewOf(bytes, length));
    if (!tag.ok())
        return failure<std::vector<std::string>>(tag.error);
    const std::string prefix = archive_prefix();
    std::vector<std::string> list;
    for (const auto& frame : tag.value.frames) {
        if (frame.id != "PRIV" || frame.flags[0] != 0 || frame.flags[1] != 0)
            continue;
        const std::string_view payload = frame.payload();
        if (payload.size() < prefix.size() || payload.substr(0, prefix.size()) != prefix)
            continue;
        const std::string_view archived = payload.substr(prefix.size());
        auto src = source(archived);
        if (!src.ok())
            return failure<std::vector<std::string>>(src.error);
        if (extent(archived).value != archived.size())
            return fails<std::vector<std::string>>(kArchiveExtent);
        list.emplace_back(archived);
    }
    return success(std::move(list));
}

void fenk_tagloom_legacy(const unsigned char* tag, std::size_t tagLength, const unsigned char* plan,
                         std::size_t planLength, FenkTagloomResultCallback result, void* user)
{
    if (!result)
        return;
    std::string document;
    std::string raw;
    try {
        Result<Preview> outcome;
        if (!tag || tagLength > kMaxEntryTagBytes || planLength > kMaxPlanBytes || (!plan && planLength != 0)) {
            outcome = fails<Preview>(kSpan);
        } else if (plan) {
            auto decoded = structured::decode_bounded(viewOf(plan, planLength), kMaxPlanBytes);
            if (!decoded.ok())
                outcome = failure<Preview>(decoded.error);
            else if (!decoded.value.is_object())
                outcome = fails<Preview>(kPlanObject);
            else
                outcome = preview(tag, tagLength, decoded.value);
        } else {
            auto inspected = inspect(tag, tagLength);
            outcome = inspected.ok() ? success(Preview{std::move(inspected.value), {}})
                                     : failure<Preview>(std::move(inspected.error));
        }
        if (outcome.ok()) {
            document = structured::writeJson(outcome.value.document);
            raw = std::move(outcome.value.target);
        } else {
            Value failed = Value::object();
            failed["ok"] = false;
            failed["error"] = outcome.error;
            document = structured::writeJson(failed);
        }
    } catch (...) {
        raw.clear();
        document = R"({"ok":false,"error":"Legacy review failed"})";
    }
    static const unsigned char kEmpty = 0;
    result(document.data(), document.size(),
           raw.empty() ? &kEmpty : reinterpret_cast<const unsigned char*>(raw.data()), raw.size(), user);
}

std::int64_t fenk_tagloom_legacy_extent(const unsigned char* bytes, std::size_t length)
{
    if (!bytes || length > kMaxExtentProbe)
        return -1;
    const auto e = extent(bytes, length);
    return e.ok() ? static_cast<std::int64_t>(e.value) : -1;
}

} // namespace fenk_tagloom::legacy

namespace fenk_tagloom {

bool same_frame_list(const std::vector<Frame>& a, const std::vector<Frame>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].raw != b[i].raw)
            return false;
    return true;
}

void remove_by_swap(structured::Value& document, std::string_view name)
{
    const std::string key(name);
    if (!document.is_object() || !document.contains(key))
        return;
    structured::Value rebuilt = structured::Value::object();
    const auto last = std::prev(document.end());
    if (last.key() == key) {
        document.erase(key);
        return;
    }
    for (auto it = document.begin(); it != document.end(); ++it) {
        if (it == last)
            continue;
        if (it.key() == key)
            rebuilt[last.key()] = std::move(last.value());
        else
            rebuilt[it.key()] = std::move(it.value());
    }
    document = std::move(rebuilt);
}

} // namespace fenk_tagloom
