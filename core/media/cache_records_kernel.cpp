#include "core/media/cache_records_kernel.h"

#include "core/primitives/abi_ranges.h"
#include "core/primitives/extended_kernel.h"
#include "core/primitives/stability_kernel.h"
#include "core/text/text_kernel.h"

#include <array>
#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>

namespace fenk::kernels::cache_records {
namespace {

// The file and line bounds keep a hostile cache from making the reader hold
// more than one bounded line and one bounded file's worth of records.
constexpr std::uint64_t kMaxFileBytes = 268435456;
constexpr std::uint64_t kMaxLineBytes = 1048576;
constexpr std::uint64_t kMaxEncodedLineBytes = kMaxLineBytes + 1;
constexpr std::uint64_t kMaxDirectories = 100000;
constexpr std::uint64_t kMaxSongs = 500000;
// The shortest directory line ("DIR\t.\t0\t0\t0\n") and song line
// ("SONG\t1\ta\t\t\t\t" plus six empty fields and the LF) bound the counts
// a file of a given size can announce.
constexpr std::uint64_t kMinDirectoryLineBytes = 12;
constexpr std::uint64_t kMinSongLineBytes = 18;
constexpr std::uint64_t kMaxCachedAudioBytes = 268435456;
constexpr std::uint64_t kMaxCachedGraphicsBytes = 67108864;
constexpr std::uint64_t kIdentityNumberLimit = std::uint64_t{1} << 32;
constexpr std::size_t kViewCount = 14;
constexpr std::size_t kEncodedViewCount = 13;

constexpr std::string_view kHeader = "FENK_MEDIA_INDEX_V7";

enum TargetNumber : std::uint32_t {
    kUnsignedTarget = 1,
    kSignedTarget = 2,
    kCountTarget = 3,
    kTabFieldsTarget = 4,
    kRecordBudgetTarget = 7,
};
constexpr std::uint32_t kBudgetExceeded = 9;

std::string_view viewText(const FenkPlaxBytes& view)
{
    return {reinterpret_cast<const char*>(view.data), static_cast<std::size_t>(view.length)};
}

const std::uint8_t* bytes(std::string_view text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

bool endsWithZip(std::string_view path)
{
    if (path.size() < 4) {
        return false;
    }
    const std::string_view tail = path.substr(path.size() - 4);
    return tail[0] == '.' && (tail[1] | 0x20) == 'z' && (tail[2] | 0x20) == 'i' &&
           (tail[3] | 0x20) == 'p';
}

// Builds one line within the encoder's bound; every append says whether it fit.
class LineBuilder {
public:
    bool raw(std::string_view text)
    {
        if (text.size() > kMaxEncodedLineBytes - m_line.size()) {
            return false;
        }
        m_line.append(text);
        return true;
    }

    bool escaped(std::string_view text)
    {
        FenkPlaxVerdict verdict{};
        std::uint64_t needed = 0;
        fenk_core_cache_encode(&verdict, bytes(text), text.size(), nullptr, 0, &needed);
        if (verdict.reason != 0 || needed > kMaxEncodedLineBytes - m_line.size()) {
            return false;
        }
        const std::size_t at = m_line.size();
        m_line.resize(at + needed);
        std::uint64_t written = 0;
        fenk_core_cache_encode(&verdict, bytes(text), text.size(),
                               reinterpret_cast<std::uint8_t*>(m_line.data() + at), needed, &written);
        return verdict.reason == 0 && written == needed;
    }

    bool field(std::string_view text) { return raw("\t") && escaped(text); }

    bool unsignedNumber(std::uint64_t value)
    {
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        return raw("\t") && raw({digits, static_cast<std::size_t>(result.ptr - digits)});
    }

    bool signedNumber(std::int64_t value)
    {
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        return raw("\t") && raw({digits, static_cast<std::size_t>(result.ptr - digits)});
    }

    std::string& line() { return m_line; }

private:
    std::string m_line;
};

bool encodeBody(const FenkPlaxCacheRecord& record, LineBuilder& line)
{
    const auto view = [&](std::size_t k) { return viewText(record.views[k]); };
    const auto* n = record.numbers;
    switch (record.kind) {
    case FENK_CACHE_HEADER_RECORD:
        return line.raw(kHeader);
    case FENK_CACHE_ROOT_RECORD:
        return line.raw("ROOT") && line.field(view(1));
    case FENK_CACHE_DIRECTORY_COUNT_RECORD:
        return line.raw("DIRS") && line.unsignedNumber(n[0]);
    case FENK_CACHE_DIRECTORY_RECORD:
        return line.raw("DIR") && line.field(view(1)) &&
               line.signedNumber(static_cast<std::int64_t>(n[0])) && line.unsignedNumber(n[1]) &&
               line.unsignedNumber(n[2]);
    case FENK_CACHE_SONG_COUNT_RECORD:
        return line.raw("SONGS") && line.unsignedNumber(n[0]);
    case FENK_CACHE_SONG_RECORD: {
        if (!(line.raw("SONG") && line.signedNumber(static_cast<std::int64_t>(n[0])))) {
            return false;
        }
        for (std::size_t k = 2; k <= 6; ++k) {
            if (!line.field(view(k))) {
                return false;
            }
        }
        if ((record.flags & FENK_CACHE_HAS_ARCHIVE_IDENTITY) != 0) {
            if (n[2] > kMaxCachedAudioBytes || n[4] > kMaxCachedGraphicsBytes) {
                return false;
            }
            return line.field(view(7)) && line.unsignedNumber(n[1]) && line.unsignedNumber(n[2]) &&
                   line.field(view(10)) && line.unsignedNumber(n[3]) && line.unsignedNumber(n[4]);
        }
        // A karaoke ZIP song without its identity could never be read back.
        if ((record.flags & FENK_CACHE_ZIP_MEDIA_PATH) != 0) {
            return false;
        }
        return line.raw("\t\t\t\t\t\t");
    }
    default:
        return false;
    }
}

// The reader's whole state. Views of the last accepted record point into
// `fields`.
struct Decoder {
    std::string root;
    std::uint64_t fileSize = 0;
    std::uint32_t state = FENK_CACHE_EXPECT_HEADER;
    std::unordered_set<std::string> directories;
    std::uint64_t remaining = 0;
    std::uint64_t totalSongs = 0;
    std::uint64_t directoriesAccepted = 0;
    std::uint64_t songsAccepted = 0;
    bool hasLastPath = false;
    std::string lastPath;
    // The fields of the last accepted line are buffers[current]; the next
    // line is decoded into the other one, and acceptance flips `current`, so
    // that both keep their capacity from line to line.
    std::array<std::array<std::string, kViewCount>, 2> buffers;
    std::size_t current = 0;
};

struct StateShape {
    std::string_view keyword;
    std::uint64_t fieldCount;
};

StateShape shapeOf(std::uint32_t state)
{
    switch (state) {
    case FENK_CACHE_EXPECT_ROOT:
        return {"ROOT", 2};
    case FENK_CACHE_EXPECT_DIRECTORY_COUNT:
        return {"DIRS", 2};
    case FENK_CACHE_EXPECT_DIRECTORY:
        return {"DIR", 5};
    case FENK_CACHE_EXPECT_SONG_COUNT:
        return {"SONGS", 2};
    case FENK_CACHE_EXPECT_SONG:
        return {"SONG", 13};
    default:
        return {"", 0};
    }
}

// `mayEscape` false: the line holds no backslash, so neither does the field.
bool unescape(std::string_view field, bool mayEscape, std::string& out)
{
    // Most fields hold no escape at all: they decode to themselves.
    if (!mayEscape || field.find('\\') == std::string_view::npos) {
        out.assign(field);
        return true;
    }
    FenkPlaxVerdict verdict{};
    std::uint64_t needed = 0;
    fenk_core_cache_decode(&verdict, bytes(field), field.size(), nullptr, 0, &needed);
    if (verdict.reason != 0 || needed > field.size()) {
        return false;
    }
    out.assign(needed, '\0');
    std::uint64_t written = 0;
    fenk_core_cache_decode(&verdict, bytes(field), field.size(),
                           reinterpret_cast<std::uint8_t*>(out.data()), needed, &written);
    return verdict.reason == 0 && written == needed;
}

bool parseUnsigned(std::string_view field, std::uint64_t& value)
{
    FenkPlaxVerdict verdict{};
    fenk_core_parse_unsigned(&verdict, bytes(field), field.size(), &value);
    return verdict.reason == 0;
}

bool parseSigned(std::string_view field, std::int64_t& value)
{
    FenkPlaxVerdict verdict{};
    fenk_core_parse_signed(&verdict, bytes(field), field.size(), &value);
    return verdict.reason == 0;
}

std::string_view fieldText(std::string_view line, const FenkPlaxByteField& field)
{
    return line.substr(static_cast<std::size_t>(field.offset), static_cast<std::size_t>(field.length));
}

bool admitArchiveIdentity(const std::array<std::string, kViewCount>& fields,
                          const std::uint64_t* numbers)
{
    FenkPlaxArchiveIdentity identity{};
    identity.audio = {bytes(fields[7]), fields[7].size(), static_cast<double>(numbers[1]),
                      static_cast<double>(numbers[2]), 1};
    identity.graphics = {bytes(fields[10]), fields[10].size(), static_cast<double>(numbers[3]),
                         static_cast<double>(numbers[4]), 1};
    return fenk_core_archive_identity(nullptr, 0, &identity, 2, 1);
}

// Decodes one line for the states 1..5 into `fields` and `record` without
// touching the decoder; the caller commits on true.
bool decodeFieldLine(const Decoder& d, std::string_view line, std::uint64_t remainingBytes,
                     std::array<std::string, kViewCount>& fields, FenkPlaxCacheRecord& record)
{
    const StateShape shape = shapeOf(d.state);
    std::array<FenkPlaxByteField, kEncodedViewCount> split{};
    FenkPlaxVerdict verdict{};
    fenk_core_split_tabs(&verdict, bytes(line), line.size(), split.data(), shape.fieldCount);
    if (verdict.reason != 0 || fieldText(line, split[0]) != shape.keyword) {
        return false;
    }
    const bool mayEscape = line.find('\\') != std::string_view::npos;
    for (std::size_t k = 0; k < shape.fieldCount; ++k) {
        if (!unescape(fieldText(line, split[k]), mayEscape, fields[k])) {
            return false;
        }
    }
    const auto raw = [&](std::size_t k) { return fieldText(line, split[k]); };
    std::uint64_t* n = record.numbers;
    switch (d.state) {
    case FENK_CACHE_EXPECT_ROOT:
        record.kind = FENK_CACHE_ROOT_RECORD;
        return fields[1] == d.root;
    case FENK_CACHE_EXPECT_DIRECTORY_COUNT:
        record.kind = FENK_CACHE_DIRECTORY_COUNT_RECORD;
        return parseUnsigned(raw(1), n[0]) && n[0] <= kMaxDirectories &&
               n[0] <= remainingBytes / kMinDirectoryLineBytes;
    case FENK_CACHE_EXPECT_DIRECTORY: {
        record.kind = FENK_CACHE_DIRECTORY_RECORD;
        std::int64_t modified = 0;
        if (fields[1].empty() || d.directories.count(fields[1]) != 0 ||
            !parseSigned(raw(2), modified) || !parseUnsigned(raw(3), n[1]) ||
            !parseUnsigned(raw(4), n[2])) {
            return false;
        }
        n[0] = static_cast<std::uint64_t>(modified);
        return true;
    }
    case FENK_CACHE_EXPECT_SONG_COUNT:
        record.kind = FENK_CACHE_SONG_COUNT_RECORD;
        return parseUnsigned(raw(1), n[0]) && n[0] <= kMaxSongs &&
               n[0] <= remainingBytes / kMinSongLineBytes;
    case FENK_CACHE_EXPECT_SONG: {
        record.kind = FENK_CACHE_SONG_RECORD;
        if (!parseUnsigned(raw(1), n[0]) || n[0] > kMaxSongs || n[0] != d.songsAccepted + 1) {
            return false;
        }
        if (endsWithZip(fields[2])) {
            const std::size_t numberFields[] = {8, 9, 11, 12};
            for (std::size_t i = 0; i < 4; ++i) {
                if (!parseUnsigned(raw(numberFields[i]), n[i + 1]) ||
                    n[i + 1] >= kIdentityNumberLimit) {
                    return false;
                }
            }
            if (!admitArchiveIdentity(fields, n)) {
                return false;
            }
            record.flags = FENK_CACHE_HAS_ARCHIVE_IDENTITY;
        } else {
            for (std::size_t k = 7; k <= 12; ++k) {
                if (!raw(k).empty()) {
                    return false;
                }
            }
        }
        fields[13].assign(raw(5));
        return true;
    }
    default:
        return false;
    }
}

// How many views of a decoded record carry fields.
std::size_t viewedFields(std::uint32_t kind)
{
    switch (kind) {
    case FENK_CACHE_ROOT_RECORD:
    case FENK_CACHE_DIRECTORY_COUNT_RECORD:
    case FENK_CACHE_SONG_COUNT_RECORD:
        return 2;
    case FENK_CACHE_DIRECTORY_RECORD:
        return 5;
    case FENK_CACHE_SONG_RECORD:
        return kViewCount;
    default:
        return 0;
    }
}

void commit(Decoder& d, const FenkPlaxCacheRecord& decoded)
{
    const std::uint64_t* n = decoded.numbers;
    switch (decoded.kind) {
    case FENK_CACHE_HEADER_RECORD:
        d.state = FENK_CACHE_EXPECT_ROOT;
        break;
    case FENK_CACHE_ROOT_RECORD:
        d.state = FENK_CACHE_EXPECT_DIRECTORY_COUNT;
        break;
    case FENK_CACHE_DIRECTORY_COUNT_RECORD:
        d.remaining = n[0];
        d.state = n[0] == 0 ? FENK_CACHE_EXPECT_SONG_COUNT : FENK_CACHE_EXPECT_DIRECTORY;
        break;
    case FENK_CACHE_DIRECTORY_RECORD:
        ++d.directoriesAccepted;
        if (--d.remaining == 0) {
            d.state = FENK_CACHE_EXPECT_SONG_COUNT;
        }
        break;
    case FENK_CACHE_SONG_COUNT_RECORD:
        d.remaining = n[0];
        d.totalSongs = n[0];
        d.state = n[0] == 0 ? FENK_CACHE_COMPLETE : FENK_CACHE_EXPECT_SONG;
        break;
    case FENK_CACHE_SONG_RECORD:
        ++d.songsAccepted;
        if (--d.remaining == 0) {
            d.state = FENK_CACHE_COMPLETE;
        }
        break;
    default:
        break;
    }
}

FenkPlaxCacheFailure failureOf(std::uint32_t target, const FenkPlaxVerdict& verdict,
                               std::uint64_t length, std::uint64_t record)
{
    return {target, verdict.reason, verdict.offset, length, verdict.expected, verdict.actual, record};
}

} // namespace
} // namespace fenk::kernels::cache_records

using fenk::kernels::bytesUsable;
using fenk::kernels::rangesOverlap;
using fenk::kernels::recordUsable;
namespace cr = fenk::kernels::cache_records;

struct FenkPlaxCacheLine {
    std::string bytes;
};

struct FenkPlaxCacheReader {
    cr::Decoder decoder;
};

extern "C" {

FenkPlaxCacheLine* fenk_core_cache_record_encode(const FenkPlaxCacheRecord* record,
                                                 uint64_t written, FenkPlaxBytes* out)
{
    if (!recordUsable(record) || !recordUsable(out) ||
        rangesOverlap(record, sizeof *record, out, sizeof *out)) {
        return nullptr;
    }
    if (record->kind < FENK_CACHE_HEADER_RECORD || record->kind > FENK_CACHE_SONG_RECORD ||
        written > cr::kMaxFileBytes) {
        return nullptr;
    }
    for (std::size_t k = 0; k < cr::kEncodedViewCount; ++k) {
        if (!bytesUsable(record->views[k].data, record->views[k].length)) {
            return nullptr;
        }
    }
    try {
        cr::LineBuilder line;
        line.line().reserve(256);
        if (!cr::encodeBody(*record, line) || !line.raw("\n") ||
            line.line().size() > cr::kMaxFileBytes - written) {
            return nullptr;
        }
        auto* handle = new FenkPlaxCacheLine{std::move(line.line())};
        *out = {reinterpret_cast<const uint8_t*>(handle->bytes.data()), handle->bytes.size()};
        return handle;
    } catch (...) {
        return nullptr;
    }
}

void fenk_core_cache_record_free(FenkPlaxCacheLine* line)
{
    delete line;
}

FenkPlaxCacheReader* fenk_core_cache_reader(const uint8_t* root, size_t rootLength,
                                            uint64_t fileSize)
{
    if (!bytesUsable(root, rootLength) || fileSize > cr::kMaxFileBytes) {
        return nullptr;
    }
    try {
        auto* reader = new FenkPlaxCacheReader;
        reader->decoder.root.assign(reinterpret_cast<const char*>(root), rootLength);
        reader->decoder.fileSize = fileSize;
        return reader;
    } catch (...) {
        return nullptr;
    }
}

void fenk_core_cache_reader_free(FenkPlaxCacheReader* reader)
{
    delete reader;
}

bool fenk_core_cache_step(FenkPlaxCacheReader* reader, const uint8_t* line, size_t length,
                          uint64_t consumed, FenkPlaxCacheRecord* out)
{
    if (!recordUsable(reader) || !recordUsable(out) || !bytesUsable(line, length) ||
        rangesOverlap(out, sizeof *out, line, length) ||
        rangesOverlap(out, sizeof *out, reader, sizeof *reader)) {
        return false;
    }
    cr::Decoder& d = reader->decoder;
    if (length > cr::kMaxLineBytes || consumed > d.fileSize || d.state > FENK_CACHE_COMPLETE) {
        return false;
    }
    const std::uint64_t remainingBytes = d.fileSize - consumed;
    const std::string_view text(reinterpret_cast<const char*>(line), length);
    try {
        std::array<std::string, cr::kViewCount>& fields = d.buffers[1 - d.current];
        for (std::string& field : fields) {
            field.clear();
        }
        FenkPlaxCacheRecord decoded{};
        if (d.state == FENK_CACHE_EXPECT_HEADER) {
            if (text != cr::kHeader) {
                return false;
            }
            decoded.kind = FENK_CACHE_HEADER_RECORD;
        } else if (d.state == FENK_CACHE_COMPLETE) {
            if (length != 0) {
                return false;
            }
            decoded.kind = FENK_CACHE_TRAILER_RECORD;
        } else if (!cr::decodeFieldLine(d, text, remainingBytes, fields, decoded)) {
            return false;
        }
        if (decoded.kind == FENK_CACHE_DIRECTORY_RECORD) {
            d.directories.insert(fields[1]);
        }
        const std::size_t viewed = cr::viewedFields(decoded.kind);
        // Nothing below can fail: the reader advances only as a whole.
        cr::commit(d, decoded);
        d.current = 1 - d.current;
        for (std::size_t k = 0; k < cr::kViewCount; ++k) {
            decoded.views[k] = {nullptr, 0};
        }
        for (std::size_t k = 0; k < viewed; ++k) {
            decoded.views[k] = {reinterpret_cast<const uint8_t*>(fields[k].data()), fields[k].size()};
        }
        *out = decoded;
        return true;
    } catch (...) {
        return false;
    }
}

bool fenk_core_cache_path(FenkPlaxCacheReader* reader, const uint8_t* path, size_t length)
{
    if (!recordUsable(reader) || path == nullptr || !bytesUsable(path, length)) {
        return false;
    }
    cr::Decoder& d = reader->decoder;
    const std::string_view text(reinterpret_cast<const char*>(path), length);
    if (d.hasLastPath && fenk_core_path_compare(reinterpret_cast<const uint8_t*>(d.lastPath.data()),
                                                d.lastPath.size(), path, length) >= 0) {
        return false;
    }
    try {
        d.lastPath.assign(text);
    } catch (...) {
        return false;
    }
    d.hasLastPath = true;
    return true;
}

bool fenk_core_cache_finish(const FenkPlaxCacheReader* reader)
{
    return recordUsable(reader) && reader->decoder.state == FENK_CACHE_COMPLETE;
}

uint64_t fenk_core_cache_failures(const FenkPlaxCacheReader* reader, const uint8_t* line,
                                  size_t length, uint64_t consumed, FenkPlaxCacheFailure* out,
                                  uint64_t capacity)
{
    constexpr uint64_t kRejected = ~uint64_t{0};
    if (!recordUsable(reader) || !bytesUsable(line, length) || !recordUsable(out) ||
        capacity < 3 || capacity >= fenk::kernels::kHalfRange / sizeof(FenkPlaxCacheFailure) ||
        fenk::kernels::rangeWraps(out, capacity * sizeof(FenkPlaxCacheFailure)) ||
        rangesOverlap(out, capacity * sizeof(FenkPlaxCacheFailure), line, length) ||
        rangesOverlap(out, capacity * sizeof(FenkPlaxCacheFailure), reader, sizeof *reader)) {
        return kRejected;
    }
    const cr::Decoder& d = reader->decoder;
    if (d.state == FENK_CACHE_EXPECT_HEADER || d.state >= FENK_CACHE_COMPLETE) {
        return 0;
    }
    const std::uint64_t record = d.state == FENK_CACHE_EXPECT_DIRECTORY ? d.directoriesAccepted + 1
                                 : d.state == FENK_CACHE_EXPECT_SONG    ? d.songsAccepted + 1
                                                                        : 0;
    const std::string_view text(reinterpret_cast<const char*>(line), length);
    const cr::StateShape shape = cr::shapeOf(d.state);
    std::array<FenkPlaxByteField, cr::kEncodedViewCount> split{};
    FenkPlaxVerdict verdict{};
    fenk_core_split_tabs(&verdict, cr::bytes(text), text.size(), split.data(), shape.fieldCount);
    if (verdict.reason != 0) {
        out[0] = cr::failureOf(cr::kTabFieldsTarget, verdict, length, record);
        return 1;
    }
    if (cr::fieldText(text, split[0]) != shape.keyword) {
        return 0;
    }
    uint64_t items = 0;
    const auto field = [&](std::size_t k) { return cr::fieldText(text, split[k]); };
    if (d.state == FENK_CACHE_EXPECT_DIRECTORY_COUNT || d.state == FENK_CACHE_EXPECT_SONG_COUNT ||
        d.state == FENK_CACHE_EXPECT_SONG) {
        const bool directories = d.state == FENK_CACHE_EXPECT_DIRECTORY_COUNT;
        const std::string_view count = field(1);
        int32_t value = 0;
        fenk_core_parse_count(&verdict, cr::bytes(count), count.size(),
                              directories ? int32_t{cr::kMaxDirectories} : int32_t{cr::kMaxSongs},
                              &value);
        if (verdict.reason != 0) {
            out[items++] = cr::failureOf(cr::kCountTarget, verdict, count.size(), record);
        } else if (d.state != FENK_CACHE_EXPECT_SONG) {
            const std::uint64_t lineBytes =
                directories ? cr::kMinDirectoryLineBytes : cr::kMinSongLineBytes;
            const std::uint64_t fit =
                consumed > d.fileSize ? 0 : (d.fileSize - consumed) / lineBytes;
            if (static_cast<std::uint64_t>(value) > fit) {
                out[items++] = {cr::kRecordBudgetTarget, cr::kBudgetExceeded, 0, 0, fit,
                                static_cast<std::uint64_t>(value), record};
            }
        }
    } else if (d.state == FENK_CACHE_EXPECT_DIRECTORY) {
        int64_t modified = 0;
        const std::string_view time = field(2);
        fenk_core_parse_signed(&verdict, cr::bytes(time), time.size(), &modified);
        if (verdict.reason != 0) {
            out[items++] = cr::failureOf(cr::kSignedTarget, verdict, time.size(), record);
        }
        for (std::size_t k = 3; k <= 4; ++k) {
            uint64_t value = 0;
            const std::string_view number = field(k);
            fenk_core_parse_unsigned(&verdict, cr::bytes(number), number.size(), &value);
            if (verdict.reason != 0) {
                out[items++] = cr::failureOf(cr::kUnsignedTarget, verdict, number.size(), record);
            }
        }
    }
    return items;
}

bool fenk_core_cache_hierarchy(const FenkPlaxCacheDirectoryFact* facts, size_t count)
{
    if (count == 0 || !recordUsable(facts) ||
        count >= fenk::kernels::kHalfRange / sizeof(FenkPlaxCacheDirectoryFact) ||
        fenk::kernels::rangeWraps(facts, count * sizeof(FenkPlaxCacheDirectoryFact))) {
        return false;
    }
    try {
        std::unordered_set<std::string_view> paths;
        paths.reserve(count);
        bool hasRoot = false;
        for (size_t i = 0; i < count; ++i) {
            const FenkPlaxCacheDirectoryFact& fact = facts[i];
            if (fact.safe == 0 || !bytesUsable(fact.path, fact.pathLength) ||
                !bytesUsable(fact.parent, fact.parentLength)) {
                return false;
            }
            const std::string_view path(reinterpret_cast<const char*>(fact.path),
                                        static_cast<std::size_t>(fact.pathLength));
            if (!paths.insert(path).second) {
                return false;
            }
            hasRoot = hasRoot || path == ".";
        }
        if (!hasRoot) {
            return false;
        }
        for (size_t i = 0; i < count; ++i) {
            const FenkPlaxCacheDirectoryFact& fact = facts[i];
            const std::string_view path(reinterpret_cast<const char*>(fact.path),
                                        static_cast<std::size_t>(fact.pathLength));
            const std::string_view parent(reinterpret_cast<const char*>(fact.parent),
                                          static_cast<std::size_t>(fact.parentLength));
            if (path != "." && paths.count(parent) == 0) {
                return false;
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

} // extern "C"
