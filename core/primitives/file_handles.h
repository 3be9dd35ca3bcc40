#pragma once

// File access for the modules that read media folders and write documents:
// descriptor owners, opening without following links or blocking on special
// files, bounded reads, directory entry types, and the atomic document
// writer that every document goes through. Media folders belong to whoever
// can write into them, so none of these ever follows a link where a file or
// folder is expected. No shared state; any thread.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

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

// The path's own status (a link is not followed) says regular file.
bool isRegularNoFollow(const std::filesystem::path& path);

// Opens `name` for reading relative to `folder` (AT_FDCWD for a plain path):
// never through a link in the last component (O_NOFOLLOW), never stalled by
// a FIFO or a device put in a file's place (O_NONBLOCK), and kept only when
// the open descriptor is a regular file. `status`, when given, receives the
// descriptor's status. Owns -1 on failure, with errno from the failed call,
// or EINVAL when what was opened is not a regular file.
UniqueFd openRegularFile(int folder, const char* name, struct stat* status = nullptr);

// The rest of an open file when it holds at most `maximumBytes`; nothing
// when it holds more or a read fails.
std::optional<std::string> readAllBounded(int fd, std::uint64_t maximumBytes);

// Reads the rest of an open file through `buffer`, handing each chunk to
// `use(const char*, std::size_t)`, resuming after interruptions; false on a
// read error or when `use` refuses a chunk. For files streamed, not held.
template <typename Use>
bool readChunks(int fd, std::vector<char>& buffer, Use use)
{
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!use(buffer.data(), static_cast<std::size_t>(got)))
            return false;
    }
}

// Writes all of `bytes`, resuming after interruptions; false on a failure.
bool writeAll(int fd, std::string_view bytes);

// Flushes the folder at `path` itself, so that a file renamed into it stays
// there after a power cut; false when it cannot be opened or synced.
bool syncFolder(const char* path);

// Opens the folder at `path` with every component walked from the root (or
// from the working folder for a relative path) by openat(O_DIRECTORY |
// O_NOFOLLOW): a link anywhere on the way, or a ".." component, refuses it.
// A folder of the media tree swapped for a link after it was listed can
// then never send a write elsewhere. Owns -1 on failure, with errno set
// (ENOTDIR for a link, EINVAL for "..").
UniqueFd openDirectoryNoFollow(const std::filesystem::path& path);

enum class DirectoryEntryKind { Directory, Regular, Symlink, Other };

// The entry's kind from the listing's type, or from its own status (links
// not followed) relative to the listed folder when the listing gives none;
// nothing, with errno set, when that status cannot be read.
std::optional<DirectoryEntryKind> directoryEntryKind(DIR* dir, const dirent& entry);

// A read-only stream buffer over an open descriptor that it does not own,
// with seeking, for readers that take a std::istream.
class DescriptorInputBuffer : public std::streambuf {
public:
    explicit DescriptorInputBuffer(int fd);

protected:
    int_type underflow() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    int m_fd;
    std::vector<char> m_buffer;
};

// A document written to a unique temporary file in its own folder
// (O_CREAT|O_EXCL|O_NOFOLLOW, so nothing someone placed under that name is
// written through), flushed with fsync, renamed over its name, and the folder
// fsynced: a reader sees the old document or the new one, never a part. The
// temporary file is removed unless commit() succeeded. Written in pieces for
// documents too large to hold at once.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file beside `name` in the open folder `folder`
    // (the descriptor must outlive the writer). `name` is one component.
    bool open(int folder, std::string_view name);
    bool write(std::string_view bytes);
    // fsync, close, rename onto the name, fsync the folder.
    bool commit();
    // Bytes written so far.
    std::uint64_t sizeBytes() const noexcept { return m_written; }
    // Why the last step failed.
    std::error_code error() const noexcept { return m_error; }

private:
    void discard() noexcept;

    int m_folder = -1;
    std::string m_name;
    std::string m_temporary;
    UniqueFd m_file;
    std::uint64_t m_written = 0;
    std::error_code m_error;
};

// The whole document `bytes` as `name` in the open folder `folder`, through
// AtomicFileWriter; the error of the failed step, or none.
std::error_code writeFileAtomically(int folder, std::string_view name, std::string_view bytes);

} // namespace fenk::core::detail
