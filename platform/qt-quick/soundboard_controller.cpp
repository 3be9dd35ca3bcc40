#include "platform/qt-quick/soundboard_controller.h"

#include <QFileInfo>

namespace fenk::qtquick {

FenkSoundboardController::FenkSoundboardController(QObject* parent) : QObject(parent), m_mediaBuffer(this) {}

QUrl FenkSoundboardController::mediaUrl() const
{
    return m_mediaUrl;
}

QIODevice* FenkSoundboardController::mediaDevice() const
{
    if (m_activeMediaPath.isEmpty() || !m_mediaBuffer.isOpen())
        return nullptr;
    return const_cast<QBuffer*>(&m_mediaBuffer);
}

bool FenkSoundboardController::dialogVisible() const
{
    return m_dialogVisible;
}

FenkSoundboardController::PlayRequest FenkSoundboardController::playClip(const QString& clipName, const QString& path)
{
    if (path.isEmpty()) {
        emit statusChanged(QStringLiteral("Soundboard audio is unavailable: %1").arg(clipName));
        emit changed();
        return {};
    }
    const QUrl url = QUrl::fromLocalFile(path);
    // Pressing the clip that sounds stops it.
    if (url == m_mediaUrl && mediaDevice() != nullptr) {
        stop();
        return {};
    }
    m_activeClip = clipName;
    clearMedia();
    cancelLoad();
    m_loadCancel = std::make_shared<std::atomic_bool>(false);
    emit statusChanged(QStringLiteral("Loading soundboard clip: %1").arg(m_activeClip));
    emit changed();
    return {true, QFileInfo(path).absoluteFilePath(), url, m_loadCancel};
}

void FenkSoundboardController::completePlayLoad(const QString& filePath, const QUrl& sourceUrl,
                                                const std::shared_ptr<std::atomic_bool>& cancelFlag,
                                                const QVariantMap& result)
{
    // A newer press, a stop or a switch replaced this load.
    if (!cancelFlag || cancelFlag != m_loadCancel)
        return;
    m_loadCancel.reset();
    if (!cancelFlag->load() && result.value(QStringLiteral("ok")).toBool()) {
        m_activeMediaPath = filePath;
        m_mediaBytes = result.value(QStringLiteral("bytes")).toByteArray();
        // The buffer is given new bytes only while closed.
        m_mediaBuffer.close();
        m_mediaBuffer.setData(m_mediaBytes);
        m_mediaBuffer.open(QIODevice::ReadOnly);
        m_mediaUrl = sourceUrl;
        emit statusChanged(QStringLiteral("Playing soundboard clip: %1").arg(m_activeClip));
        emit changed();
        return;
    }
    const QString reason = result.contains(QStringLiteral("reason"))
                               ? result.value(QStringLiteral("reason")).toString()
                               : QStringLiteral("read");
    reportError(QStringLiteral("Could not load soundboard audio without disk streaming: %1").arg(reason));
}

void FenkSoundboardController::stop()
{
    cancelLoad();
    m_activeClip.clear();
    clearMedia();
    emit statusChanged(QStringLiteral("Soundboard stopped"));
    emit changed();
}

void FenkSoundboardController::finishClip()
{
    m_activeClip.clear();
    clearMedia();
    emit statusChanged(QStringLiteral("Soundboard ready"));
    emit changed();
}

void FenkSoundboardController::reportError(const QString& message)
{
    emit soundboardError();
    const QString clip = m_activeClip;
    m_activeClip.clear();
    clearMedia();
    const QString trimmed = message.trimmed();
    if (trimmed.isEmpty()) {
        emit statusChanged(QStringLiteral("Could not play soundboard audio%1")
                               .arg(clip.isEmpty() ? QString() : QStringLiteral(": ") + clip));
    } else {
        emit statusChanged(QStringLiteral("Soundboard error: %1").arg(trimmed));
    }
    emit changed();
}

void FenkSoundboardController::showDialog()
{
    emit refreshRequested();
    m_dialogVisible = true;
    emit statusChanged(QStringLiteral("Soundboard visible"));
    emit changed();
}

void FenkSoundboardController::hideDialog()
{
    m_dialogVisible = false;
    emit statusChanged(QStringLiteral("Soundboard hidden"));
    emit changed();
}

void FenkSoundboardController::cancelLoad()
{
    if (m_loadCancel)
        m_loadCancel->store(true);
    m_loadCancel.reset();
}

void FenkSoundboardController::clearMedia()
{
    m_mediaUrl.clear();
    m_activeMediaPath.clear();
    m_mediaBytes.clear();
    m_mediaBuffer.close();
}

} // namespace fenk::qtquick
