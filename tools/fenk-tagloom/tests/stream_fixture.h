#pragma once

// Caller streams for the tests: one over a byte string that records every
// call and can be told to misbehave, one over a real file on disk.

#include "media.h"
#include "test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace fenk_tagloom::testing {

struct Call {
    int op;
    std::uint64_t argument;
    std::size_t length;
};

struct MemoryStream {
    std::string data;
    std::uint64_t pos = 0;
    std::vector<Call> calls;
    std::optional<std::uint64_t> reportedLength;  // op 3 answers this instead
    int failOp = -1;                 // this op answers `failValue`
    std::int64_t failValue = -1;
    std::size_t writeChunk = std::numeric_limits<std::size_t>::max();  // at most this many per write
    bool overRead = false;   // reads report one byte more than asked
    bool overWrite = false;  // writes report one byte more than given
    bool flipWrites = false; // stores each written byte inverted
};

inline std::int64_t memoryCallback(void* user, int32_t op, uint64_t argument, unsigned char* buffer, size_t length)
{
    auto& s = *static_cast<MemoryStream*>(user);
    s.calls.push_back({op, argument, length});
    if (op == s.failOp)
        return s.failValue;
    switch (op) {
    case 0: {
        if (s.overRead)
            return static_cast<std::int64_t>(length) + 1;
        const std::size_t n = s.pos >= s.data.size() ? 0 : std::min<std::size_t>(length, s.data.size() - s.pos);
        std::memcpy(buffer, s.data.data() + s.pos, n);
        s.pos += n;
        return static_cast<std::int64_t>(n);
    }
    case 1: {
        if (s.overWrite)
            return static_cast<std::int64_t>(length) + 1;
        const std::size_t n = std::min(length, s.writeChunk);
        if (s.data.size() < s.pos + n)
            s.data.resize(s.pos + n);
        for (std::size_t i = 0; i < n; ++i)
            s.data[s.pos + i] = s.flipWrites ? static_cast<char>(~buffer[i]) : static_cast<char>(buffer[i]);
        s.pos += n;
        return static_cast<std::int64_t>(n);
    }
    case 2: {
        std::int64_t base = 0;
        if (length == 1)
            base = static_cast<std::int64_t>(s.reportedLength.value_or(s.data.size()));
        else if (length == 2)
            base = static_cast<std::int64_t>(s.pos);
        else if (length != 0)
            return -1;
        const std::int64_t target = base + static_cast<std::int64_t>(argument);
        if (target < 0)
            return -1;
        s.pos = static_cast<std::uint64_t>(target);
        return target;
    }
    case 3:
        return static_cast<std::int64_t>(s.reportedLength.value_or(s.data.size()));
    case 4:
        s.data.resize(argument);
        return 0;
    case 5:
        return 0;
    }
    return -1;
}

// A real file, as the system's callers drive it.
struct FileStream {
    int fd = -1;
    ~FileStream()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

inline std::int64_t fileCallback(void* user, int32_t op, uint64_t argument, unsigned char* buffer, size_t length)
{
    const int fd = static_cast<FileStream*>(user)->fd;
    switch (op) {
    case 0:
        return ::read(fd, buffer, length);
    case 1:
        return ::write(fd, buffer, length);
    case 2: {
        const int whence = length == 0 ? SEEK_SET : length == 1 ? SEEK_END : length == 2 ? SEEK_CUR : -1;
        if (whence < 0 || (length == 0 && argument >= (std::uint64_t{1} << 63)))
            return -1;
        return ::lseek(fd, static_cast<off_t>(argument), whence);
    }
    case 3: {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? st.st_size : -1;
    }
    case 4:
        return ::ftruncate(fd, static_cast<off_t>(argument)) == 0 ? 0 : -1;
    case 5:
        return ::fsync(fd) == 0 ? 0 : -1;
    }
    return -1;
}

inline structured::Value parsed(const Delivery& d)
{
    return structured::Value::parse(d.document);
}

// Runs the entry over a file on disk; a null request inspects.
inline structured::Value runOnFile(const std::filesystem::path& path, const std::string* request)
{
    FileStream file;
    file.fd = ::open(path.c_str(), request ? O_RDWR : O_RDONLY);
    Delivery d;
    media::fenk_tagloom_media(fileCallback, &file,
                              request ? reinterpret_cast<const unsigned char*>(request->data()) : nullptr,
                              request ? request->size() : 0, collectDelivery, &d);
    return d.calls == 1 ? parsed(d) : structured::Value();
}

inline structured::Value runOnMemory(MemoryStream& s, const std::string* request)
{
    Delivery d;
    media::fenk_tagloom_media(memoryCallback, &s,
                              request ? reinterpret_cast<const unsigned char*>(request->data()) : nullptr,
                              request ? request->size() : 0, collectDelivery, &d);
    return d.calls == 1 ? parsed(d) : structured::Value();
}

} // namespace fenk_tagloom::testing
