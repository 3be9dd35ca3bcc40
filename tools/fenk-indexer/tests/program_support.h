#pragma once

// Files, media and child runs shared by the indexer program's tests.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace program_support {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void spit(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

struct ChildRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the built program as a child with its output captured in files;
// standard input comes from `input` when given, else from /dev/null.
inline ChildRun runIndexer(const std::vector<std::string>& args, const fs::path& work, const fs::path& input = {})
{
    const fs::path outFile = work / "child.out";
    const fs::path errFile = work / "child.err";
    std::vector<std::string> argv{FENK_INDEXER_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (std::string& a : argv) {
        raw.push_back(a.data());
    }
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ChildRun run;
    if (posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = slurp(outFile);
    run.err = slurp(errFile);
    return run;
}

// A CD+G stream of memory-preset packets: the packet test accepts it
// whatever the file is called.
inline std::string cdgBytes(std::size_t packets)
{
    std::string bytes(packets * 24, '\0');
    for (std::size_t i = 0; i < packets; ++i) {
        bytes[i * 24] = 9;
        bytes[i * 24 + 1] = 1;
    }
    return bytes;
}

inline void ffmpeg(const std::string& args)
{
    const std::string command = "ffmpeg -loglevel error -y " + args + " </dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A short silent MP3, made once per test program.
inline const std::string& silentMp3()
{
    static const std::string bytes = [] {
        const fs::path file = fs::temp_directory_path() / ("fenk-indexer-silence-" + std::to_string(getpid()) + ".mp3");
        const std::string command = "ffmpeg -loglevel error -y -f lavfi -i anullsrc=r=22050:cl=mono -t 0.2 "
                                    "-c:a libmp3lame '" + file.native() + "' </dev/null";
        std::string made;
        if (std::system(command.c_str()) == 0) {
            made = slurp(file);
        }
        fs::remove(file);
        return made;
    }();
    return bytes;
}

// A fresh folder for one test, removed afterwards.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        work = fs::temp_directory_path() /
               ("fenk-indexer-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                std::to_string(getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
    }
    void TearDown() override { fs::remove_all(work); }

    fs::path work;
};

}  // namespace program_support
