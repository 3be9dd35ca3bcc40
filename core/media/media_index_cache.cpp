#include "core/media/media_index_cache.h"

#include "core/media/cache_hierarchy.h"
#include "core/media/karaoke_provider.h"
#include "core/zip/karaoke_zip.h"
#include "core/primitives/file_handles.h"
#include "core/primitives/kernel_call.h"
#include "core/media/cache_records_kernel.h"
#include "core/media/media_library.h"
#include "core/media/media_library_internal.h"
#include "core/text/text_normalization.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

namespace fenk::core {
namespace {

namespace fs = std::filesystem;

// Bounds of the file format; the kernel applies the same ones.
constexpr std::uint64_t kMaxCacheFileBytes = 268435456;
constexpr std::uint64_t kMaxCacheLineBytes = 1048576;
constexpr std::uint64_t kMaxEncodedLineBytes = kMaxCacheLineBytes + 1;
constexpr std::size_t kMaxCachedDirectories = 100000;
constexpr std::size_t kMaxCachedSongs = 500000;
constexpr std::size_t kReadBlockBytes = 65536;
// Lines are gathered and written in blocks of about this size.
constexpr std::size_t kWriteBlockBytes = 1 << 20;
constexpr int kStableIndexAttempts = 3;
constexpr std::uint64_t kSongProgressStep = 256;

// Every message of this module.
namespace message {
constexpr const char* kNotAbsolute = "Media folder path is not absolute";
constexpr const char* kUnresolved = "Could not resolve media folder";
constexpr const char* kNotDirectory = "Media folder is not a directory";
constexpr const char* kUnstable = "Media folder did not stabilize during scan";
constexpr const char* kInvalidChunk = "invalid Plax cache chunk";
constexpr const char* kInvalidDirectoryCount = "invalid Plax directory count";
constexpr const char* kInvalidSongCount = "invalid Plax song count";
constexpr const char* kInvalidView = "invalid Plax cache record view";
constexpr const char* kWriteTooLarge = "Media index cache not written: too many directories or songs";
constexpr const char* kWriteNoRoot = "Media index cache not written: the media folder path is empty";
constexpr const char* kWriteNoTemporary =
    "Media index cache not written: could not create its temporary file";
constexpr const char* kWriteOutsideFolder =
    "Media index cache not written: a song lies outside the media folder";
constexpr const char* kWriteRecordRefused = "Media index cache not written: a record was refused";
constexpr const char* kWriteFailed = "Media index cache not written: writing the file failed";
constexpr const char* kWriteNotReplaced =
    "Media index cache not written: could not replace the cache file";
} // namespace message

void report(const MediaIndexProgress& progress, std::uint64_t processed, std::uint64_t total)
{
    if (progress) {
        progress(processed, total);
    }
}

[[noreturn]] void throwFilesystem(const char* text, const fs::path& path, std::error_code code)
{
    throw fs::filesystem_error(text, path, code);
}

std::string_view viewText(const FenkPlaxBytes& view)
{
    if (view.length > kMaxCacheLineBytes || (view.data == nullptr && view.length != 0)) {
        throw std::runtime_error(message::kInvalidView);
    }
    return {reinterpret_cast<const char*>(view.data), static_cast<std::size_t>(view.length)};
}

FenkPlaxBytes viewOf(std::string_view text)
{
    return {detail::bytesOf(text), text.size()};
}

bool lowerEquals(std::string_view text, std::string_view lower)
{
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

using detail::AtomicFileWriter;
using detail::UniqueFd;

struct EncodedLineFree {
    void operator()(FenkPlaxCacheLine* line) const noexcept { fenk_core_cache_record_free(line); }
};

struct ReaderFree {
    void operator()(FenkPlaxCacheReader* reader) const noexcept { fenk_core_cache_reader_free(reader); }
};

// Encodes records into a block buffer and writes it out in large pieces,
// keeping the byte count the encoder needs.
class RecordEmitter {
public:
    explicit RecordEmitter(AtomicFileWriter& file) : m_file(file) { m_block.reserve(kWriteBlockBytes + kMaxEncodedLineBytes); }

    // False abandons the write; throws on an inconsistent encoder answer.
    bool emit(const FenkPlaxCacheRecord& record)
    {
        FenkPlaxBytes out{};
        std::unique_ptr<FenkPlaxCacheLine, EncodedLineFree> line(
            fenk_core_cache_record_encode(&record, m_written, &out));
        if (!line) {
            m_refused = true;
            return false;
        }
        if (out.length > kMaxEncodedLineBytes || (out.data == nullptr && out.length != 0)) {
            throw std::runtime_error(message::kInvalidChunk);
        }
        const std::uint64_t position = m_written + out.length;
        if (position > kMaxCacheFileBytes) {
            m_refused = true;
            return false;
        }
        m_block.append(reinterpret_cast<const char*>(out.data), static_cast<std::size_t>(out.length));
        m_written = position;
        return m_block.size() < kWriteBlockBytes || flush();
    }

    bool flush()
    {
        const bool ok = m_file.write(m_block);
        m_block.clear();
        return ok;
    }

    bool refused() const { return m_refused; }

private:
    AtomicFileWriter& m_file;
    std::string m_block;
    std::uint64_t m_written = 0;
    bool m_refused = false;
};

// A failed write is recorded too (target CacheEncode), so a caller that
// forwards only the diagnostics learns why every start rescans; the system's
// error number, where there is one, is the failure's `actual`.
MediaIndexCacheWrite writeFailure(const char* text, PrimitiveReason reason, std::error_code error = {},
                                  std::uint64_t expected = 0, std::uint64_t actual = 0)
{
    recordPrimitiveFailure(PrimitiveTarget::CacheEncode, static_cast<std::uint32_t>(reason), 0, 0, expected,
                           error ? static_cast<std::uint64_t>(error.value()) : actual);
    return {false, text, error};
}

// A write the file system refused: the file did not receive its bytes.
MediaIndexCacheWrite ioFailure(const char* text, std::error_code error)
{
    return writeFailure(text, PrimitiveReason::CapacityMismatch, error);
}

bool isDirectoryNoFollow(const fs::path& path)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    return !ec && status.type() == fs::file_type::directory;
}

bool isDirectoryFollowed(const fs::path& path)
{
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    return !ec && status.type() == fs::file_type::directory;
}

// The capability row of an extension (without its dot) from the table alone:
// the unchecked read must not touch the disk.
const MediaCapability* capabilityForExtension(std::string_view extension)
{
    for (const MediaCapability& row : mediaCapabilities) {
        if (lowerEquals(extension, row.extension)) {
            return &row;
        }
    }
    return nullptr;
}

// The path helpers below work on the UTF-8 bytes of a path as the
// filesystem library would on this platform, where "/" is the only
// separator: a cache of 500,000 songs is read without building a path
// object per song.

// The last element of a path text.
std::string_view fileNameOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// std::filesystem::path::extension of the text, dot included. Read from the
// end up to the last dot only: the file name itself is not looked for.
std::string_view extensionOf(std::string_view path)
{
    std::size_t dot = path.size();
    while (dot > 0 && path[dot - 1] != '.' && path[dot - 1] != '/') {
        --dot;
    }
    if (dot == 0 || path[dot - 1] == '/') {
        return {};
    }
    --dot;
    // A dot that starts the file name, and the name "..", give none.
    if (dot == 0 || path[dot - 1] == '/') {
        return {};
    }
    if (dot + 1 == path.size() && path[dot - 1] == '.' && (dot == 1 || path[dot - 2] == '/')) {
        return {};
    }
    return path.substr(dot);
}

// std::filesystem::path::stem of the text.
std::string_view stemOf(std::string_view path)
{
    const std::string_view name = fileNameOf(path);
    return name.substr(0, name.size() - extensionOf(name).size());
}

// Relative, and every element non-empty and neither "." nor "..": such a
// text is also lexically normal.
bool isSafeRelativeText(std::string_view text, bool allowDot)
{
    if (text.empty() || text.front() == '/') {
        return false;
    }
    if (text == ".") {
        return allowDot;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('/', start);
        const std::string_view element = text.substr(start, end - start);
        if (element.empty() || element == "." || element == "..") {
            return false;
        }
        if (end == std::string_view::npos) {
            return true;
        }
        start = end + 1;
    }
}

// The relative path's parent in generic form, "." when it has none; `text`
// must be safe.
std::string_view parentOfSafeText(std::string_view text)
{
    const std::size_t slash = text.rfind('/');
    return slash == std::string_view::npos ? std::string_view(".") : text.substr(0, slash);
}

bool formatFitsExtension(std::string_view path, std::string_view format)
{
    std::string_view extension = extensionOf(path);
    if (!extension.empty()) {
        extension.remove_prefix(1);
    }
    const MediaCapability* row = capabilityForExtension(extension);
    if (row != nullptr && row->container == MediaContainer::UltraStarText) {
        return lowerEquals(format, "ultrastar");
    }
    if (row != nullptr && std::find(mediaFileExtensions.begin(), mediaFileExtensions.end(),
                                    row->extension) != mediaFileExtensions.end()) {
        return true;
    }
    return lowerEquals(format, "mp4") || lowerEquals(format, "mp3");
}

// The media folder's text with a separator to append a safe relative text
// to, when (folder / relative).lexically_normal() is that concatenation;
// empty when the folder text is not lexically normal.
std::string joinPrefixOf(const fs::path& mediaFolder)
{
    const std::string root = pathToUtf8(mediaFolder);
    if (root.empty() || root != pathToUtf8(mediaFolder.lexically_normal())) {
        return {};
    }
    return root.back() == '/' ? root : root + "/";
}

// The absolute path of a relative text already found safe and within a
// known directory, or nothing when the file does not fit. The text's last
// element is the absolute path's file name, so extensions are read from the
// shorter text.
std::optional<std::string> decodeCheckedPath(std::string_view relativePath, std::string_view format,
                                             bool isCdgPath, const fs::path& mediaFolder,
                                             std::string_view joinPrefix, bool verifyFiles)
{
    if (!verifyFiles) {
        if (isCdgPath ? !lowerEquals(extensionOf(relativePath), ".cdg")
                      : !formatFitsExtension(relativePath, format)) {
            return std::nullopt;
        }
    }
    std::string absolute;
    if (joinPrefix.empty()) {
        absolute = pathToUtf8((mediaFolder / pathFromUtf8(relativePath)).lexically_normal());
    } else {
        absolute.reserve(joinPrefix.size() + relativePath.size());
        absolute.append(joinPrefix).append(relativePath);
    }
    if (verifyFiles) {
        const fs::path path = pathFromUtf8(absolute);
        if (!((isCdgPath ? isSupportedCdgPath(path) : isSupportedMediaPath(path)) &&
              detail::isRegularNoFollow(path))) {
            return std::nullopt;
        }
    }
    return absolute;
}

std::optional<std::string> decodeCachedPath(std::string_view relativePath, std::string_view format,
                                            bool isCdgPath, const fs::path& mediaFolder,
                                            std::string_view joinPrefix,
                                            const std::unordered_set<std::string_view>& knownDirectories,
                                            bool verifyFiles)
{
    if (!isSafeRelativeText(relativePath, false) ||
        knownDirectories.count(parentOfSafeText(relativePath)) == 0) {
        return std::nullopt;
    }
    return decodeCheckedPath(relativePath, format, isCdgPath, mediaFolder, joinPrefix, verifyFiles);
}

void recordRefusedLine(const FenkPlaxCacheReader* reader, std::string_view line, std::uint64_t consumed)
{
    std::array<FenkPlaxCacheFailure, 3> items{};
    const std::uint64_t count = fenk_core_cache_failures(reader, detail::bytesOf(line), line.size(),
                                                         consumed, items.data(), items.size());
    if (count > items.size()) {
        return;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        const FenkPlaxCacheFailure& item = items[i];
        PrimitiveRecordScope record(item.record);
        recordPrimitiveFailure(PrimitiveFailure{item.target, item.reason, item.offset, item.length,
                                                item.expected, item.actual, 0});
    }
}

// The body of readCache; throws freely, the caller turns that into false.
class CacheReadPass {
public:
    CacheReadPass(const fs::path& mediaFolder, std::vector<DirectoryFingerprint>& directories,
                  std::vector<Song>& songs, const MediaIndexProgress& progress, bool verifyFiles,
                  bool validateDirectories)
        : m_folder(mediaFolder), m_joinPrefix(joinPrefixOf(mediaFolder)), m_directories(directories), m_songs(songs), m_progress(progress),
          m_verifyFiles(verifyFiles), m_validateDirectories(validateDirectories)
    {
    }

    bool run(const fs::path& cacheFile)
    {
        // O_NONBLOCK and the regular-file check: a FIFO or device planted as
        // the cache file must not hang or feed the reader. The size is the
        // opened file's. A link to the cache file is followed: the cache's
        // place is the operator's, not a media folder.
        const UniqueFd file(::open(cacheFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        struct stat info {};
        if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
            static_cast<std::uint64_t>(info.st_size) > kMaxCacheFileBytes) {
            return false;
        }
        const std::string root = pathToUtf8(m_folder);
        m_reader.reset(fenk_core_cache_reader(detail::bytesOf(root), root.size(),
                                              static_cast<std::uint64_t>(info.st_size)));
        if (!m_reader) {
            return false;
        }
        std::string line;
        std::vector<char> block(kReadBlockBytes);
        std::uint64_t consumed = 0;
        for (;;) {
            const ssize_t n = ::read(file.get(), block.data(), block.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                return false;
            }
            if (n == 0) {
                break;
            }
            if (static_cast<std::uint64_t>(n) > kMaxCacheFileBytes - consumed) {
                return false;
            }
            std::string_view rest(block.data(), static_cast<std::size_t>(n));
            while (!rest.empty()) {
                const std::size_t end = rest.find('\n');
                const std::string_view piece = rest.substr(0, end);
                if (piece.size() > kMaxCacheLineBytes - line.size()) {
                    return false;
                }
                if (end == std::string_view::npos) {
                    line.append(piece);
                    consumed += piece.size();
                    break;
                }
                consumed += piece.size() + 1;
                rest.remove_prefix(end + 1);
                // A line wholly inside the block is read where it lies.
                if (line.empty()) {
                    if (!step(piece, consumed, true)) {
                        return false;
                    }
                    continue;
                }
                line.append(piece);
                if (!step(line, consumed, true)) {
                    return false;
                }
                line.clear();
            }
        }
        if (!line.empty() && !(line.size() == 1 && line[0] == '\r')) {
            if (!step(line, consumed, false)) {
                return false;
            }
        }
        if (!fenk_core_cache_finish(m_reader.get())) {
            return false;
        }
        return !m_validateDirectories || detail::validateCachedDirectories(m_folder, m_directories);
    }

private:
    bool step(std::string_view line, std::uint64_t consumed, bool terminated)
    {
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        FenkPlaxCacheRecord record{};
        if (!fenk_core_cache_step(m_reader.get(), detail::bytesOf(line), line.size(), consumed, &record)) {
            recordRefusedLine(m_reader.get(), line, consumed);
            return false;
        }
        switch (record.kind) {
        case FENK_CACHE_DIRECTORY_COUNT_RECORD:
            return directoryCount(record);
        case FENK_CACHE_DIRECTORY_RECORD:
            return directory(record);
        case FENK_CACHE_SONG_COUNT_RECORD:
            return songCount(record);
        case FENK_CACHE_SONG_RECORD:
            // A karaoke ZIP song line ends in its graphics size: cut short
            // by a truncated file it would still read, with a wrong size.
            // The writer always ends the file with LF, so such a line
            // without one is taken for a truncated file.
            if (!terminated && (record.flags & FENK_CACHE_HAS_ARCHIVE_IDENTITY) != 0) {
                return false;
            }
            return song(record);
        default:
            return true;
        }
    }

    bool directoryCount(const FenkPlaxCacheRecord& record)
    {
        if (record.numbers[0] > kMaxCachedDirectories) {
            throw std::runtime_error(message::kInvalidDirectoryCount);
        }
        m_directories.clear();
        // Reserved to the final size so the known-directory views stay valid.
        m_directories.reserve(static_cast<std::size_t>(record.numbers[0]));
        m_known.clear();
        m_lastParent = {};
        m_known.reserve(static_cast<std::size_t>(record.numbers[0]));
        return true;
    }

    bool directory(const FenkPlaxCacheRecord& record)
    {
        const std::string_view text = viewText(record.views[1]);
        const fs::path path = pathFromUtf8(text);
        if (path.empty() || path.has_root_directory() || *path.begin() == "..") {
            return false;
        }
        if (m_directories.size() == m_directories.capacity()) {
            return false;
        }
        m_directories.push_back({std::string(text), static_cast<std::int64_t>(record.numbers[0]),
                                 record.numbers[1], record.numbers[2]});
        return m_known.insert(m_directories.back().relativePath).second;
    }

    bool songCount(const FenkPlaxCacheRecord& record)
    {
        if (m_validateDirectories && !detail::validateCachedDirectories(m_folder, m_directories)) {
            return false;
        }
        if (record.numbers[0] > kMaxCachedSongs) {
            throw std::runtime_error(message::kInvalidSongCount);
        }
        m_songs.clear();
        m_total = record.numbers[0];
        m_songs.reserve(static_cast<std::size_t>(m_total));
        report(m_progress, 0, m_total);
        return true;
    }

    // True when `relativePath` is safe and its parent a cached directory.
    // Songs come sorted by path, so most share the previous song's
    // directory: that one is compared directly instead of looked up.
    bool inKnownDirectory(std::string_view relativePath)
    {
        const std::size_t slash = relativePath.rfind('/');
        if (!m_lastParent.empty() && slash == m_lastParent.size() &&
            relativePath.substr(0, slash) == m_lastParent) {
            const std::string_view name = relativePath.substr(slash + 1);
            return !name.empty() && name != "." && name != "..";
        }
        if (!isSafeRelativeText(relativePath, false)) {
            return false;
        }
        const auto known = m_known.find(parentOfSafeText(relativePath));
        if (known == m_known.end()) {
            return false;
        }
        if (slash != std::string_view::npos) {
            m_lastParent = *known;
        }
        return true;
    }

    bool song(const FenkPlaxCacheRecord& record)
    {
        const std::string_view mediaText = viewText(record.views[2]);
        if (!inKnownDirectory(mediaText)) {
            return false;
        }
        std::optional<std::string> mediaPath = decodeCheckedPath(
            mediaText, viewText(record.views[13]), false, m_folder, m_joinPrefix, m_verifyFiles);
        if (!mediaPath) {
            return false;
        }
        const std::string_view cdgText = viewText(record.views[6]);
        std::optional<std::string> cdgPath = std::string();
        if (!cdgText.empty()) {
            if (!inKnownDirectory(cdgText)) {
                return false;
            }
            cdgPath = decodeCheckedPath(cdgText, {}, true, m_folder, m_joinPrefix, m_verifyFiles);
            if (!cdgPath) {
                return false;
            }
        }
        if (!fenk_core_cache_path(m_reader.get(), detail::bytesOf(*mediaPath), mediaPath->size())) {
            return false;
        }
        // Built in place: a song is too large to build and then move.
        Song& song = m_songs.emplace_back();
        song.id = static_cast<std::int32_t>(record.numbers[0]);
        song.path = std::move(*mediaPath);
        song.title = viewText(record.views[3]);
        song.artist = viewText(record.views[4]);
        song.format = viewText(record.views[5]);
        song.cdgPath = std::move(*cdgPath);
        // The relative text ends in the same file name as the path.
        song.karaokeProvider = karaokeProviderFilenameParts(stemOf(mediaText)).code;
        if ((record.flags & FENK_CACHE_HAS_ARCHIVE_IDENTITY) != 0) {
            auto identity = std::make_shared<KaraokeZipIdentity>();
            identity->audioName = viewText(record.views[7]);
            identity->audioCrc32 = static_cast<std::uint32_t>(record.numbers[1]);
            identity->audioSize = static_cast<std::uint32_t>(record.numbers[2]);
            identity->graphicsName = viewText(record.views[10]);
            identity->graphicsCrc32 = static_cast<std::uint32_t>(record.numbers[3]);
            identity->graphicsSize = static_cast<std::uint32_t>(record.numbers[4]);
            song.archiveIdentity = std::move(identity);
        }
        const std::uint64_t count = m_songs.size();
        if (count == m_total || count % kSongProgressStep == 0) {
            report(m_progress, count, m_total);
        }
        return true;
    }

    const fs::path& m_folder;
    const std::string m_joinPrefix;
    std::vector<DirectoryFingerprint>& m_directories;
    std::vector<Song>& m_songs;
    const MediaIndexProgress& m_progress;
    bool m_verifyFiles;
    bool m_validateDirectories;
    std::unique_ptr<FenkPlaxCacheReader, ReaderFree> m_reader;
    std::unordered_set<std::string_view> m_known;
    // A known directory other than "." (a view into m_directories).
    std::string_view m_lastParent;
    std::uint64_t m_total = 0;
};

std::vector<DirectoryFingerprint> sortedFingerprints(std::vector<DirectoryFingerprint> directories)
{
    std::sort(directories.begin(), directories.end(),
              [](const DirectoryFingerprint& a, const DirectoryFingerprint& b) {
                  return a.relativePath < b.relativePath;
              });
    return directories;
}

bool isTreeLimit(const fs::filesystem_error& error)
{
    return error.code() == std::error_code(static_cast<int>(std::errc::value_too_large),
                                           std::generic_category());
}

MediaIndexLoadResult rebuild(const fs::path& root, const fs::path& cacheFile,
                             const MediaIndexProgress& progress)
{
    IndexedMedia index = detail::buildStableIndex(root, progress);
    report(progress, index.songs.size(), index.songs.size());
    MediaIndexLoadResult result;
    result.cacheWrite = detail::writeCache(cacheFile, root, index);
    result.songs = std::move(index.songs);
    result.rebuilt = true;
    return result;
}

MediaIndexLoadResult fromCache(std::vector<Song> songs)
{
    MediaIndexLoadResult result;
    result.songs = std::move(songs);
    result.rebuilt = false;
    return result;
}

MediaIndexLoadResult loadWithin(const fs::path& folder, const fs::path& cacheFile,
                                MediaIndexCacheMode mode, const MediaIndexProgress& progress)
{
    std::vector<DirectoryFingerprint> directories;
    std::vector<Song> songs;
    if (mode == MediaIndexCacheMode::Unchecked) {
        const fs::path normal = folder.lexically_normal();
        if (!normal.has_root_directory()) {
            throwFilesystem(message::kNotAbsolute, folder,
                            std::make_error_code(std::errc::invalid_argument));
        }
        if (detail::readCache(cacheFile, normal, directories, songs, progress, false, false)) {
            return fromCache(std::move(songs));
        }
        const fs::path root = detail::canonicalMediaRoot(folder);
        if (root != normal &&
            detail::readCache(cacheFile, root, directories, songs, progress, false, false)) {
            return fromCache(std::move(songs));
        }
        return rebuild(root, cacheFile, progress);
    }
    const fs::path root = detail::canonicalMediaRoot(folder);
    if (mode == MediaIndexCacheMode::Verified &&
        detail::readCache(cacheFile, root, directories, songs, progress, true, true) &&
        isDirectoryFollowed(root) &&
        detail::directoryFingerprintsMatch(root, sortedFingerprints(std::move(directories)))) {
        return fromCache(std::move(songs));
    }
    return rebuild(root, cacheFile, progress);
}

} // namespace

MediaIndexLoadResult loadOrRebuildMediaIndex(const fs::path& folder, const fs::path& cacheFile,
                                             MediaIndexCacheMode mode,
                                             const MediaIndexProgress& progress)
{
    PrimitiveDiagnostics diagnostics;
    MediaIndexLoadResult result;
    {
        PrimitiveDiagnosticScope scope(diagnostics);
        report(progress, 0, 0);
        result = loadWithin(folder, cacheFile, mode, progress);
        result.diagnostics = diagnostics;
    }
    return result;
}

} // namespace fenk::core

namespace fenk::core::detail {

namespace fs = std::filesystem;

MediaIndexCacheWrite writeCache(const fs::path& cacheFile, const fs::path& mediaFolder,
                                const IndexedMedia& index)
{
    if (index.directories.size() > kMaxCachedDirectories) {
        return writeFailure(message::kWriteTooLarge, PrimitiveReason::TooLarge, {}, kMaxCachedDirectories,
                            index.directories.size());
    }
    if (index.songs.size() > kMaxCachedSongs) {
        return writeFailure(message::kWriteTooLarge, PrimitiveReason::TooLarge, {}, kMaxCachedSongs,
                            index.songs.size());
    }
    std::error_code ignored;
    if (cacheFile.has_parent_path()) {
        fs::create_directories(cacheFile.parent_path(), ignored);
    }
    const std::string root = pathToUtf8(mediaFolder);
    if (root.empty()) {
        return writeFailure(message::kWriteNoRoot, PrimitiveReason::Empty);
    }
    std::string prefix = root;
    if (prefix.back() != '/' && prefix.back() != '\\') {
        prefix.push_back('/');
    }
    const fs::path folder = cacheFile.has_parent_path() ? cacheFile.parent_path() : fs::path(".");
    const UniqueFd directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0) {
        return ioFailure(message::kWriteNoTemporary, {errno, std::generic_category()});
    }
    AtomicFileWriter file;
    if (!file.open(directory.get(), pathToUtf8(cacheFile.filename()))) {
        return ioFailure(message::kWriteNoTemporary, file.error());
    }
    RecordEmitter emitter(file);
    const auto abandoned = [&]() {
        return emitter.refused() ? writeFailure(message::kWriteRecordRefused, PrimitiveReason::InvalidContent)
                                 : ioFailure(message::kWriteFailed, file.error());
    };

    FenkPlaxCacheRecord record{};
    record.kind = FENK_CACHE_HEADER_RECORD;
    if (!emitter.emit(record)) {
        return abandoned();
    }
    record = {};
    record.kind = FENK_CACHE_ROOT_RECORD;
    record.views[1] = viewOf(root);
    if (!emitter.emit(record)) {
        return abandoned();
    }
    record = {};
    record.kind = FENK_CACHE_DIRECTORY_COUNT_RECORD;
    record.numbers[0] = index.directories.size();
    if (!emitter.emit(record)) {
        return abandoned();
    }
    for (const DirectoryFingerprint& directory : index.directories) {
        record = {};
        record.kind = FENK_CACHE_DIRECTORY_RECORD;
        record.views[1] = viewOf(directory.relativePath);
        record.numbers[0] = static_cast<std::uint64_t>(directory.modifiedTime);
        record.numbers[1] = directory.entryCount;
        record.numbers[2] = directory.nameHash;
        if (!emitter.emit(record)) {
            return abandoned();
        }
    }
    record = {};
    record.kind = FENK_CACHE_SONG_COUNT_RECORD;
    record.numbers[0] = index.songs.size();
    if (!emitter.emit(record)) {
        return abandoned();
    }
    for (const Song& song : index.songs) {
        const std::optional<std::string> mediaPath = relativeCachePath(prefix, song.path);
        std::optional<std::string> cdgPath = std::string();
        if (!song.cdgPath.empty()) {
            cdgPath = relativeCachePath(prefix, song.cdgPath);
        }
        if (!mediaPath || !cdgPath) {
            return writeFailure(message::kWriteOutsideFolder, PrimitiveReason::InvalidArgument);
        }
        record = {};
        record.kind = FENK_CACHE_SONG_RECORD;
        record.views[2] = viewOf(*mediaPath);
        record.views[3] = viewOf(song.title);
        record.views[4] = viewOf(song.artist);
        record.views[5] = viewOf(song.format);
        record.views[6] = viewOf(*cdgPath);
        record.numbers[0] = static_cast<std::uint64_t>(static_cast<std::int64_t>(song.id));
        if (media::lowerExtension(pathFromUtf8(song.path)) == ".zip") {
            record.flags |= FENK_CACHE_ZIP_MEDIA_PATH;
        }
        if (song.archiveIdentity) {
            const KaraokeZipIdentity& identity = *song.archiveIdentity;
            record.flags |= FENK_CACHE_HAS_ARCHIVE_IDENTITY;
            record.views[7] = viewOf(identity.audioName);
            record.views[10] = viewOf(identity.graphicsName);
            record.numbers[1] = identity.audioCrc32;
            record.numbers[2] = identity.audioSize;
            record.numbers[3] = identity.graphicsCrc32;
            record.numbers[4] = identity.graphicsSize;
        }
        if (!emitter.emit(record)) {
            return abandoned();
        }
    }
    if (!emitter.flush()) {
        return abandoned();
    }
    if (!file.commit()) {
        return ioFailure(message::kWriteNotReplaced, file.error());
    }
    return {true, {}, {}};
}

bool readCache(const fs::path& cacheFile, const fs::path& mediaFolder,
               std::vector<DirectoryFingerprint>& directories, std::vector<Song>& songs,
               const MediaIndexProgress& progress, bool verifyFiles, bool validateDirectories)
{
    bool admitted = false;
    try {
        CacheReadPass pass(mediaFolder, directories, songs, progress, verifyFiles, validateDirectories);
        admitted = pass.run(cacheFile);
    } catch (const MediaIndexCancelled&) {
        throw;
    } catch (...) {
        admitted = false;
    }
    if (!admitted) {
        directories.clear();
        songs.clear();
    }
    return admitted;
}

std::optional<std::string> decodeAndValidateCachedFilePath(
    std::string_view relativePath, std::string_view format, bool isCdgPath, const fs::path& mediaFolder,
    const std::unordered_set<std::string_view>& knownDirectories, bool verifyFiles)
{
    return decodeCachedPath(relativePath, format, isCdgPath, mediaFolder, joinPrefixOf(mediaFolder),
                            knownDirectories, verifyFiles);
}

std::optional<std::string> relativeCachePath(std::string_view prefix, std::string_view path)
{
    if (path.size() <= prefix.size() || path.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    return std::string(path.substr(prefix.size()));
}

bool isSafeRelativePath(const fs::path& path, bool allowDot)
{
    return isSafeRelativeText(pathToUtf8(path), allowDot);
}

bool validateCachedDirectories(const fs::path& mediaFolder,
                               std::span<const DirectoryFingerprint> directories)
{
    std::vector<std::string> parents;
    parents.reserve(directories.size());
    std::vector<CacheDirectoryFact> facts;
    facts.reserve(directories.size());
    for (const DirectoryFingerprint& directory : directories) {
        const fs::path path = pathFromUtf8(directory.relativePath);
        const fs::path parent = path.parent_path();
        parents.push_back(parent.empty() ? std::string(".") : genericPathToUtf8(parent));
        const bool safe =
            isSafeRelativePath(path, true) && genericPathToUtf8(path) == directory.relativePath;
        facts.push_back({directory.relativePath, {}, safe});
    }
    for (std::size_t i = 0; i < facts.size(); ++i) {
        facts[i].parent = parents[i];
    }
    if (!admitCacheDirectoryHierarchy(facts)) {
        return false;
    }
    for (const DirectoryFingerprint& directory : directories) {
        const fs::path path = directory.relativePath == "."
                                  ? mediaFolder
                                  : (mediaFolder / pathFromUtf8(directory.relativePath)).lexically_normal();
        if (!isDirectoryNoFollow(path)) {
            return false;
        }
    }
    return true;
}

IndexedMedia buildStableIndex(const fs::path& root, const MediaIndexProgress& progress)
{
    for (int attempt = 1; attempt <= kStableIndexAttempts; ++attempt) {
        try {
            IndexedMedia index = scanMediaTree(root, true, progress);
            index.directories = sortedFingerprints(std::move(index.directories));
            std::sort(index.songs.begin(), index.songs.end(),
                      [](const Song& a, const Song& b) { return pathTextPrecedes(a.path, b.path); });
            for (std::size_t i = 0; i < index.songs.size(); ++i) {
                index.songs[i].id = static_cast<std::int32_t>(i + 1);
            }
            if (isDirectoryFollowed(root) && directoryFingerprintsMatch(root, index.directories)) {
                return index;
            }
        } catch (const fs::filesystem_error& error) {
            if (isTreeLimit(error) || attempt == kStableIndexAttempts) {
                throw;
            }
        }
    }
    throwFilesystem(message::kUnstable, root, std::make_error_code(std::errc::state_not_recoverable));
}

bool directoryFingerprintsMatch(const fs::path& root, std::span<const DirectoryFingerprint> directories)
{
    const std::vector<DirectoryFingerprint> fresh =
        sortedFingerprints(scanMediaTree(root, false, {}).directories);
    if (fresh.empty()) {
        return directories.empty();
    }
    if (fresh.size() != directories.size()) {
        return false;
    }
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        if (fresh[i].relativePath != directories[i].relativePath ||
            fresh[i].entryCount != directories[i].entryCount ||
            fresh[i].nameHash != directories[i].nameHash) {
            return false;
        }
    }
    return true;
}

fs::path canonicalMediaRoot(const fs::path& folder)
{
    std::error_code ec;
    const fs::path canonical = fs::canonical(folder, ec);
    if (ec) {
        throwFilesystem(message::kUnresolved, folder, ec);
    }
    const fs::file_status status = fs::status(canonical, ec);
    if (ec || status.type() != fs::file_type::directory) {
        throwFilesystem(message::kNotDirectory, canonical,
                        ec ? ec : std::make_error_code(std::errc::not_a_directory));
    }
    return canonical;
}

} // namespace fenk::core::detail
