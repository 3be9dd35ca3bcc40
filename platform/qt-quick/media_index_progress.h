#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

namespace fenk::qtquick {

// Pure; GUI thread. The index progress line: the status text when indexing
// does not run or has one, else "Loading Plax index: %1 of %2 tracks" while
// the counts make sense, else "Plax indexer scanning media folders...".
QString mediaIndexProgressText(bool indexing, quint64 processed, quint64 total, const QString& stageText);

// GUI thread. The finished-job record of a library rebuild that the remote
// operations interface asked for, from the index load's outcome
// ("succeeded", "indexed", "rebuilt", "path"; missing keys read as false, 0
// and empty) and its message: "state" and "status" ("succeeded" or
// "failed"), "statusCode" (200 or 500), "resultStatus" ("ok" or "error"),
// "message", "result" {"indexed", "rebuilt", "path"} and "completedAt" (now,
// UTC, ISO 8601 with milliseconds).
QJsonObject mediaIndexRemoteJobCompletion(const QVariantMap& outcome, const QString& message);

} // namespace fenk::qtquick
