#include "core/media/media_library.h"

#include "core/media/media_library_internal.h"
#include "core/text/text_normalization.h"
#include "core/text/unicode_fold.h"

#include <optional>
#include <system_error>

namespace fenk::core {
namespace {

namespace fs = std::filesystem;

// A folder larger than this is not searched to the end: the search gives up
// rather than stall the caller on a huge or hostile folder.
constexpr int kCompanionSearchEntries = 10000;

bool isCandidate(const fs::directory_entry& entry, const std::string& mediaKey)
{
    const fs::path& path = entry.path();
    if (companionNameKey(pathToUtf8(path.stem())) != mediaKey) {
        return false;
    }
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::is_regular_file(status)) {
        return false;
    }
    return media::isCdgExtension(path) || media::isCdgFile(path);
}

} // namespace

namespace media {

std::string folderPairingKey(const fs::path& path)
{
    std::string key = pathToUtf8(path.parent_path());
    key += '\0';
    key += companionNameKey(pathToUtf8(path.stem()));
    return key;
}

} // namespace media

CdgCompanionLookup findCdgCompanion(const fs::path& mediaPath, const std::function<bool()>& cancel)
{
    const std::string extension = media::lowerExtension(mediaPath);
    if (extension == ".zip" || extension == ".txt") {
        return {CdgCompanionStatus::NotFound, {}};
    }
    const std::string mediaKey = companionNameKey(pathToUtf8(mediaPath.stem()));
    std::error_code error;
    fs::directory_iterator entries(mediaPath.parent_path(), error);
    if (error) {
        return {CdgCompanionStatus::LookupFailed, {}};
    }
    int budget = kCompanionSearchEntries + 1;
    std::optional<fs::path> found;
    for (const fs::directory_iterator end; entries != end;) {
        if (cancel && cancel()) {
            return {CdgCompanionStatus::LookupFailed, {}};
        }
        if (--budget == 0) {
            return {CdgCompanionStatus::LookupFailed, {}};
        }
        if (isCandidate(*entries, mediaKey)) {
            if (found) {
                return {CdgCompanionStatus::Ambiguous, {}};
            }
            found = entries->path();
        }
        entries.increment(error);
        if (error) {
            return {CdgCompanionStatus::LookupFailed, {}};
        }
    }
    if (!found) {
        return {CdgCompanionStatus::NotFound, {}};
    }
    const fs::path canonical = fs::canonical(*found, error);
    return {CdgCompanionStatus::Found, pathToUtf8(error ? *found : canonical)};
}

std::string pairedCdgPath(const fs::path& mediaPath)
{
    CdgCompanionLookup lookup = findCdgCompanion(mediaPath, {});
    return lookup.status == CdgCompanionStatus::Found ? std::move(lookup.path) : std::string();
}

std::string resolvedCdgPath(const Song& song)
{
    if (!song.cdgPath.empty()) {
        return song.cdgPath;
    }
    return pairedCdgPath(pathFromUtf8(song.path));
}

std::string expectedCdgPath(const fs::path& path)
{
    fs::path cdg = path;
    cdg.replace_extension(".cdg");
    return pathToUtf8(cdg);
}

} // namespace fenk::core
