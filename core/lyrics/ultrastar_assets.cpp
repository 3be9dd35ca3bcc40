#include "core/lyrics/ultrastar_assets.h"

#include "core/primitives/file_handles.h"

#include <array>
#include <cerrno>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fenk::core {
namespace {

using detail::UniqueFd;

constexpr std::uint64_t kMaxTextBytes = 262144;
constexpr std::size_t kChunkBytes = 65536;
constexpr std::uint64_t kMaxAudioBytes = 268435456;

constexpr const char kCancelled[] = "UltraStar preparation cancelled";
constexpr const char kNotRegular[] = "UltraStar must be a regular file";
constexpr const char kTextLimit[] = "UltraStar exceeds text limit";
constexpr const char kUnreadableText[] = "Unable to read UltraStar";
constexpr const char kSymlink[] = "UltraStar audio cannot traverse symlinks";
constexpr const char kMissing[] = "UltraStar audio is missing";
constexpr const char kEscapes[] = "UltraStar audio escapes song directory";
constexpr const char kUnsupported[] = "Unsupported UltraStar audio reference";
constexpr const char kPreload[] = "UltraStar audio exceeds preload bounds";
constexpr const char kUnreadableAudio[] = "UltraStar audio is unreadable";

[[noreturn]] void fail(const char* message)
{
    throw std::invalid_argument(message);
}

void checkCancel(const std::function<bool()>& cancelled)
{
    if (cancelled && cancelled()) {
        fail(kCancelled);
    }
}

std::vector<std::string> splitReference(std::string_view reference)
{
    std::vector<std::string> components;
    std::string current;
    for (char c : reference) {
        if (c == '/' || c == '\\') {
            components.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    components.push_back(std::move(current));
    return components;
}

// Why a step could not be opened: a link in its place, or nothing usable.
[[noreturn]] void failStep(int dirFd, const std::string& name)
{
    struct stat status {};
    if (::fstatat(dirFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode)) {
        fail(kSymlink);
    }
    fail(kMissing);
}

// The path the kernel reports for an open descriptor: where the file that was
// checked lies now, whatever was renamed around it meanwhile.
std::filesystem::path openedPath(int fd, const std::filesystem::path& fallback)
{
    std::array<char, 4096> buffer{};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t size = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (size <= 0 || static_cast<std::size_t>(size) >= buffer.size()) {
        return fallback;
    }
    return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(size)));
}

bool supportedAudio(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + ('a' - 'A'));
        }
    }
    for (const char* accepted : {".mp3", ".wav", ".ogg", ".m4a", ".flac", ".opus"}) {
        if (extension == accepted) {
            return true;
        }
    }
    return false;
}

std::string readText(const std::filesystem::path& textPath, const std::function<bool()>& cancelled)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(textPath, error))) {
        fail(kNotRegular);
    }
    // One descriptor, opened as a regular file, for the size and the read: a
    // link or a FIFO swapped in after the status check is refused.
    struct stat status {};
    const UniqueFd fd = detail::openRegularFile(AT_FDCWD, textPath.c_str(), &status);
    if (fd.get() < 0) {
        fail(errno == ELOOP || errno == EINVAL ? kNotRegular : kUnreadableText);
    }
    if (static_cast<std::uint64_t>(status.st_size) > kMaxTextBytes) {
        fail(kTextLimit);
    }
    std::string text;
    std::vector<char> chunk(kChunkBytes);
    while (true) {
        checkCancel(cancelled);
        ssize_t got = 0;
        do {
            got = ::read(fd.get(), chunk.data(), chunk.size());
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            fail(kUnreadableText);
        }
        if (got == 0) {
            return text;
        }
        if (text.size() + static_cast<std::size_t>(got) > kMaxTextBytes) {
            fail(kTextLimit);
        }
        text.append(chunk.data(), static_cast<std::size_t>(got));
    }
}

} // namespace

namespace detail {

UltraStarAudioFile openUltraStarAudio(int folderFd, const std::filesystem::path& folderPath,
                                      std::string_view reference,
                                      const std::function<bool()>& cancelled)
{
    const std::vector<std::string> components = splitReference(reference);
    // Directories entered so far; ".." returns to one of them instead of
    // looking the name up, so it can never climb above the folder.
    std::vector<UniqueFd> entered;
    std::filesystem::path lexical = folderPath;
    for (std::size_t i = 0; i < components.size(); ++i) {
        checkCancel(cancelled);
        const std::string& name = components[i];
        const bool last = i + 1 == components.size();
        const int here = entered.empty() ? folderFd : entered.back().get();
        if (name.empty() || name == ".") {
            if (last) {
                fail(kMissing);
            }
            continue;
        }
        if (name == "..") {
            if (entered.empty()) {
                fail(kEscapes);
            }
            entered.pop_back();
            lexical = lexical.parent_path();
            if (last) {
                fail(kMissing);
            }
            continue;
        }
        lexical /= name;
        if (!last) {
            UniqueFd next(::openat(here, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (next.get() < 0) {
                failStep(here, name);
            }
            entered.push_back(std::move(next));
            continue;
        }
        // The last step is opened for reading in the same call that refuses
        // a link; O_NONBLOCK keeps a FIFO in its place from blocking.
        UltraStarAudioFile audio;
        struct stat status {};
        const UniqueFd file(::openat(here, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (file.get() >= 0) {
            if (::fstat(file.get(), &status) != 0) {
                fail(kMissing);
            }
            audio.readable = true;
        } else if (errno == ELOOP) {
            fail(kSymlink);
        } else if (::fstatat(here, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            fail(kMissing);
        } else if (S_ISLNK(status.st_mode)) {
            fail(kSymlink);
        }
        if (!S_ISREG(status.st_mode)) {
            fail(kMissing);
        }
        audio.path = audio.readable ? openedPath(file.get(), lexical) : lexical;
        audio.sizeBytes = static_cast<std::uint64_t>(status.st_size);
        return audio;
    }
    fail(kMissing);
}

} // namespace detail

UltraStarAssets readUltraStarAssets(const std::filesystem::path& textPath,
                                    const std::function<bool()>& cancelled)
{
    checkCancel(cancelled);
    UltraStarAssets assets;
    assets.text = readText(textPath, cancelled);
    assets.timeline = parseUltraStar(assets.text);

    std::filesystem::path folder = textPath.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    const std::filesystem::path canonicalFolder = std::filesystem::canonical(folder);
    const UniqueFd folderFd(::open(canonicalFolder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folderFd.get() < 0) {
        fail(kMissing);
    }
    const detail::UltraStarAudioFile audio = detail::openUltraStarAudio(
        folderFd.get(), canonicalFolder, assets.timeline.audioReference, cancelled);

    const std::filesystem::path relative = audio.path.lexically_relative(canonicalFolder);
    if (relative.empty() || *relative.begin() == "..") {
        fail(kEscapes);
    }
    if (!supportedAudio(audio.path)) {
        fail(kUnsupported);
    }
    // Unsigned wrap makes an empty file fail the same test as an oversized one.
    if (audio.sizeBytes - 1 > kMaxAudioBytes - 1) {
        fail(kPreload);
    }
    if (!audio.readable) {
        fail(kUnreadableAudio);
    }
    checkCancel(cancelled);
    assets.audioPath = audio.path;
    return assets;
}

} // namespace fenk::core
