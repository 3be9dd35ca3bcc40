#pragma once

#include <QJsonObject>
#include <QString>

class QSettings;

namespace fenk::qtquick {

// The song-request server group: switched on, its TCP port and the remote
// access preferences, under "remote/" and in the portable "remote" section.
struct FenkRemoteSettingsState {
    bool enabled = false;
    // 1..65535.
    int port = 8080;
    // The remote access preferences as their owner hands them out and restores them.
    QJsonObject access;
};

// GUI thread only (the store). The port is clamped to 1..65535 (text that is
// no number reads as 0); "remote/access" replaces the fallback's object only
// when the key is there, and then with an empty object unless it holds a
// JSON object.
FenkRemoteSettingsState fenkLoadRemoteSettings(QSettings& settings, const FenkRemoteSettingsState& fallback);
// GUI thread only. The access object is stored as compact JSON.
void fenkSaveRemoteSettings(QSettings& settings, const FenkRemoteSettingsState& state);
// Pure; any thread.
QJsonObject fenkPortableRemoteSettings(const FenkRemoteSettingsState& state);
// Pure; any thread. The port is rounded, halves away from zero, and clamped;
// an "access" that is no object keeps the fallback's.
FenkRemoteSettingsState fenkLoadPortableRemoteSettings(const QJsonObject& section,
                                                       const FenkRemoteSettingsState& fallback);

// Pure; any thread. "Remote queue server configured for port %1" while the
// server is switched on, else "Remote queue server stopped".
QString fenkRemoteQueueConfiguredStatus(const FenkRemoteSettingsState& state);

// Pure; any thread. What the operator must be told when a reloaded portable
// document switched the server on or opened it to the local network: a
// document edited outside the program must not expose the song-request
// server unnoticed. Empty when the reload did neither.
QString fenkPortableRemoteExposureNotice(const FenkRemoteSettingsState& before, const FenkRemoteSettingsState& after);

// The update client's settings under "updates/".
struct FenkUpdateSettingsState {
    bool enabled = false;
    // "stable" or "private".
    QString channel = QStringLiteral("stable");
};

// GUI thread only. A channel other than "private" in any case (no blanks
// allowed) reads as "stable"; a missing key as "stable" with updates off.
FenkUpdateSettingsState fenkLoadUpdateSettings(QSettings& settings);
// GUI thread only. Both keys as they are, through the changed-only write.
void fenkSaveUpdateSettings(QSettings& settings, const FenkUpdateSettingsState& state);

} // namespace fenk::qtquick
