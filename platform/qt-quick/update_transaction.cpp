#include "platform/qt-quick/update_transaction.h"

#include "platform/qt-quick/update_data_snapshot.h"
#include "platform/qt-quick/update_files.h"

#include "core/documents/update_artifacts.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QUuid>

#include <cstdint>
#include <utility>

namespace fenk::qtquick {

namespace {

const char* const kRecordName = "update-transaction.json";
// The record is a dozen short members; a receipt lists a few files.
constexpr qint64 kRecordMaxBytes = 8192;
constexpr qint64 kReceiptMaxBytes = 16384;

const char* const kRecordUnbounded =
    "The update transaction must be a regular unlinked bounded file; preserve it for repair";
const char* const kRecordInvalid = "The update transaction record is invalid; preserve it for repair";
const char* const kNothingPending = "No interrupted update is pending repair";
const char* const kDataUnbound = "Update recovery data lacks a verified transaction binding";
const char* const kReceiptUnavailable = "Update recovery receipt is unavailable";
const char* const kReceiptDiffers = "Update recovery receipt differs from the recorded transaction";

const char* const kPendingState = "handoff-pending";

QString says(QString* error, const QString& text)
{
    if (error != nullptr)
        *error = text;
    return text;
}

bool fails(QString* error, const char* text)
{
    says(error, QString::fromUtf8(text));
    return false;
}

std::string_view viewOf(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

enum class Binding { Verified, Unbound, ReceiptUnavailable, ReceiptDiffers };

// Whether `path` is a folder directly inside `folderName` of the canonical
// data root, named by the record as it truly is (no link, no other spelling),
// and its receipt holds exactly the bytes of the recorded digest.
Binding checkedBinding(const QString& dataRoot, const QString& folderName, const QString& path,
                       const QString& digest)
{
    const QString root = QFileInfo(dataRoot).canonicalFilePath();
    const QString folder = QDir(root).filePath(folderName);
    const QFileInfo retained(path);
    const bool conditions[] = {
        !root.isEmpty(),
        !path.isEmpty(),
        !retained.isSymLink(),
        retained.canonicalFilePath() == path,
        QFileInfo(retained.path()).absoluteFilePath() == folder,
        !QFileInfo(folder).isSymLink(),
    };
    std::uint32_t bits = 0;
    for (std::size_t bit = 0; bit < std::size(conditions); ++bit)
        bits |= conditions[bit] ? 1u << bit : 0u;
    const QByteArray digestText = digest.toUtf8();
    if (!core::admitUpdateReceiptBinding(bits, viewOf(digestText)))
        return Binding::Unbound;
    const FenkUpdateFileRead receipt =
        readUpdateFile(QDir(path).filePath(QString::fromLatin1(kUpdateSnapshotReceiptName)), 1, kReceiptMaxBytes);
    if (receipt.kind != FenkUpdateFileRead::Kind::Read)
        return Binding::ReceiptUnavailable;
    if (!receipt.complete() ||
        QString::fromLatin1(QCryptographicHash::hash(receipt.bytes, QCryptographicHash::Sha256).toHex()) != digest)
        return Binding::ReceiptDiffers;
    return Binding::Verified;
}

// A member's text, or empty text for a member that is not a string.
QByteArray textOf(const QJsonObject& record, const char* key)
{
    return record.value(QString::fromLatin1(key)).toString().toUtf8();
}

} // namespace

FenkUpdateTransaction::FenkUpdateTransaction(QString dataRoot) : m_dataRoot(std::move(dataRoot)) {}

QJsonObject FenkUpdateTransaction::read(QString* error) const
{
    if (error != nullptr)
        error->clear();
    using Kind = FenkUpdateFileRead::Kind;
    const FenkUpdateFileRead file =
        readUpdateFile(QDir(m_dataRoot).filePath(QString::fromLatin1(kRecordName)), 1, kRecordMaxBytes);
    switch (file.kind) {
    case Kind::Missing:
        return {};
    case Kind::NotRegular:
    case Kind::OutOfBounds:
        says(error, QString::fromUtf8(kRecordUnbounded));
        return {};
    case Kind::OpenFailed:
        says(error, file.errorText);
        return {};
    case Kind::Read:
        break;
    }
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(file.bytes, &parsed);
    const QJsonObject record = document.object();
    const QJsonValue id = record.value(QStringLiteral("id"));
    const QByteArray installed = textOf(record, "installedVersion");
    const QByteArray target = textOf(record, "targetVersion");
    const QByteArray digest = textOf(record, "sha256");
    const QByteArray state = textOf(record, "state");
    core::UpdateTransactionFact fact;
    fact.installedVersion = viewOf(installed);
    fact.targetVersion = viewOf(target);
    fact.sha256 = viewOf(digest);
    fact.state = viewOf(state);
    fact.documentBytes = static_cast<std::uint64_t>(file.bytes.size());
    // toInt gives 0 for text, a fraction or a number out of range.
    fact.schemaVersion = record.value(QStringLiteral("schemaVersion")).toInt(0);
    fact.isObject = parsed.error == QJsonParseError::NoError && document.isObject();
    fact.sizeMatches = file.complete();
    fact.idIsUuid = id.isString() && !QUuid::fromString(id.toString()).isNull();
    if (!core::admitUpdateTransactionRecord(fact)) {
        says(error, QString::fromUtf8(kRecordInvalid));
        return {};
    }
    return record;
}

bool FenkUpdateTransaction::validateRetainedData(QString* error) const
{
    QString readError;
    const QJsonObject record = read(&readError);
    if (error != nullptr)
        *error = readError;
    if (!readError.isEmpty())
        return false;
    if (record.value(QStringLiteral("state")).toString() != QLatin1String(kPendingState))
        return fails(error, kNothingPending);
    const QString snapshot = record.value(QStringLiteral("previousDataPath")).toString();
    switch (checkedBinding(m_dataRoot, QString::fromLatin1(kUpdateSnapshotsFolderName), snapshot,
                           record.value(QStringLiteral("previousDataReceiptSha256")).toString())) {
    case Binding::Unbound:
        return fails(error, kDataUnbound);
    case Binding::ReceiptUnavailable:
        return fails(error, kReceiptUnavailable);
    case Binding::ReceiptDiffers:
        return fails(error, kReceiptDiffers);
    case Binding::Verified:
        break;
    }
    return fenkValidateUpdateDataSnapshot(snapshot, record.value(QStringLiteral("installedVersion")).toString(), error);
}

} // namespace fenk::qtquick
