#include "platform/qt-quick/operator_state.h"

namespace fenk::qtquick {

bool FenkQtQuickOperatorState::shortcutsDialogVisible() const
{
    return m_hotkeys.shortcutsDialogVisible;
}

QVariantList FenkQtQuickOperatorState::hotkeyRows() const
{
    return m_hotkeys.hotkeyRows;
}

QVariantList FenkQtQuickOperatorState::functionKeyHotbarRows() const
{
    return m_hotkeys.functionKeyHotbarRows;
}

QString FenkQtQuickOperatorState::actionKeyCalibrationSequence() const
{
    return m_hotkeys.actionKeyCalibrationSequence;
}

QString FenkQtQuickOperatorState::actionKeyCalibrationLabel() const
{
    return m_hotkeys.actionKeyCalibrationLabel;
}

QString FenkQtQuickOperatorState::actionKeyLearningTarget() const
{
    return m_hotkeys.actionKeyLearningTarget;
}

QString FenkQtQuickOperatorState::actionKeyLearningProgress() const
{
    return m_hotkeys.actionKeyLearningProgress;
}

int FenkQtQuickOperatorState::actionKeyAliasCount() const
{
    return m_hotkeys.actionKeyAliasCount;
}

bool FenkQtQuickOperatorState::functionKeyHotbarVisible() const
{
    return m_hotkeys.functionKeyHotbarVisible;
}

void FenkQtQuickOperatorState::setFunctionKeyHotbarVisible(bool value)
{
    forwardToFeature(FenkOperatorFeature::Settings, "setFunctionKeyHotbarVisible", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::functionKeyHotbarVisibleAtStartup() const
{
    return m_hotkeys.functionKeyHotbarVisibleAtStartup;
}

void FenkQtQuickOperatorState::setFunctionKeyHotbarVisibleAtStartup(bool value)
{
    forwardToFeature(FenkOperatorFeature::Settings, "setFunctionKeyHotbarVisibleAtStartup", {QVariant::fromValue(value)});
}

void FenkQtQuickOperatorState::flushControlSettings()
{
    forwardToFeature(FenkOperatorFeature::Settings, "flushControlSettings");
}

void FenkQtQuickOperatorState::showShortcutsDialog()
{
    forwardToFeature(FenkOperatorFeature::Settings, "showShortcutsDialog");
}

void FenkQtQuickOperatorState::hideShortcutsDialog()
{
    forwardToFeature(FenkOperatorFeature::Settings, "hideShortcutsDialog");
}

QString FenkQtQuickOperatorState::hotkeySequence(const QString& actionId)
{
    return forwardToFeature(FenkOperatorFeature::Settings, "hotkeySequence", {QVariant::fromValue(actionId)}).toString();
}

QStringList FenkQtQuickOperatorState::shortcutSequences(const QVariant& sequences, bool aliasesOnly)
{
    return forwardToFeature(FenkOperatorFeature::Settings, "shortcutSequences", {QVariant::fromValue(sequences), QVariant::fromValue(aliasesOnly)}).toStringList();
}

void FenkQtQuickOperatorState::setHotkeySequence(const QString& actionId, const QString& sequence)
{
    forwardToFeature(FenkOperatorFeature::Settings, "setHotkeySequence", {QVariant::fromValue(actionId), QVariant::fromValue(sequence)});
}

void FenkQtQuickOperatorState::resetHotkeySequence(const QString& actionId)
{
    forwardToFeature(FenkOperatorFeature::Settings, "resetHotkeySequence", {QVariant::fromValue(actionId)});
}

void FenkQtQuickOperatorState::resetAllHotkeys()
{
    forwardToFeature(FenkOperatorFeature::Settings, "resetAllHotkeys");
}

QStringList FenkQtQuickOperatorState::functionKeyCalibrationChoices()
{
    return forwardToFeature(FenkOperatorFeature::Settings, "functionKeyCalibrationChoices").toStringList();
}

void FenkQtQuickOperatorState::assignActionKeyAlias(const QString& functionKey, bool remember)
{
    forwardToFeature(FenkOperatorFeature::Settings, "assignActionKeyAlias", {QVariant::fromValue(functionKey), QVariant::fromValue(remember)});
}

void FenkQtQuickOperatorState::dismissActionKeyCalibration()
{
    forwardToFeature(FenkOperatorFeature::Settings, "dismissActionKeyCalibration");
}

void FenkQtQuickOperatorState::startActionKeyLearning()
{
    forwardToFeature(FenkOperatorFeature::Settings, "startActionKeyLearning");
}

void FenkQtQuickOperatorState::cancelActionKeyLearning()
{
    forwardToFeature(FenkOperatorFeature::Settings, "cancelActionKeyLearning");
}

void FenkQtQuickOperatorState::clearActionKeyAliases()
{
    forwardToFeature(FenkOperatorFeature::Settings, "clearActionKeyAliases");
}

void FenkQtQuickOperatorState::toggleFunctionKeyHotbar()
{
    forwardToFeature(FenkOperatorFeature::Settings, "toggleFunctionKeyHotbar");
}

bool FenkQtQuickOperatorState::actionKeyCalibrationVisible() const
{
    return !m_hotkeys.actionKeyCalibrationSequence.isEmpty();
}

bool FenkQtQuickOperatorState::actionKeyLearningVisible() const
{
    return m_hotkeys.actionKeyLearningTargetIndex >= 0;
}

bool FenkQtQuickOperatorState::saveQtSettings()
{
    return forwardToFeature(FenkOperatorFeature::Settings, "saveQtSettings").toBool();
}

} // namespace fenk::qtquick
