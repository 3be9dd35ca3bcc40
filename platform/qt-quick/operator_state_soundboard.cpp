#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/session_trace.h"

namespace fenk::qtquick {

QStringList FenkQtQuickOperatorState::soundboardClips() const
{
    return m_soundboard.soundboardClips;
}

QStringList FenkQtQuickOperatorState::soundboardSets() const
{
    return m_soundboard.soundboardSets;
}

int FenkQtQuickOperatorState::soundboardSetIndex() const
{
    return m_soundboard.soundboardSetIndex;
}

bool FenkQtQuickOperatorState::soundboardDirty() const
{
    return m_soundboard.soundboardDirty;
}

QString FenkQtQuickOperatorState::activeSoundboardClip() const
{
    return m_soundboard.activeSoundboardClip;
}

QUrl FenkQtQuickOperatorState::soundboardMediaUrl() const
{
    return m_soundboard.soundboardMediaUrl;
}

QString FenkQtQuickOperatorState::soundboardFolder() const
{
    return m_soundboard.soundboardFolder;
}

bool FenkQtQuickOperatorState::soundboardDialogVisible() const
{
    return m_soundboard.soundboardDialogVisible;
}

QString FenkQtQuickOperatorState::soundboardClipPath(int index)
{
    return forwardToFeature(FenkOperatorFeature::Filler, "soundboardClipPath", {QVariant::fromValue(index)}).toString();
}

bool FenkQtQuickOperatorState::saveSoundboardSet(const QString& name)
{
    return forwardToFeature(FenkOperatorFeature::Filler, "saveSoundboardSet", {QVariant::fromValue(name)}).toBool();
}

void FenkQtQuickOperatorState::selectSoundboardSet(int index)
{
    forwardToFeature(FenkOperatorFeature::Filler, "selectSoundboardSet", {QVariant::fromValue(index)});
}

void FenkQtQuickOperatorState::createSoundboardSet()
{
    forwardToFeature(FenkOperatorFeature::Filler, "createSoundboardSet");
}

void FenkQtQuickOperatorState::discardSoundboardChanges()
{
    forwardToFeature(FenkOperatorFeature::Filler, "discardSoundboardChanges");
}

void FenkQtQuickOperatorState::editSoundboardClip(int index, const QString& name, const QString& fileUrl)
{
    forwardToFeature(FenkOperatorFeature::Filler, "editSoundboardClip", {QVariant::fromValue(index), QVariant::fromValue(name), QVariant::fromValue(fileUrl)});
}

void FenkQtQuickOperatorState::deleteSoundboardClip(int index)
{
    forwardToFeature(FenkOperatorFeature::Filler, "deleteSoundboardClip", {QVariant::fromValue(index)});
}

void FenkQtQuickOperatorState::moveSoundboardClip(int from, int to)
{
    forwardToFeature(FenkOperatorFeature::Filler, "moveSoundboardClip", {QVariant::fromValue(from), QVariant::fromValue(to)});
}

void FenkQtQuickOperatorState::playSoundboardClip(int index)
{
    forwardToFeature(FenkOperatorFeature::Filler, "playSoundboardClip", {QVariant::fromValue(index)});
}

void FenkQtQuickOperatorState::stopSoundboard()
{
    forwardToFeature(FenkOperatorFeature::Filler, "stopSoundboard");
}

void FenkQtQuickOperatorState::finishSoundboardClip()
{
    forwardToFeature(FenkOperatorFeature::Filler, "finishSoundboardClip");
}

void FenkQtQuickOperatorState::reportSoundboardError(const QString& message)
{
    forwardToFeature(FenkOperatorFeature::Filler, "reportSoundboardError", {QVariant::fromValue(message)});
}

void FenkQtQuickOperatorState::showSoundboardDialog()
{
    forwardToFeature(FenkOperatorFeature::Filler, "showSoundboardDialog");
}

void FenkQtQuickOperatorState::hideSoundboardDialog()
{
    forwardToFeature(FenkOperatorFeature::Filler, "hideSoundboardDialog");
}

void FenkQtQuickOperatorState::refreshSoundboardClips()
{
    forwardToFeature(FenkOperatorFeature::Filler, "refreshSoundboardClips");
}

void FenkQtQuickOperatorState::openSoundboardFolder()
{
    forwardToFeature(FenkOperatorFeature::Filler, "openSoundboardFolder");
}

void FenkQtQuickOperatorState::browseSoundboardCatalog()
{
    forwardToFeature(FenkOperatorFeature::Filler, "browseSoundboardCatalog");
}

QIODevice* FenkQtQuickOperatorState::soundboardMediaDevice() const
{
    return m_soundboardController.mediaDevice();
}

void FenkQtQuickOperatorState::connectSoundboardController()
{
    connect(&m_soundboardController, &FenkSoundboardController::changed, this, &FenkQtQuickOperatorState::changed);
    connect(&m_soundboardController, &FenkSoundboardController::statusChanged, this,
            [this](const QString& status) { m_status.status = status; });
    connect(&m_soundboardController, &FenkSoundboardController::soundboardError, this,
            [] { recordSessionTrace(QStringLiteral("soundboard.error"), {}); });
    connect(&m_soundboardController, &FenkSoundboardController::refreshRequested, this,
            &FenkQtQuickOperatorState::refreshSoundboardClips);
}

} // namespace fenk::qtquick
