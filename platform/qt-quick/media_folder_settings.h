#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

class QSettings;

namespace fenk::qtquick {

// The media folder sources as stored: the primary folder, every source in
// the order of adding and the active ones in the order of activation.
struct FenkMediaFolderSettingsState {
    QString mediaFolder;
    QStringList mediaFolders;
    QStringList activeMediaFolders;
};

// Accepts a path that may be stored in or taken from the portable document.
using FenkPortablePathCheck = std::function<bool(const QString&)>;

// GUI thread only (the store); the portable functions are pure.
FenkMediaFolderSettingsState fenkLoadMediaFolderSettings(QSettings& settings, const FenkMediaFolderSettingsState& fallback);
void fenkSaveMediaFolderSettings(QSettings& settings, const FenkMediaFolderSettingsState& state);
QJsonObject fenkPortableMediaFolderSettings(const FenkMediaFolderSettingsState& state, const QString& platformKey,
                                            const FenkPortablePathCheck& pathCheck);
// Every folder the section names must pass `pathCheck` (a document may come
// from another machine, where a relative path means nothing here); without a
// check nothing from the section is taken. A missing "folders" or
// "activeFolders" member keeps the current list.
FenkMediaFolderSettingsState fenkLoadPortableMediaFolderSettings(const QJsonObject& section, const QString& platformKey,
                                                                 const FenkMediaFolderSettingsState& fallback,
                                                                 const FenkPortablePathCheck& pathCheck);

} // namespace fenk::qtquick
