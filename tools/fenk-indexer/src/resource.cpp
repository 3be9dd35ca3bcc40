#include "resource.h"

#include "utf8.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fenk_indexer {
namespace {

namespace messages {
constexpr std::string_view kBound = "index resource admission exceeded";
constexpr std::string_view kWork = "index search work budget exceeded";
constexpr std::string_view kFieldNul = "index field contains NUL";
constexpr std::string_view kPathNotUtf8 = "index path is not UTF-8";
constexpr std::string_view kPathLeavesRoot = "index path leaves its root";
constexpr std::string_view kStreamNotUtf8 = "stream did not contain valid UTF-8";
constexpr std::string_view kNumberEmpty = "cannot parse integer from empty string";
constexpr std::string_view kNumberDigit = "invalid digit found in string";
constexpr std::string_view kNumberLarge = "number too large to fit in target type";
}  // namespace messages

thread_local FenkPlaxIndexDiagnostic INDEX_DIAGNOSTIC{};

std::string decimal(std::uint64_t value)
{
    char buffer[24];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

bool admissible(const struct stat& info, std::uint64_t cap)
{
    return S_ISREG(info.st_mode) && info.st_size >= 0 && static_cast<std::uint64_t>(info.st_size) <= cap;
}

}  // namespace

FenkPlaxIndexDiagnostic diagnostic() { return INDEX_DIAGNOSTIC; }

void diagnostic_begin(std::uint32_t operation)
{
    INDEX_DIAGNOSTIC = FenkPlaxIndexDiagnostic{operation, 1, kOutcomeFailed, 0, 0};
}

void diagnostic_set(const FenkPlaxIndexDiagnostic& record) { INDEX_DIAGNOSTIC = record; }

void diagnostic_stage(std::uint32_t stage) { INDEX_DIAGNOSTIC.stage = stage; }

void diagnostic_outcome(std::uint32_t outcome) { INDEX_DIAGNOSTIC.outcome = outcome; }

void diagnostic_finish(std::uint32_t operation, std::uint64_t inspected, std::uint64_t skipped)
{
    INDEX_DIAGNOSTIC.operation = operation;
    INDEX_DIAGNOSTIC.inspectedEntries = inspected;
    INDEX_DIAGNOSTIC.skippedEntries = skipped;
    INDEX_DIAGNOSTIC.stage = skipped == 0 ? 12 : 11;
    INDEX_DIAGNOSTIC.outcome = skipped == 0 ? kOutcomeSuccess : kOutcomeSkipped;
}

IndexError work_error()
{
    diagnostic_outcome(kOutcomeWorkExceeded);
    return failure(std::string(messages::kWork), kOutcomeWorkExceeded);
}

Utf8Check utf8Check(std::string_view bytes)
{
    const std::optional<fenk_tagloom::utf8::Fault> fault = fenk_tagloom::utf8::findFault(bytes);
    if (!fault) {
        return Utf8Check{true, bytes.size(), 0};
    }
    return Utf8Check{false, fault->index, fault->length};
}

std::string utf8Error(std::string_view bytes)
{
    const Utf8Check check = utf8Check(bytes);
    if (check.ok) {
        return std::string();
    }
    if (check.errorLength == 0) {
        return "incomplete utf-8 byte sequence from index " + decimal(check.validUpTo);
    }
    return "invalid utf-8 sequence of " + decimal(check.errorLength) + " bytes from index " + decimal(check.validUpTo);
}

IndexError systemError(int error)
{
    return failure(std::string(std::strerror(error)) + " (os error " + decimal(static_cast<unsigned>(error)) + ")");
}

Result<std::uint32_t> parseOrdinal(std::string_view text)
{
    if (text.empty()) {
        return failure(std::string(messages::kNumberEmpty));
    }
    std::string_view digits = text;
    if (digits.front() == '+') {
        digits.remove_prefix(1);
        if (digits.empty()) {
            return failure(std::string(messages::kNumberDigit));
        }
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return failure(std::string(messages::kNumberDigit));
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFull) {
            return failure(std::string(messages::kNumberLarge));
        }
    }
    return static_cast<std::uint32_t>(value);
}

namespace resource {

std::atomic<std::uint64_t> MEMORY{0};

IndexError bound_error()
{
    diagnostic_outcome(kOutcomeBoundExceeded);
    return failure(std::string(messages::kBound), kOutcomeBoundExceeded);
}

std::uint64_t memory_bytes() { return MEMORY.load(); }

Reservation::Reservation(std::uint64_t limit, std::uint64_t globalLimit)
    : m_counter(&MEMORY), m_limit(limit), m_globalLimit(globalLimit)
{
}

Reservation::~Reservation() { release(); }

Reservation::Reservation(Reservation&& other) noexcept
    : m_counter(other.m_counter), m_charged(other.m_charged), m_limit(other.m_limit),
      m_globalLimit(other.m_globalLimit)
{
    other.m_charged = 0;
}

Reservation& Reservation::operator=(Reservation&& other) noexcept
{
    if (this != &other) {
        release();
        m_counter = other.m_counter;
        m_charged = other.m_charged;
        m_limit = other.m_limit;
        m_globalLimit = other.m_globalLimit;
        other.m_charged = 0;
    }
    return *this;
}

void Reservation::release()
{
    if (m_charged != 0) {
        m_counter->fetch_sub(m_charged);
        m_charged = 0;
    }
}

Status Reservation::charge(std::uint64_t bytes)
{
    if (bytes > m_limit || m_charged > m_limit - bytes) {
        return bound_error();
    }
    std::uint64_t seen = m_counter->load();
    do {
        if (bytes > m_globalLimit || seen > m_globalLimit - bytes) {
            return bound_error();
        }
    } while (!m_counter->compare_exchange_weak(seen, seen + bytes));
    m_charged += bytes;
    return okStatus();
}

File::~File()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

Result<File> regular_file(const std::string& path, std::uint64_t cap)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
        return systemError(errno);
    }
    if (!admissible(info, cap)) {
        return bound_error();
    }
    // O_NOFOLLOW closes the window in which the checked entry could be
    // swapped for a link, O_NONBLOCK keeps a FIFO swapped in from blocking the
    // open (the fstat below refuses it); O_CLOEXEC keeps the file out of
    // child processes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return systemError(errno);
    }
    File file(fd);
    if (::fstat(fd, &info) != 0) {
        return systemError(errno);
    }
    if (!admissible(info, cap)) {
        return bound_error();
    }
    return file;
}

Result<std::vector<std::uint8_t>> read_file(File& file, std::uint64_t cap, Reservation* reservation)
{
    struct stat info;
    if (::fstat(file.fd(), &info) != 0) {
        return systemError(errno);
    }
    const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    if (info.st_size < 0 || size > cap) {
        return bound_error();
    }
    if (reservation != nullptr) {
        Status charged = reservation->charge(size + 1);
        if (!charged.ok()) {
            return charged.error();
        }
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(size + 1);
    } catch (const std::bad_alloc&) {
        return bound_error();
    }
    // One byte more than the size, to notice a file that grew meanwhile.
    std::uint64_t got = 0;
    while (got < size + 1) {
        const ssize_t n = ::read(file.fd(), bytes.data() + got, size + 1 - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return systemError(errno);
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::uint64_t>(n);
    }
    if (got != size) {
        return bound_error();
    }
    bytes.resize(size);
    return bytes;
}

Result<std::vector<std::uint8_t>> read_bytes_reserved(const std::string& path, std::uint64_t cap,
                                                      Reservation& reservation)
{
    Result<File> file = regular_file(path, cap);
    if (!file.ok()) {
        return file.error();
    }
    return read_file(file.value(), cap, &reservation);
}

Status lines(const std::string& path, std::uint64_t lineCap, std::uint64_t fileCap,
             const std::function<Status(std::string_view)>& handler)
{
    Result<File> file = regular_file(path, fileCap);
    if (!file.ok()) {
        return file.error();
    }
    std::string line;
    try {
        line.reserve(lineCap + 2);
    } catch (const std::bad_alloc&) {
        return bound_error();
    }
    char buffer[8192];
    std::size_t have = 0;
    std::size_t pos = 0;
    std::uint64_t total = 0;
    bool end = false;
    // A line longer than its cap is refused only once it was read to its end
    // and found valid UTF-8, like any other line. Past the cap the checked
    // bytes are let go and only an unfinished character is kept, so the
    // buffer never grows.
    bool overlong = false;
    std::uint64_t dropped = 0;
    const auto dropChecked = [&]() -> bool {
        const Utf8Check check = utf8Check(line);
        if (!check.ok && check.errorLength != 0) {
            return false;
        }
        dropped += check.validUpTo;
        line.erase(0, check.validUpTo);
        return true;
    };
    const auto finishLine = [&]() -> Status {
        if (overlong) {
            if (!dropChecked() || !line.empty()) {
                return failure(std::string(messages::kStreamNotUtf8));
            }
            return bound_error();
        }
        if (!utf8Check(line).ok) {
            return failure(std::string(messages::kStreamNotUtf8));
        }
        total += line.size();
        if (total > fileCap) {
            return bound_error();
        }
        std::string_view text(line);
        if (!text.empty() && text.back() == '\n') {
            text.remove_suffix(1);
        }
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
        if (text.size() > lineCap) {
            return bound_error();
        }
        return handler(text);
    };
    while (true) {
        if (pos == have && !end) {
            // Never read past the file cap plus one byte.
            const std::uint64_t room = fileCap + 1 - std::min(fileCap + 1, total + dropped + line.size());
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, room));
            ssize_t n = 0;
            if (want > 0) {
                n = ::read(file.value().fd(), buffer, want);
                if (n < 0) {
                    if (errno == EINTR) {
                        continue;
                    }
                    return systemError(errno);
                }
            }
            have = static_cast<std::size_t>(n);
            pos = 0;
            end = n == 0;
        }
        if (pos == have) {
            if (!line.empty() || overlong) {
                Status status = finishLine();
                if (!status.ok()) {
                    return status;
                }
            }
            return okStatus();
        }
        const char* from = buffer + pos;
        const void* feed = std::memchr(from, '\n', have - pos);
        const std::size_t take = feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - from) + 1 : have - pos;
        // A line cannot hold more than its cap and its line end.
        if (overlong || line.size() + take > lineCap + 2) {
            overlong = true;
            if (!dropChecked()) {
                return failure(std::string(messages::kStreamNotUtf8));
            }
        }
        line.append(from, take);
        pos += take;
        if (feed) {
            Status status = finishLine();
            if (!status.ok()) {
                return status;
            }
            line.clear();
        }
    }
}

Status field(std::string_view text)
{
    if (text.size() > kFieldBytes) {
        return bound_error();
    }
    if (text.find('\0') != std::string_view::npos) {
        return failure(std::string(messages::kFieldNul));
    }
    return okStatus();
}

Result<std::uint64_t> encoded_len(std::string_view text)
{
    Status ok = field(text);
    if (!ok.ok()) {
        return ok.error();
    }
    std::uint64_t length = 0;
    for (const char c : text) {
        length += (c == '\t' || c == '\n' || c == '\r' || c == '\\') ? 2 : 1;
    }
    if (length > kFieldBytes) {
        return bound_error();
    }
    return length;
}

Result<std::string> joined_path(std::string_view root, std::string_view text)
{
    if (text.empty()) {
        return std::string();
    }
    const bool absoluteText = text.front() == '/';
    std::string joined;
    if (absoluteText || root.empty()) {
        joined.assign(text);
    } else {
        joined.assign(root);
        if (joined.back() != '/') {
            joined.push_back('/');
        }
        joined.append(text);
    }

    // Components of the result, and how many of them the root contributed:
    // a relative text may not remove those.
    const bool absolute = joined.front() == '/';
    std::vector<std::string_view> parts;
    std::size_t rootParts = 0;
    const std::size_t textStart = (absoluteText || root.empty()) ? 0 : joined.size() - text.size();
    enum class Last { None, Appended, Removed } last = Last::None;
    bool rootDone = textStart == 0;
    std::size_t i = 0;
    std::string_view lastSegment;
    while (i <= joined.size()) {
        const std::size_t slash = joined.find('/', i);
        const std::size_t stop = slash == std::string::npos ? joined.size() : slash;
        if (!rootDone && i >= textStart) {
            rootDone = true;
            rootParts = parts.size();
        }
        const std::string_view part(joined.data() + i, stop - i);
        lastSegment = part;
        if (part.empty() || part == ".") {
            // dropped
        } else if (part == "..") {
            const bool inText = rootDone && textStart != 0;
            if (!parts.empty() && parts.back() != "..") {
                if (inText && parts.size() <= rootParts) {
                    return failure(std::string(messages::kPathLeavesRoot));
                }
                parts.pop_back();
                last = Last::Removed;
            } else if (inText) {
                return failure(std::string(messages::kPathLeavesRoot));
            } else if (!absolute) {
                parts.push_back(part);
                last = Last::Appended;
            }
        } else {
            parts.push_back(part);
            last = Last::Appended;
        }
        if (slash == std::string::npos) {
            break;
        }
        i = slash + 1;
    }

    std::string result = absolute ? "/" : "";
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k > 0) {
            result.push_back('/');
        }
        result.append(parts[k]);
    }
    if (result.empty()) {
        result.push_back('.');
    }
    const bool endsWithNormal = !parts.empty() && parts.back() != "..";
    const bool trailing = last == Last::Removed ||
                          (last == Last::Appended && (joined.back() == '/' || lastSegment == "."));
    if (endsWithNormal && trailing) {
        result.push_back('/');
    }
    if (!utf8Check(result).ok) {
        return failure(std::string(messages::kPathNotUtf8));
    }
    Status ok = field(result);
    if (!ok.ok()) {
        return ok.error();
    }
    return result;
}

}  // namespace resource

Result<std::string> read_control_file(const std::string& path, std::uint64_t cap)
{
    Result<resource::File> file = resource::regular_file(path, cap);
    if (!file.ok()) {
        return file.error();
    }
    Result<std::vector<std::uint8_t>> bytes = resource::read_file(file.value(), cap, nullptr);
    if (!bytes.ok()) {
        return bytes.error();
    }
    std::string text(bytes.value().begin(), bytes.value().end());
    std::string bad = utf8Error(text);
    if (!bad.empty()) {
        return failure(std::move(bad));
    }
    return text;
}

}  // namespace fenk_indexer
