#include "platform/qt-quick/settings_store.h"

#include <QJsonValue>
#include <QSettings>
#include <QVariantMap>

#include <cmath>
#include <limits>

namespace fenk::qtquick {

namespace {

bool storedValueEquals(const QSettings& settings, const QString& key, const QVariant& stored, const QVariant& value)
{
    if (!stored.isValid()) {
        // The INI format writes an empty list as "@Invalid()", which reads
        // back as an invalid value; the key is there all the same.
        const int type = value.metaType().id();
        const bool emptyList = (type == QMetaType::QStringList || type == QMetaType::QVariantList) &&
                               value.toList().isEmpty();
        return emptyList && settings.contains(key);
    }
    if (stored.metaType() == value.metaType() || !value.isValid())
        return stored == value;
    QVariant converted = stored;
    if (!converted.convert(value.metaType()))
        return false;
    return converted == value;
}

} // namespace

double number(const QJsonObject& object, const QString& name, double fallback)
{
    const QJsonValue member = object.value(name);
    if (!member.isDouble())
        return fallback;
    const double value = member.toDouble();
    return std::isfinite(value) ? value : fallback;
}

int integer(const QJsonObject& object, const QString& name, int fallback)
{
    const double value = number(object, name, static_cast<double>(fallback));
    constexpr double kLowest = static_cast<double>(std::numeric_limits<int>::min());
    constexpr double kHighest = static_cast<double>(std::numeric_limits<int>::max());
    if (value <= kLowest)
        return std::numeric_limits<int>::min();
    if (value >= kHighest)
        return std::numeric_limits<int>::max();
    return static_cast<int>(std::round(value));
}

bool boolean(const QJsonObject& object, const QString& name, bool fallback)
{
    const QJsonValue member = object.value(name);
    return member.isBool() ? member.toBool() : fallback;
}

QString string(const QJsonObject& object, const QString& name, const QString& fallback)
{
    const QJsonValue member = object.value(name);
    return member.isString() ? member.toString() : fallback;
}

QJsonObject object(const QJsonObject& object, const QString& name)
{
    const QJsonValue member = object.value(name);
    return member.isObject() ? member.toObject() : QJsonObject();
}

void setSettingValue(QSettings& settings, const QString& key, const QVariant& value)
{
    if (storedValueEquals(settings, key, settings.value(key), value))
        return;
    settings.setValue(key, value);
}

void fenkSetChangedSettingValue(QSettings& settings, const QString& key, const QVariant& value)
{
    setSettingValue(settings, key, value);
}

QString fenkNormalizedCommandLabelMode(const QString& mode)
{
    const QString trimmed = mode.trimmed();
    if (trimmed == QLatin1String("text") || trimmed == QLatin1String("icon"))
        return trimmed;
    return QStringLiteral("both");
}

QString fenkNormalizedOperatorWindowOpenMode(const QString& mode)
{
    const QString trimmed = mode.trimmed();
    if (trimmed == QLatin1String("fullscreen"))
        return trimmed;
    return QStringLiteral("maximized");
}

QString fenkNormalizedSingerRotationInsertMode(const QString& mode)
{
    const QString trimmed = mode.trimmed();
    if (trimmed == QLatin1String("fair") || trimmed == QLatin1String("alwaysLast"))
        return trimmed;
    return QStringLiteral("half");
}

QHash<int, QString> fenkLoadSingerStateSettings(QSettings& settings)
{
    const QVariantMap stored = settings.value(QStringLiteral("event/singerStates")).toMap();
    QHash<int, QString> states;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        bool ok = false;
        const int id = it.key().toInt(&ok, 10);
        if (!ok || id <= 0)
            continue;
        const QString state = it.value().toString();
        if (state != QLatin1String("Ready") && state != QLatin1String("Away") && state != QLatin1String("Skipped"))
            continue;
        states.insert(id, state);
    }
    return states;
}

void fenkSaveSingerStateSettings(QSettings& settings, const QHash<int, QString>& states)
{
    const QString key = QStringLiteral("event/singerStates");
    // Every save runs this with a table that rarely changed: the stored map
    // is checked entry by entry before a new one is built.
    const QVariant current = settings.value(key);
    if (current.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap stored = current.toMap();
        bool same = stored.size() == states.size();
        for (auto it = states.cbegin(); same && it != states.cend(); ++it) {
            const auto found = stored.constFind(QString::number(it.key()));
            same = found != stored.cend() && found->metaType().id() == QMetaType::QString &&
                   found->toString() == it.value();
        }
        if (same)
            return;
    }
    QVariantMap wanted;
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        wanted.insert(QString::number(it.key()), it.value());
    setSettingValue(settings, key, wanted);
}

} // namespace fenk::qtquick
