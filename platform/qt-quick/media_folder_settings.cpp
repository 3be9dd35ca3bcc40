#include "platform/qt-quick/media_folder_settings.h"

#include "platform/qt-quick/media_preparation.h"
#include "platform/qt-quick/settings_store.h"

#include <QDir>
#include <QJsonArray>
#include <QSettings>

namespace fenk::qtquick {

namespace {

// The string elements of an array member, in order; anything else is empty.
QStringList stringList(const QJsonObject& object, const QString& name)
{
    QStringList strings;
    const QJsonValue member = object.value(name);
    if (!member.isArray())
        return strings;
    const QJsonArray array = member.toArray();
    for (const QJsonValue& element : array) {
        if (element.isString())
            strings.append(element.toString());
    }
    return strings;
}

QStringList checkedFolders(const QStringList& folders, const FenkPortablePathCheck& pathCheck)
{
    QStringList checked;
    for (const QString& folder : normalizedUniqueMediaFolders(folders)) {
        if (pathCheck && pathCheck(folder))
            checked.append(folder);
    }
    return checked;
}

// The primary folder is among the sources; with no folder active, a primary
// folder that was never given an active list of its own becomes active; the
// primary is then the first active folder, else the first source.
void settlePrimary(FenkMediaFolderSettingsState& state, const QString& primary, bool activeListGiven)
{
    if (!primary.isEmpty() && !state.mediaFolders.contains(primary))
        state.mediaFolders.append(primary);
    if (!activeListGiven && state.activeMediaFolders.isEmpty() && !primary.isEmpty())
        state.activeMediaFolders = QStringList{primary};
    if (!state.activeMediaFolders.isEmpty())
        state.mediaFolder = state.activeMediaFolders.first();
    else if (!state.mediaFolders.isEmpty())
        state.mediaFolder = state.mediaFolders.first();
    else
        state.mediaFolder = primary;
}

} // namespace

FenkMediaFolderSettingsState fenkLoadMediaFolderSettings(QSettings& settings, const FenkMediaFolderSettingsState& fallback)
{
    FenkMediaFolderSettingsState r = fallback;
    const QString stored = settings.value(QStringLiteral("library/mediaFolder"), fallback.mediaFolder).toString();
    r.mediaFolders = normalizedUniqueMediaFolders(settings.value(QStringLiteral("library/mediaFolders")).toStringList());
    const bool activeListGiven = settings.contains(QStringLiteral("library/activeMediaFolders"));
    r.activeMediaFolders =
        normalizedUniqueMediaFolders(settings.value(QStringLiteral("library/activeMediaFolders")).toStringList());
    settlePrimary(r, normalizedMediaFolderPath(stored), activeListGiven);
    return r;
}

void fenkSaveMediaFolderSettings(QSettings& settings, const FenkMediaFolderSettingsState& state)
{
    setSettingValue(settings, QStringLiteral("library/mediaFolder"), state.mediaFolder);
    setSettingValue(settings, QStringLiteral("library/mediaFolders"), state.mediaFolders);
    setSettingValue(settings, QStringLiteral("library/activeMediaFolders"), state.activeMediaFolders);
}

QJsonObject fenkPortableMediaFolderSettings(const FenkMediaFolderSettingsState& state, const QString& platformKey,
                                            const FenkPortablePathCheck& pathCheck)
{
    const QString folder =
        pathCheck && pathCheck(state.mediaFolder) ? QDir::cleanPath(state.mediaFolder.trimmed()) : QString();
    return QJsonObject{
        {QStringLiteral("folder"), folder},
        {QStringLiteral("folders"), QJsonArray::fromStringList(state.mediaFolders)},
        {QStringLiteral("activeFolders"), QJsonArray::fromStringList(state.activeMediaFolders)},
        {QStringLiteral("foldersByPlatform"), QJsonObject{{platformKey, folder}}},
    };
}

FenkMediaFolderSettingsState fenkLoadPortableMediaFolderSettings(const QJsonObject& section, const QString& platformKey,
                                                                 const FenkMediaFolderSettingsState& fallback,
                                                                 const FenkPortablePathCheck& pathCheck)
{
    FenkMediaFolderSettingsState r = fallback;
    const QJsonValue platformFolder = object(section, QStringLiteral("foldersByPlatform")).value(platformKey);
    const QString candidate = (platformFolder.isString() ? platformFolder.toString()
                                                         : string(section, QStringLiteral("folder"), fallback.mediaFolder))
                                  .trimmed();
    QString primary = fallback.mediaFolder;
    if (pathCheck && pathCheck(candidate))
        primary = QDir::cleanPath(candidate);
    if (section.contains(QStringLiteral("folders")))
        r.mediaFolders = checkedFolders(stringList(section, QStringLiteral("folders")), pathCheck);
    const bool activeListGiven = section.contains(QStringLiteral("activeFolders"));
    if (activeListGiven)
        r.activeMediaFolders = checkedFolders(stringList(section, QStringLiteral("activeFolders")), pathCheck);
    settlePrimary(r, primary, activeListGiven);
    return r;
}

} // namespace fenk::qtquick
