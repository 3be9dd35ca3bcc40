#pragma once

// The library song: what the media library, the media index cache and the
// session engine build, fill and read. A plain value type, copied and moved
// freely into search results, queue and history entries.

#include <cstdint>
#include <memory>
#include <string>

namespace fenk::core {

struct KaraokeZipIdentity;

struct Song {
    // The id the caller gives; 0 for a freshly built song. A folder scan and
    // the media index number the library 1..n in ascending order of `path`.
    std::int32_t id = 0;
    // UTF-8 bytes of the media file's absolute native path.
    std::string path;
    // Never empty for a song built from a file: the stem is the fallback.
    std::string title;
    std::string artist;
    // Lower-case extension without its dot ("mp3", "zip", ...), "ultrastar"
    // for an UltraStar song text, or empty when unknown.
    std::string format;
    // Absolute path of the CD+G companion; empty when there is none, and
    // never set for an UltraStar song or a karaoke ZIP.
    std::string cdgPath;
    // 1 to 3 upper-case ASCII letters or digits, or empty.
    std::string karaokeProvider;
    // Null unless the media file is a karaoke ZIP.
    std::shared_ptr<const KaraokeZipIdentity> archiveIdentity;
};

} // namespace fenk::core
