#include "platform/qt-quick/remote_settings.h"

#include "platform/qt-quick/settings_store.h"
#include "core/api/fenk_api.h"

#include <QJsonDocument>
#include <QSettings>

namespace fenk::qtquick {

namespace {

bool lanEnabled(const FenkRemoteSettingsState& state)
{
    return state.access.value(QStringLiteral("lanEnabled")).toBool(false);
}

} // namespace

FenkRemoteSettingsState fenkLoadRemoteSettings(QSettings& settings, const FenkRemoteSettingsState& fallback)
{
    FenkRemoteSettingsState r = fallback;
    r.enabled = settings.value(QStringLiteral("remote/enabled"), r.enabled).toBool();
    r.port = fenk_normalized_remote_port(settings.value(QStringLiteral("remote/port"), r.port).toInt());
    if (settings.contains(QStringLiteral("remote/access")))
        r.access = QJsonDocument::fromJson(settings.value(QStringLiteral("remote/access")).toByteArray()).object();
    return r;
}

void fenkSaveRemoteSettings(QSettings& settings, const FenkRemoteSettingsState& state)
{
    setSettingValue(settings, QStringLiteral("remote/enabled"), state.enabled);
    setSettingValue(settings, QStringLiteral("remote/port"), state.port);
    setSettingValue(settings, QStringLiteral("remote/access"), QJsonDocument(state.access).toJson(QJsonDocument::Compact));
}

QJsonObject fenkPortableRemoteSettings(const FenkRemoteSettingsState& state)
{
    return QJsonObject{{QStringLiteral("enabled"), state.enabled},
                       {QStringLiteral("port"), state.port},
                       {QStringLiteral("access"), state.access}};
}

FenkRemoteSettingsState fenkLoadPortableRemoteSettings(const QJsonObject& section, const FenkRemoteSettingsState& fallback)
{
    FenkRemoteSettingsState r = fallback;
    r.enabled = boolean(section, QStringLiteral("enabled"), r.enabled);
    r.port = fenk_normalized_remote_port(integer(section, QStringLiteral("port"), r.port));
    const QJsonValue access = section.value(QStringLiteral("access"));
    if (access.isObject())
        r.access = access.toObject();
    return r;
}

QString fenkRemoteQueueConfiguredStatus(const FenkRemoteSettingsState& state)
{
    return state.enabled ? QStringLiteral("Remote queue server configured for port %1").arg(state.port)
                         : QStringLiteral("Remote queue server stopped");
}

QString fenkPortableRemoteExposureNotice(const FenkRemoteSettingsState& before, const FenkRemoteSettingsState& after)
{
    if (!after.enabled)
        return {};
    if (lanEnabled(after) && (!before.enabled || !lanEnabled(before)))
        return QStringLiteral("Portable settings reloaded: remote queue server opened to the local network on port %1")
            .arg(after.port);
    if (!before.enabled)
        return QStringLiteral("Portable settings reloaded: remote queue server turned on for port %1").arg(after.port);
    return {};
}

FenkUpdateSettingsState fenkLoadUpdateSettings(QSettings& settings)
{
    FenkUpdateSettingsState r;
    r.enabled = settings.value(QStringLiteral("updates/enabled"), false).toBool();
    const QString channel = settings.value(QStringLiteral("updates/channel"), QStringLiteral("stable")).toString().toLower();
    r.channel = channel == QLatin1String("private") ? channel : QStringLiteral("stable");
    return r;
}

void fenkSaveUpdateSettings(QSettings& settings, const FenkUpdateSettingsState& state)
{
    setSettingValue(settings, QStringLiteral("updates/enabled"), state.enabled);
    setSettingValue(settings, QStringLiteral("updates/channel"), state.channel);
}

} // namespace fenk::qtquick
