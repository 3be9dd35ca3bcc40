#include "scan.h"

#include "core/media/karaoke_provider.h"
#include "core/media/media_library_internal.h"
#include "core/text/unicode_fold.h"
#include "karaoke_provider.h"
#include "karaoke_zip_check.h"
#include "media_probe.h"
#include "output.h"
#include "ultrastar_check.h"
#include "utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <system_error>

namespace fenk_indexer {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kDepthLimit = 64;
constexpr std::uint64_t kDirectoryLimit = 100000;
constexpr std::uint64_t kEntryLimit = 1000000;
constexpr std::uint64_t kQueueLimit = 100000;
constexpr std::uint64_t kCandidateLimit = 500000;
constexpr std::uint64_t kCdgPackets = 300;

using Clock = std::chrono::steady_clock;

bool isUtf8(std::string_view text) { return utf8Check(text).ok; }

std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Text after the last dot of the name; none for a name without a dot or
// whose only dot leads it.
std::string_view extensionOf(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return {};
    }
    return name.substr(dot + 1);
}

std::string_view stemOf(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return name;
    }
    return name.substr(0, dot);
}

std::optional<media_capabilities::Row> capabilityRow(std::string_view extension)
{
    if (extension.empty() || !isUtf8(extension)) {
        return std::nullopt;
    }
    return media_capabilities::for_extension(extension);
}

// The media header test on the first bytes of a file without a known
// extension; a file that cannot be read is no media.
bool mediaHeader(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    std::string bytes(4096, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return fenk::core::media::isMp4FamilyBytes(bytes) ||
           media_header::mp3_prefix(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string trimmed(std::string_view text) { return std::string(fenk_tagloom::utf8::trimSpace(text)); }

// Metadata read without following a link; nothing for anything but a
// regular file, or when it cannot be read.
std::optional<std::uint64_t> regularFileSize(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

// Component by component, each as bytes, so "a/b" sorts before "a-b".
// Only the first differing byte decides: before it both paths have the same
// components, and at it a component that ends is a prefix of one that goes
// on. A path that is a prefix of the other sorts first, unless it ends in
// a name and all the other adds is one trailing separator, which adds no
// component.
bool componentOrder(const std::string& a, const std::string& b)
{
    const auto [ai, bi] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (bi == b.end()) {
        return false;
    }
    if (ai == a.end()) {
        return a.empty() || a.back() == '/' || std::string_view(b).substr(static_cast<std::size_t>(bi - b.begin())) != "/";
    }
    if (*ai == '/' || *bi == '/') {
        return *ai == '/';
    }
    return static_cast<unsigned char>(*ai) < static_cast<unsigned char>(*bi);
}

// Invalid sequences become U+FFFD.
std::string lossyUtf8(std::string_view bytes)
{
    std::string out;
    while (const auto fault = fenk_tagloom::utf8::findFault(bytes)) {
        out.append(bytes.substr(0, fault->index));
        out += "\xEF\xBF\xBD";
        const std::size_t skip = fault->length == 0 ? bytes.size() - fault->index : fault->length;
        bytes.remove_prefix(fault->index + skip);
    }
    out.append(bytes);
    return out;
}

struct CompanionKey {
    std::string folder;
    std::string key;
    auto operator<=>(const CompanionKey&) const = default;
};

// The status is made only when a line is due: most calls report nothing.
template <typename MakeStatus>
void progressIfDue(Clock::time_point& last, std::uint64_t percent, std::uint64_t processed, std::uint64_t total,
                   const MakeStatus& status)
{
    const Clock::time_point now = Clock::now();
    if (now - last >= std::chrono::milliseconds(200)) {
        report_progress(percent, processed, total, status());
        last = now;
    }
}

}  // namespace

TitleArtist split_artist_title(std::string_view name)
{
    const std::size_t at = name.find(" - ");
    if (at != std::string_view::npos) {
        std::string artist = trimmed(name.substr(0, at));
        std::string title = trimmed(name.substr(at + 3));
        if (!artist.empty() && !title.empty()) {
            return {std::move(artist), std::move(title)};
        }
    }
    return {std::string(), trimmed(name)};
}

Result<std::string> relative_utf8(const std::string& root, const std::string& path)
{
    const fs::path r(root);
    const fs::path p(path);
    auto ri = r.begin();
    auto pi = p.begin();
    for (; ri != r.end(); ++ri) {
        if (ri->empty()) {
            continue;
        }
        if (pi == p.end() || *ri != *pi) {
            return failure("prefix not found");
        }
        ++pi;
    }
    std::string out;
    for (; pi != p.end(); ++pi) {
        if (pi->empty()) {
            continue;
        }
        if (!out.empty()) {
            out += '/';
        }
        out += pi->native();
    }
    return lossyUtf8(out);
}

bool looks_like_cdg(const std::string& path, std::uint64_t size)
{
    const std::uint64_t packets = std::min<std::uint64_t>(size / 24, kCdgPackets);
    if (packets == 0) {
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    std::vector<std::uint8_t> bytes(packets * 24);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got < bytes.size()) {
        return false;
    }
    std::uint64_t cdg = 0;
    std::uint64_t known = 0;
    for (std::uint64_t i = 0; i < packets; ++i) {
        const std::uint8_t command = bytes[i * 24] & 0x3f;
        const std::uint8_t instruction = bytes[i * 24 + 1] & 0x3f;
        if (command == 9) {
            ++cdg;
            switch (instruction) {
            case 1: case 2: case 6: case 20: case 24: case 30: case 31: case 38: ++known; break;
            default: break;
            }
        }
    }
    return cdg > 0 && known > 0 && 2 * cdg >= packets && 3 * known >= cdg;
}

Result<ScanOutput> scan_tracks(const std::string& root, std::uint64_t folderIndex, std::uint64_t folderCount,
                               std::uint64_t processedBase, resource::Reservation& reservation)
{
    const std::uint64_t base = folderIndex * 70 / folderCount;
    const std::string folderText = std::to_string(folderIndex + 1) + " of " + std::to_string(folderCount);
    Clock::time_point last = Clock::now();
    report_progress(base, processedBase, 0, "Scanning folder " + folderText + ": " + root);

    ScanOutput output;
    std::deque<std::pair<std::string, std::uint64_t>> queue;
    std::vector<std::string> candidates;
    std::map<CompanionKey, std::optional<std::string>> companions;
    std::uint64_t directories = 0;
    std::uint64_t entries = 0;
    std::error_code ec;
    if (auto charged = reservation.charge(2 * root.size() + 64); !charged.ok()) {
        return charged.error();
    }
    queue.emplace_back(root, 0);
    while (!queue.empty()) {
        auto [dir, depth] = std::move(queue.front());
        queue.pop_front();
        if (depth > kDepthLimit) {
            return failure("Media folder nesting exceeded the safe depth limit: " + dir);
        }
        if (directories >= kDirectoryLimit) {
            return failure("Media folder exceeded the safe directory limit");
        }
        ++directories;
        fs::directory_iterator it(dir, ec);
        if (ec) {
            return failure(ec.message());
        }
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) {
                return failure(ec.message());
            }
            if (++entries > kEntryLimit) {
                return failure("Media folder exceeded the safe entry limit");
            }
            progressIfDue(last, base + (entries * 20 / (entries + 5000)) / folderCount,
                          candidates.size() + processedBase, 0,
                          [&] {
                              return "Scanning folder " + folderText + " \u00b7 " + std::to_string(entries) +
                                     " entries checked";
                          });
            const fs::file_status st = it->symlink_status(ec);
            if (ec) {
                return failure(ec.message());
            }
            if (fs::is_symlink(st)) {
                continue;
            }
            const std::string path = it->path().native();
            const std::string name = it->path().filename().native();
            if (fs::is_directory(st)) {
                if (!isUtf8(name)) {
                    ++output.skippedNames;
                    continue;
                }
                if (auto ok = resource::field(path); !ok.ok()) {
                    return ok.error();
                }
                if (auto charged = reservation.charge(2 * path.size() + 64); !charged.ok()) {
                    return charged.error();
                }
                if (queue.size() >= kQueueLimit) {
                    return resource::bound_error();
                }
                queue.emplace_back(path, depth + 1);
                continue;
            }
            if (!fs::is_regular_file(st) || !regularFileSize(path)) {
                continue;
            }
            const std::string_view extension = extensionOf(name);
            const std::optional<media_capabilities::Row> row = capabilityRow(extension);
            bool media = false;
            if (!row) {
                media = mediaHeader(path);
            } else if (row->inspection == 1) {
                media = !karaoke_zip::inspect(path);
            } else if (row->inspection == 2) {
                media = ultrastar::inspect(path).has_value();
            } else {
                media = true;
            }
            if (media) {
                if (candidates.size() + processedBase > kCandidateLimit - 1) {
                    return resource::bound_error();
                }
                if (!isUtf8(name)) {
                    ++output.skippedNames;
                    continue;
                }
                if (auto ok = resource::field(path); !ok.ok()) {
                    return ok.error();
                }
                if (auto charged = reservation.charge(2 * path.size() + 48); !charged.ok()) {
                    return charged.error();
                }
                candidates.push_back(path);
                continue;
            }
            const std::optional<std::uint64_t> size = regularFileSize(path);
            if (!size) {
                continue;
            }
            const bool cdgName = extension.size() == 3 && lowerAscii(extension) == "cdg";
            if (!cdgName && !(*size > 0 && *size % 24 == 0 && looks_like_cdg(path, *size))) {
                continue;
            }
            if (!isUtf8(name)) {
                ++output.skippedNames;
                continue;
            }
            if (auto ok = resource::field(path); !ok.ok()) {
                return ok.error();
            }
            if (auto charged = reservation.charge(4 * path.size() + 256); !charged.ok()) {
                return charged.error();
            }
            CompanionKey key{dir, fenk::core::companionNameKey(stemOf(name))};
            auto [slot, inserted] = companions.emplace(std::move(key), path);
            if (!inserted) {
                slot->second.reset();
            }
        }
        if (ec) {
            return failure(ec.message());
        }
    }

    std::stable_sort(candidates.begin(), candidates.end(), componentOrder);
    if (auto charged = reservation.charge(128 * candidates.size()); !charged.ok()) {
        return charged.error();
    }
    output.tracks.reserve(candidates.size());
    const std::uint64_t metadataBase = base + 20 / folderCount;
    const std::string metadataStatus = "Reading song metadata \u00b7 folder " + folderText;
    const std::uint64_t total = candidates.size() + processedBase;
    report_progress(metadataBase, processedBase, total, metadataStatus);
    for (const std::string& path : candidates) {
        const fs::path p(path);
        const std::string name = p.filename().native();
        const std::string_view stem = stemOf(name);
        ScanTrack track;
        track.ordinal = static_cast<std::uint32_t>(output.tracks.size());
        const fenk::core::KaraokeProviderParts named = fenk::core::karaokeProviderFilenameParts(stem);
        const std::string& nameCode = named.code;
        TitleArtist parts = split_artist_title(named.remainingName);
        track.artist = std::move(parts.artist);
        track.title = std::move(parts.title);
        if (lowerAscii(extensionOf(name)) == "txt") {
            // Checked again: the text may have changed since the walk.
            const std::optional<ultrastar::Song> song = ultrastar::inspect(path);
            if (!song) {
                continue;
            }
            track.title = song->title;
            track.artist = song->artist;
        }
        const karaoke_provider::Outcome tag = karaoke_provider::read(path);
        switch (tag.kind) {
        case karaoke_provider::Kind::NoRecord: track.provider = nameCode; break;
        case karaoke_provider::Kind::Code: track.provider = tag.code; break;
        case karaoke_provider::Kind::Rejected: break;
        }
        progressIfDue(last,
                      metadataBase + (output.tracks.size() * 50 / std::max<std::size_t>(candidates.size(), 1)) /
                                         folderCount,
                      output.tracks.size() + processedBase, total, [&] { return metadataStatus; });
        if (auto charged = reservation.charge(4 * path.size() +
                                              2 * (track.title.size() + track.artist.size() + track.provider.size()));
            !charged.ok()) {
            return charged.error();
        }
        auto rel = relative_utf8(root, path);
        if (!rel.ok()) {
            return rel.error();
        }
        track.media_rel = std::move(rel.value());
        const std::optional<media_capabilities::Row> row = capabilityRow(extensionOf(name));
        if (!row || row->companion != 2) {
            const auto found = companions.find(CompanionKey{p.parent_path().native(), fenk::core::companionNameKey(stem)});
            if (found != companions.end() && found->second) {
                auto cdg = relative_utf8(root, *found->second);
                if (!cdg.ok()) {
                    return cdg.error();
                }
                track.cdg_rel = std::move(cdg.value());
            }
        }
        output.tracks.push_back(std::move(track));
    }
    return output;
}

}  // namespace fenk_indexer
