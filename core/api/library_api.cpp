// The library and song family: songs read by library index, id and path,
// songs added one at a time from a media path, played performances restored
// from a media path, and folder scans. Every change of the library resets
// the query state, so that no kept library index outlives its library.

#include "core/api/core_handle.h"

#include "core/media/karaoke_provider.h"
#include "core/media/media_library.h"
#include "core/text/text_normalization.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>

using fenk::core::detail::coreCall;

namespace {

using fenk::core::Song;
using fenk::core::boundedExternalPathString;
using fenk::core::detail::bounded_c_string;
using fenk::core::detail::kCoreTextLimitBytes;
using fenk::core::detail::kNeutralText;
using fenk::core::detail::kPathInputRefused;
using fenk::core::detail::kTextInputRefused;
using fenk::core::detail::store_core_string;

constexpr const char* kMediaScanFailed = "Media scan failed";

const Song* songAt(const fenk_core& core, int index) noexcept
{
    const auto songs = core.session.songs();
    if (index < 0 || static_cast<std::size_t>(index) >= songs.size()) {
        return nullptr;
    }
    return &songs[static_cast<std::size_t>(index)];
}

const char* songText(fenk_core* core, int index, std::string Song::*text) noexcept
{
    return coreCall(core, static_cast<const char*>(kNeutralText), [&](fenk_core& c) -> const char* {
        const Song* song = songAt(c, index);
        return song ? store_core_string(song->*text) : kNeutralText;
    });
}

// Only TAB, LF, CR and space count as white space for the overrides.
std::string_view trimOverride(std::string_view text) noexcept
{
    const auto blank = [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The provider argument's normalised code, empty for an empty (or null)
// text; absent when it is unreadable or names no code.
std::optional<std::string> providerArgument(const char* provider)
{
    const std::optional<std::string_view> text = bounded_c_string(provider, kCoreTextLimitBytes);
    if (!text) {
        return std::nullopt;
    }
    if (text->empty()) {
        return std::string();
    }
    std::string code = fenk::core::normalizeKaraokeProvider(*text);
    if (code.empty()) {
        return std::nullopt;
    }
    return code;
}

void setError(fenk_core& core, const char* text)
{
    std::lock_guard lock(core.apiMutex);
    core.lastError = text;
}

} // namespace

extern "C" {

int fenk_song_count(fenk_core* core)
{
    return coreCall(core, 0, [](fenk_core& c) {
        return static_cast<int>(std::min<std::size_t>(c.session.songs().size(), 2147483647));
    });
}

int fenk_song_id(fenk_core* core, int index)
{
    return coreCall(core, 0, [&](fenk_core& c) {
        const Song* song = songAt(c, index);
        return song ? static_cast<int>(song->id) : 0;
    });
}

const char* fenk_song_title(fenk_core* core, int index)
{
    return songText(core, index, &Song::title);
}

const char* fenk_song_artist(fenk_core* core, int index)
{
    return songText(core, index, &Song::artist);
}

const char* fenk_song_path(fenk_core* core, int index)
{
    return songText(core, index, &Song::path);
}

const char* fenk_song_format(fenk_core* core, int index)
{
    return songText(core, index, &Song::format);
}

const char* fenk_song_cdg_path(fenk_core* core, int index)
{
    return songText(core, index, &Song::cdgPath);
}

const char* fenk_song_provider(fenk_core* core, int index)
{
    return songText(core, index, &Song::karaokeProvider);
}

int fenk_song_index_by_id(fenk_core* core, int songId)
{
    if (core == nullptr || songId <= 0) {
        return -1;
    }
    return coreCall(core, -1, [&](fenk_core& c) {
        const Song* song = c.session.findSong(songId);
        return song ? static_cast<int>(song - c.session.songs().data()) : -1;
    });
}

int fenk_song_id_for_path(fenk_core* core, const char* path)
{
    if (core == nullptr || path == nullptr) {
        return 0;
    }
    const std::optional<std::string_view> text = boundedExternalPathString(path);
    if (!text) {
        return 0;
    }
    return coreCall(core, 0, [&](fenk_core& c) {
        const Song* song = c.session.findSongByPath(*text);
        return song ? static_cast<int>(song->id) : 0;
    });
}

int fenk_song_requires_cdg_pair(const char* extension)
{
    if (extension == nullptr) {
        return 0;
    }
    try {
        const std::optional<std::string_view> text = bounded_c_string(extension, kCoreTextLimitBytes);
        return text && fenk::core::songRequiresCdgPair(*text) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int fenk_add_song(fenk_core* core, const char* path, const char* title, const char* artist, const char* format)
{
    return fenk_add_song_with_provider(core, path, title, artist, format, nullptr);
}

int fenk_add_song_with_provider(fenk_core* core, const char* path, const char* title, const char* artist,
                                const char* format, const char* provider)
{
    if (core == nullptr) {
        return 0;
    }
    try {
        const std::optional<std::string_view> mediaPath = boundedExternalPathString(path);
        const std::optional<std::string_view> givenTitle = bounded_c_string(title, kCoreTextLimitBytes);
        const std::optional<std::string_view> givenArtist = bounded_c_string(artist, kCoreTextLimitBytes);
        const std::optional<std::string_view> givenFormat = bounded_c_string(format, kCoreTextLimitBytes);
        if (!mediaPath) {
            setError(*core, kPathInputRefused);
            return 0;
        }
        if (!givenTitle || !givenArtist || !givenFormat) {
            setError(*core, kTextInputRefused);
            return 0;
        }
        const std::optional<std::string> code = providerArgument(provider);
        if (!code) {
            return 0;
        }
        // The file work (sidecar, CD+G companion, provider from the name)
        // happens before the lock, so other callers are not held up by it.
        Song song = fenk::core::songFromPath(0, fenk::core::pathFromUtf8(*mediaPath), true);
        const std::string_view trimmedTitle = trimOverride(*givenTitle);
        if (!trimmedTitle.empty()) {
            song.title = std::string(trimmedTitle);
            song.artist = std::string(trimOverride(*givenArtist));
            song.format = std::string(trimOverride(*givenFormat));
        } else if (const std::string_view trimmedFormat = trimOverride(*givenFormat); !trimmedFormat.empty()) {
            song.format = std::string(trimmedFormat);
        }
        if (provider != nullptr) {
            song.karaokeProvider = *code;
        }
        std::lock_guard lock(core->apiMutex);
        const std::int32_t id = core->session.addSong(std::move(song));
        if (id != 0) {
            fenk::core::detail::clear_library_query_state(*core);
        }
        return id;
    } catch (...) {
        return 0;
    }
}

int fenk_restore_history_media(fenk_core* core, const char* path, const char* title, const char* artist,
                               int singerId, const char* singerName, double playedAt)
{
    return fenk_restore_history_media_with_provider(core, path, title, artist, singerId, singerName, playedAt,
                                                    nullptr);
}

int fenk_restore_history_media_with_provider(fenk_core* core, const char* path, const char* title,
                                             const char* artist, int singerId, const char* singerName,
                                             double playedAt, const char* provider)
{
    return coreCall(core, 0, [&](fenk_core& c) {
        const std::optional<std::string_view> mediaPath = boundedExternalPathString(path);
        const std::optional<std::string_view> givenTitle = bounded_c_string(title, kCoreTextLimitBytes);
        const std::optional<std::string_view> givenArtist = bounded_c_string(artist, kCoreTextLimitBytes);
        const std::optional<std::string_view> givenSinger = bounded_c_string(singerName, kCoreTextLimitBytes);
        if (!mediaPath) {
            c.lastError = kPathInputRefused;
            return 0;
        }
        if (!givenTitle || !givenArtist || !givenSinger) {
            c.lastError = kTextInputRefused;
            return 0;
        }
        const std::optional<std::string> code = providerArgument(provider);
        if (!code) {
            return 0;
        }
        Song song = fenk::core::songFromPath(0, fenk::core::pathFromUtf8(*mediaPath), true);
        if (provider != nullptr) {
            song.karaokeProvider = *code;
        }
        if (!givenTitle->empty()) {
            song.title = std::string(*givenTitle);
        }
        if (!givenArtist->empty()) {
            song.artist = std::string(*givenArtist);
        }
        return c.session.restoreHistoryEntry(std::move(song), singerId, *givenSinger, playedAt) ? 1 : 0;
    });
}

int fenk_scan_folder(fenk_core* core, const char* folder)
{
    if (core == nullptr) {
        return 0;
    }
    try {
        std::lock_guard lock(core->apiMutex);
        const std::optional<std::string_view> path = boundedExternalPathString(folder);
        if (!path) {
            core->lastError = kPathInputRefused;
            return 0;
        }
        try {
            const std::int32_t found = core->session.scanFolder(*path);
            fenk::core::detail::populate_default_search_results(*core);
            core->indexLoad.lastIndexRebuilt = true;
            core->lastError.clear();
            return found;
        } catch (const std::exception& error) {
            core->lastError = error.what();
            return 0;
        } catch (...) {
            core->lastError = kMediaScanFailed;
            return 0;
        }
    } catch (...) {
        return 0;
    }
}

} // extern "C"
