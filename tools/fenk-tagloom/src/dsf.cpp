#include "dsf.h"

#include "bytes.h"
#include "id3.h"
#include "legacy.h"
#include "rich.h"
#include "stream_replace.h"

#include <array>

namespace fenk_tagloom::dsf {
namespace {

template <typename T>
Result<T> fails(std::string_view sentence)
{
    return failure<T>(std::string(sentence));
}

// Channel count each channel type (0 to 7) stands for; type 0 is never valid.
constexpr std::array<std::uint32_t, 8> kChannelsOfType = {0, 1, 2, 3, 4, 4, 5, 6};

constexpr std::array<std::string_view, 12> kValueFields = {"title",    "album",    "genre",    "artist",
                                                          "composer", "lyricist", "language", "grouping",
                                                          "subtitle", "conductor", "publisher", "albumArtist"};

bool valueField(std::string_view name)
{
    for (auto f : kValueFields)
        if (f == name)
            return true;
    return false;
}

Value member(const Value& document, const char* name)
{
    return document.contains(name) ? document[name] : Value();
}

Result<Tag> parsedTag(std::string_view bytes)
{
    if (bytes.empty())
        return success(Tag{});
    return parse(bytes);
}

} // namespace

Result<bool> unchanged(const Value& edits, const Value& document, const EditMessages& messages)
{
    bool same = true;
    for (auto it = edits.begin(); it != edits.end(); ++it) {
        const std::string& key = it.key();
        const Value& value = it.value();
        if (key == "__lyrics") {
            if (!value.is_array())
                return fails<bool>(kLyricsArray);
            same = same && structured::equal(value, member(document, "lyrics"));
        } else if (key == "__values" || key == "__custom") {
            if (!value.is_object())
                return fails<bool>(kValueObjects);
            for (auto entry = value.begin(); entry != value.end(); ++entry) {
                auto list = rich::value_list(entry.value());
                if (!list.ok())
                    return failure<bool>(list.error);
                if (key == "__values") {
                    if (!valueField(entry.key()))
                        return fails<bool>(messages.unknownValue);
                    const Value multiple = member(document, "multiple");
                    same = same && multiple.is_object() && multiple.contains(entry.key()) &&
                           structured::equal(entry.value(), multiple[entry.key()]);
                } else {
                    if (auto s = rich::custom_name(entry.key()); !s.ok())
                        return failure<bool>(s.error);
                    bool found = false;
                    for (const auto& record : member(document, "custom"))
                        if (record.is_object() && record.contains("key") && record["key"] == entry.key() &&
                            record.contains("values") && structured::equal(record["values"], entry.value()))
                            found = true;
                    same = same && found;
                }
            }
        } else if (key == "__artwork") {
            same = same && structured::equal(value, member(document, "artwork"));
        } else if (key == "__chapters") {
            if (!value.is_array())
                return fails<bool>(kChaptersArray);
            same = same && structured::equal(value, member(document, "chapters"));
        } else if (key == "__chapterRepair") {
            same = false;
        } else {
            const Value fields = member(document, "fields");
            if (!fields.is_object() || !fields.contains(key) || !value.is_string())
                return fails<bool>(messages.unknownField);
            same = same && structured::equal(value, fields[key]);
        }
    }
    return success(same);
}

Result<std::string> read(media::Stream& stream, std::uint64_t position, std::uint64_t length)
{
    if (auto p = stream.seek_to(position); !p.ok())
        return failure<std::string>(std::string(media::kCallerFailed));
    return stream.read_string(static_cast<std::size_t>(length));
}

Result<Source> source(media::Stream& stream)
{
    auto length = stream.length();
    if (!length.ok())
        return failure<Source>(length.error);
    const std::uint64_t total = length.value;
    if (total < kHeaderBytes || total > kMaxStreamBytes)
        return fails<Source>(kSizeBounds);
    auto header = read(stream, 0, kHeaderBytes);
    if (!header.ok())
        return failure<Source>(header.error);
    const std::string_view h = header.value;
    if (h.substr(0, 4) != "DSD " || bytes::le64(h, 4) != 28 || h.substr(28, 4) != "fmt " ||
        bytes::le64(h, 32) != 52 || h.substr(80, 4) != "data")
        return fails<Source>(kChunkHeaders);
    const std::uint64_t declared = bytes::le64(h, 12);
    const std::uint64_t pointer = bytes::le64(h, 20);
    const std::uint32_t version = bytes::le32(h, 40);
    const std::uint32_t formatId = bytes::le32(h, 44);
    const std::uint32_t channelType = bytes::le32(h, 48);
    const std::uint32_t channels = bytes::le32(h, 52);
    const std::uint32_t rate = bytes::le32(h, 56);
    const std::uint32_t bits = bytes::le32(h, 60);
    const std::uint64_t samples = bytes::le64(h, 64);
    const std::uint32_t block = bytes::le32(h, 72);
    const std::uint32_t reserved = bytes::le32(h, 76);
    const std::uint64_t dataSize = bytes::le64(h, 84);
    if (channels < 1 || channels > 6 || formatId != 0 || (bits != 1 && bits != 8) || block != 4096 || rate == 0 ||
        rate > 50'000'000 || samples == 0)
        return fails<Source>(kAudioDescription);
    if (dataSize < 12 || dataSize > total - 80)
        return fails<Source>(kDataExtent);
    if (samples > kMaxSampleCount)
        return fails<Source>(kSampleOverflow);
    const std::uint64_t blocks = samples / 32'768 + (samples % 32'768 ? 1 : 0);
    // blocks * channels * 4096 cannot overflow: blocks < 2^49, channels <= 6.
    if (dataSize - 12 != blocks * channels * 4096)
        return fails<Source>(kPaddedSize);
    const std::uint64_t dataEnd = 80 + dataSize;
    if (pointer != 0 && (pointer < dataEnd || pointer > total || total - pointer < 10))
        return fails<Source>(kPointer);
    Source src;
    src.stream_length = total;
    if (declared != total)
        src.warnings.emplace_back(kSizeMismatch);
    if (version != 1 || reserved != 0)
        src.warnings.emplace_back(kVersionReserved);
    if (channelType > 7 || kChannelsOfType[channelType] != channels)
        src.warnings.emplace_back(kChannelType);
    if ((pointer == 0 && total != dataEnd) || (pointer != 0 && pointer != dataEnd))
        src.warnings.emplace_back(kForeignBytes);
    if (pointer == 0) {
        src.metadata_offset = dataEnd;
    } else {
        const std::uint64_t region = total - pointer;
        if (region > kMaxRegionBytes)
            return fails<Source>(kRegionBounds);
        auto bytes = read(stream, pointer, region);
        if (!bytes.ok())
            return failure<Source>(bytes.error);
        src.metadata = std::move(bytes.value);
        if (src.metadata.substr(0, 3) != "ID3")
            return fails<Source>(kNotId3);
        const auto extent = legacy::extent(src.metadata);
        if (!extent.ok())
            return failure<Source>(extent.error);
        if (extent.value > region)
            return fails<Source>(kTruncatedId3);
        src.tag_length = extent.value;
        if (src.metadata.find_first_not_of('\0', static_cast<std::size_t>(extent.value)) != std::string::npos)
            src.warnings.emplace_back(kTrailing);
        src.metadata_offset = pointer;
    }
    src.read_only = !src.warnings.empty();
    return success(std::move(src));
}

Result<Value> model(const Source& src)
{
    Value document;
    bool legacyUsed = false;
    auto tag = parsedTag(src.metadata);
    if (tag.ok()) {
        document = rich::inspect(tag.value);
    } else {
        auto older = legacy::inspect(reinterpret_cast<const unsigned char*>(src.metadata.data()), src.metadata.size());
        if (!older.ok())
            return failure<Value>(older.error);
        document = std::move(older.value);
        legacyUsed = true;
    }
    const bool readOnly = legacyUsed || src.read_only;
    document["format"] = "Dsf";
    document["tagType"] = "Id3v2";
    document["sourceReadOnly"] = readOnly;
    document["requiresConversion"] = false;
    document["artworkWritable"] = !readOnly;
    remove_by_swap(document, "audioOffset");
    Value& warnings = document["warnings"];
    if (!warnings.is_array())
        warnings = Value::array();
    for (const auto& w : src.warnings)
        warnings.push_back(w);
    if (legacyUsed)
        warnings.push_back(kLegacyWarning);
    if (!readOnly)
        return success(std::move(document));
    document["writableFields"] = Value::array();
    document["multiWritableFields"] = Value::array();
    document["customWritable"] = false;
    document["lyricsWritable"] = false;
    document["chaptersWritable"] = false;
    for (const char* list : {"artwork", "custom"})
        if (document.contains(list))
            for (auto& record : document[list])
                if (record.is_object())
                    record["readOnly"] = true;
    return success(std::move(document));
}

Result<Value> process(media::Stream& stream, const Value* edits)
{
    auto src = source(stream);
    if (!src.ok())
        return failure<Value>(src.error);
    auto document = model(src.value);
    if (!document.ok() || !edits)
        return document;
    if (!edits->is_object())
        return fails<Value>(kEditsObject);
    auto same = unchanged(*edits, document.value, {kUnknownValue, kUnknownField});
    if (!same.ok())
        return failure<Value>(same.error);
    if (same.value)
        return document;
    if (document.value["sourceReadOnly"] == true)
        return fails<Value>(kReadOnly);
    const std::string_view oldTagBytes = std::string_view(src.value.metadata).substr(0, src.value.tag_length);
    auto before = parsedTag(oldTagBytes);
    if (!before.ok())
        return failure<Value>(before.error);
    auto rewritten = rich::rewrite_unlocated(before.value, *edits);
    if (!rewritten.ok())
        return failure<Value>(rewritten.error);
    auto after = parse(rewritten.value);
    if (!after.ok())
        return failure<Value>(after.error);
    if (same_frame_list(before.value.frames, after.value.frames))
        return document;
    const std::uint64_t newLength = src.value.stream_length - src.value.tag_length + rewritten.value.size();
    if (newLength > kMaxStreamBytes)
        return fails<Value>(kEditedTooLarge);
    if (auto s = stream_replace::replace(stream, src.value.metadata_offset, src.value.tag_length, rewritten.value);
        !s.ok())
        return failure<Value>(s.error);
    std::string header;
    bytes::put_le(header, newLength, 8);
    bytes::put_le(header, src.value.metadata_offset, 8);
    if (auto s = stream_replace::replace(stream, 12, 16, header); !s.ok())
        return failure<Value>(s.error);
    auto again = source(stream);
    if (!again.ok())
        return failure<Value>(again.error);
    if (again.value.metadata_offset != src.value.metadata_offset || again.value.stream_length != newLength ||
        again.value.metadata.compare(0, rewritten.value.size(), rewritten.value) != 0)
        return fails<Value>(kReadBack);
    return model(again.value);
}

} // namespace fenk_tagloom::dsf
