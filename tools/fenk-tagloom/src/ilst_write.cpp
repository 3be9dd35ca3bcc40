#include "ilst_write.h"

#include "ilst_preflight.h"
#include "tagfile.h"
#include "utf8.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace fenk_tagloom::ilst {
namespace {

constexpr std::uint64_t kMaxU32 = 0xFFFF'FFFF;

Status stop(std::string_view sentence)
{
    return refused(std::string(sentence));
}

std::uint64_t bigEndian(std::string_view b, std::size_t at, std::size_t n)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

void putBigEndian(std::string& out, std::uint64_t v, std::size_t n)
{
    for (std::size_t i = n; i > 0; --i)
        out.push_back(static_cast<char>((v >> (8 * (i - 1))) & 0xFF));
}

void setBigEndian(std::string& b, std::size_t at, std::uint64_t v, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        b[at + i] = static_cast<char>((v >> (8 * (n - 1 - i))) & 0xFF);
}

// Every box written here stays far below 4 GiB: the list is bounded to
// 16 MiB before it is serialised.
std::string box(std::string_view type, std::string_view payload)
{
    std::string out;
    out.reserve(8 + payload.size());
    putBigEndian(out, 8 + payload.size(), 4);
    out += type;
    out += payload;
    return out;
}

std::string fullBox(std::string_view type, std::string_view payload)
{
    return box(type, std::string(4, '\0') + std::string(payload));
}

std::string utf16BigEndian(std::string_view text)
{
    std::string out;
    utf8::appendUtf16Le(out, text);
    for (std::size_t i = 0; i + 1 < out.size(); i += 2)
        std::swap(out[i], out[i + 1]);
    return out;
}

bool fits(std::int64_t v, std::size_t width, bool isSigned)
{
    if (width >= 8)
        return isSigned || v >= 0;
    const std::int64_t span = std::int64_t{1} << (8 * width);
    return isSigned ? v >= -span / 2 && v < span / 2 : v >= 0 && v < span;
}

// The stored width when the number still fits it, else the smallest that
// does, so an untouched number keeps its bytes.
std::string integerBytes(const Atom& atom, bool isSigned)
{
    std::size_t width = atom.width;
    if ((width != 1 && width != 2 && width != 4 && width != 8) || !fits(atom.number, width, isSigned)) {
        width = 1;
        while (!fits(atom.number, width, isSigned))
            width *= 2;
    }
    std::string out;
    putBigEndian(out, static_cast<std::uint64_t>(atom.number), width);
    return out;
}

std::uint32_t pictureCode(std::string_view mime)
{
    if (mime == "image/png")
        return 14;
    if (mime == "image/jpeg")
        return 13;
    if (mime == "image/bmp")
        return 27;
    if (mime == "image/gif")
        return 12;
    return 0;
}

std::string dataBox(const Atom& atom)
{
    std::uint32_t code = atom.code;
    std::string payload;
    switch (atom.kind) {
    case AtomKind::Utf8:
        code = 1;
        payload = atom.text;
        break;
    case AtomKind::Utf16:
        code = 2;
        payload = utf16BigEndian(atom.text);
        break;
    case AtomKind::Picture:
        code = pictureCode(atom.mime);
        payload = atom.bytes;
        break;
    case AtomKind::SignedInteger:
        code = 21;
        payload = integerBytes(atom, true);
        break;
    case AtomKind::UnsignedInteger:
        code = 22;
        payload = integerBytes(atom, false);
        break;
    case AtomKind::Boolean:
        code = 21;
        payload = std::string(1, atom.number != 0 ? '\x01' : '\0');
        break;
    case AtomKind::Other:
        payload = atom.bytes;
        break;
    }
    std::string head;
    putBigEndian(head, code & 0xFF'FFFF, 4);
    head += std::string(4, '\0');
    return box("data", head + payload);
}

// One box inside a parent of the movie box held in memory.
struct Span {
    std::size_t start = 0;
    std::size_t payload = 0;
    std::size_t end = 0;
    std::string_view type;
};

// Reads boxes of the movie box; every header counts against the same cap as
// the box-tree check, so a crafted tree of tiny boxes stays cheap.
struct Boxes {
    std::string_view bytes;
    std::uint64_t count = 0;

    std::optional<Span> at(std::size_t position, std::size_t end)
    {
        if (++count > preflight::kMaxBoxes || position > end || end - position < 8)
            return std::nullopt;
        std::uint64_t size = bigEndian(bytes, position, 4);
        std::size_t header = 8;
        if (size == 0) {
            size = end - position;
        } else if (size == 1) {
            if (end - position < 16)
                return std::nullopt;
            size = bigEndian(bytes, position + 8, 8);
            header = 16;
        }
        if (size < header || size > end - position)
            return std::nullopt;
        return Span{position, position + header, position + static_cast<std::size_t>(size),
                    bytes.substr(position + 4, 4)};
    }

    // The first child of the given type, none when there is none.
    Result<std::optional<Span>> first(std::size_t from, std::size_t end, std::string_view type)
    {
        using R = std::optional<Span>;
        for (std::size_t p = from; p < end;) {
            auto b = at(p, end);
            if (!b)
                return failure<R>(std::string(kMalformedMoov));
            if (b->type == type)
                return success<R>(b);
            p = b->end;
        }
        return success<R>(std::nullopt);
    }
};

std::size_t inner(const Span& span)
{
    return span.payload + (span.type == "meta" ? 4 : 0);
}

struct Found {
    std::vector<Span> chain;  // enclosing boxes, outermost first
    std::optional<Span> ilst;
};

// The item list where the box-tree check finds it: under up to three levels
// of "moov", "udta" and "meta" counted from the top of the file.
Status findIlst(Boxes& boxes, std::size_t from, std::size_t end, unsigned depth, Found& found)
{
    for (std::size_t p = from; p < end && !found.ilst;) {
        auto b = boxes.at(p, end);
        if (!b)
            return stop(kMalformedMoov);
        if (b->type == "ilst") {
            found.ilst = b;
            return accepted();
        }
        if (depth != preflight::kMaxDepth && (b->type == "moov" || b->type == "udta" || b->type == "meta")) {
            if (inner(*b) > b->end)
                return stop(kMalformedMoov);
            found.chain.push_back(*b);
            if (auto s = findIlst(boxes, inner(*b), b->end, depth + 1, found); !s.ok())
                return s;
            if (found.ilst)
                return accepted();
            found.chain.pop_back();
        }
        p = b->end;
    }
    return accepted();
}

Status resize(std::string& moov, const Span& span, std::int64_t delta)
{
    const std::uint64_t size = bigEndian(moov, span.start, 4);
    if (size == 0)
        return accepted();  // runs to the end of its parent, which moves with it
    if (size == 1) {
        setBigEndian(moov, span.start + 8, bigEndian(moov, span.start + 8, 8) + static_cast<std::uint64_t>(delta), 8);
        return accepted();
    }
    const std::uint64_t resized = size + static_cast<std::uint64_t>(delta);
    if (resized > kMaxU32)
        return stop(kSizeField);
    setBigEndian(moov, span.start, resized, 4);
    return accepted();
}

Status moveOffsets(std::string& moov, const Span& table, std::uint64_t from, std::int64_t delta)
{
    const std::size_t width = table.type == "co64" ? 8 : 4;
    const std::size_t room = table.end - table.payload;
    if (room < 8)
        return stop(kMalformedMoov);
    const std::uint64_t count = bigEndian(moov, table.payload + 4, 4);
    if ((room - 8) / width < count)
        return stop(kMalformedMoov);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t at = table.payload + 8 + static_cast<std::size_t>(i) * width;
        const std::uint64_t offset = bigEndian(moov, at, width);
        if (offset < from)
            continue;
        const std::uint64_t moved = offset + static_cast<std::uint64_t>(delta);
        if (width == 4 && moved > kMaxU32)
            return stop(kOffsetField);
        setBigEndian(moov, at, moved, width);
    }
    return accepted();
}

// Every chunk offset table of every track: trak, mdia, minf, stbl.
Status moveChunkOffsets(std::string& moov, Boxes& boxes, const Span& top, std::uint64_t from, std::int64_t delta)
{
    static constexpr std::string_view kPath[] = {"trak", "mdia", "minf", "stbl"};
    std::vector<Span> level{top};
    for (const std::string_view type : kPath) {
        std::vector<Span> next;
        for (const Span& parent : level) {
            for (std::size_t p = parent.payload; p < parent.end;) {
                auto b = boxes.at(p, parent.end);
                if (!b)
                    return stop(kMalformedMoov);
                if (b->type == type)
                    next.push_back(*b);
                p = b->end;
            }
        }
        level = std::move(next);
    }
    for (const Span& stbl : level) {
        for (std::size_t p = stbl.payload; p < stbl.end;) {
            auto b = boxes.at(p, stbl.end);
            if (!b)
                return stop(kMalformedMoov);
            if (b->type == "stco" || b->type == "co64")
                if (auto s = moveOffsets(moov, *b, from, delta); !s.ok())
                    return s;
            p = b->end;
        }
    }
    return accepted();
}

std::string itemListHandler()
{
    std::string payload(4, '\0');  // pre-defined
    payload += "mdirappl";
    payload += std::string(9, '\0');  // reserved, then an empty name
    return fullBox("hdlr", payload);
}

Status moveTail(media::Stream& stream, std::uint64_t from, std::uint64_t total, std::int64_t delta)
{
    std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(total - from, kMoveBytes)));
    const auto move = [&](std::uint64_t p, std::size_t n) {
        if (auto s = stream.seek_to(p); !s.ok())
            return refused(s.error);
        if (auto s = stream.read_exact(buffer.data(), n); !s.ok())
            return s;
        if (auto s = stream.seek_to(p + static_cast<std::uint64_t>(delta)); !s.ok())
            return refused(s.error);
        return stream.write_all(buffer.data(), n);
    };
    if (delta > 0) {
        // Last block first, so no byte is overwritten before it has moved.
        for (std::uint64_t p = total; p > from;) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(p - from, kMoveBytes));
            p -= n;
            if (auto s = move(p, n); !s.ok())
                return s;
        }
        return accepted();
    }
    for (std::uint64_t p = from; p < total;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(total - p, kMoveBytes));
        if (auto s = move(p, n); !s.ok())
            return s;
        p += n;
    }
    return accepted();
}

} // namespace

ItemList for_writer(const ItemList& items)
{
    ItemList out = items;
    for (auto& item : out) {
        for (auto& atom : item.atoms) {
            if (atom.kind != AtomKind::Utf16)
                continue;
            Atom stored;
            stored.code = 2;
            stored.bytes = utf16BigEndian(atom.text);
            atom = std::move(stored);
        }
    }
    return out;
}

std::string serialised(const ItemList& items)
{
    std::string body;
    for (const auto& item : items) {
        std::string children;
        if (item.ident.freeform()) {
            children += fullBox("mean", item.ident.mean);
            children += fullBox("name", item.ident.name);
        }
        for (const auto& atom : item.atoms)
            children += dataBox(atom);
        body += box(item.ident.freeform() ? std::string_view("----") : std::string_view(item.ident.code), children);
    }
    return box("ilst", body);
}

Result<MoovPlan> planned_moov(std::string_view moov, std::uint64_t at, std::string_view ilst)
{
    Boxes boxes{moov};
    const auto top = boxes.at(0, moov.size());
    if (!top || top->type != "moov" || top->end != moov.size())
        return failure<MoovPlan>(std::string(kMalformedMoov));
    Found found;
    found.chain.push_back(*top);
    if (auto s = findIlst(boxes, top->payload, top->end, 1, found); !s.ok())
        return failure<MoovPlan>(s.error);

    std::size_t start = 0;
    std::size_t end = 0;
    std::string replacement;
    if (found.ilst) {
        start = found.ilst->start;
        end = found.ilst->end;
        // A free box right after the list is room the list may take.
        const Span& parent = found.chain.back();
        if (end < parent.end) {
            const auto next = boxes.at(end, parent.end);
            if (!next)
                return failure<MoovPlan>(std::string(kMalformedMoov));
            if (next->type == "free" || next->type == "skip")
                end = next->end;
        }
        replacement = ilst;
        if (end - start >= ilst.size() + 8)
            replacement += box("free", std::string(end - start - ilst.size() - 8, '\0'));
    } else {
        auto udta = boxes.first(top->payload, top->end, "udta");
        if (!udta.ok())
            return failure<MoovPlan>(udta.error);
        std::optional<Span> meta;
        if (udta.value) {
            found.chain.push_back(*udta.value);
            auto m = boxes.first(udta.value->payload, udta.value->end, "meta");
            if (!m.ok())
                return failure<MoovPlan>(m.error);
            meta = m.value;
        }
        if (meta) {
            if (inner(*meta) > meta->end)
                return failure<MoovPlan>(std::string(kMalformedMoov));
            found.chain.push_back(*meta);
            replacement = ilst;
        } else {
            replacement = fullBox("meta", itemListHandler() + std::string(ilst));
            if (!udta.value)
                replacement = box("udta", replacement);
        }
        start = end = found.chain.back().end;
    }

    std::string edited(moov);
    const std::int64_t delta = static_cast<std::int64_t>(replacement.size()) - static_cast<std::int64_t>(end - start);
    if (delta != 0) {
        for (const Span& span : found.chain)
            if (auto s = resize(edited, span, delta); !s.ok())
                return failure<MoovPlan>(s.error);
        if (auto s = moveChunkOffsets(edited, boxes, *top, at + end, delta); !s.ok())
            return failure<MoovPlan>(s.error);
    }
    edited.replace(start, end - start, replacement);
    return success(MoovPlan{std::move(edited), delta});
}

Status save(media::Stream& stream, const ItemList& items)
{
    auto kind = tagfile::probe(stream);
    if (!kind.ok())
        return refused(kind.error);
    if (kind.value != tags::FileKind::Mp4)
        return stop(kNotMp4);
    auto length = stream.length();
    if (!length.ok())
        return refused(length.error);
    const std::uint64_t total = length.value;
    preflight::Walk tree;
    if (auto s = preflight::walk(stream, 0, total, 0, tree); !s.ok())
        return s;

    std::uint64_t headers = 0;
    std::size_t moovs = 0;
    std::uint64_t moovStart = 0;
    preflight::Extent moov;
    bool fragments = false;
    for (std::uint64_t p = 0; p < total;) {
        auto h = preflight::header(stream, p, total, headers);
        if (!h.ok())
            return refused(h.error);
        if (h.value.type == "moov") {
            ++moovs;
            moovStart = p;
            moov = h.value;
        } else if (h.value.type == "moof" && moovs != 0) {
            fragments = true;
        }
        p = h.value.end;
    }
    if (moovs != 1 || moov.end - moovStart > kMaxMoovBytes)
        return stop(kOneMoov);
    if (tree.ilstSeen && (tree.ilstPayload < moov.payload || tree.ilstEnd > moov.end))
        return stop(kIlstOutsideMoov);

    if (auto s = stream.seek_to(moovStart); !s.ok())
        return refused(s.error);
    auto old = stream.read_string(static_cast<std::size_t>(moov.end - moovStart));
    if (!old.ok())
        return refused(old.error);
    auto plan = planned_moov(old.value, moovStart, serialised(items));
    if (!plan.ok())
        return refused(plan.error);
    const std::int64_t delta = plan.value.delta;
    if (delta != 0 && fragments)
        return stop(kFragmented);
    const std::uint64_t edited = total + static_cast<std::uint64_t>(delta);
    if (edited > kMaxEditedBytes)
        return stop(kEditedTooLarge);

    if (delta > 0) {
        if (auto s = stream.truncate(edited); !s.ok())
            return s;
        if (auto s = moveTail(stream, moov.end, total, delta); !s.ok())
            return s;
    } else if (delta < 0) {
        if (auto s = moveTail(stream, moov.end, total, delta); !s.ok())
            return s;
        if (auto s = stream.truncate(edited); !s.ok())
            return s;
    }
    if (auto s = stream.seek_to(moovStart); !s.ok())
        return refused(s.error);
    if (auto s = stream.write_all(plan.value.moov); !s.ok())
        return s;
    return stream.flush();
}

} // namespace fenk_tagloom::ilst
