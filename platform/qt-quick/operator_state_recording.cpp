#include "platform/qt-quick/operator_state.h"

#include <QUrl>

namespace fenk::qtquick {


// The recording controller arrives with its feature: until then these read
// as an idle recorder with nothing chosen, and the commands go to its seam
// under the controller's own names.

bool FenkQtQuickOperatorState::recordingDialogVisible() const
{
    return false;
}

QString FenkQtQuickOperatorState::recordingDestinationFolder() const
{
    return QString();
}

QString FenkQtQuickOperatorState::recordingDefaultFormat() const
{
    return QString();
}

QVariantList FenkQtQuickOperatorState::recordingFormatOptions() const
{
    return QVariantList();
}

bool FenkQtQuickOperatorState::recordingSplitTracks() const
{
    return false;
}

bool FenkQtQuickOperatorState::recordingIncludeDeviceInputs() const
{
    return false;
}

bool FenkQtQuickOperatorState::recordingIncludeAppSources() const
{
    return false;
}

bool FenkQtQuickOperatorState::recordingAutoStartWithPerformance() const
{
    return false;
}

bool FenkQtQuickOperatorState::recordingOpenFolderAfterStop() const
{
    return false;
}

bool FenkQtQuickOperatorState::recordingArmed() const
{
    return false;
}

QString FenkQtQuickOperatorState::recordingStatus() const
{
    return QString();
}

QString FenkQtQuickOperatorState::recordingLastFilePath() const
{
    return QString();
}

QVariantList FenkQtQuickOperatorState::recordingTrackRows() const
{
    return QVariantList();
}

QVariantMap FenkQtQuickOperatorState::recordingCapabilities() const
{
    return QVariantMap();
}

namespace {

// The controller answers true when it accepted a setting, which the state then saves.
bool accepted(const QVariant& answer)
{
    return answer.toBool();
}

} // namespace

void FenkQtQuickOperatorState::showRecordingDialog()
{
    forwardToFeature(FenkOperatorFeature::Recording, "showDialog");
}

void FenkQtQuickOperatorState::hideRecordingDialog()
{
    forwardToFeature(FenkOperatorFeature::Recording, "hideDialog");
}

void FenkQtQuickOperatorState::resetRecordingDestinationFolder()
{
    if (accepted(forwardToFeature(FenkOperatorFeature::Recording, "resetDestinationFolder")))
        saveQtSettings();
}

void FenkQtQuickOperatorState::openRecordingDestinationFolder()
{
    forwardToFeature(FenkOperatorFeature::Recording, "openDestinationFolder");
}

bool FenkQtQuickOperatorState::openRecordingDestinationFolderPath()
{
    return forwardToFeature(FenkOperatorFeature::Recording, "openDestinationFolderPath").toBool();
}

void FenkQtQuickOperatorState::startRecording()
{
    const QVariantList assets{QVariant(m_transport.currentPath), QVariant(currentCdgPath())};
    forwardToFeature(FenkOperatorFeature::Recording, "setCurrentKaraokeAssets", assets);
    forwardToFeature(FenkOperatorFeature::Recording, "start");
}

void FenkQtQuickOperatorState::stopRecording()
{
    forwardToFeature(FenkOperatorFeature::Recording, "stop");
}

void FenkQtQuickOperatorState::openRecordingPreview()
{
    forwardToFeature(FenkOperatorFeature::Recording, "openPreview");
}

void FenkQtQuickOperatorState::setRecordingDestinationFolder(const QString& value)
{
    if (accepted(forwardToFeature(FenkOperatorFeature::Recording, "setDestinationFolder", {value})))
        saveQtSettings();
}

void FenkQtQuickOperatorState::setRecordingDefaultFormat(const QString& value)
{
    if (accepted(forwardToFeature(FenkOperatorFeature::Recording, "setDefaultFormat", {value})))
        saveQtSettings();
}

void FenkQtQuickOperatorState::setRecordingSplitTracks(bool value)
{
    if (accepted(forwardToFeature(FenkOperatorFeature::Recording, "setSplitTracks", {value})))
        saveQtSettings();
}

void FenkQtQuickOperatorState::setRecordingIncludeDeviceInputs(bool value)
{
    if (accepted(forwardToFeature(FenkOperatorFeature::Recording, "setIncludeDeviceInputs", {value})))
        saveQtSettings();
}

void FenkQtQuickOperatorState::setRecordingIncludeAppSources(bool value)
{
    if (accepted(forwardToFeature(FenkOperatorFeature::Recording, "setIncludeAppSources", {value})))
        saveQtSettings();
}

void FenkQtQuickOperatorState::setRecordingAutoStartWithPerformance(bool value)
{
    if (accepted(forwardToFeature(FenkOperatorFeature::Recording, "setAutoStartWithPerformance", {value})))
        saveQtSettings();
}

void FenkQtQuickOperatorState::setRecordingOpenFolderAfterStop(bool value)
{
    if (accepted(forwardToFeature(FenkOperatorFeature::Recording, "setOpenFolderAfterStop", {value})))
        saveQtSettings();
}

void FenkQtQuickOperatorState::setRecordingDestinationFolderUrl(const QString& url)
{
    // A local file URL names a path; any other text already is one.
    const QUrl parsed(url);
    setRecordingDestinationFolder(parsed.isLocalFile() ? parsed.toLocalFile() : url);
}

} // namespace fenk::qtquick
