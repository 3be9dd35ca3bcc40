#pragma once

// What the storage probe tests share: a private folder removed with its
// contents, whole-file reads, the member names of a JSON object in document
// order, and a probe run in a child process (as another user or in a mount
// namespace of its own) whose outcome comes back through a pipe.

#include "core/session/performance_probe.h"

#include <nlohmann/json.hpp>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>

namespace fenk::core::testing {

// nobody / nogroup, the user a permission test runs as.
inline constexpr uid_t kNobody = 65534;

class ProbeFolder {
public:
    ProbeFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fenk-probe-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_path = std::filesystem::weakly_canonical(pattern);
    }
    ~ProbeFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ProbeFolder(const ProbeFolder&) = delete;
    ProbeFolder& operator=(const ProbeFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const char* name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

inline std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + file.string());
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

// Names of the folder's entries, sorted.
inline std::vector<std::string> entries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline std::vector<std::string> memberNames(const nlohmann::ordered_json& object)
{
    std::vector<std::string> names;
    for (auto it = object.begin(); it != object.end(); ++it) {
        names.push_back(it.key());
    }
    return names;
}

// What a probe run in a child sends back: enough to check the outcome.
inline nlohmann::json resultFacts(const PerformanceProbeResult& result)
{
    return {
        {"ok", result.ok},
        {"statusCode", result.statusCode},
        {"message", result.message},
        {"exported", result.exportedPath.has_value()},
        {"document", result.document},
    };
}

// Runs `work` in a forked child and returns what it printed to the pipe. The
// child first calls `prepare` (drop privileges, unshare), which answers an
// empty text when it could, else why not; that reason comes back prefixed
// with "unprepared: ".
inline std::string inChild(const std::function<std::string()>& prepare, const std::function<std::string()>& work)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string out;
        try {
            const std::string refused = prepare();
            out = refused.empty() ? work() : "unprepared: " + refused;
        } catch (const std::exception& error) {
            out = std::string("child failed: ") + error.what();
        }
        const char* data = out.data();
        std::size_t left = out.size();
        while (left > 0) {
            const ssize_t written = ::write(pipeEnds[1], data, left);
            if (written <= 0) {
                break;
            }
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return out;
}

} // namespace fenk::core::testing
