#include "build.h"

#include "core/media/karaoke_provider.h"
#include "core/text/unicode_fold.h"
#include "generation.h"
#include "index.h"
#include "keymap.h"
#include "output.h"
#include "resource.h"
#include "scan.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <locale>
#include <map>
#include <system_error>

namespace fenk_indexer {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kRootLimit = 64;
constexpr std::uint64_t kTrackLimit = 500000;
constexpr std::uint64_t kTextTotal = 268435456;
constexpr std::uint64_t kKeyBytes = 65536;
constexpr std::uint64_t kKeyLimit = 16000000;
constexpr std::uint64_t kPostingLimit = 32000000;
constexpr std::uint64_t kKeyPostingLimit = 500000;
constexpr std::uint64_t kEstimateLimit = 536870912;
constexpr std::uint64_t kFstLimit = 67108864;
constexpr std::uint64_t kManifestLimit = 1048576;

double millisSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<std::string> sortedTokens(std::string_view text)
{
    const std::string normalized = normalize(text);
    std::vector<std::string> tokens;
    for (std::size_t begin = 0; begin < normalized.size();) {
        const std::size_t end = std::min(normalized.find(' ', begin), normalized.size());
        tokens.emplace_back(normalized, begin, end - begin);
        begin = end + 1;
    }
    std::sort(tokens.begin(), tokens.end());
    tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
    return tokens;
}

std::string joinedTokens(const std::vector<std::string>& tokens)
{
    std::string out;
    for (const std::string& token : tokens) {
        if (!out.empty()) {
            out += ' ';
        }
        out += token;
    }
    return out;
}

std::vector<std::string> tokenPairs(const std::vector<std::string>& tokens)
{
    std::vector<std::string> pairs;
    if (tokens.size() < 2 || tokens.size() > 8) {
        return pairs;
    }
    pairs.reserve(tokens.size() * (tokens.size() - 1) / 2);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        for (std::size_t j = i + 1; j < tokens.size(); ++j) {
            std::string& pair = pairs.emplace_back();
            pair.reserve(tokens[i].size() + 1 + tokens[j].size());
            pair.append(tokens[i]).append(1, ' ').append(tokens[j]);
        }
    }
    return pairs;
}

// The sorted token key and the pair keys of one text, from one split.
void addTokenKeys(std::vector<std::string>& keys, std::string_view text)
{
    const std::vector<std::string> tokens = sortedTokens(text);
    keys.push_back(joinedTokens(tokens));
    for (std::string& pair : tokenPairs(tokens)) {
        keys.push_back(std::move(pair));
    }
}

// Decimal digits without the stream's locale machinery; the bytes are the
// same as a classic-locale insertion.
void putDecimal(std::ostream& out, std::uint64_t value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.write(digits, end - digits);
}

IndexError streamFailure() { return failure(std::strerror(errno != 0 ? errno : EIO)); }

Status writeText(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return streamFailure();
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) {
        return streamFailure();
    }
    return okStatus();
}

std::string fileStem(const std::string& path)
{
    const std::string name = fs::path(path).filename().native();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return name;
    }
    return name.substr(0, dot);
}

}  // namespace

std::string sorted_token_key(std::string_view text) { return joinedTokens(sortedTokens(text)); }

std::vector<std::string> sorted_token_pair_keys(std::string_view text) { return tokenPairs(sortedTokens(text)); }

Status add_key(KeyTable& table, resource::Reservation& reservation, const std::string& key, std::uint32_t ordinal)
{
    if (key.size() <= 1) {
        return okStatus();
    }
    if (key.size() > kKeyBytes) {
        return resource::bound_error();
    }
    auto found = table.keys.find(key);
    const bool fresh = found == table.keys.end();
    if (!fresh && found->second.back() == ordinal) {
        return okStatus();
    }
    if ((fresh && table.keys.size() >= kKeyLimit) || table.postings >= kPostingLimit ||
        (!fresh && found->second.size() >= kKeyPostingLimit)) {
        return resource::bound_error();
    }
    const std::uint64_t estimate = table.estimate + (fresh ? key.size() + 8 : 7);
    if (estimate > kEstimateLimit) {
        return resource::bound_error();
    }
    if (auto charged = reservation.charge(fresh ? 136 + 2 * key.size() : 8); !charged.ok()) {
        return charged.error();
    }
    if (fresh) {
        found = table.keys.emplace(key, std::vector<std::uint32_t>()).first;
    }
    found->second.push_back(ordinal);
    table.estimate = estimate;
    ++table.postings;
    return okStatus();
}

Result<BuildOutput> build_index(const std::vector<std::string>& roots, const std::string& out)
{
    if (roots.empty()) {
        return failure("at least one --media-root is required");
    }
    if (roots.size() > kRootLimit) {
        return resource::bound_error();
    }
    resource::Reservation reservation(resource::kIndexReservationBytes, resource::kProcessReservationBytes);
    if (auto charged = reservation.charge(134217728); !charged.ok()) {
        return charged.error();
    }
    std::vector<std::string> canonical;
    for (const std::string& root : roots) {
        std::error_code ec;
        const fs::path path = fs::canonical(root, ec);
        if (ec) {
            return failure(ec.message());
        }
        canonical.push_back(path.native());
    }
    std::sort(canonical.begin(), canonical.end());
    canonical.erase(std::unique(canonical.begin(), canonical.end()), canonical.end());

    BuildOutput result;
    const Clock::time_point scanStart = Clock::now();
    std::map<std::string, ScanTrack> merged;
    std::uint64_t textTotal = 0;
    for (std::size_t p = 0; p < canonical.size(); ++p) {
        const std::string& root = canonical[p];
        if (!utf8Check(root).ok) {
            return failure("invalid UTF-8 root");
        }
        if (auto ok = resource::field(root); !ok.ok()) {
            return ok.error();
        }
        auto scanned = scan_tracks(root, p, canonical.size(), merged.size(), reservation);
        if (!scanned.ok()) {
            return scanned.error();
        }
        result.skippedNames += scanned.value().skippedNames;
        for (ScanTrack& track : scanned.value().tracks) {
            auto media = resource::joined_path(root, track.media_rel);
            if (!media.ok()) {
                return media.error();
            }
            auto cdg = resource::joined_path(root, track.cdg_rel);
            if (!cdg.ok()) {
                return cdg.error();
            }
            track.media_rel = std::move(media.value());
            track.cdg_rel = std::move(cdg.value());
            if (merged.count(track.media_rel) != 0) {
                continue;
            }
            for (const std::string* text :
                 {&track.media_rel, &track.cdg_rel, &track.artist, &track.title, &track.provider}) {
                auto len = resource::encoded_len(*text);
                if (!len.ok()) {
                    return len.error();
                }
                textTotal += len.value();
            }
            textTotal += 16;
            if (textTotal > kTextTotal || merged.size() >= kTrackLimit) {
                return resource::bound_error();
            }
            if (auto charged = reservation.charge(384 + 2 * track.media_rel.size()); !charged.ok()) {
                return charged.error();
            }
            std::string key = track.media_rel;
            merged.emplace(std::move(key), std::move(track));
        }
    }
    std::vector<ScanTrack> tracks;
    tracks.reserve(merged.size());
    for (auto& [path, track] : merged) {
        track.ordinal = static_cast<std::uint32_t>(tracks.size());
        tracks.push_back(std::move(track));
    }
    result.scanMs = millisSince(scanStart);

    const Clock::time_point buildStart = Clock::now();
    const std::uint64_t n = tracks.size();
    const std::string buildStatus = "Building search index";
    report_progress(70, n, n, buildStatus);
    Clock::time_point last = buildStart;
    KeyTable table;
    std::vector<std::string> keys;
    for (const ScanTrack& track : tracks) {
        if (Clock::now() - last >= std::chrono::milliseconds(200)) {
            report_progress(70 + 15 * track.ordinal / n, track.ordinal, n, buildStatus);
            last = Clock::now();
        }
        keys.clear();
        keys.push_back(normalize(track.title));
        if (!track.provider.empty()) {
            keys.push_back(normalize(track.provider));
            for (const fenk::core::KaraokeProvider& entry : fenk::core::karaokeProviderCatalog) {
                if (entry.code == track.provider) {
                    keys.push_back(normalize(entry.name));
                }
            }
        }
        if (!track.artist.empty()) {
            const std::string a = track.artist + " " + track.title;
            const std::string b = track.title + " " + track.artist;
            keys.push_back(normalize(a));
            keys.push_back(normalize(b));
            addTokenKeys(keys, a);
        }
        const std::string stem = fileStem(track.media_rel);
        keys.push_back(normalize(stem));
        addTokenKeys(keys, stem);
        for (const std::string& key : keys) {
            if (auto added = add_key(table, reservation, key, track.ordinal); !added.ok()) {
                return added.error();
            }
        }
    }

    report_progress(85, n, n, "Saving song table");
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) {
        return failure(ec.message());
    }
    {
        // Rows go out through the stream's own small buffer: the table is
        // never held whole in memory.
        std::ofstream table(fs::path(out) / kTracksFile, std::ios::binary | std::ios::trunc);
        if (!table) {
            return streamFailure();
        }
        table.imbue(std::locale::classic());
        table << kTrackHeader6 << '\n';
        for (const ScanTrack& track : tracks) {
            table << track.ordinal << '\t' << tsv_escape(track.media_rel) << '\t' << tsv_escape(track.cdg_rel) << '\t'
                  << tsv_escape(track.artist) << '\t' << tsv_escape(track.title) << '\t'
                  << tsv_escape(track.provider) << '\n';
        }
        table.flush();
        if (!table) {
            return streamFailure();
        }
    }

    report_progress(90, n, n, "Saving search index");
    KeyMapBuilder builder;
    {
        std::ofstream postings(fs::path(out) / kPostingsFile, std::ios::binary | std::ios::trunc);
        if (!postings) {
            return streamFailure();
        }
        postings.imbue(std::locale::classic());
        std::uint64_t k = 0;
        // The key map and the posting table need the keys in byte order.
        std::vector<const KeyTable::Keys::value_type*> ordered;
        ordered.reserve(table.keys.size());
        for (const auto& entry : table.keys) {
            ordered.push_back(&entry);
        }
        std::sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
        for (const auto* entry : ordered) {
            const std::string& key = entry->first;
            const std::vector<std::uint32_t>& ordinals = entry->second;
            if (auto inserted = builder.insert(key, k++); !inserted.ok()) {
                return inserted.error();
            }
            postings << key;
            for (const std::uint32_t ordinal : ordinals) {
                postings.put('\t');
                putDecimal(postings, ordinal);
            }
            postings << '\n';
        }
        postings.flush();
        if (!postings) {
            return streamFailure();
        }
    }
    const std::vector<std::uint8_t> fst = builder.finish();
    if (fst.size() > kFstLimit) {
        return resource::bound_error();
    }
    if (auto written = writeText(fs::path(out) / kKeysFile, std::string(fst.begin(), fst.end())); !written.ok()) {
        return written.error();
    }
    result.tracks = n;
    result.keys = table.keys.size();
    result.indexBytes = fst.size();
    result.buildMs = millisSince(buildStart);

    const auto since = std::chrono::system_clock::now().time_since_epoch();
    if (since.count() < 0) {
        return failure("system clock is before the Unix epoch");
    }
    const auto createdUnix = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    std::string rootsText;
    for (const std::string& root : canonical) {
        if (!rootsText.empty()) {
            rootsText += ", ";
        }
        rootsText += "\"" + json_escape(root) + "\"";
    }
    const std::string manifest =
        "{\n  \"schema\": \"" + std::string(kIndexSchema) + "\",\n  \"companionPolicy\": \"" +
        std::string(fenk::core::companionMatchingPolicy) +
        "\",\n  \"zipMemberLimits\": {\"audioBytes\": 268435456, \"graphicsBytes\": 67108864},\n  \"mediaRoot\": \"" +
        json_escape(canonical.front()) + "\",\n  \"mediaRoots\": [" + rootsText + "],\n  \"tracks\": " +
        std::to_string(result.tracks) + ",\n  \"keys\": " + std::to_string(result.keys) +
        ",\n  \"indexBytes\": " + std::to_string(result.indexBytes) + ",\n  \"scanMs\": " + fixed(result.scanMs, 6) +
        ",\n  \"buildMs\": " + fixed(result.buildMs, 6) + ",\n  \"createdUnix\": " + std::to_string(createdUnix) +
        "\n}\n";
    if (manifest.size() > kManifestLimit) {
        return resource::bound_error();
    }
    if (auto written = writeText(fs::path(out) / kManifestFile, manifest); !written.ok()) {
        return written.error();
    }
    return result;
}

}  // namespace fenk_indexer
