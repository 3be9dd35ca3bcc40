#pragma once

#include "resource.h"
#include "result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fenk_indexer {

// One media item found by the scan; paths are relative to its media root.
struct ScanTrack {
    std::uint32_t ordinal = 0;
    std::string media_rel;
    std::string cdg_rel;
    std::string artist;
    std::string title;
    std::string provider;
};

struct ScanOutput {
    std::vector<ScanTrack> tracks;
    // File and folder names that are not UTF-8 text: left out and counted,
    // so one odd name does not cost the whole library.
    std::uint64_t skippedNames = 0;
};

Result<ScanOutput> scan_tracks(const std::string& root, std::uint64_t folderIndex, std::uint64_t folderCount,
                               std::uint64_t processedBase, resource::Reservation& reservation);

// The path relative to the root, "/"-separated. A backslash is an ordinary
// byte of a Linux file name and is kept.
Result<std::string> relative_utf8(const std::string& root, const std::string& path);

// The CD+G packet test over the first packets of a file.
bool looks_like_cdg(const std::string& path, std::uint64_t size);

struct TitleArtist {
    std::string artist;
    std::string title;
};
TitleArtist split_artist_title(std::string_view name);

}  // namespace fenk_indexer
