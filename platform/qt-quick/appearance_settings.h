#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QSettings;

namespace fenk::qtquick {

// The appearance group: the profile's display name and how the operator
// interface looks. The store keeps it under "profile/name" and
// "appearance/"; the portable "appearance" section carries all but the name.
// The starting values are the operator state's before any load.
struct FenkAppearanceSettingsState {
    QString profileName = QStringLiteral("Default");
    QString mode = QStringLiteral("system");
    QString animationMode = QStringLiteral("subtle");
    QString accentColor = QStringLiteral("#3f8cff");
    QString skinPreset = QStringLiteral("default");
    // The preset a custom skin is derived from.
    QString themeBasePreset = QStringLiteral("default");
    // Role name to "#RRGGBB".
    QVariantMap customSkinColors;
    QString chromePreset = QStringLiteral("system");
    QString chromeTrim = QStringLiteral("automatic");
    QString chromeTexture = QStringLiteral("automatic");
    double chromeThickness = 1.0;
    double chromeShading = 0.35;
    // Group name to (name to number).
    QVariantMap themeEffects;
    QVariantMap themeComponentMetrics;
};

// GUI thread only (the store). An id outside its list becomes "default",
// "system" or "automatic"; numbers are clamped; the three maps are taken as
// stored; a missing key keeps the current value, except the base preset
// ("default") and the custom colours (`defaultCustomSkinColors`).
FenkAppearanceSettingsState fenkLoadAppearanceSettings(QSettings& settings, const FenkAppearanceSettingsState& current,
                                                       const QStringList& themePresetIds,
                                                       const QStringList& skinPresetIds,
                                                       const QStringList& chromePresetIds,
                                                       const QStringList& chromeTrimIds,
                                                       const QStringList& chromeTextureIds,
                                                       const QVariantMap& defaultCustomSkinColors);
// GUI thread only. Writes the 14 keys through the changed-only write.
void fenkSaveAppearanceSettings(QSettings& settings, const FenkAppearanceSettingsState& state);
// Pure; any thread. The "appearance" section, without the profile name.
QJsonObject fenkPortableAppearanceSettings(const FenkAppearanceSettingsState& state);
// Pure apart from `presetColors`, which gives a theme preset's skin colours.
// A member that is missing or of another type keeps the current value; the
// profile name is never changed.
FenkAppearanceSettingsState fenkLoadPortableAppearanceSettings(
    const QJsonObject& section, const FenkAppearanceSettingsState& current, const QStringList& themePresetIds,
    const QStringList& skinPresetIds, const QStringList& chromePresetIds, const QStringList& chromeTrimIds,
    const QStringList& chromeTextureIds, const std::function<QVariantMap(const QString&)>& presetColors);

// The document names a handful of accent colours. Pure; any thread.
// The name of the colour (compared upper-cased, untrimmed); "blue" for any other.
QString portableAccentName(const QString& color);
// The colour of the trimmed name (case-sensitive), upper-case; else `fallback` unchanged.
QString portableAccentColor(const QString& name, const QString& fallback);
// "off", "quick", "subtle", "standard" or "long" after trimming; anything else "subtle".
QString normalizedAnimationMode(const QString& mode);

} // namespace fenk::qtquick
