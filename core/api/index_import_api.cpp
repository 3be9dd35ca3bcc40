// Import of an indexer generation's track table into the library. The whole
// table is read and turned into songs outside the core lock; the library is
// swapped only when every row was admitted, so a fault leaves it untouched
// and explains itself in the last error and the admission report.

#include "core/api/core_handle.h"

#include "core/documents/generation_admission.h"
#include "core/media/karaoke_provider.h"
#include "core/media/media_library.h"
#include "core/primitives/bounded_json.h"
#include "core/primitives/primitive_diagnostics.h"
#include "core/text/text_normalization.h"
#include "core/zip/karaoke_zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace fenk::core::detail {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kManifestLimitBytes = 1048576;
constexpr std::uint64_t kTableLimitBytes = 268435456;
constexpr std::uint64_t kLineLimitBytes = 1048576;
// A line of the limit with its CR and LF.
constexpr std::size_t kLineBufferBytes = 1048578;
constexpr std::size_t kReadChunkBytes = 1048576;
constexpr std::uint64_t kMaxManifestTracks = 500000;
constexpr std::size_t kMediaRootLimitBytes = 32768;
constexpr std::size_t kTrackPathLimitBytes = 32768;
constexpr std::string_view kSchema = "fenk.fst-index.v1";

constexpr const char* kDirectoryInvalid = "Plax index directory is invalid";
constexpr const char* kManifestUnavailable = "Plax index manifest is unavailable or exceeds its read limit";
constexpr const char* kMediaRootInvalid = "Plax index manifest has an invalid mediaRoot";
constexpr const char* kSchemaInvalid = "Plax index manifest schema is invalid";
constexpr const char* kTrackCountInvalid = "Plax index manifest track count is invalid";
constexpr const char* kTableUnavailable = "Plax index tracks.tsv is unavailable";
constexpr const char* kTableTooLarge = "Plax index track table exceeds its read limit";
constexpr const char* kRowUnreadable = "Plax index track row is unreadable or too long";
constexpr const char* kRowTooLong = "Plax index track row is too long";
constexpr const char* kHeaderInvalid = "Plax index track header is invalid";
constexpr const char* kRowInvalid = "Plax index track row is invalid";
constexpr const char* kPathInvalid = "Plax index has an oversized or duplicate media path";
constexpr const char* kCdgPathTooLong = "Plax index CDG path exceeds its limit";
constexpr const char* kBudgetExceeded = "Plax index decoded strings exceed their staging limit";
constexpr const char* kHeaderMissing = "Plax index track header is missing";
constexpr const char* kTrackCountDisagrees = "Plax index manifest track count disagrees";
constexpr const char* kImportFailed = "Plax index generation import failed";

// The failure the import has already recorded; its text goes to the last
// error.
struct ImportFailure {
    const char* message;
};

// The import's own records carry the number it shares with the string
// budget check, so that every import failure reads as one target.
constexpr PrimitiveTarget kImportTarget = PrimitiveTarget::GenerationStringBudget;

constexpr std::uint32_t reason(PrimitiveReason value)
{
    return static_cast<std::uint32_t>(value);
}

[[noreturn]] void fail(const char* message, PrimitiveReason why, std::uint64_t length = 0,
                       std::uint64_t expected = 0, std::uint64_t actual = 0)
{
    recordPrimitiveFailure(kImportTarget, reason(why), 0, length, expected, actual);
    throw ImportFailure{message};
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string readMediaRoot(std::string_view manifest, const PrimitiveDiagnostics& diagnostics)
{
    const std::optional<std::string_view> raw = boundedJsonMember(manifest, "mediaRoot");
    std::optional<std::string> root;
    if (raw) {
        root = boundedJsonString(*raw);
    }
    const bool valid = root && !root->empty() && root->size() <= kMediaRootLimitBytes &&
                       root->find('\0') == std::string::npos &&
                       !std::all_of(root->begin(), root->end(), isBlank);
    if (!valid) {
        if (diagnostics.rejected == 0) {
            fail(kMediaRootInvalid, PrimitiveReason::InvalidContent);
        }
        throw ImportFailure{kMediaRootInvalid};
    }
    return std::move(*root);
}

// The number of rows the manifest announces, when it does.
std::optional<std::uint64_t> readTrackCount(std::string_view manifest)
{
    if (const std::optional<std::string_view> raw = boundedJsonMember(manifest, "schema")) {
        const std::optional<std::string> schema = boundedJsonString(*raw);
        if (!schema || *schema != kSchema) {
            fail(kSchemaInvalid, PrimitiveReason::InvalidContent);
        }
    }
    const std::optional<std::string_view> raw = boundedJsonMember(manifest, "tracks");
    if (!raw) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    bool digits = !raw->empty();
    for (const char c : *raw) {
        if (c < '0' || c > '9') {
            digits = false;
            break;
        }
        // Anything past the cap is refused, so stop growing there.
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), kMaxManifestTracks + 1);
    }
    if (!digits) {
        fail(kTrackCountInvalid, PrimitiveReason::TooLarge, 0, kMaxManifestTracks, 0);
    }
    if (value > kMaxManifestTracks) {
        fail(kTrackCountInvalid, PrimitiveReason::TooLarge, value, kMaxManifestTracks, value);
    }
    return value;
}

// Reads tracks.tsv line by line through one chunk buffer; a line keeps its
// LF and holds at most kLineBufferBytes.
class LineReader {
public:
    enum class Read { Line, End, Error, Full };

    explicit LineReader(int descriptor) : m_descriptor(descriptor), m_chunk(kReadChunkBytes) {}
    ~LineReader() { ::close(m_descriptor); }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    Read next(std::string& line)
    {
        line.clear();
        while (true) {
            if (m_at == m_end) {
                const ssize_t got = readChunk();
                if (got < 0) {
                    return Read::Error;
                }
                if (got == 0) {
                    return line.empty() ? Read::End : Read::Line;
                }
                m_at = 0;
                m_end = static_cast<std::size_t>(got);
            }
            const std::size_t room = kLineBufferBytes - line.size();
            const std::size_t span = std::min(room, m_end - m_at);
            const char* from = m_chunk.data() + m_at;
            const void* lf = std::memchr(from, '\n', span);
            const std::size_t take = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) + 1 : span;
            line.append(from, take);
            m_at += take;
            if (lf) {
                return Read::Line;
            }
            if (line.size() == kLineBufferBytes) {
                return Read::Full;
            }
        }
    }

private:
    ssize_t readChunk()
    {
        while (true) {
            const ssize_t got = ::read(m_descriptor, m_chunk.data(), m_chunk.size());
            if (got >= 0 || errno != EINTR) {
                return got;
            }
        }
    }

    int m_descriptor;
    std::vector<char> m_chunk;
    std::size_t m_at = 0;
    std::size_t m_end = 0;
};

// Opens the table without blocking on a FIFO or following a final link; only
// a regular file is a table.
std::optional<int> openTable(const fs::path& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (descriptor < 0) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return std::nullopt;
    }
    return descriptor;
}

// Paths of the songs built so far, looked up by text; the set holds
// positions, so the songs may move while it grows.
struct PathHash {
    using is_transparent = void;
    const std::vector<Song>* songs;
    std::size_t operator()(std::string_view path) const noexcept { return std::hash<std::string_view>{}(path); }
    std::size_t operator()(std::uint32_t at) const noexcept { return (*this)((*songs)[at].path); }
};

struct PathEqual {
    using is_transparent = void;
    const std::vector<Song>* songs;
    std::string_view text(std::string_view path) const noexcept { return path; }
    std::string_view text(std::uint32_t at) const noexcept { return (*songs)[at].path; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const noexcept
    {
        return text(a) == text(b);
    }
};

using PathSet = std::unordered_set<std::uint32_t, PathHash, PathEqual>;

std::string joinedPath(const std::string& mediaRoot, std::string_view relative)
{
    fs::path path = pathFromUtf8(relative);
    if (!path.has_root_directory()) {
        path = pathFromUtf8(mediaRoot) / path;
    }
    return pathToUtf8(path.lexically_normal());
}

std::string upperExtension(const std::string& path)
{
    std::string extension = pathToUtf8(pathFromUtf8(path).extension());
    if (!extension.empty()) {
        extension.erase(0, 1);
    }
    for (char& c : extension) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return extension;
}

struct TableImport {
    std::vector<Song> songs;
    std::uint64_t rows = 0;
    // Karaoke ZIP rows left out because their archive could not be read.
    PrimitiveDiagnostics skipped;
};

// One track row; false when the row is left out.
bool importRow(std::string_view line, std::uint64_t ordinal, const std::string& mediaRoot, TableImport& table,
               PathSet& paths, std::uint64_t& budgetUsed, PrimitiveDiagnostics& diagnostics)
{
    const std::optional<GenerationTrackRow> row = admitTrackRow(line, ordinal);
    if (!row) {
        throw ImportFailure{kRowInvalid};
    }
    Song song;
    song.path = joinedPath(mediaRoot, decodeGenerationTsv(row->mediaRel));
    const std::string cdgRelative = decodeGenerationTsv(row->cdgRel);
    if (song.path.size() > kTrackPathLimitBytes || paths.find(std::string_view(song.path)) != paths.end()) {
        fail(kPathInvalid, PrimitiveReason::InvalidContent);
    }
    if (!cdgRelative.empty()) {
        song.cdgPath = joinedPath(mediaRoot, cdgRelative);
        if (song.cdgPath.size() > kTrackPathLimitBytes) {
            fail(kCdgPathTooLong, PrimitiveReason::TooLarge, song.cdgPath.size(), kTrackPathLimitBytes,
                 song.cdgPath.size());
        }
    }
    song.artist = decodeGenerationTsv(row->artist);
    song.title = decodeGenerationTsv(row->title);
    song.format = upperExtension(song.path);
    if (row->fieldCount == 6) {
        song.karaokeProvider = normalizeKaraokeProvider(decodeGenerationTsv(row->provider));
    } else {
        song.karaokeProvider = karaokeProviderFilenameParts(pathToUtf8(pathFromUtf8(song.path).stem())).code;
    }
    std::uint64_t needed = song.path.size() + song.cdgPath.size() + song.title.size() + song.artist.size() +
                           song.format.size() + song.karaokeProvider.size();
    if (song.format == "ZIP") {
        // One unreadable archive (a file gone since indexing) costs its own
        // row, not the whole library; the report of this import names it.
        const PrimitiveDiagnostics before = diagnostics;
        try {
            song.archiveIdentity = karaokeZipIdentityForPath(pathFromUtf8(song.path));
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            diagnostics = before;
            PrimitiveDiagnostics one;
            one.rejected = 1;
            one.byTarget[static_cast<std::size_t>(kImportTarget) - 1] = 1;
            one.first = {static_cast<std::uint32_t>(kImportTarget),
                         reason(PrimitiveReason::InvalidContent), 0, song.path.size(), 0, 0, ordinal + 1};
            mergePrimitiveDiagnostics(table.skipped, one);
            return false;
        }
        needed += song.archiveIdentity->audioName.size() + song.archiveIdentity->graphicsName.size();
    }
    if (!admitGenerationStringBudget(budgetUsed, needed, kGenerationStringBudgetBytes)) {
        throw ImportFailure{kBudgetExceeded};
    }
    budgetUsed += needed;
    song.id = static_cast<std::int32_t>(ordinal + 1);
    table.songs.push_back(std::move(song));
    paths.insert(static_cast<std::uint32_t>(table.songs.size() - 1));
    return true;
}

TableImport importTable(const fs::path& directory, const std::string& mediaRoot,
                        std::optional<std::uint64_t> announced, PrimitiveDiagnostics& diagnostics)
{
    const std::optional<int> descriptor = openTable(directory / "tracks.tsv");
    if (!descriptor) {
        fail(kTableUnavailable, PrimitiveReason::InvalidArgument);
    }
    LineReader reader(*descriptor);
    TableImport table;
    PathSet paths(0, PathHash{&table.songs}, PathEqual{&table.songs});
    std::string line;
    line.reserve(kLineBufferBytes);
    std::uint64_t consumed = 0;
    std::uint64_t budgetUsed = 0;
    bool header = false;
    while (true) {
        PrimitiveRecordScope record(header ? table.rows + 1 : 0);
        const LineReader::Read read = reader.next(line);
        if (read == LineReader::Read::End) {
            break;
        }
        consumed += line.size();
        if (consumed > kTableLimitBytes) {
            fail(kTableTooLarge, PrimitiveReason::BudgetExceeded, consumed, kTableLimitBytes, consumed);
        }
        if (read != LineReader::Read::Line) {
            fail(kRowUnreadable, PrimitiveReason::TooLarge, line.size(), kLineLimitBytes, line.size());
        }
        std::string_view text = line;
        if (!text.empty() && text.back() == '\n') {
            text.remove_suffix(1);
        }
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
        if (text.size() > kLineLimitBytes) {
            fail(kRowTooLong, PrimitiveReason::TooLarge, text.size(), kLineLimitBytes, text.size());
        }
        if (!header) {
            if (!admitTrackHeader(text)) {
                throw ImportFailure{kHeaderInvalid};
            }
            header = true;
            continue;
        }
        try {
            importRow(text, table.rows, mediaRoot, table, paths, budgetUsed, diagnostics);
        } catch (const ImportFailure&) {
            throw;
        } catch (...) {
            fail(kImportFailed, PrimitiveReason::InvalidArgument);
        }
        ++table.rows;
    }
    if (!header) {
        fail(kHeaderMissing, PrimitiveReason::Empty, 0, 1, 0);
    }
    if (announced && *announced != table.rows) {
        fail(kTrackCountDisagrees, PrimitiveReason::Mismatch, table.rows, *announced, table.rows);
    }
    return table;
}

TableImport importGeneration(const char* generationDirectory, PrimitiveDiagnostics& diagnostics)
{
    const std::optional<std::string_view> directoryText = boundedExternalPathString(generationDirectory);
    if (!directoryText) {
        fail(kDirectoryInvalid, PrimitiveReason::TooLarge, 0, kCorePathLimitBytes, 0);
    }
    const fs::path directory = pathFromUtf8(*directoryText);
    const std::optional<std::string> manifest = readBoundedTextFile(directory / "manifest.json", kManifestLimitBytes);
    if (!manifest) {
        fail(kManifestUnavailable, PrimitiveReason::TooLarge, 0, kManifestLimitBytes, 0);
    }
    const std::string mediaRoot = readMediaRoot(*manifest, diagnostics);
    const std::optional<std::uint64_t> announced = readTrackCount(*manifest);
    return importTable(directory, mediaRoot, announced, diagnostics);
}

int loadPlaxIndexTracks(fenk_core& core, const char* generationDirectory)
{
    std::lock_guard loading(core.indexLoad.indexLoadMutex);
    PrimitiveDiagnostics diagnostics;
    const char* failure = nullptr;
    std::optional<TableImport> table;
    {
        PrimitiveDiagnosticScope scope(diagnostics);
        try {
            table = importGeneration(generationDirectory, diagnostics);
        } catch (const ImportFailure& refused) {
            failure = refused.message;
        } catch (...) {
            recordPrimitiveFailure(kImportTarget, reason(PrimitiveReason::InvalidArgument),
                                   0, 0, 0, 0);
            failure = kImportFailed;
        }
    }
    // Staging reads nothing of the session, so it runs before the lock: the
    // lock then covers only the install, and callers on other threads (the
    // interface's refresh timers) wait for that alone.
    std::optional<Session::StagedLibrary> staged;
    if (failure == nullptr) {
        try {
            staged = Session::stageLibrary(std::move(table->songs));
        } catch (...) {
            PrimitiveDiagnosticScope scope(diagnostics);
            recordPrimitiveFailure(kImportTarget, reason(PrimitiveReason::InvalidArgument), 0, 0, 0, 0);
            failure = kImportFailed;
        }
    }
    // Declared before the lock so that the replaced library is freed after it.
    std::vector<Song> replaced;
    std::lock_guard lock(core.apiMutex);
    if (failure == nullptr) {
        try {
            replaced = core.session.installStagedLibrary(std::move(*staged));
        } catch (const std::exception& refused) {
            // A replacement the event cannot take says why in its own words.
            PrimitiveDiagnosticScope scope(diagnostics);
            recordPrimitiveFailure(kImportTarget, reason(PrimitiveReason::InvalidArgument),
                                   0, 0, 0, 0);
            core.lastError = refused.what();
            core.indexLoad.lastIndexDiagnostics = diagnostics;
            return 0;
        }
        const std::uint64_t size = core.session.songs().size();
        core.indexLoad.indexProgressProcessed.store(size);
        core.indexLoad.indexProgressTotal.store(size);
        populate_default_search_results(core);
        core.lastError.clear();
        core.indexLoad.lastIndexRebuilt = true;
        core.indexLoad.lastIndexDiagnostics = table->skipped;
        return static_cast<int>(std::min<std::uint64_t>(size, 2147483647));
    }
    core.lastError = failure;
    core.indexLoad.lastIndexDiagnostics = diagnostics;
    return 0;
}

} // namespace
} // namespace fenk::core::detail

extern "C" {

int fenk_load_plax_index_tracks(fenk_core* core, const char* generationDirectory)
{
    if (core == nullptr || generationDirectory == nullptr) {
        return 0;
    }
    try {
        return fenk::core::detail::loadPlaxIndexTracks(*core, generationDirectory);
    } catch (...) {
        return 0;
    }
}

const char* fenk_last_index_diagnostics_json(fenk_core* core)
{
    if (core == nullptr) {
        return "{}";
    }
    try {
        std::lock_guard lock(core->apiMutex);
        return fenk::core::detail::store_core_string(
            fenk::core::primitiveDiagnosticsJson(core->indexLoad.lastIndexDiagnostics));
    } catch (...) {
        return "{}";
    }
}

} // extern "C"
