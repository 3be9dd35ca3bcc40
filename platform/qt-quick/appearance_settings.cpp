#include "platform/qt-quick/appearance_settings.h"

#include "platform/qt-quick/appearance_helpers.h"
#include "platform/qt-quick/interface_settings_normalizers.h"
#include "platform/qt-quick/settings_store.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace fenk::qtquick {

namespace {

constexpr int kMaxProfileNameUnits = 80;

struct AccentName {
    const char* name;
    const char* color;
};

constexpr AccentName kAccentNames[] = {
    {"blue", "#0A84FF"},   {"green", "#30D158"},  {"pink", "#FF375F"}, {"orange", "#FF9F0A"},
    {"purple", "#BF5AF2"}, {"silver", "#A8B0BC"}, {"teal", "#40C8E0"},
};

// The only roles a portable document may set in a custom skin; the status
// roles always come from the base preset.
constexpr const char* kPortableSkinRoles[] = {
    "canvas", "surface", "raised", "selectionSurface", "border", "textPrimary",
    "textSecondary", "accent", "geometryPin", "geometryCurve", "geometryFill",
};

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

QString listed(const QString& id, const QStringList& ids, const char* fallback)
{
    return ids.contains(id) ? id : QString::fromLatin1(fallback);
}

// A stored number; text that is no number, or a value that is not finite, reads as 0.
double storedNumber(const QVariant& value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0.0;
}

bool isColorText(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    return pattern.match(text).hasMatch();
}

} // namespace

QString normalizedAnimationMode(const QString& mode)
{
    const QString trimmed = mode.trimmed();
    for (const char* kept : {"off", "quick", "subtle", "standard", "long"}) {
        if (trimmed == QLatin1String(kept))
            return trimmed;
    }
    return QStringLiteral("subtle");
}

QString portableAccentName(const QString& color)
{
    const QString upper = color.toUpper();
    for (const AccentName& entry : kAccentNames) {
        if (upper == QLatin1String(entry.color))
            return QString::fromLatin1(entry.name);
    }
    return QStringLiteral("blue");
}

QString portableAccentColor(const QString& name, const QString& fallback)
{
    const QString trimmed = name.trimmed();
    for (const AccentName& entry : kAccentNames) {
        if (trimmed == QLatin1String(entry.name))
            return QString::fromLatin1(entry.color);
    }
    return fallback;
}

FenkAppearanceSettingsState fenkLoadAppearanceSettings(QSettings& settings, const FenkAppearanceSettingsState& current,
                                                       const QStringList& themePresetIds,
                                                       const QStringList& skinPresetIds,
                                                       const QStringList& chromePresetIds,
                                                       const QStringList& chromeTrimIds,
                                                       const QStringList& chromeTextureIds,
                                                       const QVariantMap& defaultCustomSkinColors)
{
    FenkAppearanceSettingsState s = current;
    s.profileName = settings.value(key("profile/name"), current.profileName).toString().trimmed().left(kMaxProfileNameUnits);
    if (s.profileName.isEmpty())
        s.profileName = QStringLiteral("Default");
    const QString mode = settings.value(key("appearance/mode"), current.mode).toString();
    s.mode = mode == QLatin1String("light") || mode == QLatin1String("dark") ? mode : QStringLiteral("system");
    s.animationMode = normalizedAnimationMode(settings.value(key("appearance/animationMode"), current.animationMode).toString());
    const QString accent = settings.value(key("appearance/accentColor"), current.accentColor).toString().trimmed();
    if (isColorText(accent))
        s.accentColor = accent.toUpper();
    s.skinPreset = settings.value(key("appearance/skinPreset"), current.skinPreset).toString();
    s.themeBasePreset = settings.value(key("appearance/themeBasePreset"), QStringLiteral("default")).toString();
    s.themeBasePreset = listed(s.themeBasePreset, themePresetIds, "default");
    s.skinPreset = listed(s.skinPreset, skinPresetIds, "default");
    s.customSkinColors = settings.value(key("appearance/customSkinColors"), defaultCustomSkinColors).toMap();
    s.chromePreset = settings.value(key("appearance/chromePreset"), current.chromePreset).toString();
    s.chromeTrim = settings.value(key("appearance/chromeTrim"), current.chromeTrim).toString();
    s.chromeTexture = settings.value(key("appearance/chromeTexture"), current.chromeTexture).toString();
    s.chromeThickness =
        std::clamp(storedNumber(settings.value(key("appearance/chromeThickness"), current.chromeThickness)), 1.0, 5.0);
    s.chromeShading =
        std::clamp(storedNumber(settings.value(key("appearance/chromeShading"), current.chromeShading)), 0.0, 1.0);
    s.themeEffects = settings.value(key("appearance/themeEffects"), current.themeEffects).toMap();
    s.themeComponentMetrics =
        settings.value(key("appearance/themeComponentMetrics"), current.themeComponentMetrics).toMap();
    s.chromePreset = listed(s.chromePreset, chromePresetIds, "system");
    s.chromeTrim = listed(s.chromeTrim, chromeTrimIds, "automatic");
    s.chromeTexture = listed(s.chromeTexture, chromeTextureIds, "automatic");
    return s;
}

void fenkSaveAppearanceSettings(QSettings& settings, const FenkAppearanceSettingsState& s)
{
    setSettingValue(settings, key("profile/name"), s.profileName);
    setSettingValue(settings, key("appearance/mode"), s.mode);
    setSettingValue(settings, key("appearance/animationMode"), normalizedAnimationMode(s.animationMode));
    setSettingValue(settings, key("appearance/accentColor"), s.accentColor);
    setSettingValue(settings, key("appearance/skinPreset"), s.skinPreset);
    setSettingValue(settings, key("appearance/themeBasePreset"), s.themeBasePreset);
    setSettingValue(settings, key("appearance/customSkinColors"), s.customSkinColors);
    setSettingValue(settings, key("appearance/chromePreset"), s.chromePreset);
    setSettingValue(settings, key("appearance/chromeTrim"), s.chromeTrim);
    setSettingValue(settings, key("appearance/chromeTexture"), s.chromeTexture);
    setSettingValue(settings, key("appearance/chromeThickness"), s.chromeThickness);
    setSettingValue(settings, key("appearance/chromeShading"), s.chromeShading);
    setSettingValue(settings, key("appearance/themeEffects"), s.themeEffects);
    setSettingValue(settings, key("appearance/themeComponentMetrics"), s.themeComponentMetrics);
}

QJsonObject fenkPortableAppearanceSettings(const FenkAppearanceSettingsState& s)
{
    QJsonObject skin;
    for (auto it = s.customSkinColors.constBegin(); it != s.customSkinColors.constEnd(); ++it) {
        if (it.value().canConvert<QString>())
            skin.insert(it.key(), it.value().toString());
    }
    if (!skin.contains(QLatin1String("accent")))
        skin.insert(QStringLiteral("accent"), s.accentColor);
    return QJsonObject{
        {QStringLiteral("theme"), s.mode},
        {QStringLiteral("animationMode"), normalizedAnimationMode(s.animationMode)},
        {QStringLiteral("accent"), portableAccentName(s.accentColor)},
        {QStringLiteral("accentColor"), s.accentColor},
        {QStringLiteral("skinPreset"), s.skinPreset},
        {QStringLiteral("themeBasePreset"), s.themeBasePreset},
        {QStringLiteral("chromePreset"), s.chromePreset},
        {QStringLiteral("chromeTrim"), s.chromeTrim},
        {QStringLiteral("chromeTexture"), s.chromeTexture},
        {QStringLiteral("chromeThickness"), s.chromeThickness},
        {QStringLiteral("chromeShading"), s.chromeShading},
        {QStringLiteral("themeEffects"), QJsonObject::fromVariantMap(s.themeEffects)},
        {QStringLiteral("themeComponentMetrics"), QJsonObject::fromVariantMap(s.themeComponentMetrics)},
        {QStringLiteral("skin"), skin},
    };
}

FenkAppearanceSettingsState fenkLoadPortableAppearanceSettings(
    const QJsonObject& section, const FenkAppearanceSettingsState& current, const QStringList& themePresetIds,
    const QStringList& skinPresetIds, const QStringList& chromePresetIds, const QStringList& chromeTrimIds,
    const QStringList& chromeTextureIds, const std::function<QVariantMap(const QString&)>& presetColors)
{
    FenkAppearanceSettingsState s = current;
    // 1-2. The base preset, then the mode, which only an exact name changes.
    s.themeBasePreset = listed(string(section, key("themeBasePreset"), current.themeBasePreset), themePresetIds, "default");
    const QString mode = string(section, key("theme"), current.mode);
    if (mode == QLatin1String("system") || mode == QLatin1String("light") || mode == QLatin1String("dark"))
        s.mode = mode;
    // 3-6. Animation, skin preset, chrome.
    s.animationMode = normalizedAnimationMode(string(section, key("animationMode"), current.animationMode));
    s.skinPreset = listed(string(section, key("skinPreset"), current.skinPreset), skinPresetIds, "default");
    s.chromePreset = listed(string(section, key("chromePreset"), current.chromePreset), chromePresetIds, "system");
    s.chromeTrim = listed(string(section, key("chromeTrim"), current.chromeTrim), chromeTrimIds, "automatic");
    s.chromeTexture =
        listed(string(section, key("chromeTexture"), current.chromeTexture), chromeTextureIds, "automatic");
    s.chromeThickness = std::clamp(number(section, key("chromeThickness"), current.chromeThickness), 1.0, 5.0);
    s.chromeShading = std::clamp(number(section, key("chromeShading"), current.chromeShading), 0.0, 1.0);
    // 7-8. A member that is no object clears the overrides.
    if (section.contains(QLatin1String("themeEffects")))
        s.themeEffects = normalizedThemeOverrides(object(section, key("themeEffects")), 10.0);
    if (section.contains(QLatin1String("themeComponentMetrics")))
        s.themeComponentMetrics = normalizedThemeOverrides(object(section, key("themeComponentMetrics")), 256.0);
    // 9-10. Custom colours: only the roles the document sets, each checked
    // against the base preset's colour; else the base preset's colours.
    const QJsonObject skin = object(section, key("skin"));
    const QVariantMap base = presetColors(s.themeBasePreset);
    if (s.skinPreset == QLatin1String("custom")) {
        QVariantMap custom;
        for (const char* role : kPortableSkinRoles) {
            const QJsonValue value = skin.value(QLatin1String(role));
            if (value.isString())
                custom.insert(key(role), normalizedHexColor(value.toString(), base.value(key(role)).toString()));
        }
        s.customSkinColors = custom.isEmpty() ? base : custom;
    } else {
        s.customSkinColors = base;
    }
    // 11. The accent: "accentColor", else the skin's "accent", else a named accent.
    const QString accentColor = string(section, key("accentColor"), QString());
    const QJsonValue skinAccent = skin.value(QLatin1String("accent"));
    if (!accentColor.isEmpty())
        s.accentColor = normalizedHexColor(accentColor, current.accentColor);
    else if (skinAccent.isString())
        s.accentColor = normalizedHexColor(skinAccent.toString(), current.accentColor);
    else
        s.accentColor = portableAccentColor(string(section, key("accent"), QString()), current.accentColor);
    return s;
}

} // namespace fenk::qtquick
