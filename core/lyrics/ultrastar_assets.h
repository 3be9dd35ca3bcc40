#pragma once

// An UltraStar song folder turned into what playback needs: the parsed song
// text, the verified audio file and the text itself. Song folders come from
// anywhere, so the text is read with a size limit and the audio reference is
// walked one component at a time below the song folder without ever
// following a symbolic link.

#include "core/lyrics/lyric_timeline.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace fenk::core {

struct UltraStarAssets {
    LyricTimeline timeline; // metadata holds the headers, audioReference the name as written
    std::filesystem::path audioPath; // canonical path of the audio file that was checked
    std::string text;                // the song text as read
};

// Calling thread only; `cancelled` (may be empty) is asked between steps and
// stops the read with "UltraStar preparation cancelled" when it answers true.
// Throws std::invalid_argument with this module's messages or the parser's,
// or std::filesystem::filesystem_error from the size and canonical-path
// queries. No file is changed.
UltraStarAssets readUltraStarAssets(const std::filesystem::path& textPath,
                                    const std::function<bool()>& cancelled);

namespace detail {

struct UltraStarAudioFile {
    std::filesystem::path path; // where the opened file lies now
    std::uint64_t sizeBytes = 0;
    bool readable = false; // the file could be opened for reading
};

// Walks `reference` ('/' or '\' between components) below the directory open
// as `folderFd`, opening each step relative to the previous one with
// O_NOFOLLOW, so no symbolic link is ever followed, even one swapped in during
// the walk. `folderPath` is the folder's canonical path. Throws
// std::invalid_argument "UltraStar audio cannot traverse symlinks",
// "UltraStar audio is missing" (the end is not a regular file) or "UltraStar
// audio escapes song directory" (".." above the folder).
UltraStarAudioFile openUltraStarAudio(int folderFd, const std::filesystem::path& folderPath,
                                      std::string_view reference,
                                      const std::function<bool()>& cancelled);

} // namespace detail

} // namespace fenk::core
