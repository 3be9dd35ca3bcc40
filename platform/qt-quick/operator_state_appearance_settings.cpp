#include "platform/qt-quick/operator_state.h"

namespace fenk::qtquick {

// The appearance group between the operator state and its two stores:
// plain copies, no signal, no save, no check; the caller rebuilds the skin
// colours afterwards.

FenkAppearanceSettingsState FenkQtQuickOperatorState::captureAppearanceSettings() const
{
    FenkAppearanceSettingsState s;
    s.profileName = m_profiles.profileName;
    s.mode = m_appearance.appearanceMode;
    s.animationMode = m_appearance.animationMode;
    s.accentColor = m_appearance.accentColor;
    s.skinPreset = m_appearance.skinPreset;
    s.themeBasePreset = m_appearance.customSkinBasePreset;
    s.customSkinColors = m_appearance.customSkinColors;
    s.chromePreset = m_appearance.chromePreset;
    s.chromeTrim = m_appearance.chromeTrim;
    s.chromeTexture = m_appearance.chromeTexture;
    s.chromeThickness = m_appearance.chromeThickness;
    s.chromeShading = m_appearance.chromeShading;
    s.themeEffects = m_appearance.themeEffects;
    s.themeComponentMetrics = m_appearance.themeComponentMetrics;
    return s;
}

void FenkQtQuickOperatorState::applyAppearanceSettings(const FenkAppearanceSettingsState& s)
{
    m_profiles.profileName = s.profileName;
    applyPortableAppearanceSettings(s);
}

void FenkQtQuickOperatorState::applyPortableAppearanceSettings(const FenkAppearanceSettingsState& s)
{
    m_appearance.appearanceMode = s.mode;
    m_appearance.animationMode = s.animationMode;
    m_appearance.accentColor = s.accentColor;
    m_appearance.skinPreset = s.skinPreset;
    m_appearance.customSkinBasePreset = s.themeBasePreset;
    m_appearance.customSkinColors = s.customSkinColors;
    m_appearance.chromePreset = s.chromePreset;
    m_appearance.chromeTrim = s.chromeTrim;
    m_appearance.chromeTexture = s.chromeTexture;
    m_appearance.chromeThickness = s.chromeThickness;
    m_appearance.chromeShading = s.chromeShading;
    m_appearance.themeEffects = s.themeEffects;
    m_appearance.themeComponentMetrics = s.themeComponentMetrics;
}

} // namespace fenk::qtquick
