#include "core/media/media_preflight.h"

#include "core/primitives/file_handles.h"
#include "core/lyrics/lyric_timeline.h"
#include "core/media/media_library_internal.h"
#include "core/primitives/primitive_diagnostics.h"
#include "core/primitives/stability_primitives.h"
#include "core/text/text_normalization.h"
#include "core/text/unicode_fold.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace fenk::core {
namespace {

namespace fs = std::filesystem;

// A folder listing stops here: a companion search must not stall a check.
constexpr std::size_t kMaxListedEntries = 10000;
constexpr std::size_t kMaxNotedPerKind = 2;
constexpr std::size_t kMaxLyricBytes = 262144;
constexpr std::size_t kParallelFromSongs = 10000;
constexpr std::size_t kSongsPerWorker = 5000;
constexpr unsigned kMaxWorkers = 8;
constexpr std::uint64_t kMaxWorkerSetting = 4294967295u;
// Workers pause this long after every kPaceSongs songs, so a preflight
// during a show leaves the disk to playback.
constexpr std::size_t kPaceSongs = 5000;
constexpr auto kPause = std::chrono::seconds(1);

enum LyricKind { kLrc = 0, kSrt = 1, kVtt = 2, kKinds = 3 };

bool opensForReading(const fs::path& path)
{
    return detail::openRegularFile(AT_FDCWD, path.c_str()).get() >= 0;
}

// Up to `maximum` bytes from the start; empty optional on a read error.
std::optional<std::string> readPrefix(const fs::path& path, std::size_t maximum)
{
    const detail::UniqueFd file = detail::openRegularFile(AT_FDCWD, path.c_str());
    if (file.get() < 0) {
        return std::nullopt;
    }
    std::string bytes(maximum, '\0');
    std::size_t got = 0;
    while (got < maximum) {
        const ssize_t n = ::read(file.get(), bytes.data() + got, maximum - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

MediaPreflightIssue checkCdgPath(const fs::path& path)
{
    if (!detail::isRegularNoFollow(path)) {
        return MediaPreflightIssue::MissingCdg;
    }
    return opensForReading(path) ? MediaPreflightIssue::NoIssue : MediaPreflightIssue::UnreadableCdg;
}

MediaPreflightIssue searchCompanion(const fs::path& media, MediaPreflightIssue nothingFound)
{
    const CdgCompanionLookup lookup = findCdgCompanion(media, {});
    switch (lookup.status) {
    case CdgCompanionStatus::Ambiguous:
        return MediaPreflightIssue::AmbiguousCdg;
    case CdgCompanionStatus::LookupFailed:
        return MediaPreflightIssue::CdgLookupFailed;
    case CdgCompanionStatus::Found:
        return checkCdgPath(pathFromUtf8(lookup.path));
    case CdgCompanionStatus::NotFound:
        break;
    }
    return nothingFound;
}

int lyricKindOf(const fs::path& path)
{
    const std::string extension = media::lowerExtension(path);
    if (extension == ".lrc") {
        return kLrc;
    }
    if (extension == ".srt") {
        return kSrt;
    }
    if (extension == ".vtt") {
        return kVtt;
    }
    return -1;
}

MediaLyricCapability parseCompanion(const fs::path& path, int kind)
{
    if (!detail::isRegularNoFollow(path)) {
        return MediaLyricCapability::Invalid;
    }
    const std::optional<std::string> text = readPrefix(path, kMaxLyricBytes + 1);
    if (!text || text->empty() || text->size() > kMaxLyricBytes) {
        return MediaLyricCapability::Invalid;
    }
    try {
        if (kind == kLrc) {
            try {
                parseLrc(*text, false);
            } catch (const std::invalid_argument&) {
                parseLrc(*text, true);
            }
        } else {
            parseSubtitles(*text, kind == kVtt);
        }
    } catch (const std::invalid_argument&) {
        return MediaLyricCapability::Invalid;
    }
    return MediaLyricCapability::TimedCompanion;
}

MediaPreflightIssue issueOf(const Song& song, const MediaLyricFunction& lyrics)
{
    if (!lyrics) {
        return mediaPreflightIssueForSong(song);
    }
    MediaLyricCapability finding = MediaLyricCapability::Invalid;
    try {
        finding = lyrics(song);
    } catch (...) {
        finding = MediaLyricCapability::Invalid;
    }
    return mediaPreflightIssueForSong(song, finding);
}

struct WorkerResult {
    std::vector<MediaPreflightFinding> findings;
    std::uint64_t issues = 0;
};

void runWorker(std::stop_token stop, std::span<const Song> range, std::uint64_t maximum,
               const MediaLyricFunction& lyrics, WorkerResult& result)
{
    result.findings.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(maximum, range.size())));
    for (std::size_t i = 0; i < range.size(); ++i) {
        if (stop.stop_requested()) {
            return;
        }
        const MediaPreflightIssue issue = issueOf(range[i], lyrics);
        if (issue != MediaPreflightIssue::NoIssue) {
            ++result.issues;
            if (result.findings.size() < maximum) {
                result.findings.push_back({range[i].id, issue});
            }
        }
        const std::size_t done = i + 1;
        if (done % kPaceSongs == 0 && done != range.size()) {
            if (stop.stop_requested()) {
                return;
            }
            std::this_thread::sleep_for(kPause);
        }
    }
}

} // namespace

namespace detail {

MediaLyricCapability mediaLyricCapabilityForSong(const Song& song)
{
    const fs::path media = pathFromUtf8(song.path);
    const MediaCapability* row = mediaCapabilityForPath(media);
    if (!song.cdgPath.empty() || row == nullptr || row->lyricSource == MediaLyricSource::SongText ||
        row->lyricSource == MediaLyricSource::Picture) {
        return MediaLyricCapability::None;
    }
    if (!detail::isRegularNoFollow(media)) {
        return MediaLyricCapability::None;
    }
    std::error_code ec;
    fs::directory_iterator listing(media.parent_path(), ec);
    if (ec) {
        return MediaLyricCapability::None;
    }
    const std::string key = companionNameKey(pathToUtf8(media.stem()));
    std::array<std::vector<fs::path>, kKinds> noted;
    std::size_t examined = 0;
    for (const fs::directory_iterator end; listing != end; listing.increment(ec)) {
        if (ec) {
            return MediaLyricCapability::Invalid;
        }
        if (++examined > kMaxListedEntries) {
            return MediaLyricCapability::Invalid;
        }
        const fs::path& entry = listing->path();
        const int kind = lyricKindOf(entry);
        if (kind < 0 || noted[kind].size() >= kMaxNotedPerKind) {
            continue;
        }
        if (companionNameKey(pathToUtf8(entry.stem())) == key) {
            noted[kind].push_back(entry);
        }
    }
    if (ec) {
        return MediaLyricCapability::Invalid;
    }
    for (int kind = 0; kind < kKinds; ++kind) {
        if (noted[kind].empty()) {
            continue;
        }
        if (noted[kind].size() > 1) {
            return MediaLyricCapability::Invalid;
        }
        return parseCompanion(noted[kind].front(), kind);
    }
    if (row->lyricSource == MediaLyricSource::CompanionOrEmbedded) {
        const std::optional<std::string> head = readPrefix(media, 3);
        if (head && *head == "ID3") {
            return MediaLyricCapability::EmbeddedTag;
        }
    }
    return MediaLyricCapability::None;
}

unsigned preflightWorkerCount(std::size_t songCount)
{
    if (songCount < kParallelFromSongs) {
        return 1;
    }
    std::uint64_t count = 1;
    const char* setting = std::getenv("FENK_PREFLIGHT_WORKERS");
    if (setting != nullptr && *setting != '\0') {
        const std::string_view text(setting);
        if (const std::optional<std::uint64_t> value = parseUnsignedToken(text)) {
            if (*value >= 1 && *value <= kMaxWorkerSetting) {
                count = std::min<std::uint64_t>(*value, kMaxWorkers);
            } else {
                recordPrimitiveFailure(PrimitiveTarget::UnsignedToken,
                                       static_cast<std::uint32_t>(PrimitiveReason::TooLarge), 0,
                                       text.size(), kMaxWorkerSetting, 0);
            }
        }
    }
    return static_cast<unsigned>(
        std::max<std::uint64_t>(1, std::min<std::uint64_t>(count, songCount / kSongsPerWorker)));
}

} // namespace detail

MediaPreflightIssue mediaPreflightIssueForSong(const Song& song, MediaLyricCapability lyrics)
{
    const fs::path media = pathFromUtf8(song.path);
    if (!detail::isRegularNoFollow(media)) {
        return MediaPreflightIssue::MissingMedia;
    }
    if (!opensForReading(media)) {
        return MediaPreflightIssue::UnreadableMedia;
    }
    const MediaCapability* row = mediaCapabilityForPath(media);
    if (row == nullptr) {
        return MediaPreflightIssue::UnsupportedMedia;
    }
    if (row->container == MediaContainer::KaraokeZip) {
        return isSupportedMediaPath(media) ? MediaPreflightIssue::NoIssue
                                           : MediaPreflightIssue::InvalidKaraokeArchive;
    }
    if (row->container == MediaContainer::UltraStarText) {
        return isSupportedMediaPath(media) ? MediaPreflightIssue::NoIssue
                                           : MediaPreflightIssue::InvalidLyrics;
    }
    if (row->lyricSource == MediaLyricSource::Picture) {
        return song.cdgPath.empty() ? MediaPreflightIssue::NoIssue
                                    : checkCdgPath(pathFromUtf8(song.cdgPath));
    }
    if (!song.cdgPath.empty()) {
        return checkCdgPath(pathFromUtf8(song.cdgPath));
    }
    switch (lyrics) {
    case MediaLyricCapability::Invalid:
        return MediaPreflightIssue::InvalidLyrics;
    case MediaLyricCapability::EmbeddedTag:
        return searchCompanion(media, MediaPreflightIssue::MissingCdgWithTag);
    case MediaLyricCapability::None:
        if (row->cdgPairing == CdgPairing::Required) {
            return searchCompanion(media, MediaPreflightIssue::MissingCdg);
        }
        return MediaPreflightIssue::NoIssue;
    case MediaLyricCapability::TimedCompanion:
        break;
    }
    return MediaPreflightIssue::NoIssue;
}

MediaPreflightIssue mediaPreflightIssueForSong(const Song& song)
{
    return mediaPreflightIssueForSong(song, detail::mediaLyricCapabilityForSong(song));
}

MediaPreflightReport preflightSongs(std::span<const Song> songs, std::uint64_t maximum,
                                    const MediaLyricFunction& lyrics)
{
    MediaPreflightReport report;
    const std::size_t n = songs.size();
    report.checked = n;
    if (n == 0) {
        return report;
    }
    const unsigned workers = detail::preflightWorkerCount(n);
    std::vector<WorkerResult> results(workers);
    std::mutex failureMutex;
    std::exception_ptr failure;
    // Outlives the threads, which are joined at the end of the block.
    std::stop_source everyone;
    {
        std::vector<std::jthread> threads;
        threads.reserve(workers);
        for (unsigned k = 0; k < workers; ++k) {
            const std::size_t begin = static_cast<std::size_t>(std::uint64_t{n} * k / workers);
            const std::size_t end = static_cast<std::size_t>(std::uint64_t{n} * (k + 1) / workers);
            threads.emplace_back([&, k, begin, end](std::stop_token own) {
                try {
                    // Each worker stops on its own token or when a sibling failed.
                    std::stop_source combined;
                    std::stop_callback fromOwn(own, [&]() { combined.request_stop(); });
                    std::stop_callback fromAll(everyone.get_token(), [&]() { combined.request_stop(); });
                    runWorker(combined.get_token(), songs.subspan(begin, end - begin), maximum, lyrics,
                              results[k]);
                } catch (...) {
                    {
                        std::lock_guard<std::mutex> lock(failureMutex);
                        if (!failure) {
                            failure = std::current_exception();
                        }
                    }
                    everyone.request_stop();
                }
            });
        }
        // Joined here: a jthread left to its destructor would be asked to stop.
        for (std::jthread& thread : threads) {
            thread.join();
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    report.issues.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(maximum, n)));
    std::uint64_t total = 0;
    for (const WorkerResult& result : results) {
        total += result.issues;
        for (const MediaPreflightFinding& finding : result.findings) {
            if (report.issues.size() >= maximum) {
                break;
            }
            report.issues.push_back(finding);
        }
    }
    report.issueCount = report.issues.size();
    report.capped = report.issueCount < total;
    return report;
}

MediaPreflightReport preflightSongs(std::span<const Song> songs, std::uint64_t maximum)
{
    return preflightSongs(songs, maximum, {});
}

} // namespace fenk::core
