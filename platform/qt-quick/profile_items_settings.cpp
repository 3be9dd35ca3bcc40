#include "platform/qt-quick/profile_items_settings.h"

#include "platform/qt-quick/profile_security.h"
#include "platform/qt-quick/settings_store.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSettings>

namespace fenk::qtquick {

namespace {

const QString kItemsKey = QStringLiteral("profiles/items");
const QString kInitializedKey = QStringLiteral("profiles/securityStoreInitialized");
const QString kPasswordHash = QStringLiteral("passwordHash");

const QRegularExpression& profileHashPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}$"));
    return pattern;
}

// The record for a stored item's hash; empty when the item carries none.
QJsonObject legacyPasswordRecord(const QJsonValue& stored)
{
    if (stored.isUndefined() || stored.isNull() || stored == QJsonValue(QString()))
        return QJsonObject();
    const QString hash = stored.toString().toLower();
    if (stored.isString() && profileHashPattern().match(hash).hasMatch())
        return QJsonObject{{QStringLiteral("algorithm"), QLatin1String(kProfilePasswordLegacySha256)},
                           {QStringLiteral("hash"), hash}};
    // Dropping a hash that cannot be read would open a protected profile.
    return QJsonObject{{QStringLiteral("algorithm"), QLatin1String(kProfilePasswordUnusable)}};
}

} // namespace

FenkProfileItemsSettingsState fenkLoadProfileItemsSettings(QSettings& settings, const QJsonArray& current)
{
    FenkProfileItemsSettingsState r;
    r.items = current;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(settings.value(kItemsKey).toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return r;
    for (const QJsonValue& element : document.array()) {
        if (r.items.size() >= kMaximumStoredProfiles || !element.isObject())
            break;
        QJsonObject item = element.toObject();
        const QString id = item.value(QStringLiteral("id")).toString();
        if (id.isEmpty() || id == QLatin1String("default") || !item.value(QStringLiteral("settings")).isObject())
            continue;
        r.storedProfilesFound = true;
        const QJsonObject record = legacyPasswordRecord(item.value(kPasswordHash));
        if (!record.isEmpty())
            r.legacyPasswordRecords.insert(id, record);
        item.remove(kPasswordHash);
        r.items.append(item);
    }
    return r;
}

void fenkSaveProfileItemsSettings(QSettings& settings, const QJsonArray& items)
{
    QJsonArray kept;
    for (const QJsonValue& element : items) {
        if (!element.isObject())
            continue;
        QJsonObject item = element.toObject();
        item.remove(kPasswordHash);
        kept.append(item);
    }
    setSettingValue(settings, kItemsKey, QJsonDocument(kept).toJson(QJsonDocument::Compact));
}

bool fenkLoadProfileSecurityInitializedSetting(QSettings& settings)
{
    return settings.value(kInitializedKey, false).toBool();
}

void fenkSaveProfileSecurityInitializedSetting(QSettings& settings)
{
    setSettingValue(settings, kInitializedKey, true);
}

} // namespace fenk::qtquick
