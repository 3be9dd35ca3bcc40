#include "publication.h"

#include "core/primitives/file_handles.h"

#include "generation.h"
#include "index.h"
#include "resource.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fenk_indexer::publication {
namespace {

namespace fs = std::filesystem;

std::atomic<PublishProbe> PROBE{nullptr};

int probe(PublishStep step)
{
    const PublishProbe current = PROBE.load();
    return current == nullptr ? 0 : current(step);
}

bool digitName(std::string_view name)
{
    if (name.empty()) {
        return false;
    }
    for (const char c : name) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

std::string joined(const std::string& base, std::string_view name) { return (fs::path(base) / name).string(); }

using Fd = fenk::core::detail::UniqueFd;

Status createDirectories(const std::string& path)
{
    std::error_code error;
    fs::create_directories(path, error);
    if (error) {
        return systemError(error.value());
    }
    return okStatus();
}

// Flushes one file or folder to the disk.
Status syncPath(const std::string& path, bool directory)
{
    const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (directory ? O_DIRECTORY : 0);
    Fd fd(::open(path.c_str(), flags));
    if (fd.get() < 0) {
        return systemError(errno);
    }
    if (::fsync(fd.get()) != 0) {
        return systemError(errno);
    }
    return okStatus();
}

// Every regular file of the folder, then the folder itself, so that the
// names and the contents are both on disk.
Status syncGeneration(const std::string& dir)
{
    std::error_code error;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        if (error) {
            break;
        }
        if (fs::is_regular_file(status)) {
            Status synced = syncPath(it->path().string(), false);
            if (!synced.ok()) {
                return synced;
            }
        }
    }
    if (error) {
        return systemError(error.value());
    }
    return syncPath(dir, true);
}

Status writePointer(const std::string& path, const std::string& text)
{
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (fd.get() < 0) {
        return systemError(errno);
    }
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd.get(), text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return systemError(errno);
        }
        written += static_cast<std::size_t>(n);
    }
    return okStatus();
}

Status step(PublishStep which)
{
    const int injected = probe(which);
    if (injected != 0) {
        return systemError(injected);
    }
    return okStatus();
}

}  // namespace

void set_publish_probe(PublishProbe probe) { PROBE.store(probe); }

Result<WriterLease> WriterLease::acquire(const std::string& root)
{
    Status created = createDirectories(root);
    if (!created.ok()) {
        return created.error();
    }
    const std::string lockPath = joined(root, kLockFile);
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return systemError(errno);
    }
    // An open-file lock belongs to this open of the file: a second open in
    // the same process conflicts with it as one in another process does, and
    // closing the file gives it back even when the process dies.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        ::close(fd);
        return failure(std::string(messages::kBusy));
    }
    return WriterLease(root, fd);
}

WriterLease::~WriterLease()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

WriterLease::WriterLease(WriterLease&& other) noexcept : m_root(std::move(other.m_root)), m_fd(other.m_fd)
{
    other.m_fd = -1;
}

Result<std::string> WriterLease::staging(const std::string& name) const
{
    if (!digitName(name)) {
        return failure(std::string(messages::kInvalidName));
    }
    const std::string stagingRoot = joined(m_root, kStagingDir);
    Status created = createDirectories(stagingRoot);
    if (!created.ok()) {
        return created.error();
    }
    Status cleared = remove_numeric_except(stagingRoot, std::nullopt);
    if (!cleared.ok()) {
        return cleared.error();
    }
    const std::string dir = joined(stagingRoot, name);
    if (::mkdir(dir.c_str(), 0777) != 0) {
        return systemError(errno);
    }
    return dir;
}

Result<std::string> WriterLease::publish(const std::string& staged, const std::string& name) const
{
    if (!digitName(name) || fs::path(staged) != fs::path(m_root) / kStagingDir / name) {
        return failure(std::string(messages::kInvalidStaging));
    }
    {
        Result<Index> loaded = load_index(staged);
        if (!loaded.ok()) {
            return loaded.error();
        }
    }
    const std::string generations = joined(m_root, kGenerationsDir);
    Status created = createDirectories(generations);
    if (!created.ok()) {
        return created.error();
    }
    const std::string target = joined(generations, name);
    struct stat info;
    if (::lstat(target.c_str(), &info) == 0) {
        return failure(std::string(messages::kGenerationExists));
    }

    Status synced = step(PublishStep::SyncGeneration);
    if (synced.ok()) {
        synced = syncGeneration(staged);
    }
    if (!synced.ok()) {
        return synced.error();
    }
    Status renamed = step(PublishStep::RenameGeneration);
    if (renamed.ok() && ::rename(staged.c_str(), target.c_str()) != 0) {
        renamed = systemError(errno);
    }
    if (!renamed.ok()) {
        return renamed.error();
    }

    const std::string pointerTemp = joined(m_root, kPointerTemp);
    const std::string pointer = joined(m_root, kCurrentFile);
    // From here on the new generation exists; any failure before the pointer
    // names it takes it away again, so no unreferenced generation is left.
    const auto rollBack = [&](const IndexError& error) -> IndexError {
        std::error_code ignored;
        fs::remove(pointerTemp, ignored);
        fs::remove_all(target, ignored);
        return error;
    };
    Status done = step(PublishStep::SyncGenerations);
    if (done.ok()) {
        done = syncPath(generations, true);
    }
    if (done.ok()) {
        done = step(PublishStep::WritePointer);
    }
    if (done.ok()) {
        done = writePointer(pointerTemp, std::string(kGenerationsDir) + "/" + name + "\n");
    }
    if (done.ok()) {
        done = step(PublishStep::SyncPointer);
    }
    if (done.ok()) {
        done = syncPath(pointerTemp, false);
    }
    if (done.ok()) {
        done = step(PublishStep::RenamePointer);
    }
    if (done.ok() && ::rename(pointerTemp.c_str(), pointer.c_str()) != 0) {
        done = systemError(errno);
    }
    if (!done.ok()) {
        return rollBack(done.error());
    }
    // The pointer already names the new generation, so nothing is rolled back
    // here: removing it would leave the pointer dangling. The error still
    // reaches the caller, since the switch may not survive a power cut.
    Status rooted = step(PublishStep::SyncRoot);
    if (rooted.ok()) {
        rooted = syncPath(m_root, true);
    }
    if (!rooted.ok()) {
        return rooted.error();
    }
    return target;
}

Status WriterLease::prune() const
{
    Result<std::string> current = resolve_index_dir(m_root);
    if (!current.ok()) {
        return current.error();
    }
    if (current.value() == m_root) {
        return failure(std::string(messages::kMissingCurrent));
    }
    {
        Result<Index> loaded = load_index(m_root);
        if (!loaded.ok()) {
            return loaded.error();
        }
    }
    // A publish that died between its pointer rename and its root sync may
    // have left a switch that is not yet on disk; the generation it replaced
    // is only deleted once the pointer naming its successor is.
    Status synced = syncPath(joined(m_root, kCurrentFile), false);
    if (synced.ok()) {
        synced = syncPath(m_root, true);
    }
    if (!synced.ok()) {
        return synced.error();
    }
    Status removed = remove_numeric_except(joined(m_root, kGenerationsDir), current.value());
    if (!removed.ok()) {
        return removed.error();
    }
    const std::string stagingRoot = joined(m_root, kStagingDir);
    struct stat info;
    if (::lstat(stagingRoot.c_str(), &info) == 0) {
        removed = remove_numeric_except(stagingRoot, std::nullopt);
        if (!removed.ok()) {
            return removed.error();
        }
    }
    if (::unlink(joined(m_root, kPointerTemp).c_str()) != 0 && errno != ENOENT) {
        return systemError(errno);
    }
    return okStatus();
}

Status prune(const std::string& root)
{
    Result<WriterLease> lease = WriterLease::acquire(root);
    if (!lease.ok()) {
        return lease.error();
    }
    return lease.value().prune();
}

Status remove_numeric_except(const std::string& dir, const std::optional<std::string>& keep)
{
    DIR* stream = ::opendir(dir.c_str());
    if (stream == nullptr) {
        return systemError(errno);
    }
    struct Closer {
        DIR* stream;
        ~Closer() { ::closedir(stream); }
    } closer{stream};
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (entry == nullptr) {
            if (errno != 0) {
                return systemError(errno);
            }
            return okStatus();
        }
        const std::string_view name(entry->d_name);
        if (!digitName(name)) {
            continue;
        }
        const std::string path = joined(dir, name);
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0) {
            return systemError(errno);
        }
        if (!S_ISDIR(info.st_mode)) {
            continue;
        }
        if (keep && fs::path(path) == fs::path(*keep)) {
            continue;
        }
        std::error_code error;
        fs::remove_all(path, error);
        if (error) {
            return systemError(error.value());
        }
    }
}

}  // namespace fenk_indexer::publication
