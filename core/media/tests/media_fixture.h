#pragma once

// Small fixture trees for the media library tests (over the shared temporary
// folder and file writers): tiny media and CD+G images, and a way to run a
// check as an unprivileged user (the tests run as root in CI, where
// permission bits alone stop nothing).

#include "core/primitives/tests/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace fenk::core::testing {

namespace fs = std::filesystem;

// An empty file, without the stream machinery (for folders of thousands).
inline void touch(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw std::runtime_error("could not create " + path.string());
    }
    ::close(fd);
}

// One MPEG-1 layer III frame header (128 kbit/s, 44.1 kHz) and some padding.
inline std::string mp3Bytes()
{
    std::string bytes("\xFF\xFB\x90\x00", 4);
    bytes += std::string(60, '\0');
    return bytes;
}

// `packets` CD+G packets, each a graphics command with a memory preset.
inline std::string cdgBytes(std::size_t packets, unsigned char instruction = 0x01)
{
    std::string bytes;
    for (std::size_t i = 0; i < packets; ++i) {
        std::string packet(24, '\0');
        packet[0] = 0x09;
        packet[1] = static_cast<char>(instruction);
        bytes += packet;
    }
    return bytes;
}

// An "ftyp" box with the major brand "M4A ".
inline std::string mp4Bytes()
{
    return std::string("\x00\x00\x00\x14" "ftypM4A \x00\x00\x00\x00" "M4A ", 20) + std::string(16, '\0');
}

// An UltraStar song text naming `audio` beside it.
inline std::string ultraStarText(const std::string& title, const std::string& artist, const std::string& audio)
{
    return "#TITLE:" + title + "\n#ARTIST:" + artist + "\n#MP3:" + audio + "\n#BPM:15\n: 0 1 0 la\nE\n";
}

// Runs `check` in a child process as nobody:nogroup and returns its exit
// status (0..255), or -1 when the child did not exit normally.
inline int runAsNobody(const std::function<int()>& check)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(200);
        }
        ::_exit(check());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace fenk::core::testing
