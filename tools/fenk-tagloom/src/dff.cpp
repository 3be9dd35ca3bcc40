#include "dff.h"

#include "bytes.h"
#include "dsf.h"
#include "id3.h"
#include "legacy.h"
#include "rich.h"
#include "stream_replace.h"

#include <algorithm>

namespace fenk_tagloom::dff {
namespace {

template <typename T>
Result<T> fails(std::string_view sentence)
{
    return failure<T>(std::string(sentence));
}

bool isId3(const Chunk& c)
{
    return c.name() == "ID3 " || c.name() == "id3 ";
}

std::vector<Chunk> named(const std::vector<Chunk>& list, std::string_view id)
{
    std::vector<Chunk> out;
    for (const auto& c : list)
        if (c.name() == id)
            out.push_back(c);
    return out;
}

Result<Tag> parsedTag(std::string_view bytes)
{
    if (bytes.empty())
        return success(Tag{});
    return parse(bytes);
}

const std::string* nativeText(const Source& src, std::string_view name)
{
    for (const auto& [key, value] : src.native)
        if (key == name)
            return &value;
    return nullptr;
}

Value member(const Value& document, const char* a, const std::string& b)
{
    if (document.contains(a) && document[a].is_object() && document[a].contains(b))
        return document[a][b];
    return Value();
}

using Mapping = std::vector<chapters::Replacement>;

Result<std::uint64_t> mapped(const Mapping& mapping, std::uint64_t p)
{
    std::int64_t delta = 0;
    for (const auto& r : mapping)
        if (r.offset + r.oldLength <= p)
            delta += static_cast<std::int64_t>(r.newLength) - static_cast<std::int64_t>(r.oldLength);
    const std::int64_t q = static_cast<std::int64_t>(p) + delta;
    if (q < 0 || static_cast<std::uint64_t>(q) > kMaxStreamBytes)
        return fails<std::uint64_t>(kRelocated);
    return success(static_cast<std::uint64_t>(q));
}

Mapping mappingOf(const std::vector<Patch>& patches)
{
    Mapping m;
    for (const auto& p : patches)
        m.push_back({p.offset, p.old_length, p.bytes.size()});
    return m;
}

bool printable(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

std::string textFrame(std::string_view id, std::string_view text)
{
    std::string body(1, '\x03');
    body += text;
    std::string frame(id);
    for (int shift = 21; shift >= 0; shift -= 7)
        frame.push_back(static_cast<char>((body.size() >> shift) & 0x7F));
    frame += std::string(2, '\0');
    frame += body;
    return frame;
}

} // namespace

void note(std::vector<std::string>& notes, std::string_view text)
{
    if (notes.size() >= kMaxNotes || std::find(notes.begin(), notes.end(), text) != notes.end())
        return;
    notes.emplace_back(text);
}

Result<std::string> read(media::Stream& stream, std::uint64_t position, std::uint64_t length)
{
    return dsf::read(stream, position, length);
}

Result<std::string> data(media::Stream& stream, const Chunk& c)
{
    if (c.size > kMaxMetadataBytes)
        return fails<std::string>(kMetadataBounds);
    return read(stream, c.offset + 12, c.size);
}

std::string chunk(std::string_view id, std::string_view body)
{
    std::string out(id);
    bytes::put_be(out, body.size(), 8);
    out += body;
    if (body.size() % 2)
        out.push_back('\0');
    return out;
}

Result<Chunk> chunk_at(media::Stream& stream, std::uint64_t p, std::uint64_t e, std::vector<std::string>& notes)
{
    if (e < p || e - p < 12)
        return fails<Chunk>(kExtentBounds);
    auto header = read(stream, p, 12);
    if (!header.ok())
        return failure<Chunk>(header.error);
    const std::string_view h = header.value;
    bool valid = bytes::u8(h, 0) >= 0x21 && bytes::u8(h, 0) <= 0x7E;
    for (std::size_t i = 1; i < 4; ++i)
        valid = valid && bytes::u8(h, i) >= 0x20 && bytes::u8(h, i) <= 0x7E;
    const std::uint64_t size = bytes::be64(h, 4);
    const std::uint64_t room = e - p - 12;
    const bool fits = size <= room && (size % 2 == 0 || size + 1 <= room);
    if (!valid || !fits)
        return fails<Chunk>(kChunkHeader);
    if (size % 2) {
        auto pad = read(stream, p + 12 + size, 1);
        if (!pad.ok())
            return failure<Chunk>(pad.error);
        if (pad.value[0] != '\0')
            note(notes, "Nonzero DFF alignment padding retained read only");
    }
    Chunk c;
    c.offset = p;
    c.size = size;
    std::copy(h.begin(), h.begin() + 4, c.id.begin());
    return success(c);
}

Result<std::vector<Chunk>> chunks(media::Stream& stream, std::uint64_t s, std::uint64_t e,
                                  std::vector<std::string>& notes)
{
    std::vector<Chunk> list;
    std::uint64_t pos = s;
    while (pos < e) {
        if (list.size() == kMaxChunks)
            return fails<std::vector<Chunk>>(kChunkCount);
        auto c = chunk_at(stream, pos, e, notes);
        if (!c.ok())
            return failure<std::vector<Chunk>>(c.error);
        list.push_back(c.value);
        pos += c.value.extent();
    }
    return success(std::move(list));
}

Result<Chunk> one(const std::vector<Chunk>& list, std::string_view id)
{
    const auto found = named(list, id);
    if (found.size() != 1)
        return failure<Chunk>("DFF requires one " + std::string(id) + " chunk");
    return success(found.front());
}

Result<std::string> counted(std::string_view d)
{
    if (d.size() < 4)
        return fails<std::string>(kTruncatedNative);
    const std::uint32_t count = bytes::be32(d, 0);
    const std::string_view text = d.substr(4);
    if (count != text.size() || count > kMaxNativeText || !printable(text))
        return fails<std::string>(kNativeAscii);
    return success(std::string(text));
}

Result<std::vector<std::pair<std::uint64_t, std::uint64_t>>> dst_frames(media::Stream& stream, std::uint64_t o,
                                                                         std::uint64_t z,
                                                                         std::vector<std::string>& notes)
{
    using Frames = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    const std::uint64_t start = o + 12;
    const std::uint64_t end = o + 12 + z;
    auto first = chunk_at(stream, start, end, notes);
    if (!first.ok() || first.value.name() != "FRTE" || first.value.size != 6)
        return fails<Frames>(kDstStart);
    auto frte = data(stream, first.value);
    if (!frte.ok())
        return failure<Frames>(frte.error);
    const std::uint32_t count = bytes::be32(frte.value, 0);
    const std::uint32_t rate = bytes::be16(frte.value, 4);
    if (count < 1 || count > kMaxDstFrames || rate != 75)
        return fails<Frames>(kDstCountRate);
    Frames frames;
    frames.reserve(count);
    std::string_view previous = "FRTE";
    std::size_t crcs = 0;
    std::size_t local = 0;
    std::uint64_t pos = start + first.value.extent();
    while (pos < end) {
        if (local == kMaxDstChunks)
            return fails<Frames>(kDstChunks);
        auto c = chunk_at(stream, pos, end, notes);
        if (!c.ok())
            return failure<Frames>(c.error);
        ++local;
        const std::string_view id = c.value.name();
        if (id == "DSTF") {
            if (c.value.size < 1 || c.value.size > 4'294'967'295ull || frames.size() >= count)
                return fails<Frames>(kDstFrameBounds);
            frames.emplace_back(c.value.offset + 12, c.value.size);
            previous = "DSTF";
        } else if (id == "DSTC") {
            ++crcs;
            if (c.value.size != 4 || previous != "DSTF")
                note(notes, "Unmodeled DFF DST CRC ordering/size retained read only");
            previous = "DSTC";
        } else if (id == "FRTE") {
            return fails<Frames>(kDstDuplicate);
        } else {
            note(notes, "Unknown DFF DST local chunk retained read only");
            previous = "";
        }
        pos += c.value.extent();
    }
    if (frames.size() != count)
        return fails<Frames>(kDstCount);
    if (crcs > 0 && (previous != "DSTC" || crcs != count))
        note(notes, "Incomplete DFF DST CRC sequence retained read only");
    return success(std::move(frames));
}

Result<Source> source(media::Stream& stream)
{
    auto length = stream.length();
    if (!length.ok())
        return failure<Source>(length.error);
    Source src;
    src.length = length.value;
    if (src.length < kMinStreamBytes || src.length > kMaxStreamBytes)
        return fails<Source>(kFileBounds);
    auto form = read(stream, 0, 16);
    if (!form.ok())
        return failure<Source>(form.error);
    if (form.value.substr(0, 4) != "FRM8" || form.value.substr(12, 4) != "DSD ")
        return fails<Source>(kForm);
    auto& notes = src.notes;
    if (src.length - 12 != bytes::be64(form.value, 4))
        notes.emplace_back("DFF Form/physical size mismatch retained read only");
    auto top = chunks(stream, 16, src.length, notes);
    if (!top.ok())
        return failure<Source>(top.error);
    src.chunks = std::move(top.value);
    auto fver = one(src.chunks, "FVER");
    if (!fver.ok())
        return failure<Source>(fver.error);
    if (src.chunks.front().name() != "FVER")
        note(notes, "Nonstandard DFF version placement retained read only");
    auto version = data(stream, fver.value);
    if (!version.ok())
        return failure<Source>(version.error);
    if (version.value.size() != 4)
        return fails<Source>(kFormatVersion);
    const std::string_view v = version.value;
    if (bytes::u8(v, 0) != 1 || bytes::u8(v, 1) > 5 || bytes::u8(v, 2) != 0 || bytes::u8(v, 3) != 0)
        note(notes, "Unknown DFF version retained read only");
    auto prop = one(src.chunks, "PROP");
    if (!prop.ok())
        return failure<Source>(prop.error);
    src.prop = prop.value;
    if (src.prop.size < 4)
        return fails<Source>(kSoundProperty);
    auto kind = read(stream, src.prop.offset + 12, 4);
    if (!kind.ok())
        return failure<Source>(kind.error);
    if (kind.value != "SND ")
        return fails<Source>(kSoundProperty);
    auto level = chunks(stream, src.prop.offset + 16, src.prop.offset + 12 + src.prop.size, notes);
    if (!level.ok())
        return failure<Source>(level.error);
    std::array<std::string, 3> description;
    const std::array<std::string_view, 3> ids = {"FS  ", "CHNL", "CMPR"};
    for (std::size_t i = 0; i < 3; ++i) {
        auto c = one(level.value, ids[i]);
        if (!c.ok())
            return failure<Source>(c.error);
        auto d = data(stream, c.value);
        if (!d.ok())
            return failure<Source>(d.error);
        description[i] = std::move(d.value);
    }
    const std::string& fs = description[0];
    const std::string& chnl = description[1];
    const std::string& cmpr = description[2];
    if (fs.size() != 4 || chnl.size() < 2 || cmpr.size() < 5)
        return fails<Source>(kTruncatedAudio);
    const std::uint32_t rate = bytes::be32(fs, 0);
    const std::uint32_t channels = bytes::be16(chnl, 0);
    const std::size_t n = bytes::u8(cmpr, 4);
    const bool cmprLength = cmpr.size() == 5 + n || (n % 2 == 0 && cmpr.size() == 6 + n);
    if (rate < 1 || rate > 50'000'000 || channels < 1 || channels > 64 || chnl.size() != 2 + 4 * channels ||
        !cmprLength)
        return fails<Source>(kAudio);
    std::vector<Chunk> sound;
    for (const auto& c : src.chunks)
        if (c.name() == "DSD " || c.name() == "DST ")
            sound.push_back(c);
    if (sound.size() != 1 || sound.front().name() != std::string_view(cmpr).substr(0, 4) || sound.front().size == 0)
        return fails<Source>(kSoundIdentity);
    const Chunk& audio = sound.front();
    if (src.prop.offset >= audio.offset)
        note(notes, "Nonstandard DFF property placement retained read only");
    if (audio.name() == "DSD ") {
        if (audio.size % channels != 0)
            return fails<Source>(kInterleaved);
    } else {
        auto frames = dst_frames(stream, audio.offset, audio.size, notes);
        if (!frames.ok())
            return failure<Source>(frames.error);
        src.frames = std::move(frames.value);
    }
    const auto dstis = named(src.chunks, "DSTI");
    if (dstis.size() > 1)
        note(notes, "Duplicate DFF DST indexes retained read only");
    if (!dstis.empty()) {
        src.dsti = dstis.front();
        auto index = data(stream, dstis.front());
        if (!index.ok())
            return failure<Source>(index.error);
        if (!src.frames.empty() && index.value.size() == 12 * src.frames.size()) {
            for (std::size_t i = 0; i < src.frames.size(); ++i) {
                if (bytes::be64(index.value, 12 * i) != src.frames[i].first ||
                    bytes::be32(index.value, 12 * i + 8) != src.frames[i].second) {
                    note(notes, "DFF DST index/frame offsets mismatch retained read only");
                    break;
                }
            }
        } else {
            note(notes, "Unmodeled DFF DST index retained read only");
        }
    }
    const auto diins = named(src.chunks, "DIIN");
    if (diins.size() > 1)
        notes.emplace_back("Duplicate DFF native containers retained read only");
    if (!diins.empty()) {
        src.diin = diins.front();
        auto inner = chunks(stream, src.diin->offset + 12, src.diin->offset + 12 + src.diin->size, notes);
        if (!inner.ok())
            return failure<Source>(inner.error);
        for (const auto& [id, name] : {std::pair<std::string_view, std::string_view>{"DITI", "title"},
                                       std::pair<std::string_view, std::string_view>{"DIAR", "artist"}}) {
            const auto found = named(inner.value, id);
            if (found.size() > 1)
                notes.push_back("Duplicate native " + std::string(name) + " retained read only");
            if (found.empty())
                continue;
            auto d = data(stream, found.front());
            if (!d.ok())
                return failure<Source>(d.error);
            auto text = counted(d.value);
            if (text.ok())
                src.native.emplace_back(name, std::move(text.value));
            else
                notes.push_back(std::move(text.error));
        }
    }
    std::vector<std::pair<Chunk, bool>> id3s;
    for (const auto& c : src.chunks)
        if (isId3(c))
            id3s.emplace_back(c, false);
    for (const auto& c : level.value)
        if (isId3(c))
            id3s.emplace_back(c, true);
    if (id3s.size() > 1)
        notes.emplace_back("Multiple DFF ID3 tags require explicit source resolution; retained read only");
    if (!id3s.empty()) {
        src.id3 = id3s.front().first;
        src.id3_in_prop = id3s.front().second;
        auto d = data(stream, *src.id3);
        if (!d.ok())
            return failure<Source>(d.error);
        if (d.value.size() < 3 || d.value.substr(0, 3) != "ID3")
            return fails<Source>(kId3Header);
        auto extent = legacy::extent(d.value);
        if (!extent.ok())
            return failure<Source>(extent.error);
        if (extent.value > d.value.size())
            return fails<Source>(kTruncatedId3);
        if (d.value.find_first_not_of('\0', static_cast<std::size_t>(extent.value)) != std::string::npos)
            notes.emplace_back("Unmodeled DFF ID3 trailing bytes retained read only");
        src.id3_bytes = std::move(d.value);
    }
    src.read_only = !notes.empty();
    return success(std::move(src));
}

Result<Value> model(const Source& src)
{
    Value document;
    bool older = false;
    auto tag = parsedTag(src.id3_bytes);
    if (tag.ok()) {
        document = rich::inspect(tag.value);
    } else {
        auto legacyDocument =
            legacy::inspect(reinterpret_cast<const unsigned char*>(src.id3_bytes.data()), src.id3_bytes.size());
        if (!legacyDocument.ok())
            return failure<Value>(legacyDocument.error);
        document = std::move(legacyDocument.value);
        older = true;
    }
    const bool hasId3 = src.id3.has_value();
    if (!hasId3) {
        for (const auto& [name, text] : src.native) {
            document["fields"][name] = text;
            document["multiple"][name] = text.empty() ? Value::array() : Value::array({text});
        }
    }
    document["format"] = "Dff";
    document["tagType"] = hasId3 ? "Id3v2" : "DffNative";
    document["requiresConversion"] = false;
    const bool readOnly = older || src.read_only;
    document["sourceReadOnly"] = readOnly;
    Value native = Value::object();
    Value fields = Value::object();
    for (const auto& [name, text] : src.native)
        fields[name] = text;
    native["fields"] = std::move(fields);
    native["present"] = !src.native.empty();
    native["hasId3"] = hasId3;
    native["id3Location"] = src.id3_in_prop ? "PROP" : "root";
    native["policies"] = Value::array({"sync", "preserve", "remove"});
    document["nativeDff"] = std::move(native);
    remove_by_swap(document, "audioOffset");
    Value& warnings = document["warnings"];
    if (!warnings.is_array())
        warnings = Value::array();
    for (const auto& n : src.notes)
        warnings.push_back(n);
    if (older)
        warnings.push_back("Older/special DFF ID3 retained read only; container conversion review remains pending");
    if (std::any_of(src.chunks.begin(), src.chunks.end(), [](const Chunk& c) { return c.name() == "COMT"; }))
        warnings.push_back("Native dated/scoped DFF comments remain preserved; comment editing targets ID3");
    for (const auto& [name, text] : src.native) {
        const Value current = member(document, "fields", name);
        if (!current.is_string() || current.get<std::string>() != text)
            warnings.push_back("Native DFF " + name + " differs from primary ID3; retained for explicit review");
    }
    Value& raw = document["raw"];
    if (!raw.is_array())
        raw = Value::array();
    for (const auto& [name, text] : src.native) {
        if (raw.size() >= kMaxRawEntries)
            break;
        Value entry = Value::object();
        entry["key"] = "DIIN/" + name;
        entry["values"] = Value::array({text});
        entry["readOnly"] = readOnly;
        raw.push_back(std::move(entry));
    }
    for (const auto& c : src.chunks) {
        if (raw.size() >= kMaxRawEntries)
            break;
        if (isId3(c))
            continue;
        Value entry = Value::object();
        entry["key"] = std::string(c.name());
        entry["bytes"] = c.size;
        entry["readOnly"] = true;
        raw.push_back(std::move(entry));
    }
    document["artworkWritable"] = !readOnly;
    if (readOnly) {
        document["writableFields"] = Value::array();
        document["multiWritableFields"] = Value::array();
        document["customWritable"] = false;
        document["lyricsWritable"] = false;
        document["chaptersWritable"] = false;
        if (document.contains("artwork"))
            for (auto& record : document["artwork"])
                if (record.is_object())
                    record["readOnly"] = true;
    }
    return success(std::move(document));
}

void append_native(std::string& body, std::string_view id, std::string_view text)
{
    if (text.empty())
        return;
    std::string d;
    bytes::put_be(d, text.size(), 4);
    d += text;
    body += chunk(id, d);
}

Result<std::optional<Patch>> native_changes(media::Stream& stream, const Source& src, const Value& before,
                                            const Value& after, NativePolicy policy, bool explicitPolicy)
{
    using Out = std::optional<Patch>;
    if (!src.diin || policy == NativePolicy::Preserve || (policy == NativePolicy::Remove && src.native.empty()))
        return success(Out{});
    std::vector<std::pair<std::string, std::string>> changes;
    if (policy == NativePolicy::Sync) {
        for (const std::string name : {"title", "artist"}) {
            const bool same = structured::equal(member(before, "fields", name), member(after, "fields", name)) &&
                              structured::equal(member(before, "multiple", name), member(after, "multiple", name));
            if (same && !explicitPolicy)
                continue;
            const Value value = member(after, "fields", name);
            const std::string text = value.is_string() ? value.get<std::string>() : std::string();
            const Value list = member(after, "multiple", name);
            if ((list.is_array() && list.size() > 1) || !printable(text))
                return fails<Out>(kNativeValue);
            const std::string* current = nativeText(src, name);
            if (text == (current ? *current : std::string()))
                continue;
            changes.emplace_back(name, text);
        }
        if (changes.empty())
            return success(Out{});
    }
    auto old = data(stream, *src.diin);
    if (!old.ok())
        return failure<Out>(old.error);
    std::vector<std::string> scratch;
    auto inner = chunks(stream, src.diin->offset + 12, src.diin->offset + 12 + src.diin->size, scratch);
    if (!inner.ok())
        return failure<Out>(inner.error);
    std::string body;
    for (const auto& c : inner.value) {
        const std::size_t at = static_cast<std::size_t>(c.offset - src.diin->offset - 12);
        const std::string_view whole = std::string_view(old.value).substr(at, static_cast<std::size_t>(c.extent()));
        const bool title = c.name() == "DITI";
        if (title || c.name() == "DIAR") {
            if (policy == NativePolicy::Remove)
                continue;
            const std::string name = title ? "title" : "artist";
            auto it = std::find_if(changes.begin(), changes.end(), [&](const auto& p) { return p.first == name; });
            if (it != changes.end()) {
                append_native(body, c.name(), it->second);
                changes.erase(it);
                continue;
            }
        }
        body += whole;
    }
    for (const auto& [name, text] : changes)
        append_native(body, name == "title" ? "DITI" : "DIAR", text);
    if (body == old.value)
        return success(Out{});
    Patch patch;
    patch.offset = src.diin->offset;
    patch.old_length = src.diin->extent();
    if (!body.empty())
        patch.bytes = chunk(src.diin->name(), body);
    return success(Out{std::move(patch)});
}

Result<Patch> id3_patch(media::Stream& stream, const Source& src, std::string_view tag)
{
    std::string stored(tag);
    Patch patch;
    if (!src.id3) {
        patch.offset = src.length;
        patch.bytes = chunk("ID3 ", stored);
        return success(std::move(patch));
    }
    const auto extent = legacy::extent(src.id3_bytes);
    if (!extent.ok())
        return failure<Patch>(extent.error);
    stored += std::string_view(src.id3_bytes).substr(static_cast<std::size_t>(extent.value));
    const std::string id3 = chunk(src.id3->name(), stored);
    if (!src.id3_in_prop) {
        patch.offset = src.id3->offset;
        patch.old_length = src.id3->extent();
        patch.bytes = id3;
        return success(std::move(patch));
    }
    auto prop = data(stream, src.prop);
    if (!prop.ok())
        return failure<Patch>(prop.error);
    const std::size_t begin = static_cast<std::size_t>(src.id3->offset - src.prop.offset - 12);
    const std::size_t end = begin + static_cast<std::size_t>(src.id3->extent());
    std::string body = prop.value.substr(0, begin) + id3 + prop.value.substr(std::min(end, prop.value.size()));
    patch.offset = src.prop.offset;
    patch.old_length = src.prop.extent();
    patch.bytes = chunk(src.prop.name(), body);
    return success(std::move(patch));
}

Result<Value> process(media::Stream& stream, const Value* edits)
{
    auto read = source(stream);
    if (!read.ok())
        return failure<Value>(read.error);
    const Source& src = read.value;
    auto modelled = model(src);
    if (!modelled.ok() || !edits)
        return modelled;
    const Value& document = modelled.value;
    if (!edits->is_object())
        return fails<Value>(kEditsObject);
    Value rest = *edits;
    NativePolicy policy = NativePolicy::Sync;
    bool explicitPolicy = false;
    if (rest.contains("__dff")) {
        const Value p = rest["__dff"];
        remove_by_swap(rest, "__dff");
        if (!p.is_object())
            return fails<Value>(kPolicyObject);
        if (p.size() != 1 || !p.contains("native"))
            return fails<Value>(kPolicyKey);
        if (!p["native"].is_string())
            return fails<Value>(kPolicyAction);
        const std::string action = p["native"].get<std::string>();
        if (action == "sync")
            policy = NativePolicy::Sync;
        else if (action == "preserve")
            policy = NativePolicy::Preserve;
        else if (action == "remove")
            policy = NativePolicy::Remove;
        else
            return fails<Value>(kPolicyUnknown);
        explicitPolicy = true;
    }
    auto same = dsf::unchanged(rest, document, {kUnknownValue, kUnknownField});
    if (!same.ok())
        return failure<Value>(same.error);
    bool forced = false;
    if (explicitPolicy && policy == NativePolicy::Sync && src.diin) {
        for (const std::string name : {"title", "artist"}) {
            const Value field = member(document, "fields", name);
            const std::string* native = nativeText(src, name);
            const Value list = member(document, "multiple", name);
            if (!native || !field.is_string() || field.get<std::string>() != *native ||
                (list.is_array() && list.size() >= 2))
                forced = true;
        }
    }
    if (same.value && !forced && !(policy == NativePolicy::Remove && !src.native.empty()))
        return modelled;
    if (document["sourceReadOnly"] == true)
        return fails<Value>(kReadOnly);
    auto before = parsedTag(src.id3_bytes);
    if (!before.ok())
        return failure<Value>(before.error);
    if (!src.id3) {
        for (const auto& [name, id] : {std::pair<std::string, std::string>{"title", "TIT2"},
                                       std::pair<std::string, std::string>{"artist", "TPE1"}}) {
            const std::string* native = nativeText(src, name);
            if (!native || native->empty())
                continue;
            Frame frame;
            frame.id = id;
            frame.raw = textFrame(id, *native);
            before.value.frames.push_back(std::move(frame));
        }
    }
    auto rewritten = rich::rewrite_unlocated(before.value, rest);
    if (!rewritten.ok())
        return failure<Value>(rewritten.error);
    std::string tagBytes = std::move(rewritten.value);
    auto afterTag = parse(tagBytes);
    if (!afterTag.ok())
        return failure<Value>(afterTag.error);
    const Value after = rich::inspect(afterTag.value);
    std::vector<Patch> patches;
    auto nativePatch = native_changes(stream, src, document, after, policy, explicitPolicy);
    if (!nativePatch.ok())
        return failure<Value>(nativePatch.error);
    if (nativePatch.value)
        patches.push_back(std::move(*nativePatch.value));
    const bool differ = !same_frame_list(before.value.frames, afterTag.value.frames);
    bool id3Wanted = false;
    if (src.id3) {
        id3Wanted = differ;
    } else {
        bool beyond = false;
        for (const char* list : {"artwork", "custom", "chapters", "lyrics"})
            beyond = beyond || (after.contains(list) && after[list].is_array() && !after[list].empty());
        if (after.contains("fields"))
            for (auto it = after["fields"].begin(); it != after["fields"].end(); ++it)
                if (it.key() != "title" && it.key() != "artist" && it.value().is_string() &&
                    !it.value().get<std::string>().empty())
                    beyond = true;
        for (const std::string name : {"title", "artist"}) {
            const Value list = member(after, "multiple", name);
            beyond = beyond || (list.is_array() && list.size() > 1);
        }
        if (beyond)
            id3Wanted = true;
        else if (policy == NativePolicy::Sync)
            id3Wanted = differ && src.native.empty();
        else if (policy == NativePolicy::Preserve)
            id3Wanted = differ;
        else
            id3Wanted = differ || !src.native.empty();
    }
    if (id3Wanted) {
        auto p = id3_patch(stream, src, tagBytes);
        if (!p.ok())
            return failure<Value>(p.error);
        patches.push_back(std::move(p.value));
    }
    if (patches.empty())
        return modelled;
    Mapping mapping = mappingOf(patches);
    std::vector<chapters::SoundSpan> sound;
    bool moves = false;
    for (const auto& c : src.chunks) {
        if (c.name() != "DSD " && c.name() != "DST ")
            continue;
        sound.push_back({c.offset, c.size});
        auto m = mapped(mapping, c.offset + 12);
        if (!m.ok())
            return failure<Value>(m.error);
        moves = moves || m.value != c.offset + 12;
    }
    if (moves && after.contains("chapters") && after["chapters"].is_array() && !after["chapters"].empty()) {
        std::string moved = tagBytes;
        if (auto s = chapters::relocate(moved, sound, mapping); !s.ok())
            return failure<Value>(s.error);
        if (moved != tagBytes) {
            tagBytes = std::move(moved);
            auto p = id3_patch(stream, src, tagBytes);
            if (!p.ok())
                return failure<Value>(p.error);
            auto same_offset = std::find_if(patches.begin(), patches.end(),
                                            [&](const Patch& q) { return q.offset == p.value.offset; });
            if (same_offset != patches.end())
                *same_offset = std::move(p.value);
            else
                patches.push_back(std::move(p.value));
            mapping = mappingOf(patches);
        }
    }
    auto finalTag = parse(tagBytes);
    if (!finalTag.ok())
        return failure<Value>(finalTag.error);
    const Value final = rich::inspect(finalTag.value);
    auto expected = mapped(mapping, src.length);
    if (!expected.ok())
        return failure<Value>(expected.error);
    if (src.dsti) {
        auto index = data(stream, *src.dsti);
        if (!index.ok())
            return failure<Value>(index.error);
        std::string updated = index.value;
        const std::size_t entries = std::min(src.frames.size(), updated.size() / 12);
        for (std::size_t i = 0; i < entries; ++i) {
            auto m = mapped(mapping, src.frames[i].first);
            if (!m.ok())
                return failure<Value>(m.error);
            std::string be;
            bytes::put_be(be, m.value, 8);
            updated.replace(12 * i, 8, be);
        }
        if (updated != index.value)
            patches.push_back({chunk(src.dsti->name(), updated), src.dsti->offset, src.dsti->extent()});
    }
    for (const auto& p : patches)
        if (p.bytes.size() > kMaxMetadataBytes)
            return fails<Value>(kPatchBounds);
    std::stable_sort(patches.begin(), patches.end(), [](const Patch& a, const Patch& b) { return a.offset > b.offset; });
    for (const auto& p : patches)
        if (auto s = stream_replace::replace(stream, p.offset, p.old_length, p.bytes); !s.ok())
            return failure<Value>(s.error);
    std::string formSize;
    bytes::put_be(formSize, expected.value - 12, 8);
    if (auto s = stream_replace::replace(stream, 4, 8, formSize); !s.ok())
        return failure<Value>(s.error);
    auto again = source(stream);
    if (!again.ok())
        return failure<Value>(again.error);
    auto fresh = model(again.value);
    if (!fresh.ok())
        return fresh;
    bool matches = fresh.value["sourceReadOnly"] != true && again.value.length == expected.value;
    for (const char* name : {"fields", "multiple", "artwork", "custom", "chapters", "lyrics"})
        matches = matches && structured::equal(fresh.value.contains(name) ? fresh.value[name] : Value(),
                                               final.contains(name) ? final[name] : Value());
    if (!matches)
        return fails<Value>(kReadBack);
    return fresh;
}

} // namespace fenk_tagloom::dff
