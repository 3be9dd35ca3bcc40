#pragma once

// A data root as an update hand-off leaves it, written by the tests: a
// retained data snapshot inside "update-data-snapshots" with its receipt, the
// snapshot's record of where its documents came from, and a pending
// transaction record bound to the receipt's digest.
#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>

namespace fenk::qtquick::test {

inline QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The receipt that lists `components` with their sizes and digests.
inline QJsonObject receiptOf(const QMap<QString, QByteArray>& components, const QString& installedVersion)
{
    QJsonObject entries;
    for (auto it = components.begin(); it != components.end(); ++it)
        entries.insert(it.key(), QJsonObject{{QStringLiteral("sha256"), sha256Hex(it.value())},
                                             {QStringLiteral("size"), it.value().size()}});
    return {{QStringLiteral("components"), entries},
            {QStringLiteral("createdAt"), QStringLiteral("2026-10-13T18:04:05Z")},
            {QStringLiteral("installedVersion"), installedVersion},
            {QStringLiteral("schemaVersion"), 1}};
}

// The settings store a snapshot names in its "qtSettings".
struct SettingsIdentity {
    QString organization;
    QString application;
    QString fileName;
    int format = 0;
    int scope = 0;
};

// Where the documents of an event in `eventFolder` came from.
inline QJsonObject sourceLocations(const QString& eventFolder, const QString& portableSettings,
                                   const QString& profileSecurity, const SettingsIdentity& settings)
{
    const QDir event(eventFolder);
    return {{QStringLiteral("schemaVersion"), 1},
            {QStringLiteral("eventRecovery"), event.filePath(QStringLiteral("event-recovery.json"))},
            {QStringLiteral("portableSettings"), portableSettings},
            {QStringLiteral("profileSecurity"), profileSecurity},
            {QStringLiteral("sessionHistory"), event.filePath(QStringLiteral("session-history"))},
            {QStringLiteral("recoveryArchives"), event.filePath(QStringLiteral("recovery-archives"))},
            {QStringLiteral("qtSettings"), QJsonObject{{QStringLiteral("organization"), settings.organization},
                                                       {QStringLiteral("application"), settings.application},
                                                       {QStringLiteral("format"), settings.format},
                                                       {QStringLiteral("scope"), settings.scope},
                                                       {QStringLiteral("fileName"), settings.fileName}}}};
}

// The components a restart preparation retains, with `locations` as the
// record of their origin.
inline QMap<QString, QByteArray> retainedComponents(const QJsonObject& locations)
{
    return {{QStringLiteral("event-recovery.json"), QByteArray(R"({"schemaVersion":1,"singers":[]})")},
            {QStringLiteral("portable-settings.json"), QByteArray(R"({"schema":"fenk.portable-settings"})")},
            {QStringLiteral("profile-security.fenk"), QByteArray("sealed envelope bytes")},
            {QStringLiteral("qt-settings.bin"), QByteArray::fromHex("000000010000000000")},
            {QStringLiteral("source-locations.json"), compact(locations)}};
}

// Writes `components` and their receipt into the snapshot folder `name`
// inside "update-data-snapshots" of `dataRoot`; its canonical path, or
// empty when a file could not be written.
inline QString writeSnapshot(const QString& dataRoot, const QMap<QString, QByteArray>& components,
                             const QString& installedVersion, const QString& name = QStringLiteral("prepared-a1B2c3"))
{
    const QString folder = QDir(dataRoot).filePath(QStringLiteral("update-data-snapshots/") + name);
    if (!QDir().mkpath(folder))
        return {};
    for (auto it = components.begin(); it != components.end(); ++it) {
        if (!writeBytes(QDir(folder).filePath(it.key()), it.value()))
            return {};
    }
    if (!writeBytes(QDir(folder).filePath(QStringLiteral("receipt.json")),
                    compact(receiptOf(components, installedVersion))))
        return {};
    return QFileInfo(folder).canonicalFilePath();
}

// A record of a hand-off from 1.3.5 to 1.3.6 that waits for its first
// healthy start, bound to the snapshot at `snapshot`.
inline QJsonObject pendingRecord(const QString& snapshot)
{
    QFile receipt(QDir(snapshot).filePath(QStringLiteral("receipt.json")));
    const QByteArray bytes = receipt.open(QIODevice::ReadOnly) ? receipt.readAll() : QByteArray();
    return {{QStringLiteral("schemaVersion"), 1},
            {QStringLiteral("id"), QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e")},
            {QStringLiteral("state"), QStringLiteral("handoff-pending")},
            {QStringLiteral("installedVersion"), QStringLiteral("1.3.5")},
            {QStringLiteral("targetVersion"), QStringLiteral("1.3.6")},
            {QStringLiteral("sha256"), QString(64, QLatin1Char('c'))},
            {QStringLiteral("previousApplicationPath"), QString()},
            {QStringLiteral("previousApplicationReceiptSha256"), QString()},
            {QStringLiteral("previousDataPath"), snapshot},
            {QStringLiteral("previousDataReceiptSha256"), sha256Hex(bytes)},
            {QStringLiteral("updatedAt"), QStringLiteral("2026-10-13T18:04:05Z")}};
}

inline bool writeRecord(const QString& dataRoot, const QJsonObject& record)
{
    return writeBytes(QDir(dataRoot).filePath(QStringLiteral("update-transaction.json")), compact(record));
}

} // namespace fenk::qtquick::test
