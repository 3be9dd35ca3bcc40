#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <atomic>
#include <memory>

namespace fenk::qtquick {

// The soundboard's live clip (property "soundboard" of the operator state):
// the clip that is loading or playing and the in-memory buffer the main
// window's soundboard player plays from, so a clip never waits on the disk
// once it sounds. Every text the operator sees leaves through
// statusChanged(), followed by changed(). The controller reads no files:
// whoever loads a clip hands its bytes to completePlayLoad().
//
// GUI thread only; the cancel flag of a pending load is the one value a
// loading worker shares.
class FenkSoundboardController : public QObject {
    Q_OBJECT

    Q_PROPERTY(QUrl mediaUrl READ mediaUrl NOTIFY changed)
    Q_PROPERTY(QIODevice* mediaDevice READ mediaDevice NOTIFY changed)
    Q_PROPERTY(bool dialogVisible READ dialogVisible NOTIFY changed)

public:
    // A load to start, returned by a press: read `filePath` whole, then
    // hand the result back with the same URL and flag.
    struct PlayRequest {
        bool valid = false;
        QString filePath;
        QUrl sourceUrl;
        std::shared_ptr<std::atomic_bool> cancelFlag;
    };

    explicit FenkSoundboardController(QObject* parent = nullptr);

    // The local-file URL of the clip in memory; empty while loading and idle.
    QUrl mediaUrl() const;
    // The buffer of that clip while it is open, else null. Owned here.
    QIODevice* mediaDevice() const;
    bool dialogVisible() const;

    // A press of the clip `clipName` stored at `path`: the playing file
    // stops; any other clip (or the loading one again) starts a new load,
    // abandoning a pending one. An empty path loads nothing.
    PlayRequest playClip(const QString& clipName, const QString& path);
    // The end of a load: `result` holds `ok`, `bytes` and, on failure,
    // `reason`. A result whose flag is not the pending load's is stale and
    // changes nothing.
    void completePlayLoad(const QString& filePath, const QUrl& sourceUrl,
                          const std::shared_ptr<std::atomic_bool>& cancelFlag, const QVariantMap& result);

    Q_INVOKABLE void stop();
    // The end of the media: back to idle, "Soundboard ready".
    Q_INVOKABLE void finishClip();
    // A player error: soundboardError(), back to idle and the message (or
    // the clip that failed) in the status.
    Q_INVOKABLE void reportError(const QString& message);
    Q_INVOKABLE void showDialog();
    Q_INVOKABLE void hideDialog();

signals:
    void changed();
    void statusChanged(const QString& status);
    void soundboardError();
    void refreshRequested();

private:
    void cancelLoad();
    // Forgets the loaded clip and closes its buffer; emits nothing.
    void clearMedia();

    QString m_activeClip;
    QUrl m_mediaUrl;
    QString m_activeMediaPath;
    QByteArray m_mediaBytes;
    QBuffer m_mediaBuffer;
    std::shared_ptr<std::atomic_bool> m_loadCancel;
    bool m_dialogVisible = false;
};

} // namespace fenk::qtquick
