#pragma once

// Media files made by the tests with sox, flac, ffmpeg and mutagen, in a
// fresh folder per test, and the decoded-audio hash that proves an edit left
// the audio alone.

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fenk_tagloom::testing {

namespace fs = std::filesystem;

inline std::string shellQuote(const std::string& s)
{
    std::string out = "'";
    for (const char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Standard output of a command; stderr goes to the test log on failure.
inline std::string capture(const std::string& command, int* status = nullptr)
{
    return commandOutput(command + " 2>/dev/null", status);
}

inline bool run(const std::string& command)
{
    int status = 0;
    capture(command, &status);
    return status == 0;
}

inline bool haveTool(const char* tool)
{
    return run(std::string("command -v ") + tool);
}

// Debian's interpreter, where python3-mutagen lives.
inline std::string mutagenPython()
{
    for (const char* python : {"/usr/bin/python3", "python3"})
        if (run(std::string(python) + " -c 'import mutagen'"))
            return python;
    return {};
}

inline std::string audioHash(const fs::path& file)
{
    return capture("ffmpeg -v error -i " + shellQuote(file.string()) + " -map 0:a -f hash -hash sha256 -");
}

class MediaFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTool("ffmpeg") || !haveTool("sox") || !haveTool("metaflac"))
            GTEST_SKIP() << "ffmpeg, sox or flac is missing (scripts/setup installs them)";
        char pattern[] = "/tmp/fenk-tagloom-media-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        if (!dir.empty())
            fs::remove_all(dir);
    }

    // One second of a sine tone in `name`, encoded by the file's extension.
    fs::path tone(const std::string& name, const std::string& ffmpegArgs = "")
    {
        const fs::path out = dir / name;
        const fs::path wav = dir / ("tone-" + name + ".wav");
        EXPECT_TRUE(run("sox -n -r 44100 -c 1 -b 16 " + shellQuote(wav.string()) + " synth 1 sine 440"));
        const std::string ext = out.extension().string();
        if (ext == ".flac") {
            EXPECT_TRUE(run("flac -s -f -o " + shellQuote(out.string()) + " " + shellQuote(wav.string())));
        } else {
            EXPECT_TRUE(run("ffmpeg -v error -y -i " + shellQuote(wav.string()) + " " + ffmpegArgs + " " +
                            shellQuote(out.string())));
        }
        fs::remove(wav);
        return out;
    }

    fs::path dir;
};

} // namespace fenk_tagloom::testing
