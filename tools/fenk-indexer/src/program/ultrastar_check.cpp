#include "ultrastar_check.h"

#include "core/lyrics/ultrastar_assets.h"

#include <exception>

namespace fenk_indexer::ultrastar {

std::optional<Song> inspect(const std::string& path)
{
    try {
        const fenk::core::UltraStarAssets assets = fenk::core::readUltraStarAssets(path, {});
        const auto& headers = assets.timeline.metadata;
        const auto title = headers.find("TITLE");
        const auto artist = headers.find("ARTIST");
        if (title == headers.end() || artist == headers.end()) {
            return std::nullopt;
        }
        return Song{title->second, artist->second, assets.audioPath.native()};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace fenk_indexer::ultrastar
