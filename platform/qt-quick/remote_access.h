#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

namespace fenk::qtquick {

// The operator's remote access preferences of the song-request server: open
// to the local network or not, the advertised name, and the QR code on the
// audience screen. GUI thread only.
class FenkRemoteAccess : public QObject {
    Q_OBJECT

public:
    explicit FenkRemoteAccess(QObject* parent = nullptr);

    // {"lanEnabled", "advertise", "name", "qrMode", "corner", "size",
    // "positionX", "positionY", "customPosition"}.
    QJsonObject settings() const;
    // Every preference from `preferences`; a member that is missing or of
    // another type gives its default, so an empty object restores all
    // defaults. Numbers are clamped; a name that is no host label gives
    // "fenk". Emits changed().
    void restore(const QJsonObject& preferences);

signals:
    void changed();

private:
    bool m_lanEnabled = false;
    bool m_advertise = true;
    QString m_name = QStringLiteral("fenk");
    int m_qrMode = 0;
    int m_corner = 3;
    int m_size = 220;
    int m_positionX = 24;
    int m_positionY = 24;
    bool m_customPosition = false;
};

} // namespace fenk::qtquick
