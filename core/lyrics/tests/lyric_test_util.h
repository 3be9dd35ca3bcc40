#pragma once

// Helpers for the lyric tests: run a parse and render what came out as one
// short line, so table rows can state a whole timeline or an exact error.

#include "core/lyrics/lyric_timeline.h"

#include <stdexcept>
#include <string>

namespace fenk::core::testing {

// "start-end "text" @voice {word@start-end~pitch#type|...}" per cue, "; "
// between cues. An absent end leaves the dash alone ("1000-").
inline std::string describe(const LyricTimeline& timeline)
{
    // Built with appends only: g++ 12 at -O3 warns falsely on some
    // "literal + temporary string" concatenations.
    const auto time = [](std::string& out, std::int64_t start, bool hasEnd, std::int64_t end) {
        out += std::to_string(start);
        out += '-';
        if (hasEnd) {
            out += std::to_string(end);
        }
    };
    std::string out;
    for (const LyricCue& cue : timeline.cues) {
        if (!out.empty()) {
            out += "; ";
        }
        time(out, cue.startMs, cue.hasEnd, cue.endMs);
        out += " \"";
        out += cue.text;
        out += '"';
        if (!cue.voice.empty()) {
            out += " @";
            out += cue.voice;
        }
        if (!cue.words.empty()) {
            out += " {";
            for (std::size_t i = 0; i < cue.words.size(); ++i) {
                const LyricWord& word = cue.words[i];
                if (i != 0) {
                    out += '|';
                }
                out += word.text;
                out += '@';
                time(out, word.startMs, word.hasEnd, word.endMs);
                if (word.hasPitch) {
                    out += '~';
                    out += std::to_string(word.pitch);
                }
                if (word.noteType != 0) {
                    out += '#';
                    out += static_cast<char>(word.noteType);
                }
            }
            out += '}';
        }
    }
    return out;
}

// The parse's rendering, or "error: " and the exact message it threw.
template <typename Parse>
std::string outcome(Parse&& parse)
{
    try {
        return describe(parse());
    } catch (const std::invalid_argument& error) {
        return std::string("error: ") + error.what();
    }
}

} // namespace fenk::core::testing
