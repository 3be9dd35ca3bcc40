#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/appearance_helpers.h"
#include "platform/qt-quick/audience_presentation.h"

#include <QJsonObject>

namespace fenk::qtquick {

namespace {

// A skin without the role, or no skin loaded yet, still gives a legible
// operator palette.
QString paletteColorOr(const QString& color, const char* fallback)
{
    return color.isEmpty() ? QString::fromLatin1(fallback) : color;
}

// The preset's definition; "default"'s when no preset has the id.
QJsonObject themeDefinitionOrDefault(const QString& preset)
{
    const QJsonObject& definitions = themeDefinitions();
    const auto found = definitions.constFind(preset);
    if (found != definitions.constEnd())
        return found->toObject();
    return definitions.value(QLatin1String("default")).toObject();
}

} // namespace


QString FenkQtQuickOperatorState::appearanceMode() const
{
    return m_appearance.appearanceMode;
}

void FenkQtQuickOperatorState::setAppearanceMode(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setAppearanceMode", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::animationMode() const
{
    return m_appearance.animationMode;
}

void FenkQtQuickOperatorState::setAnimationMode(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setAnimationMode", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::accentColor() const
{
    return m_appearance.accentColor;
}

void FenkQtQuickOperatorState::setAccentColor(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setAccentColor", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::themePreset() const
{
    return m_appearance.themePreset;
}

void FenkQtQuickOperatorState::setThemePreset(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setThemePreset", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::skinPreset() const
{
    return m_appearance.skinPreset;
}

void FenkQtQuickOperatorState::setSkinPreset(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setSkinPreset", {QVariant::fromValue(value)});
}

QVariantMap FenkQtQuickOperatorState::customSkinColors() const
{
    return m_appearance.customSkinColors;
}

QVariantMap FenkQtQuickOperatorState::statusColors() const
{
    return m_appearance.statusColors;
}

QString FenkQtQuickOperatorState::playbackGoColor() const
{
    return m_appearance.playbackGoColor;
}

void FenkQtQuickOperatorState::setPlaybackGoColor(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setPlaybackGoColor", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::playbackNoGoColor() const
{
    return m_appearance.playbackNoGoColor;
}

void FenkQtQuickOperatorState::setPlaybackNoGoColor(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setPlaybackNoGoColor", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::playbackHotColor() const
{
    return m_appearance.playbackHotColor;
}

void FenkQtQuickOperatorState::setPlaybackHotColor(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setPlaybackHotColor", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::canvasColor() const
{
    return paletteColorOr(m_appearance.canvasColor, "#15171B");
}

QString FenkQtQuickOperatorState::sunkenSurfaceColor() const
{
    return fenkSunkenSurfaceColor(canvasColor(), m_appearance.appearanceMode);
}

QString FenkQtQuickOperatorState::surfaceColor() const
{
    return paletteColorOr(m_appearance.surfaceColor, "#1B1D22");
}

QString FenkQtQuickOperatorState::raisedColor() const
{
    return paletteColorOr(m_appearance.raisedColor, "#23262D");
}

QString FenkQtQuickOperatorState::selectionColor() const
{
    return paletteColorOr(m_appearance.selectionColor, "#252D3A");
}

QString FenkQtQuickOperatorState::borderColor() const
{
    return paletteColorOr(m_appearance.borderColor, "#363B44");
}

QString FenkQtQuickOperatorState::textPrimaryColor() const
{
    return paletteColorOr(m_appearance.textPrimaryColor, "#F4F5F7");
}

QString FenkQtQuickOperatorState::textSecondaryColor() const
{
    return paletteColorOr(m_appearance.textSecondaryColor, "#AEB5BF");
}

QString FenkQtQuickOperatorState::chromePreset() const
{
    return m_appearance.chromePreset;
}

void FenkQtQuickOperatorState::setChromePreset(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setChromePreset", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::chromeTrim() const
{
    return m_appearance.chromeTrim;
}

void FenkQtQuickOperatorState::setChromeTrim(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setChromeTrim", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::chromeTexture() const
{
    return m_appearance.chromeTexture;
}

void FenkQtQuickOperatorState::setChromeTexture(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setChromeTexture", {QVariant::fromValue(value)});
}

double FenkQtQuickOperatorState::chromeThickness() const
{
    return m_appearance.chromeThickness;
}

void FenkQtQuickOperatorState::setChromeThickness(double value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setChromeThickness", {QVariant::fromValue(value)});
}

double FenkQtQuickOperatorState::chromeShading() const
{
    return m_appearance.chromeShading;
}

void FenkQtQuickOperatorState::setChromeShading(double value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setChromeShading", {QVariant::fromValue(value)});
}

QVariantMap FenkQtQuickOperatorState::themeEffects() const
{
    return m_appearance.themeEffects;
}

QVariantMap FenkQtQuickOperatorState::themeComponentMetrics() const
{
    return m_appearance.themeComponentMetrics;
}

int FenkQtQuickOperatorState::applicationFontSize() const
{
    return m_appearance.applicationFontSize;
}

void FenkQtQuickOperatorState::setApplicationFontSize(int value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setApplicationFontSize", {QVariant::fromValue(value)});
}

int FenkQtQuickOperatorState::interfacePanelControlFontSize() const
{
    return m_appearance.interfacePanelControlFontSize;
}

void FenkQtQuickOperatorState::setInterfacePanelControlFontSize(int value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setInterfacePanelControlFontSize", {QVariant::fromValue(value)});
}

int FenkQtQuickOperatorState::interfaceCompactControlFontSize() const
{
    return m_appearance.interfaceCompactControlFontSize;
}

void FenkQtQuickOperatorState::setInterfaceCompactControlFontSize(int value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setInterfaceCompactControlFontSize", {QVariant::fromValue(value)});
}

int FenkQtQuickOperatorState::interfaceControlHeight() const
{
    return m_appearance.interfaceControlHeight;
}

void FenkQtQuickOperatorState::setInterfaceControlHeight(int value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setInterfaceControlHeight", {QVariant::fromValue(value)});
}

double FenkQtQuickOperatorState::interfaceControlWidthScale() const
{
    return m_appearance.interfaceControlWidthScale;
}

void FenkQtQuickOperatorState::setInterfaceControlWidthScale(double value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setInterfaceControlWidthScale", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::showAreaLabels() const
{
    return m_appearance.showAreaLabels;
}

void FenkQtQuickOperatorState::setShowAreaLabels(bool value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setShowAreaLabels", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::commandLabelMode() const
{
    return m_appearance.commandLabelMode;
}

void FenkQtQuickOperatorState::setCommandLabelMode(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setCommandLabelMode", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::toolbarCommandLabelMode() const
{
    return m_appearance.toolbarCommandLabelMode;
}

void FenkQtQuickOperatorState::setToolbarCommandLabelMode(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setToolbarCommandLabelMode", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::singerCommandLabelMode() const
{
    return m_appearance.singerCommandLabelMode;
}

void FenkQtQuickOperatorState::setSingerCommandLabelMode(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setSingerCommandLabelMode", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::playbackCommandLabelMode() const
{
    return m_appearance.playbackCommandLabelMode;
}

void FenkQtQuickOperatorState::setPlaybackCommandLabelMode(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setPlaybackCommandLabelMode", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::fillerCommandLabelMode() const
{
    return m_appearance.fillerCommandLabelMode;
}

void FenkQtQuickOperatorState::setFillerCommandLabelMode(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setFillerCommandLabelMode", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::libraryCommandLabelMode() const
{
    return m_appearance.libraryCommandLabelMode;
}

void FenkQtQuickOperatorState::setLibraryCommandLabelMode(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setLibraryCommandLabelMode", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::themeTextColor(const QString& preferred)
{
    return fenkThemeTextColor(preferred, canvasColor(), surfaceColor(), raisedColor(), selectionColor());
}

QString FenkQtQuickOperatorState::surfaceTextColor(const QString& background)
{
    return fenkSurfaceTextColor(background);
}

QString FenkQtQuickOperatorState::contrastColor(const QString& preferred, const QString& background, double minimum)
{
    return fenkContrastColor(preferred, background, minimum);
}

double FenkQtQuickOperatorState::contrastRatio(const QString& foreground, const QString& background)
{
    return fenkContrastRatio(foreground, background);
}

QVariantMap FenkQtQuickOperatorState::themeDefinitionFor(const QString& preset)
{
    return themeDefinitionOrDefault(preset).toVariantMap();
}

QVariantMap FenkQtQuickOperatorState::defaultSkinColors(const QString& preset) const
{
    const QJsonObject skin = themeDefinitionOrDefault(preset).value(QLatin1String("skin")).toObject();
    QVariantMap colors;
    for (const char* role : {"canvas", "surface", "raised", "selectionSurface", "border", "textPrimary",
                             "textSecondary", "accent", "success", "warning", "danger", "geometryPin",
                             "geometryCurve", "geometryFill"}) {
        const QString name = QString::fromLatin1(role);
        colors.insert(name, skin.value(name).toString());
    }
    return colors;
}

void FenkQtQuickOperatorState::rebuildEffectiveSkinColors()
{
    const QString base = m_appearance.skinPreset == QLatin1String("custom") ? m_appearance.customSkinBasePreset
                                                                            : m_appearance.skinPreset;
    const QVariantMap darkSkin =
        themeDefinitionOrDefault(base).value(QLatin1String("darkSkin")).toObject().toVariantMap();
    const QVariantMap skin =
        effectiveSkinColors(defaultSkinColors(base), darkSkin, m_appearance.customSkinColors,
                            m_appearance.skinPreset, m_appearance.appearanceMode, m_appearance.accentColor);
    const auto role = [&skin](const char* name) { return skin.value(QLatin1String(name)).toString(); };
    m_appearance.canvasColor = role("canvas");
    m_appearance.surfaceColor = role("surface");
    m_appearance.raisedColor = role("raised");
    m_appearance.selectionColor = role("selectionSurface");
    m_appearance.borderColor = role("border");
    m_appearance.textPrimaryColor = role("textPrimary");
    m_appearance.textSecondaryColor = role("textSecondary");
    // Each status the interface colours, by the skin role it takes.
    static const struct {
        const char* status;
        const char* role;
    } kStatusRoles[] = {
        {"success", "success"}, {"warning", "warning"}, {"error", "danger"},
        {"away", "warning"}, {"ready", "success"}, {"live", "success"},
        {"paused", "warning"}, {"skipped", "textSecondary"}, {"offline", "textSecondary"},
        {"next", "accent"}, {"info", "accent"}, {"sessionSingers", "accent"},
        {"sessionSongsPlayed", "success"}, {"sessionStart", "accent"}, {"sessionEnd", "textSecondary"},
        {"sessionLive", "success"}, {"sessionSearch", "warning"}, {"auditAdded", "accent"},
        {"auditLoaded", "accent"}, {"auditQueued", "warning"}, {"auditRecorded", "success"},
    };
    QVariantMap statusColors;
    for (const auto& entry : kStatusRoles)
        statusColors.insert(QString::fromLatin1(entry.status), skin.value(QLatin1String(entry.role)));
    m_appearance.statusColors = statusColors;
    emit appearanceChanged();
}

void FenkQtQuickOperatorState::setCustomSkinColor(const QString& token, const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setCustomSkinColor", {QVariant::fromValue(token), QVariant::fromValue(value)});
}

void FenkQtQuickOperatorState::importClassicWinampSkin(const QUrl& url)
{
    forwardToFeature(FenkOperatorFeature::Audience, "importClassicWinampSkin", {QVariant::fromValue(url)});
}

void FenkQtQuickOperatorState::buildMonochromaticSkin()
{
    forwardToFeature(FenkOperatorFeature::Audience, "buildMonochromaticSkin");
}

void FenkQtQuickOperatorState::resetCustomSkin()
{
    forwardToFeature(FenkOperatorFeature::Audience, "resetCustomSkin");
}

void FenkQtQuickOperatorState::saveThemeEditorSettings()
{
    forwardToFeature(FenkOperatorFeature::Audience, "saveThemeEditorSettings");
}

void FenkQtQuickOperatorState::setThemeEffectValue(const QString& group, const QString& key, double value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setThemeEffectValue", {QVariant::fromValue(group), QVariant::fromValue(key), QVariant::fromValue(value)});
}

void FenkQtQuickOperatorState::setThemeComponentMetric(const QString& component, const QString& key, double value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setThemeComponentMetric", {QVariant::fromValue(component), QVariant::fromValue(key), QVariant::fromValue(value)});
}

void FenkQtQuickOperatorState::resetThemeMaterialOverrides()
{
    forwardToFeature(FenkOperatorFeature::Audience, "resetThemeMaterialOverrides");
}

QString FenkQtQuickOperatorState::chromeTrimColor() const
{
    // Exact names only: any other trim, "Gold" included, takes the accent colour.
    static const struct {
        const char* trim;
        const char* color;
    } kTrimColors[] = {
        {"chrome", "#B8C2CC"}, {"cream", "#F0E3C2"}, {"gold", "#D4A72C"}, {"turquoise", "#2EC4B6"}, {"cherry", "#C84A62"},
    };
    for (const auto& entry : kTrimColors) {
        if (m_appearance.chromeTrim == QLatin1String(entry.trim))
            return QString::fromLatin1(entry.color);
    }
    return m_appearance.accentColor;
}

QString FenkQtQuickOperatorState::themeBasePreset() const
{
    if (m_appearance.skinPreset == QLatin1String("custom"))
        return m_appearance.customSkinBasePreset;
    return m_appearance.skinPreset;
}

// The theme picker's list arrives with the theme editor; until then it is empty.
QStringList FenkQtQuickOperatorState::themePresetOptions() const
{
    return QStringList();
}

QStringList FenkQtQuickOperatorState::skinPresetOptions() const
{
    return themeSkinPresetOptions();
}

QVariantList FenkQtQuickOperatorState::chromePresetOptions() const
{
    return themeChromePresetOptions();
}

QVariantList FenkQtQuickOperatorState::chromeTrimOptions() const
{
    return themeChromeTrimOptions();
}

QVariantList FenkQtQuickOperatorState::chromeTextureOptions() const
{
    return themeChromeTextureOptions();
}

} // namespace fenk::qtquick
