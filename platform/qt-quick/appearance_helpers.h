#pragma once

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace fenk::qtquick {

// Colours, skins and theme presets of the operator interface. A skin is a
// map from colour role ("canvas", "textPrimary", ...) to colour text. Pure
// and reentrant unless a comment says otherwise.

// ---- Colour arithmetic (an invalid colour counts as black)

// WCAG relative luminance of the colour's channels, 0 to 1.
double relativeLuminance(const QColor& color);
// WCAG contrast ratio, 1 to 21, the same in either order.
double colorContrast(const QColor& first, const QColor& second);
// The colour when it reaches `minimumRatio` against every background (an
// empty list always does); else the least mix towards black, then white, in
// steps of 1 %, that does; else the mix with the best worst-case ratio.
QColor readableColor(const QColor& color, const QList<QColor>& backgrounds, double minimumRatio);
// "#RRGGBB" of the two colour texts mixed by `amount` (0 the first, 1 the
// second; not finite counts as 0.5); an unparsable text counts as black.
QString blendedColor(const QString& from, const QString& towards, double amount);

// ---- Skins

// The skin shown: the preset's skin, its dark variant in "dark" mode, the
// custom colours when `skinPreset` is "custom", the accent, lightened or
// darkened to suit the mode, then contrast-corrected.
QVariantMap effectiveSkinColors(const QVariantMap& presetSkin, const QVariantMap& presetDarkSkin,
                                const QVariantMap& customSkin, const QString& skinPreset,
                                const QString& appearanceMode, const QString& accentColor);
// Text roles raised to 5.15 and the border to 3.05 against the four
// surfaces; those three roles always come back as "#RRGGBB".
QVariantMap contrastAdjustedSkinColors(const QVariantMap& skin);

// ---- Theme presets and chrome choices

// Preset id to preset object: the built-in ":/themes/presets.json" and the
// user "*.json" files below the "themes" folders of the configuration and
// data locations, later files replacing earlier presets of the same id.
// Read once, on the first call (GUI thread), and kept for the process; a
// broken built-in document ends the program.
const QJsonObject& themeDefinitions();
// The preset ids to offer: a preferred order first, the other ids sorted
// without regard to case, "custom" last. Built once.
QStringList themeSkinPresetOptions();
const QStringList& chromePresetIds();
const QStringList& chromeTrimIds();
const QStringList& chromeTextureIds();
// The same choices as {id, title} rows, in the interface pickers' order.
QVariantList themeChromePresetOptions();
QVariantList themeChromeTrimOptions();
QVariantList themeChromeTextureOptions();

// Group name to (value name to number): only identifier names, only finite
// numbers, each clamped to 0..`limit`; a group left empty is dropped.
QVariantMap normalizedThemeOverrides(const QJsonObject& overrides, double limit);

} // namespace fenk::qtquick
