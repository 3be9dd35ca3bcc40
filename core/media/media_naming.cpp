#include "core/media/media_library.h"

#include "core/primitives/boundary_primitives.h"
#include "core/media/karaoke_provider.h"
#include "core/media/media_library_internal.h"
#include "core/text/text_normalization.h"

#include <system_error>

namespace fenk::core {
namespace {

namespace fs = std::filesystem;

bool isUnsupportedNameByte(unsigned char c)
{
    switch (c) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '\\':
    case '|':
    case '?':
    case '*':
        return true;
    default:
        return c < 0x20 || c == 0x7F;
    }
}

// Separators that split a name into any number of parts.
constexpr std::string_view kPartSeparators[] = {" - ", " -- ", " / ", " | "};
// Separators used only when the name splits into exactly two parts.
constexpr std::string_view kPairSeparators[] = {"_", "-"};

bool isEmpty(const media::ParsedName& name)
{
    return name.artist.empty() && name.title.empty();
}

struct NameSource {
    std::string full;
    std::string stem;
};

// Steps shared by every builder once the media path and the stem are known.
Song buildSong(std::int32_t id, const fs::path& media, const NameSource& source, bool ultraStar)
{
    const KaraokeProviderParts parts = karaokeProviderFilenameParts(source.stem);
    const media::SongMetadataSidecar sidecar = media::readSongMetadataSidecar(media, source.full);
    media::ParsedName name = media::mergeMetadataSidecar(media::parseSongName(parts.remainingName), sidecar);
    std::string format = media::mediaFormatFromPath(media);
    if (ultraStar) {
        name = media::ultraStarTitleArtist(media);
        format = "ultrastar";
    }
    Song song;
    song.id = id;
    song.path = source.full;
    song.title = name.title.empty() ? source.stem : name.title;
    song.artist = std::move(name.artist);
    song.format = std::move(format);
    song.karaokeProvider = parts.code;
    song.archiveIdentity = media::archiveIdentityFromPath(media);
    return song;
}

} // namespace

namespace media {

std::string trim(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            c = ' ';
        }
    }
    const std::size_t begin = out.find_first_not_of(' ');
    if (begin == std::string::npos) {
        return {};
    }
    const std::size_t end = out.find_last_not_of(' ');
    return out.substr(begin, end - begin + 1);
}

std::string collapseUnsupportedMediaSetCharacters(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (isUnsupportedNameByte(static_cast<unsigned char>(c))) {
            c = ' ';
        }
    }
    out = trim(out);
    detail::boundary::spaces(out);
    return out;
}

ParsedName collapseUnsupportedMediaSetCharacters(const ParsedName& name)
{
    return {collapseUnsupportedMediaSetCharacters(name.artist),
            collapseUnsupportedMediaSetCharacters(name.title)};
}

std::vector<std::string> splitBySeparator(std::string_view text, std::string_view separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(trim(text.substr(start)));
            return parts;
        }
        parts.push_back(trim(text.substr(start, at - start)));
        start = at + separator.size();
    }
}

ParsedName parsedFromParts(const std::vector<std::string>& parts, std::string_view separator)
{
    if (parts.size() < 2) {
        return {};
    }
    std::size_t artistIndex = 0;
    if (parts.size() > 2 && detail::boundary::catalog(trim(parts[0]))) {
        artistIndex = 1;
    }
    std::string title;
    for (std::size_t i = artistIndex + 1; i < parts.size(); ++i) {
        if (parts[i].empty()) {
            continue;
        }
        if (!title.empty()) {
            title += separator;
        }
        title += parts[i];
    }
    ParsedName name{trim(parts[artistIndex]), trim(title)};
    if (name.artist.empty() || name.title.empty()) {
        return {};
    }
    return name;
}

ParsedName parseSongName(std::string_view raw)
{
    const std::string name = trim(raw);
    if (name.empty()) {
        return {};
    }
    ParsedName parsed;
    for (std::string_view separator : kPartSeparators) {
        parsed = parsedFromParts(splitBySeparator(name, separator), separator);
        if (!isEmpty(parsed)) {
            return collapseUnsupportedMediaSetCharacters(parsed);
        }
    }
    if (name.size() > 3) {
        const std::size_t at = detail::lower(name).find(" by ");
        if (at != std::string::npos) {
            parsed = {trim(std::string_view(name).substr(at + 4)), trim(std::string_view(name).substr(0, at))};
            if (!parsed.artist.empty() && !parsed.title.empty()) {
                return collapseUnsupportedMediaSetCharacters(parsed);
            }
        }
    }
    for (std::string_view separator : kPairSeparators) {
        const std::vector<std::string> parts = splitBySeparator(name, separator);
        if (parts.size() != 2) {
            continue;
        }
        parsed = parsedFromParts(parts, separator);
        if (!isEmpty(parsed)) {
            return collapseUnsupportedMediaSetCharacters(parsed);
        }
    }
    return collapseUnsupportedMediaSetCharacters(ParsedName{{}, name});
}

} // namespace media

Song songFromKnownMediaPaths(std::int32_t id, const fs::path& mediaPath, const fs::path& cdgPath)
{
    const fs::path media = mediaPath.lexically_normal();
    const NameSource source{pathToUtf8(media), pathToUtf8(media.stem())};
    const bool ultraStar = media::lowerExtension(media) == ".txt";
    Song song = buildSong(id, media, source, ultraStar);
    if (!ultraStar && !cdgPath.empty()) {
        song.cdgPath = pathToUtf8(cdgPath.lexically_normal());
    }
    return song;
}

Song songFromPath(std::int32_t id, const fs::path& path, bool resolveCdg)
{
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(path, error);
    if (error) {
        resolved = path;
    }
    // The name comes from the path as given, with a backslash counted as a
    // separator too: names copied from other systems keep their last part.
    const std::string generic = genericPathToUtf8(path);
    std::string name = generic.substr(detail::boundary::basename(generic));
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot != 0) {
        name.resize(dot);
    }
    const bool ultraStar = media::lowerExtension(resolved) == ".txt";
    Song song = buildSong(id, resolved, NameSource{pathToUtf8(resolved), name}, ultraStar);
    if (resolveCdg && !ultraStar) {
        song.cdgPath = pairedCdgPath(resolved);
    }
    return song;
}

Song songFromPathAssumingCdgPair(std::int32_t id, const fs::path& mediaPath)
{
    return songFromKnownMediaPaths(id, mediaPath, pathFromUtf8(expectedCdgPath(mediaPath)));
}

std::shared_ptr<const KaraokeZipIdentity> karaokeZipIdentityForPath(const fs::path& path)
{
    return media::archiveIdentityFromPath(path);
}

} // namespace fenk::core
