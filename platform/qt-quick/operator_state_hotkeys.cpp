#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/action_keys.h"
#include "platform/qt-quick/hotkeys.h"

#include <QJSValue>
#include <QKeySequence>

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
    return actionKeyLearningTargetForIndex(m_hotkeys.actionKeyLearningTargetIndex);
}

QString FenkQtQuickOperatorState::actionKeyLearningProgress() const
{
    if (m_hotkeys.actionKeyLearningTargetIndex < 0)
        return {};
    return QStringLiteral("%1 of 12").arg(m_hotkeys.actionKeyLearningTargetIndex + 1);
}

int FenkQtQuickOperatorState::actionKeyAliasCount() const
{
    int count = static_cast<int>(m_hotkeys.rememberedActionKeyAliases.size());
    for (auto it = m_hotkeys.temporaryActionKeyAliases.cbegin(); it != m_hotkeys.temporaryActionKeyAliases.cend();
         ++it) {
        if (!m_hotkeys.rememberedActionKeyAliases.contains(it.key()))
            ++count;
    }
    return count;
}

bool FenkQtQuickOperatorState::functionKeyHotbarVisible() const
{
    return m_hotkeys.functionKeyHotbarVisible;
}

bool FenkQtQuickOperatorState::functionKeyHotbarVisibleAtStartup() const
{
    return m_hotkeys.functionKeyHotbarVisibleAtStartup;
}

void FenkQtQuickOperatorState::showShortcutsDialog()
{
    m_hotkeys.shortcutsDialogVisible = true;
    m_status.status = QStringLiteral("Keyboard shortcuts visible");
    emit changed();
}

void FenkQtQuickOperatorState::hideShortcutsDialog()
{
    m_hotkeys.shortcutsDialogVisible = false;
    m_status.status = QStringLiteral("Keyboard shortcuts hidden");
    emit changed();
}

QString FenkQtQuickOperatorState::hotkeySequence(const QString& actionId)
{
    return m_hotkeys.hotkeys.value(actionId);
}

QStringList FenkQtQuickOperatorState::shortcutSequences(const QVariant& sequences, bool aliasesOnly)
{
    if (sequences.metaType() == QMetaType::fromType<QJSValue>())
        return shortcutSequences(sequences.value<QJSValue>().toVariant(), aliasesOnly);
    QStringList result;
    const auto appendNew = [&result](const QString& text) {
        if (!text.isEmpty() && !result.contains(text))
            result.append(text);
    };
    const int type = sequences.metaType().id();
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        const QVariantList items = sequences.toList();
        for (const QVariant& item : items) {
            const QStringList expanded = shortcutSequences(item, aliasesOnly);
            for (const QString& text : expanded)
                appendNew(text);
        }
        return result;
    }
    QList<QKeySequence> collected;
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        collected = QKeySequence::keyBindings(static_cast<QKeySequence::StandardKey>(sequences.toInt()));
        break;
    case QMetaType::QKeySequence:
        collected.append(sequences.value<QKeySequence>());
        break;
    default:
        collected.append(QKeySequence::fromString(sequences.toString(), QKeySequence::PortableText));
        break;
    }
    for (const QKeySequence& sequence : std::as_const(collected)) {
        if (sequence.isEmpty())
            continue;
        const QString text = sequence.toString(QKeySequence::PortableText);
        if (!aliasesOnly)
            appendNew(text);
        for (const QHash<QString, QString>* aliases :
             {&m_hotkeys.rememberedActionKeyAliases, &m_hotkeys.temporaryActionKeyAliases}) {
            for (auto it = aliases->cbegin(); it != aliases->cend(); ++it) {
                if (it.value() == text)
                    appendNew(it.key());
            }
        }
    }
    return result;
}

void FenkQtQuickOperatorState::setHotkeySequence(const QString& actionId, const QString& sequence)
{
    const FenkHotkeyAssignmentPlan plan = plannedHotkeyAssignment(m_hotkeys.hotkeys, actionId, sequence);
    if (plan.apply) {
        m_hotkeys.hotkeys.insert(actionId, plan.sequence);
        rebuildHotkeyRows();
        saveQtSettings();
    }
    if (plan.status.isEmpty())
        return;
    m_status.status = plan.status;
    emit changed();
}

void FenkQtQuickOperatorState::resetHotkeySequence(const QString& actionId)
{
    const QHash<QString, QString> defaults = defaultHotkeys();
    const auto found = defaults.constFind(actionId);
    if (found == defaults.cend())
        return;
    m_hotkeys.hotkeys.insert(actionId, *found);
    rebuildHotkeyRows();
    saveQtSettings();
    m_status.status = QStringLiteral("Shortcut reset");
    emit changed();
}

void FenkQtQuickOperatorState::resetAllHotkeys()
{
    m_hotkeys.hotkeys = defaultHotkeys();
    m_hotkeys.rememberedActionKeyAliases.clear();
    m_hotkeys.temporaryActionKeyAliases.clear();
    m_hotkeys.answeredActionKeySequences.clear();
    m_hotkeys.actionKeyCalibrationSequence.clear();
    m_hotkeys.actionKeyCalibrationLabel.clear();
    m_hotkeys.actionKeyLearningTargetIndex = -1;
    rebuildHotkeyRows();
    saveQtSettings();
    m_status.status = QStringLiteral("All shortcuts reset");
    emit changed();
    emit actionKeyCalibrationChanged();
    emit actionKeyLearningChanged();
}

QStringList FenkQtQuickOperatorState::functionKeyCalibrationChoices()
{
    QStringList choices;
    for (int index = 0; index < 12; ++index)
        choices << actionKeyLearningTargetForIndex(index);
    return choices;
}

bool FenkQtQuickOperatorState::actionKeyCalibrationVisible() const
{
    return !m_hotkeys.actionKeyCalibrationSequence.isEmpty();
}

bool FenkQtQuickOperatorState::actionKeyLearningVisible() const
{
    return m_hotkeys.actionKeyLearningTargetIndex >= 0;
}

void FenkQtQuickOperatorState::rebuildHotkeyRows()
{
    m_hotkeys.hotkeyRows = hotkeyRowsFor(m_hotkeys.hotkeys);
    m_hotkeys.functionKeyHotbarRows = functionKeyHotbarRowsFor(m_hotkeys.hotkeys);
}

void FenkQtQuickOperatorState::publishHotkeyRows()
{
    if (m_hotkeys.hotkeyRows == m_hotkeys.publishedHotkeyRows &&
        m_hotkeys.functionKeyHotbarRows == m_hotkeys.publishedFunctionKeyHotbarRows)
        return;
    m_hotkeys.publishedHotkeyRows = m_hotkeys.hotkeyRows;
    m_hotkeys.publishedFunctionKeyHotbarRows = m_hotkeys.functionKeyHotbarRows;
    emit hotkeysChanged();
}

} // namespace fenk::qtquick
