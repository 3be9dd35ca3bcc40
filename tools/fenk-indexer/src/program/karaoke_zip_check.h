#pragma once

#include <optional>
#include <string>

namespace fenk_indexer::karaoke_zip {

// Empty when the file is a well-formed karaoke archive (one MP3 and one
// CD+G member of the same name, within the playback limits); otherwise why
// not. Nothing is decompressed.
std::optional<std::string> inspect(const std::string& path);

}  // namespace fenk_indexer::karaoke_zip
