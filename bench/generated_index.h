// A published index generation of made-up karaoke tracks, for the
// benchmarks that need a large real index on disk without a media tree.

#pragma once

#include "index.h"
#include "keymap.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace fenk_bench {

inline std::string word(std::mt19937& random)
{
    static const char* const kSyllables[] = {"la", "mo", "ri", "ta", "ne", "so", "ku", "vi", "da", "pe",
                                             "lo", "ve", "ni", "ra", "sa", "me", "to", "ka", "bi", "zu"};
    const int syllables = std::uniform_int_distribution<int>(2, 3)(random);
    std::string text;
    for (int n = 0; n < syllables; ++n)
        text += kSyllables[std::uniform_int_distribution<int>(0, 19)(random)];
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

inline std::string phrase(std::mt19937& random, int words)
{
    std::string text;
    for (int n = 0; n < words; ++n)
        text += (n ? " " : "") + word(random);
    return text;
}

inline void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Publishes generation 1 of `tracks` tracks by `artists` artists under
// `root`, keyed by artist, title and both together as an index build keys
// them, and returns the artist names. The same arguments give the same
// generation on every run.
inline std::vector<std::string> publishGeneratedIndex(const std::filesystem::path& root, int tracks, int artists)
{
    const std::filesystem::path generation = root / "generations" / "1";
    std::filesystem::create_directories(generation);
    std::mt19937 random(7);
    std::vector<std::string> names;
    for (int n = 0; n < artists; ++n)
        names.push_back(phrase(random, 2));
    std::map<std::string, std::vector<std::uint32_t>> keys;
    std::string table = "ordinal\tmedia_rel\tcdg_rel\tartist\ttitle\tprovider\n";
    for (int n = 0; n < tracks; ++n) {
        const std::string& artist = names[std::uniform_int_distribution<int>(0, artists - 1)(random)];
        const std::string title = phrase(random, std::uniform_int_distribution<int>(1, 4)(random)) + " " + std::to_string(n % 97);
        const std::string stem = artist + "/" + artist + " - " + title + " " + std::to_string(n);
        table += std::to_string(n) + "\t" + stem + ".mp3\t" + stem + ".cdg\t" + artist + "\t" + title + "\t\n";
        for (const std::string& key : {fenk_indexer::normalize(artist), fenk_indexer::normalize(title),
                                       fenk_indexer::normalize(artist + " " + title)}) {
            auto& list = keys[key];
            if (key.size() >= 2 && (list.empty() || list.back() != std::uint32_t(n)))
                list.push_back(std::uint32_t(n));
        }
    }
    fenk_indexer::KeyMapBuilder builder;
    std::string postings;
    std::uint64_t rank = 0;
    for (const auto& [key, ordinals] : keys) {
        if (ordinals.empty())
            continue;
        if (!builder.insert(key, rank++).ok())
            std::fprintf(stderr, "key refused: %s\n", key.c_str());
        postings += key;
        for (const std::uint32_t o : ordinals)
            postings += "\t" + std::to_string(o);
        postings += "\n";
    }
    const std::vector<std::uint8_t> map = builder.finish();
    writeText(generation / "keys.fst", std::string(map.begin(), map.end()));
    writeText(generation / "postings.tsv", postings);
    writeText(generation / "tracks.tsv", table);
    writeText(generation / "manifest.json",
              R"({"schema": "fenk.fst-index.v1", "mediaRoot": "/srv/karaoke", "tracks": )" + std::to_string(tracks) +
                  R"(, "keys": )" + std::to_string(rank) +
                  R"(, "companionPolicy": "unicode17-nfd-simple-unique-v1", "zipMemberLimits": )"
                  R"({"audioBytes": 268435456, "graphicsBytes": 67108864}})" "\n");
    writeText(root / "current.txt", "generations/1\n");
    return names;
}

} // namespace fenk_bench
