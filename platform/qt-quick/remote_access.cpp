#include "platform/qt-quick/remote_access.h"

#include "platform/qt-quick/settings_store.h"

#include <QRegularExpression>

#include <algorithm>

namespace fenk::qtquick {

namespace {

// The name is advertised as "<name>.local": one DNS label.
QString advertisedName(const QString& requested)
{
    static const QRegularExpression kLabel(QStringLiteral("^[a-z0-9](?:[a-z0-9-]*[a-z0-9])?$"));
    QString name = requested.trimmed().toLower();
    if (name.endsWith(QLatin1String(".local")))
        name.chop(6);
    if (name.size() < 64 && kLabel.match(name).hasMatch())
        return name;
    return QStringLiteral("fenk");
}

} // namespace

FenkRemoteAccess::FenkRemoteAccess(QObject* parent) : QObject(parent) {}

QJsonObject FenkRemoteAccess::settings() const
{
    return QJsonObject{
        {QStringLiteral("lanEnabled"), m_lanEnabled},   {QStringLiteral("advertise"), m_advertise},
        {QStringLiteral("name"), m_name},               {QStringLiteral("qrMode"), m_qrMode},
        {QStringLiteral("corner"), m_corner},           {QStringLiteral("size"), m_size},
        {QStringLiteral("positionX"), m_positionX},     {QStringLiteral("positionY"), m_positionY},
        {QStringLiteral("customPosition"), m_customPosition},
    };
}

void FenkRemoteAccess::restore(const QJsonObject& preferences)
{
    m_lanEnabled = boolean(preferences, QStringLiteral("lanEnabled"), false);
    m_advertise = boolean(preferences, QStringLiteral("advertise"), true);
    m_name = advertisedName(string(preferences, QStringLiteral("name"), QStringLiteral("fenk")));
    m_qrMode = std::clamp(integer(preferences, QStringLiteral("qrMode"), 0), 0, 2);
    m_corner = std::clamp(integer(preferences, QStringLiteral("corner"), 3), 0, 3);
    m_size = std::clamp(integer(preferences, QStringLiteral("size"), 220), 128, 480);
    m_positionX = std::clamp(integer(preferences, QStringLiteral("positionX"), 24), 0, 10000);
    m_positionY = std::clamp(integer(preferences, QStringLiteral("positionY"), 24), 0, 10000);
    m_customPosition = boolean(preferences, QStringLiteral("customPosition"), false);
    emit changed();
}

} // namespace fenk::qtquick
