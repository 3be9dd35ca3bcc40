#include "platform/qt-quick/profile_selection_settings.h"

#include "platform/qt-quick/settings_store.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QSettings>

namespace fenk::qtquick {

namespace {

// Venue names are shown in one line of the profile chooser.
constexpr qsizetype kMaxVenueNameUnits = 80;

} // namespace

FenkProfileSelectionSettingsState fenkLoadProfileSelectionSettings(QSettings& settings,
                                                                   const FenkProfileSelectionSettingsState& fallback)
{
    FenkProfileSelectionSettingsState r = fallback;
    r.selectedId = settings.value(QStringLiteral("profiles/selectedId"), r.selectedId).toString();
    r.selectedVenueId = settings.value(QStringLiteral("profiles/selectedVenueId"), r.selectedVenueId).toString();
    r.activeVenueName = settings.value(QStringLiteral("profiles/activeVenueName"), r.activeVenueName)
                            .toString()
                            .trimmed()
                            .left(kMaxVenueNameUnits);
    QJsonParseError error;
    const QJsonDocument repositories = QJsonDocument::fromJson(
        settings.value(QStringLiteral("profiles/sharedVenueRepositories")).toByteArray(), &error);
    if (error.error == QJsonParseError::NoError && repositories.isObject())
        r.sharedVenueRepositories = repositories.object();
    return r;
}

void fenkSaveProfileSelectionSettings(QSettings& settings, const FenkProfileSelectionSettingsState& state)
{
    setSettingValue(settings, QStringLiteral("profiles/selectedId"), state.selectedId);
    setSettingValue(settings, QStringLiteral("profiles/selectedVenueId"), state.selectedVenueId);
    setSettingValue(settings, QStringLiteral("profiles/activeVenueName"), state.activeVenueName);
    setSettingValue(settings, QStringLiteral("profiles/sharedVenueRepositories"),
                    QJsonDocument(state.sharedVenueRepositories).toJson(QJsonDocument::Compact));
}

} // namespace fenk::qtquick
