#pragma once

#include "generation.h"
#include "index.h"
#include "test_support.h"

#include <map>
#include <string>
#include <vector>

namespace fenk_indexer::testing {

struct TrackRow {
    std::string media;
    std::string cdg;
    std::string artist;
    std::string title;
    std::string provider;
};

// Writes the four files of a complete generation holding the tracks, keyed
// by artist, title and both together as an index build keys them.
inline void writeGeneration(const std::string& dir, const std::vector<TrackRow>& tracks)
{
    std::map<std::string, std::vector<std::uint32_t>> keys;
    std::string table = "ordinal\tmedia_rel\tcdg_rel\tartist\ttitle\tprovider\n";
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const TrackRow& t = tracks[i];
        table += std::to_string(i) + "\t" + tsv_escape(t.media) + "\t" + tsv_escape(t.cdg) + "\t" +
                 tsv_escape(t.artist) + "\t" + tsv_escape(t.title) + "\t" + t.provider + "\n";
        for (const std::string& key :
             {normalize(t.artist), normalize(t.title), normalize(t.artist + " " + t.title)}) {
            auto& list = keys[key];
            if (key.size() >= 2 && (list.empty() || list.back() != i)) {
                list.push_back(static_cast<std::uint32_t>(i));
            }
        }
    }
    std::vector<std::string> sorted;
    std::string postings;
    for (const auto& [key, ordinals] : keys) {
        if (ordinals.empty()) {
            continue;
        }
        sorted.push_back(key);
        postings += key;
        for (const std::uint32_t o : ordinals) {
            postings += "\t" + std::to_string(o);
        }
        postings += "\n";
    }
    const std::string manifest = R"({"schema": "fenk.fst-index.v1", "mediaRoot": "/media", "tracks": )" +
                                 std::to_string(tracks.size()) + R"(, "keys": )" + std::to_string(sorted.size()) +
                                 "}\n";
    writeFile(dir + "/tracks.tsv", table);
    writeFile(dir + "/postings.tsv", postings);
    writeFile(dir + "/keys.fst", buildRanked(sorted));
    writeFile(dir + "/manifest.json", manifest);
}

inline std::vector<TrackRow> sampleTracks()
{
    return {
        {"ABBA - Waterloo.mp3", "ABBA - Waterloo.cdg", "ABBA", "Waterloo", "SC"},
        {"Queen - Bohemian Rhapsody.mp3", "", "Queen", "Bohemian Rhapsody", ""},
        {"The Kinks - Waterloo Sunset.mp3", "", "The Kinks", "Waterloo Sunset", "DK"},
    };
}

}  // namespace fenk_indexer::testing
