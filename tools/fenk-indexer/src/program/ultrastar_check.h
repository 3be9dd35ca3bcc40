#pragma once

#include <optional>
#include <string>

namespace fenk_indexer::ultrastar {

struct Song {
    std::string title;
    std::string artist;
    std::string audioPath;
};

// The song's header title and artist when the core's UltraStar reader takes
// the text and its audio file; nothing when it refuses them.
std::optional<Song> inspect(const std::string& path);

}  // namespace fenk_indexer::ultrastar
