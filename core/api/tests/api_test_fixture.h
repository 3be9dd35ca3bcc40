#pragma once

// A core handle for flat-interface tests, with a small library put in place
// through the session: the library's own entry points live elsewhere.

#include "core/api/core_handle.h"
#include "core/api/fenk_api.h"

#include <string>
#include <vector>

namespace fenk::core::testing {

class ApiCore {
public:
    ApiCore() : m_core(fenk_core_create()) {}
    ~ApiCore() { fenk_core_destroy(m_core); }
    ApiCore(const ApiCore&) = delete;
    ApiCore& operator=(const ApiCore&) = delete;

    fenk_core* get() const { return m_core; }
    operator fenk_core*() const { return m_core; }

    // Adds "/media/<name>.mp3" titled `name`; returns its id.
    int addSong(const std::string& name, const std::string& provider = {})
    {
        Song song;
        song.path = "/media/" + name + ".mp3";
        song.title = name;
        song.artist = "Artist of " + name;
        song.format = "mp3";
        song.cdgPath = "/media/" + name + ".cdg";
        song.karaokeProvider = provider;
        return m_core->session.addSong(song);
    }

private:
    fenk_core* m_core;
};

inline std::vector<int> queueIds(fenk_core* core)
{
    std::vector<int> ids;
    for (int at = 0; at < fenk_queue_count(core); ++at) {
        ids.push_back(fenk_queue_id(core, at));
    }
    return ids;
}

inline std::vector<int> singerIds(fenk_core* core)
{
    std::vector<int> ids;
    for (int at = 0; at < fenk_singer_count(core); ++at) {
        ids.push_back(fenk_singer_id(core, at));
    }
    return ids;
}

inline std::vector<int> historyIds(fenk_core* core)
{
    std::vector<int> ids;
    for (int at = 0; at < fenk_history_count(core); ++at) {
        ids.push_back(fenk_history_id(core, at));
    }
    return ids;
}

} // namespace fenk::core::testing
