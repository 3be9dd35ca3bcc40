#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace fenk::qtquick {

// Pure; any thread. The one-line outcome of a preflight result from its
// "checked", "issueCount" and "capped": "No media files to check", "%1 media
// files OK", "%1 of %2 media files need attention", or with "At least" in
// front when rows were dropped at the row limit.
QString mediaPreflightSummary(const QVariantMap& result);

// Pure; any thread. Song id to issue title for the issue rows; a later row of
// the same song replaces the earlier one.
QHash<int, QString> mediaPreflightIssueIndex(const QList<QVariant>& rows);

// Pure; any thread. The preflight text of one library row: "Checking" while
// a preflight runs, else the song's issue text when it has one, else "Not
// checked" before the first preflight, else "Ready" for a song with CD+G
// graphics and "Audio OK" for one without.
QString mediaPreflightLibraryRowStatus(bool inProgress, const QHash<int, QString>& issuesBySongId, int songId,
                                       const QString& cdgPath, const QString& summary);

} // namespace fenk::qtquick
