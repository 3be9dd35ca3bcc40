#pragma once

#include <QJsonObject>
#include <QString>

class QSettings;

namespace fenk::qtquick {

// The DJ profile selection under "profiles/": the selected profile and venue,
// the active venue's name and the venue repositories shared between venues.
struct FenkProfileSelectionSettingsState {
    QString selectedId = QStringLiteral("default");
    QString selectedVenueId;
    // At most 80 UTF-16 code units after a load.
    QString activeVenueName;
    // One member per shared repository id.
    QJsonObject sharedVenueRepositories;
};

// GUI thread only (the store). The venue name is trimmed and cut to 80
// units; the repositories replace the fallback's only when the stored text
// parses as a JSON object.
FenkProfileSelectionSettingsState fenkLoadProfileSelectionSettings(QSettings& settings,
                                                                   const FenkProfileSelectionSettingsState& fallback);
// GUI thread only. The repositories are stored as compact JSON.
void fenkSaveProfileSelectionSettings(QSettings& settings, const FenkProfileSelectionSettingsState& state);

} // namespace fenk::qtquick
