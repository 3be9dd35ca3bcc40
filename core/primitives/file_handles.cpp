#include "core/primitives/file_handles.h"

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <random>

namespace fenk::core::detail {
namespace {

namespace fs = std::filesystem;

// How often a clashing temporary name is drawn again before giving up.
constexpr int kTemporaryNameAttempts = 16;
constexpr std::size_t kReadChunkBytes = 65536;

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

// Hidden, and unique across processes (pid), threads (counter) and stale
// leftovers of earlier runs (random part).
std::string temporaryName(std::string_view name)
{
    static std::atomic<std::uint64_t> counter{0};
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string temporary = ".";
    temporary += name;
    temporary += ".tmp.";
    temporary += std::to_string(::getpid());
    temporary += '.';
    temporary += std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
    temporary += '.';
    temporary += std::to_string(random() & 0xFFFFFFFFu);
    return temporary;
}

} // namespace

bool isRegularNoFollow(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    return !error && fs::is_regular_file(status);
}

UniqueFd openRegularFile(int folder, const char* name, struct stat* status)
{
    UniqueFd file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        return file;
    }
    struct stat own {};
    if (::fstat(file.get(), &own) != 0) {
        return UniqueFd();
    }
    if (!S_ISREG(own.st_mode)) {
        errno = EINVAL;
        return UniqueFd();
    }
    if (status != nullptr) {
        *status = own;
    }
    return file;
}

std::optional<std::string> readAllBounded(int fd, std::uint64_t maximumBytes)
{
    std::string text;
    std::vector<char> chunk(kReadChunkBytes);
    while (true) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            return text;
        }
        if (static_cast<std::uint64_t>(n) > maximumBytes - text.size()) {
            return std::nullopt;
        }
        text.append(chunk.data(), static_cast<std::size_t>(n));
    }
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool syncFolder(const char* path)
{
    const UniqueFd folder(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.get() >= 0 && ::fsync(folder.get()) == 0;
}

UniqueFd openDirectoryNoFollow(const fs::path& path)
{
    UniqueFd here(::open(path.has_root_directory() ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const fs::path& element : path.relative_path()) {
        if (here.get() < 0) {
            break;
        }
        const std::string& name = element.native();
        if (name.empty() || name == ".") {
            continue;
        }
        if (name == "..") {
            errno = EINVAL;
            return UniqueFd();
        }
        here = UniqueFd(::openat(here.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return here;
}

std::optional<DirectoryEntryKind> directoryEntryKind(DIR* dir, const dirent& entry)
{
    switch (entry.d_type) {
    case DT_DIR:
        return DirectoryEntryKind::Directory;
    case DT_REG:
        return DirectoryEntryKind::Regular;
    case DT_LNK:
        return DirectoryEntryKind::Symlink;
    case DT_UNKNOWN:
        break;
    default:
        return DirectoryEntryKind::Other;
    }
    struct stat status {};
    const int fd = ::dirfd(dir);
    if (fd < 0 || ::fstatat(fd, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    if (S_ISDIR(status.st_mode)) {
        return DirectoryEntryKind::Directory;
    }
    if (S_ISREG(status.st_mode)) {
        return DirectoryEntryKind::Regular;
    }
    if (S_ISLNK(status.st_mode)) {
        return DirectoryEntryKind::Symlink;
    }
    return DirectoryEntryKind::Other;
}

DescriptorInputBuffer::DescriptorInputBuffer(int fd) : m_fd(fd), m_buffer(kReadChunkBytes)
{
    setg(m_buffer.data(), m_buffer.data(), m_buffer.data());
}

DescriptorInputBuffer::int_type DescriptorInputBuffer::underflow()
{
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    ssize_t n = 0;
    do {
        n = ::read(m_fd, m_buffer.data(), m_buffer.size());
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        return traits_type::eof();
    }
    setg(m_buffer.data(), m_buffer.data(), m_buffer.data() + n);
    return traits_type::to_int_type(*gptr());
}

DescriptorInputBuffer::pos_type DescriptorInputBuffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                               std::ios_base::openmode which)
{
    if ((which & std::ios_base::in) == 0) {
        return pos_type(off_type(-1));
    }
    int whence = SEEK_SET;
    if (direction == std::ios_base::cur) {
        // The descriptor stands past what is buffered but not yet read.
        offset -= egptr() - gptr();
        whence = SEEK_CUR;
    } else if (direction == std::ios_base::end) {
        whence = SEEK_END;
    }
    setg(m_buffer.data(), m_buffer.data(), m_buffer.data());
    const off_t at = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    return at < 0 ? pos_type(off_type(-1)) : pos_type(static_cast<off_type>(at));
}

DescriptorInputBuffer::pos_type DescriptorInputBuffer::seekpos(pos_type position, std::ios_base::openmode which)
{
    return seekoff(off_type(position), std::ios_base::beg, which);
}

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

bool AtomicFileWriter::open(int folder, std::string_view name)
{
    discard();
    m_folder = folder;
    m_name.assign(name);
    m_written = 0;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        std::string temporary = temporaryName(name);
        const int fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            m_file = UniqueFd(fd);
            m_temporary = std::move(temporary);
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    m_error = lastError();
    return false;
}

bool AtomicFileWriter::write(std::string_view bytes)
{
    if (m_file.get() < 0) {
        m_error = std::make_error_code(std::errc::bad_file_descriptor);
        return false;
    }
    if (!writeAll(m_file.get(), bytes)) {
        m_error = lastError();
        return false;
    }
    m_written += bytes.size();
    return true;
}

bool AtomicFileWriter::commit()
{
    if (m_file.get() < 0) {
        m_error = std::make_error_code(std::errc::bad_file_descriptor);
        return false;
    }
    if (::fsync(m_file.get()) != 0 || ::close(m_file.release()) != 0) {
        m_error = lastError();
        return false;
    }
    if (::renameat(m_folder, m_temporary.c_str(), m_folder, m_name.c_str()) != 0) {
        m_error = lastError();
        return false;
    }
    m_temporary.clear();
    ::fsync(m_folder);
    return true;
}

void AtomicFileWriter::discard() noexcept
{
    m_file = UniqueFd();
    if (!m_temporary.empty()) {
        ::unlinkat(m_folder, m_temporary.c_str(), 0);
        m_temporary.clear();
    }
}

std::error_code writeFileAtomically(int folder, std::string_view name, std::string_view bytes)
{
    AtomicFileWriter file;
    if (!file.open(folder, name) || !file.write(bytes) || !file.commit()) {
        return file.error();
    }
    return {};
}

} // namespace fenk::core::detail
