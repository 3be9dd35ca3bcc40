#pragma once

#include "platform/qt-quick/workspace_settings.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <mutex>
#include <optional>

namespace fenk::qtquick {

// The portable settings document: one JSON object, "version" 1, one section
// per settings group and "lyricSelections", at most
// fenk_settings_max_portable_bytes() bytes. A write merges into the file on
// disk so that what this program does not write survives.

// The sections of a document that was read; a member that is missing or not
// an object reads as an empty object.
struct FenkPortableSettingsSections {
    QJsonObject media;
    QJsonObject application;
    QJsonObject appearance;
    QJsonObject playback;
    QJsonObject search;
    QJsonObject audio;
    QJsonObject diagnostics;
    QJsonObject recording;
    QJsonObject remote;
    QJsonObject audience;
    QJsonObject filler;
    QJsonObject statistics;
};

// The sections of a document being built. A section left empty is not
// written, so that the file's own copy survives the merge.
struct FenkPortableSettingsDocumentSections {
    QJsonObject media;
    QJsonObject application;
    QJsonObject interface;
    QJsonObject appearance;
    QJsonObject statistics;
    QJsonObject playback;
    QJsonObject audio;
    QJsonObject search;
    QJsonObject recording;
    QJsonObject diagnostics;
    QJsonObject remote;
    QJsonObject audience;
    QJsonObject filler;
};

// Pure; any thread.
FenkPortableSettingsSections fenkPortableSettingsSections(const QJsonObject& root);
// Pure; any thread. The document without "lyricSelections": the workspace's
// media and application members join those sections.
QJsonObject fenkPortableSettingsDocument(const FenkPortableSettingsDocumentSections& sections,
                                         const FenkOperatorWorkspaceSettingsState& workspace);

// Pure; any thread. The document a write leaves on disk: `overlay` over
// `base`, one level deep. A top-level member that is not an object on both
// sides, and "lyricSelections", is replaced whole. Inside a section each
// member the program writes replaces the file's member of that name whole,
// except a "…ByPlatform" object, of which only the entries the program
// writes are replaced. Everything the program does not write survives:
// unknown top-level members, members of other versions inside a section and
// other platforms' entries. What the program removed (an entry of a list it
// writes, a lyric choice, a playlist, a group) stays removed.
QJsonObject mergedPortableObjects(const QJsonObject& base, const QJsonObject& overlay);

// Pure; any thread. A stored path is taken only when it is absolute after trimming.
bool portableAbsolutePathIsValid(const QString& path);

// Serialises every write of the document in the process, from the GUI
// thread and from background jobs.
std::mutex& portableSettingsWriteMutex();

// The document file's bytes, when the path is a regular file (not a
// symbolic link) of 1 byte up to the size limit; nothing otherwise. Never
// reads more than the limit plus one byte. Any thread.
std::optional<QByteArray> readPortableSettingsBytes(const QString& path);
// The bytes parsed as a JSON object; nothing for a parse error or another
// top level. Pure; any thread.
std::optional<QJsonObject> parsedPortableSettingsDocument(const QByteArray& bytes);
// The file's modification time in milliseconds since the epoch, read afresh;
// -1 when there is no such file. Symbolic links are not followed. Any thread.
qint64 portableSettingsModifiedMs(const QString& path);

// Merges `document` into the file and writes the result atomically (a new
// file beside it, flushed to disk, renamed into place, the folder flushed).
// {"ok": true, "modified": ms since the epoch, "bytes": what was written} or
// {"ok": false}; on failure the old file is untouched. Refuses a symbolic
// link at the path and a result above the size limit. Call with
// portableSettingsWriteMutex() held. Any thread.
QVariantMap writePortableSettingsFile(const QString& path, const QJsonObject& document);

} // namespace fenk::qtquick
