#pragma once

// Owners of raw descriptors for the modules that open files relative to a
// folder (openat with O_NOFOLLOW), where std::filesystem streams cannot go.

#include <dirent.h>
#include <unistd.h>

#include <utility>

namespace fenk::core::detail {

// Owns one file descriptor; -1 owns nothing.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) noexcept : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    int get() const noexcept { return m_fd; }
    int release() noexcept { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// Owns one open directory stream.
class OpenDirectory {
public:
    explicit OpenDirectory(DIR* dir) noexcept : m_dir(dir) {}
    ~OpenDirectory() { close(); }
    OpenDirectory(const OpenDirectory&) = delete;
    OpenDirectory& operator=(const OpenDirectory&) = delete;
    DIR* get() const noexcept { return m_dir; }
    void close() noexcept
    {
        if (m_dir != nullptr) {
            ::closedir(m_dir);
            m_dir = nullptr;
        }
    }

private:
    DIR* m_dir;
};

} // namespace fenk::core::detail
