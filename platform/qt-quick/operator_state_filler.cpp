#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/filler_music.h"

namespace fenk::qtquick {

bool FenkQtQuickOperatorState::fillerDialogVisible() const
{
    return m_filler.fillerDialogVisible;
}

QStringList FenkQtQuickOperatorState::fillerTracks() const
{
    return m_filler.fillerTracks;
}

QString FenkQtQuickOperatorState::fillerPlaylistName() const
{
    return m_filler.fillerPlaylistName;
}

QUrl FenkQtQuickOperatorState::fillerPickerFolder() const
{
    return m_filler.fillerPickerFolder;
}

QString FenkQtQuickOperatorState::fillerDeckATitle() const
{
    return m_filler.fillerDeckATitle;
}

QString FenkQtQuickOperatorState::fillerDeckBTitle() const
{
    return m_filler.fillerDeckBTitle;
}

int FenkQtQuickOperatorState::fillerDeckAIndex() const
{
    return m_filler.fillerDeckAIndex;
}

int FenkQtQuickOperatorState::fillerDeckBIndex() const
{
    return m_filler.fillerDeckBIndex;
}

QString FenkQtQuickOperatorState::fillerDeckAStatus() const
{
    return m_filler.fillerDeckAStatus;
}

QString FenkQtQuickOperatorState::fillerDeckBStatus() const
{
    return m_filler.fillerDeckBStatus;
}

double FenkQtQuickOperatorState::fillerVolume() const
{
    return m_filler.fillerVolume;
}

void FenkQtQuickOperatorState::setFillerVolume(double value)
{
    forwardToFeature(FenkOperatorFeature::Filler, "setFillerVolume", {QVariant::fromValue(value)});
}

double FenkQtQuickOperatorState::fillerCrossfader() const
{
    return m_filler.fillerCrossfader;
}

void FenkQtQuickOperatorState::setFillerCrossfader(double value)
{
    forwardToFeature(FenkOperatorFeature::Filler, "setFillerCrossfader", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::fillerMode() const
{
    return m_filler.fillerMode;
}

void FenkQtQuickOperatorState::setFillerMode(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Filler, "setFillerMode", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::fillerShuffle() const
{
    return m_filler.fillerShuffle;
}

void FenkQtQuickOperatorState::setFillerShuffle(bool value)
{
    forwardToFeature(FenkOperatorFeature::Filler, "setFillerShuffle", {QVariant::fromValue(value)});
}

double FenkQtQuickOperatorState::fillerDeckAGain() const
{
    return m_filler.fillerDeckAGain;
}

void FenkQtQuickOperatorState::setFillerDeckAGain(double value)
{
    forwardToFeature(FenkOperatorFeature::Filler, "setFillerDeckAGain", {QVariant::fromValue(value)});
}

double FenkQtQuickOperatorState::fillerDeckBGain() const
{
    return m_filler.fillerDeckBGain;
}

void FenkQtQuickOperatorState::setFillerDeckBGain(double value)
{
    forwardToFeature(FenkOperatorFeature::Filler, "setFillerDeckBGain", {QVariant::fromValue(value)});
}

double FenkQtQuickOperatorState::fillerFadeInSeconds() const
{
    return m_filler.fillerFadeInSeconds;
}

void FenkQtQuickOperatorState::setFillerFadeInSeconds(double value)
{
    forwardToFeature(FenkOperatorFeature::Filler, "setFillerFadeInSeconds", {QVariant::fromValue(value)});
}

double FenkQtQuickOperatorState::fillerFadeOutSeconds() const
{
    return m_filler.fillerFadeOutSeconds;
}

void FenkQtQuickOperatorState::setFillerFadeOutSeconds(double value)
{
    forwardToFeature(FenkOperatorFeature::Filler, "setFillerFadeOutSeconds", {QVariant::fromValue(value)});
}

double FenkQtQuickOperatorState::fillerAutoTransitionSeconds() const
{
    return m_filler.fillerAutoTransitionSeconds;
}

void FenkQtQuickOperatorState::setFillerAutoTransitionSeconds(double value)
{
    forwardToFeature(FenkOperatorFeature::Filler, "setFillerAutoTransitionSeconds", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::fillerAutoTransitionEnabled() const
{
    return m_filler.fillerAutoTransitionEnabled;
}

void FenkQtQuickOperatorState::setFillerAutoTransitionEnabled(bool value)
{
    forwardToFeature(FenkOperatorFeature::Filler, "setFillerAutoTransitionEnabled", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::fillerDeckAAutoFadeEnabled() const
{
    return m_filler.fillerDeckAAutoFadeEnabled;
}

void FenkQtQuickOperatorState::setFillerDeckAAutoFadeEnabled(bool value)
{
    forwardToFeature(FenkOperatorFeature::Filler, "setFillerDeckAAutoFadeEnabled", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::fillerDeckBAutoFadeEnabled() const
{
    return m_filler.fillerDeckBAutoFadeEnabled;
}

void FenkQtQuickOperatorState::setFillerDeckBAutoFadeEnabled(bool value)
{
    forwardToFeature(FenkOperatorFeature::Filler, "setFillerDeckBAutoFadeEnabled", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::fillerTrackBehavior() const
{
    return m_filler.fillerTrackBehavior;
}

void FenkQtQuickOperatorState::setFillerTrackBehavior(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Filler, "setFillerTrackBehavior", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::fillerCrossfaderCurve() const
{
    return m_filler.fillerCrossfaderCurve;
}

void FenkQtQuickOperatorState::setFillerCrossfaderCurve(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Filler, "setFillerCrossfaderCurve", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::fillerAutomaticTransitionInProgress() const
{
    return m_filler.fillerAutomaticTransitionInProgress;
}

double FenkQtQuickOperatorState::fillerDeckAPositionMilliseconds() const
{
    return m_filler.fillerDeckAPositionMilliseconds;
}

double FenkQtQuickOperatorState::fillerDeckADurationMilliseconds() const
{
    return m_filler.fillerDeckADurationMilliseconds;
}

double FenkQtQuickOperatorState::fillerDeckBPositionMilliseconds() const
{
    return m_filler.fillerDeckBPositionMilliseconds;
}

double FenkQtQuickOperatorState::fillerDeckBDurationMilliseconds() const
{
    return m_filler.fillerDeckBDurationMilliseconds;
}

QString FenkQtQuickOperatorState::fillerDeckMode() const
{
    return m_filler.fillerDeckMode;
}

void FenkQtQuickOperatorState::setFillerDeckMode(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Filler, "setFillerDeckMode", {QVariant::fromValue(value)});
}

void FenkQtQuickOperatorState::showFillerDialog()
{
    forwardToFeature(FenkOperatorFeature::Filler, "showFillerDialog");
}

void FenkQtQuickOperatorState::hideFillerDialog()
{
    forwardToFeature(FenkOperatorFeature::Filler, "hideFillerDialog");
}

void FenkQtQuickOperatorState::addFillerTrack(const QString& path)
{
    forwardToFeature(FenkOperatorFeature::Filler, "addFillerTrack", {QVariant::fromValue(path)});
}

void FenkQtQuickOperatorState::addFillerPath(const QString& path)
{
    forwardToFeature(FenkOperatorFeature::Filler, "addFillerPath", {QVariant::fromValue(path)});
}

void FenkQtQuickOperatorState::addFillerPathToDeck(const QString& path, bool deckA)
{
    forwardToFeature(FenkOperatorFeature::Filler, "addFillerPathToDeck", {QVariant::fromValue(path), QVariant::fromValue(deckA)});
}

void FenkQtQuickOperatorState::addFillerFolder(const QString& path)
{
    forwardToFeature(FenkOperatorFeature::Filler, "addFillerFolder", {QVariant::fromValue(path)});
}

void FenkQtQuickOperatorState::selectFillerPlaylist(const QString& name)
{
    forwardToFeature(FenkOperatorFeature::Filler, "selectFillerPlaylist", {QVariant::fromValue(name)});
}

void FenkQtQuickOperatorState::createFillerPlaylist(const QString& name)
{
    forwardToFeature(FenkOperatorFeature::Filler, "createFillerPlaylist", {QVariant::fromValue(name)});
}

void FenkQtQuickOperatorState::renameFillerPlaylist(const QString& name)
{
    forwardToFeature(FenkOperatorFeature::Filler, "renameFillerPlaylist", {QVariant::fromValue(name)});
}

void FenkQtQuickOperatorState::deleteFillerPlaylist()
{
    forwardToFeature(FenkOperatorFeature::Filler, "deleteFillerPlaylist");
}

void FenkQtQuickOperatorState::removeFillerTrack(int index)
{
    forwardToFeature(FenkOperatorFeature::Filler, "removeFillerTrack", {QVariant::fromValue(index)});
}

void FenkQtQuickOperatorState::removeFillerTracks(const QVariantList& indexes)
{
    forwardToFeature(FenkOperatorFeature::Filler, "removeFillerTracks", {QVariant::fromValue(indexes)});
}

void FenkQtQuickOperatorState::moveFillerTrack(int index, int direction)
{
    forwardToFeature(FenkOperatorFeature::Filler, "moveFillerTrack", {QVariant::fromValue(index), QVariant::fromValue(direction)});
}

void FenkQtQuickOperatorState::selectFillerTrack(int index)
{
    forwardToFeature(FenkOperatorFeature::Filler, "selectFillerTrack", {QVariant::fromValue(index)});
}

void FenkQtQuickOperatorState::loadFillerTrackToDeck(int index, bool deckA)
{
    forwardToFeature(FenkOperatorFeature::Filler, "loadFillerTrackToDeck", {QVariant::fromValue(index), QVariant::fromValue(deckA)});
}

void FenkQtQuickOperatorState::ejectFillerDeck(bool deckA)
{
    forwardToFeature(FenkOperatorFeature::Filler, "ejectFillerDeck", {QVariant::fromValue(deckA)});
}

void FenkQtQuickOperatorState::previousFillerTrack()
{
    forwardToFeature(FenkOperatorFeature::Filler, "previousFillerTrack");
}

void FenkQtQuickOperatorState::nextFillerTrack()
{
    forwardToFeature(FenkOperatorFeature::Filler, "nextFillerTrack");
}

void FenkQtQuickOperatorState::previousFillerTrackForDeck(bool deckA)
{
    forwardToFeature(FenkOperatorFeature::Filler, "previousFillerTrackForDeck", {QVariant::fromValue(deckA)});
}

void FenkQtQuickOperatorState::nextFillerTrackForDeck(bool deckA)
{
    forwardToFeature(FenkOperatorFeature::Filler, "nextFillerTrackForDeck", {QVariant::fromValue(deckA)});
}

void FenkQtQuickOperatorState::loadFillerPlaylistTrackForDeck(int playlistIndex, bool deckA)
{
    forwardToFeature(FenkOperatorFeature::Filler, "loadFillerPlaylistTrackForDeck", {QVariant::fromValue(playlistIndex), QVariant::fromValue(deckA)});
}

void FenkQtQuickOperatorState::toggleFillerAutoplay()
{
    forwardToFeature(FenkOperatorFeature::Filler, "toggleFillerAutoplay");
}

void FenkQtQuickOperatorState::toggleFillerDeckAutoFade(bool deckA)
{
    forwardToFeature(FenkOperatorFeature::Filler, "toggleFillerDeckAutoFade", {QVariant::fromValue(deckA)});
}

void FenkQtQuickOperatorState::playPauseFillerDeckA()
{
    forwardToFeature(FenkOperatorFeature::Filler, "playPauseFillerDeckA");
}

void FenkQtQuickOperatorState::playPauseFillerDeckB()
{
    forwardToFeature(FenkOperatorFeature::Filler, "playPauseFillerDeckB");
}

void FenkQtQuickOperatorState::stopFillerDecks()
{
    forwardToFeature(FenkOperatorFeature::Filler, "stopFillerDecks");
}

void FenkQtQuickOperatorState::stopFillerDeck(bool deckA)
{
    forwardToFeature(FenkOperatorFeature::Filler, "stopFillerDeck", {QVariant::fromValue(deckA)});
}

void FenkQtQuickOperatorState::updateFillerDeckProgress(bool deckA, double positionMilliseconds, double durationMilliseconds)
{
    forwardToFeature(FenkOperatorFeature::Filler, "updateFillerDeckProgress", {QVariant::fromValue(deckA), QVariant::fromValue(positionMilliseconds), QVariant::fromValue(durationMilliseconds)});
}

void FenkQtQuickOperatorState::finishFillerDeck(bool deckA)
{
    forwardToFeature(FenkOperatorFeature::Filler, "finishFillerDeck", {QVariant::fromValue(deckA)});
}

void FenkQtQuickOperatorState::completeFillerFadeOut(bool deckA)
{
    forwardToFeature(FenkOperatorFeature::Filler, "completeFillerFadeOut", {QVariant::fromValue(deckA)});
}

void FenkQtQuickOperatorState::reportFillerError(bool deckA, const QString& message)
{
    forwardToFeature(FenkOperatorFeature::Filler, "reportFillerError", {QVariant::fromValue(deckA), QVariant::fromValue(message)});
}

bool FenkQtQuickOperatorState::fillerEnabled() const
{
    return m_filler.fillerMode != QLatin1String("off");
}

QStringList FenkQtQuickOperatorState::fillerDeckATracks() const
{
    return visibleFillerTracks(m_filler.fillerTracks, m_filler.deckAExcludedPaths);
}

QStringList FenkQtQuickOperatorState::fillerDeckBTracks() const
{
    return visibleFillerTracks(m_filler.fillerTracks, m_filler.deckBExcludedPaths);
}

QString FenkQtQuickOperatorState::fillerDeckAPath() const
{
    return fillerTrackPathAt(m_filler.fillerTracks, m_filler.fillerDeckAIndex);
}

QString FenkQtQuickOperatorState::fillerDeckBPath() const
{
    return fillerTrackPathAt(m_filler.fillerTracks, m_filler.fillerDeckBIndex);
}

QStringList FenkQtQuickOperatorState::fillerPlaylistNames() const
{
    return sortedFillerPlaylistNames(m_filler.playlists);
}

void FenkQtQuickOperatorState::prepareFillerDeckBIndex()
{
    const FillerDeckBPreparationPlan plan =
        plannedFillerDeckBPreparation(m_filler.fillerTracks, m_filler.deckBExcludedPaths, m_filler.fillerDeckAIndex);
    m_filler.fillerDeckBIndex = plan.deckBIndex;
    m_filler.fillerDeckBPositionMilliseconds = plan.deckBPositionMilliseconds;
    m_filler.fillerDeckBDurationMilliseconds = plan.deckBDurationMilliseconds;
}

} // namespace fenk::qtquick
