#include "platform/qt-quick/equalizer_plans.h"

#include "core/api/fenk_api.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace fenk::qtquick {
namespace {

constexpr int kProfileBands = 15;
constexpr qsizetype kSingerNameCharacters = 48;
constexpr qsizetype kFillerDigestHexDigits = 20;
constexpr double kAudibleGainDb = 0.01;

} // namespace

EqualizerBandGainPlan plannedEqualizerBandGain(const QVariantList& gains, bool bandsLocked, int index,
                                               double gainDb)
{
    EqualizerBandGainPlan plan;
    if (index < 0 || index >= gains.size())
        return plan;
    const double gain = fenk_normalized_equalizer_gain(gainDb);
    plan.gains = gains;
    if (bandsLocked) {
        for (QVariant& band : plan.gains) {
            if (band.toDouble() != gain) {
                band = gain;
                plan.changed = true;
            }
        }
    } else if (gains.at(index).toDouble() != gain) {
        plan.gains[index] = gain;
        plan.changed = true;
    }
    if (!plan.changed)
        return EqualizerBandGainPlan{};
    plan.statusText = QStringLiteral("Equalizer band %1 set to %2 dB").arg(index + 1).arg(gain, 0, 'f', 1);
    return plan;
}

bool equalizerGainsAudible(const QVariantList& gains)
{
    for (const QVariant& gain : gains) {
        if (std::abs(gain.toDouble()) >= kAudibleGainDb)
            return true;
    }
    return false;
}

QString equalizerSingerProfileFileName(int singerId, const QString& singerName)
{
    static const QRegularExpression kOtherCharacters(QStringLiteral("[^A-Za-z0-9._-]+"));
    QString name = singerName.trimmed().left(kSingerNameCharacters);
    name.replace(kOtherCharacters, QStringLiteral("_"));
    if (name.isEmpty())
        name = QStringLiteral("singer");
    return QStringLiteral("%1-%2.json").arg(singerId).arg(name);
}

QString equalizerFillerProfileFileName(const QString& trackPath)
{
    const QByteArray digest = QCryptographicHash::hash(trackPath.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(digest.left(kFillerDigestHexDigits)) + QStringLiteral(".json");
}

QByteArray equalizerProfileDocument(const QVariantList& gains, const QString& kind)
{
    QJsonArray bands;
    for (int band = 0; band < kProfileBands; ++band)
        bands.append(fenk_normalized_equalizer_gain(band < gains.size() ? gains.at(band).toDouble() : 0.0));
    // QJsonObject writes its members sorted by key, which is the order the
    // file has: "gains", "kind", "version".
    QJsonObject document;
    document.insert(QStringLiteral("gains"), bands);
    document.insert(QStringLiteral("kind"), kind);
    document.insert(QStringLiteral("version"), 1);
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

std::optional<QVariantList> equalizerProfileGains(const QByteArray& document)
{
    const QJsonDocument parsed = QJsonDocument::fromJson(document);
    if (!parsed.isObject())
        return std::nullopt;
    const QJsonValue bands = parsed.object().value(QStringLiteral("gains"));
    if (!bands.isArray() || bands.toArray().size() < kProfileBands)
        return std::nullopt;
    const QJsonArray array = bands.toArray();
    QVariantList gains;
    gains.reserve(kProfileBands);
    for (int band = 0; band < kProfileBands; ++band) {
        const QJsonValue value = array.at(band);
        gains.append(fenk_normalized_equalizer_gain(value.isDouble() ? value.toDouble() : 0.0));
    }
    return gains;
}

} // namespace fenk::qtquick
