#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/action_keys.h"
#include "platform/qt-quick/hotkeys.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace fenk::qtquick {

namespace {

// The press as one chord with the modifiers held, in portable text.
QString sequenceTextOf(const QKeyEvent* event)
{
    return QKeySequence(QKeyCombination(event->modifiers(), static_cast<Qt::Key>(event->key())))
        .toString(QKeySequence::PortableText);
}

} // namespace

bool FenkQtQuickOperatorState::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sits on the application object and on the windows, so a
    // press that goes on reaches it more than once; every decision that
    // changes something also consumes the press, which ends its delivery,
    // so a press acts once.
    if (m_profiles.startupProfileSelectionRequired && watched->isWindowType() &&
        (event->type() == QEvent::Close || event->type() == QEvent::Hide) &&
        watched->objectName() == QLatin1String("profileLoginPanel")) {
        refuseProfileGateClosing(static_cast<QWindow*>(watched), event);
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    return filterKeyPress(static_cast<QKeyEvent*>(event));
}

void FenkQtQuickOperatorState::refuseProfileGateClosing(QWindow* window, QEvent* event)
{
    if (event->type() == QEvent::Close) {
        event->ignore();
        window->raise();
        window->requestActivate();
        return;
    }
    // Hidden already: shown again once the hiding has finished.
    QTimer::singleShot(0, window, [gate = QPointer<QWindow>(window)] {
        if (!gate)
            return;
        gate->show();
        gate->raise();
        gate->requestActivate();
    });
}

bool FenkQtQuickOperatorState::filterKeyPress(QKeyEvent* event)
{
    const bool repeat = event->isAutoRepeat();
    if (event->key() == Qt::Key_Escape && !repeat && m_profiles.startupProfileSelectionRequired) {
        event->accept();
        if (QWindow* modal = QGuiApplication::modalWindow()) {
            modal->raise();
            modal->requestActivate();
        }
        return true;
    }
    if (maybeLearnActionKey(event) || maybePromptForActionKey(event))
        return true;
    if (repeat)
        return false;
    const bool patternArmed = !m_effects.armedEffectPattern.isEmpty();
    if (m_effects.effectsTapOverrideActive) {
        if (event->key() == Qt::Key_Control) {
            event->accept();
            tapEffectsTempo();
            return true;
        }
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            resetEffectsTapTempo();
            return true;
        }
    } else if (patternArmed && event->key() == Qt::Key_Escape) {
        event->accept();
        clearEffectPattern();
        return true;
    }
    if (patternArmed &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        event->accept();
        tapArmedEffectPattern();
        return true;
    }
    return false;
}

bool FenkQtQuickOperatorState::maybeLearnActionKey(QKeyEvent* event)
{
    if (m_hotkeys.actionKeyLearningTargetIndex < 0 || event->isAutoRepeat())
        return false;
    const bool functionKey = isFunctionKeyCode(event->key());
    if (!functionKey && !isActionRowKey(event->key()))
        return false;
    const QString target = actionKeyLearningTargetForIndex(m_hotkeys.actionKeyLearningTargetIndex);
    const QString sequence = sequenceTextOf(event);
    if (functionKey) {
        if (sequence != target) {
            m_status.status = QStringLiteral("Press %1 to continue learning the function row").arg(target);
            emit changed();
            return true;
        }
    } else if (!sequence.isEmpty()) {
        m_hotkeys.rememberedActionKeyAliases.insert(sequence, target);
        m_hotkeys.temporaryActionKeyAliases.remove(sequence);
        m_hotkeys.answeredActionKeySequences.insert(sequence);
    }
    advanceActionKeyLearning();
    return true;
}

void FenkQtQuickOperatorState::advanceActionKeyLearning()
{
    ++m_hotkeys.actionKeyLearningTargetIndex;
    if (m_hotkeys.actionKeyLearningTargetIndex > 11) {
        m_hotkeys.actionKeyLearningTargetIndex = -1;
        m_status.status = QStringLiteral("Function row learned");
    } else {
        m_status.status = QStringLiteral("Press %1").arg(
            actionKeyLearningTargetForIndex(m_hotkeys.actionKeyLearningTargetIndex));
    }
    saveQtSettings();
    emit hotkeysChanged();
    emit actionKeyLearningChanged();
    emit changed();
}

bool FenkQtQuickOperatorState::maybePromptForActionKey(QKeyEvent* event)
{
    if (m_hotkeys.actionKeyLearningTargetIndex >= 0 || event->isAutoRepeat() || !isActionRowKey(event->key()))
        return false;
    const QString sequence = sequenceTextOf(event);
    if (sequence.isEmpty())
        return false;
    QString functionKey = m_hotkeys.temporaryActionKeyAliases.value(sequence);
    if (functionKey.isEmpty())
        functionKey = m_hotkeys.rememberedActionKeyAliases.value(sequence);
    if (!functionKey.isEmpty()) {
        for (auto it = m_hotkeys.hotkeys.cbegin(); it != m_hotkeys.hotkeys.cend(); ++it) {
            if (it.value() == functionKey) {
                emit actionKeyAliasActivated(it.key());
                return true;
            }
        }
        return false;
    }
    if (m_hotkeys.answeredActionKeySequences.contains(sequence) ||
        sequence == m_hotkeys.actionKeyCalibrationSequence)
        return false;
    m_hotkeys.actionKeyCalibrationSequence = sequence;
    m_hotkeys.actionKeyCalibrationLabel = actionKeyLabelForSequence(sequence);
    m_status.status = QStringLiteral("Action key detected");
    emit actionKeyCalibrationChanged();
    emit changed();
    return true;
}

void FenkQtQuickOperatorState::startActionKeyLearning()
{
    m_hotkeys.actionKeyCalibrationSequence.clear();
    m_hotkeys.actionKeyCalibrationLabel.clear();
    m_hotkeys.actionKeyLearningTargetIndex = 0;
    m_status.status = QStringLiteral("Press F1");
    emit actionKeyCalibrationChanged();
    emit actionKeyLearningChanged();
    emit changed();
}

void FenkQtQuickOperatorState::cancelActionKeyLearning()
{
    if (m_hotkeys.actionKeyLearningTargetIndex < 0)
        return;
    m_hotkeys.actionKeyLearningTargetIndex = -1;
    m_status.status = QStringLiteral("Function row learning cancelled");
    saveQtSettings();
    emit actionKeyLearningChanged();
    emit changed();
}

void FenkQtQuickOperatorState::assignActionKeyAlias(const QString& functionKey, bool remember)
{
    if (m_hotkeys.actionKeyCalibrationSequence.isEmpty())
        return;
    const QString key = functionKey.trimmed().toUpper();
    if (!isFunctionKeyText(key)) {
        m_status.status = QStringLiteral("Choose a function key from F1 to F12");
        emit changed();
        return;
    }
    const QString sequence = m_hotkeys.actionKeyCalibrationSequence;
    const QString label = m_hotkeys.actionKeyCalibrationLabel;
    m_hotkeys.temporaryActionKeyAliases.insert(sequence, key);
    if (remember)
        m_hotkeys.rememberedActionKeyAliases.insert(sequence, key);
    m_hotkeys.answeredActionKeySequences.insert(sequence);
    m_hotkeys.actionKeyCalibrationSequence.clear();
    m_hotkeys.actionKeyCalibrationLabel.clear();
    saveQtSettings();
    rebuildHotkeyRows();
    m_status.status = QStringLiteral("%1 will act like %2").arg(label, key);
    emit hotkeysChanged();
    emit actionKeyCalibrationChanged();
    emit actionKeyLearningChanged();
    emit changed();
}

void FenkQtQuickOperatorState::dismissActionKeyCalibration()
{
    if (!m_hotkeys.actionKeyCalibrationSequence.isEmpty())
        m_hotkeys.answeredActionKeySequences.insert(m_hotkeys.actionKeyCalibrationSequence);
    m_hotkeys.actionKeyCalibrationSequence.clear();
    m_hotkeys.actionKeyCalibrationLabel.clear();
    emit actionKeyCalibrationChanged();
}

void FenkQtQuickOperatorState::clearActionKeyAliases()
{
    if (m_hotkeys.rememberedActionKeyAliases.isEmpty() && m_hotkeys.temporaryActionKeyAliases.isEmpty())
        return;
    m_hotkeys.rememberedActionKeyAliases.clear();
    m_hotkeys.temporaryActionKeyAliases.clear();
    m_hotkeys.answeredActionKeySequences.clear();
    saveQtSettings();
    m_status.status = QStringLiteral("Learned action-key overrides cleared");
    emit hotkeysChanged();
    emit actionKeyLearningChanged();
    emit changed();
}

} // namespace fenk::qtquick
