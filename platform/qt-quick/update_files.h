#pragma once

// Internal to the update client: the one bounded read every update document
// goes through. A link is never followed and a special file never opened, so
// a FIFO or a device put in a document's place cannot stall or feed a
// reader, and a document is never read past its bound.

#include <QByteArray>
#include <QString>

namespace fenk::qtquick {

struct FenkUpdateFileRead {
    enum class Kind {
        Missing,     // nothing at the path, not even a dangling link
        NotRegular,  // a link, a folder or a special file
        OpenFailed,  // a regular file that would not open; `errorText` says why
        OutOfBounds, // a regular file whose size lies outside the bounds
        Read,        // `bytes` holds what was read
    };
    Kind kind = Kind::Missing;
    // What the file held; empty when the read failed.
    QByteArray bytes;
    // The open file's size when it was checked.
    qint64 fileSizeBytes = 0;
    // A device error ended the read, or the file grew past the upper bound
    // after its size was checked.
    bool readFailed = false;
    QString errorText;

    // Everything the file held was read, and nothing more.
    bool complete() const { return kind == Kind::Read && !readFailed && bytes.size() == fileSizeBytes; }
};

// Any thread. Reads the regular file at `path` when its size lies within
// `minimumBytes` to `maximumBytes`.
FenkUpdateFileRead readUpdateFile(const QString& path, qint64 minimumBytes, qint64 maximumBytes);

} // namespace fenk::qtquick
