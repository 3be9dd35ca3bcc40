#pragma once

#include <QJsonObject>
#include <QString>

namespace fenk::qtquick {

// The update transaction record of a data root, "update-transaction.json":
// which version handed off to which, and where the data of the version that
// handed off was retained, bound to the digest of that snapshot's receipt.
// It lets a repair trust a retained copy only when the copy is exactly the
// one the record names. A value object: it keeps no file open and every call
// reads the record anew. No call writes, moves or deletes a record it cannot
// read or admit. GUI thread, or the main thread of a command-line mode.
class FenkUpdateTransaction {
public:
    explicit FenkUpdateTransaction(QString dataRoot);

    // The admitted record with all its members; empty when there is none
    // (no message) or when it cannot be read or admitted (the reason in
    // `error`).
    QJsonObject read(QString* error = nullptr) const;

    // Whether a hand-off is pending and the data snapshot its record names is
    // the recorded one (inside "update-data-snapshots" of this root, its
    // receipt of the recorded digest) and intact. False with the reason in
    // `error`.
    bool validateRetainedData(QString* error = nullptr) const;

private:
    QString m_dataRoot;
};

} // namespace fenk::qtquick
