#include "platform/qt-quick/update_files.h"

#include "core/primitives/file_handles.h"

#include <QFile>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

namespace fenk::qtquick {

FenkUpdateFileRead readUpdateFile(const QString& path, qint64 minimumBytes, qint64 maximumBytes)
{
    using Kind = FenkUpdateFileRead::Kind;
    FenkUpdateFileRead read;
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            read.kind = Kind::Missing;
        } else {
            read.kind = Kind::OpenFailed;
            read.errorText = qt_error_string(errno);
        }
        return read;
    }
    const auto outOfBounds = [&](const struct stat& seen) {
        return seen.st_size < minimumBytes || seen.st_size > maximumBytes;
    };
    read.fileSizeBytes = status.st_size;
    if (!S_ISREG(status.st_mode)) {
        read.kind = Kind::NotRegular;
        return read;
    }
    if (outOfBounds(status)) {
        read.kind = Kind::OutOfBounds;
        return read;
    }
    // Checked again on the open descriptor: a link or special file swapped in
    // after the look above is refused as well.
    const core::detail::UniqueFd file = core::detail::openRegularFile(AT_FDCWD, name.constData(), &status);
    if (file.get() < 0) {
        if (errno == ELOOP || errno == EINVAL) {
            read.kind = Kind::NotRegular;
        } else {
            read.kind = Kind::OpenFailed;
            read.errorText = qt_error_string(errno);
        }
        return read;
    }
    read.fileSizeBytes = status.st_size;
    if (outOfBounds(status)) {
        read.kind = Kind::OutOfBounds;
        return read;
    }
    read.kind = Kind::Read;
    // Bounded by the largest size allowed: a file that grew past it after
    // the check counts as a failed read.
    const std::optional<std::string> bytes = core::detail::readAllBounded(file.get(), std::uint64_t(maximumBytes));
    if (bytes)
        read.bytes = QByteArray(bytes->data(), qsizetype(bytes->size()));
    else
        read.readFailed = true;
    return read;
}

} // namespace fenk::qtquick
