#include "platform/qt-quick/audience_presentation.h"

#include "platform/qt-quick/appearance_helpers.h"
#include "platform/qt-quick/interface_settings_normalizers.h"
#include "platform/qt-quick/settings_store.h"
#include "core/documents/ad_collection.h"
#include "core/documents/settings_text.h"

#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QList>
#include <QSet>
#include <QSettings>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace fenk::qtquick {

QString fenkAudienceUpNextLine(const QList<FenkAudienceQueueItem>& items)
{
    if (items.isEmpty())
        return QStringLiteral("No queued songs");
    const FenkAudienceQueueItem& next = items.constFirst();
    const QString singer = next.singer.isEmpty() ? QStringLiteral("Singer") : next.singer;
    const QString title = next.title.isEmpty() ? QStringLiteral("Untitled") : next.title;
    // Both texts in one pass: names come from singers' phones, and a "%1" in
    // one of them must not be taken for the title's place.
    return QStringLiteral("Up next: %1 - %2").arg(singer, title);
}

QString fenkAudienceNowPlayingLine(const QString& title, const QString& singers)
{
    if (title.isEmpty())
        return QStringLiteral("Ready for the next singer");
    // Joined, not filled in turn: a "%1" in a title must not take the singers.
    return singers.isEmpty() ? title : title + QStringLiteral(" - ") + singers;
}

QStringList fenkDefaultSingerLyricColors()
{
    return {QStringLiteral("#56B4E9"), QStringLiteral("#E69F00"), QStringLiteral("#009E73"), QStringLiteral("#D55E00"),
            QStringLiteral("#CC79A7")};
}

QStringList fenkNormalizedSingerLyricColors(const QStringList& colors)
{
    const QStringList standard = fenkDefaultSingerLyricColors();
    const qsizetype count = std::min<qsizetype>(colors.size(), kFenkSingerLyricColorLimit);
    QStringList normalized;
    normalized.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        normalized.append(normalizedHexColor(colors.at(i), standard.at(i)));
    return normalized;
}

int fenkRestoredAudienceScreenIndex(int savedIndex, int screenCount)
{
    return savedIndex >= 0 && savedIndex < screenCount ? savedIndex : 0;
}

FenkAudienceReadiness fenkAudienceReadiness(bool visible, bool fullscreen, int screenIndex,
                                            const QStringList& screenNames, int screenCount)
{
    if (!visible) {
        const QString show = QStringLiteral("audience-show");
        return {QStringLiteral("Hidden"), QStringLiteral("warn"), show, show, QStringLiteral("Show"), true};
    }
    const QString mode = fullscreen ? QStringLiteral("Fullscreen") : QStringLiteral("Windowed");
    const QString settings = QStringLiteral("audience-settings");
    if (screenIndex < 0 || screenIndex >= screenCount)
        return {mode + QStringLiteral(" - display missing"), QStringLiteral("warn"), settings, settings,
                QStringLiteral("Set"), true};
    if (screenCount < 2)
        return {mode + QStringLiteral(" fallback"), QStringLiteral("ok"), settings, settings, QStringLiteral("Set"), false};
    if (screenIndex == 0)
        return {mode + QStringLiteral(" - operator display"), QStringLiteral("warn"), settings, settings,
                QStringLiteral("Set"), false};
    const QString name = screenIndex < screenNames.size() ? screenNames.at(screenIndex) : QStringLiteral("Display");
    return {mode + QStringLiteral(" - ") + name, QStringLiteral("ok"), settings, settings, QStringLiteral("Set"), false};
}

namespace {

// Each channel moved `amount` (0 to 1) of the way toward `target`, rounded.
QColor mixedToward(const QColor& color, int target, double amount)
{
    const auto mix = [&](int value) { return static_cast<int>(std::lround(value + (target - value) * amount)); };
    return QColor(mix(color.red()), mix(color.green()), mix(color.blue()));
}

} // namespace

QString fenkSunkenSurfaceColor(const QString& canvas, const QString& appearanceMode)
{
    const QColor color(canvas);
    const bool light = appearanceMode == QLatin1String("light") ||
                       (appearanceMode == QLatin1String("system") && relativeLuminance(color) >= 0.179);
    return mixedToward(color, light ? 0 : 255, 0.18).name(QColor::HexRgb).toUpper();
}

double fenkContrastRatio(const QString& foreground, const QString& background)
{
    return colorContrast(QColor(foreground), QColor(background));
}

QString fenkSurfaceTextColor(const QString& background)
{
    const QColor surface(background);
    return colorContrast(Qt::white, surface) > colorContrast(Qt::black, surface) ? QStringLiteral("#FFFFFF")
                                                                                     : QStringLiteral("#000000");
}

namespace {

// The smallest ratio of `color` against any of `surfaces`: text that stands
// on each of them must be legible on the worst one.
double worstContrastRatio(const QColor& color, const QList<QColor>& surfaces)
{
    double worst = 21.0;
    for (const QColor& surface : surfaces)
        worst = std::min(worst, colorContrast(color, surface));
    return worst;
}

QString contrastColorAgainst(const QString& preferred, const QList<QColor>& surfaces, double minimum)
{
    const double wanted = std::clamp(minimum, 1.0, 21.0);
    const QColor start(preferred);
    QColor best = start;
    double bestRatio = worstContrastRatio(start, surfaces);
    if (bestRatio >= wanted)
        return start.name(QColor::HexRgb);
    for (int percent = 1; percent <= 100; ++percent) {
        for (const int target : {0, 255}) {
            const QColor candidate = mixedToward(start, target, percent / 100.0);
            const double ratio = worstContrastRatio(candidate, surfaces);
            if (ratio >= wanted)
                return candidate.name(QColor::HexRgb);
            if (ratio > bestRatio) {
                best = candidate;
                bestRatio = ratio;
            }
        }
    }
    return best.name(QColor::HexRgb);
}

} // namespace

QString fenkContrastColor(const QString& preferred, const QString& background, double minimum)
{
    return contrastColorAgainst(preferred, {QColor(background)}, minimum);
}

QString fenkThemeTextColor(const QString& preferred, const QString& canvas, const QString& surface,
                           const QString& raised, const QString& selection)
{
    return contrastColorAgainst(preferred, {QColor(canvas), QColor(surface), QColor(raised), QColor(selection)},
                                kFenkThemeTextContrast);
}

// ---- The audience text fields

namespace {

int textFieldCount()
{
    return fenk_settings_audience_text_field_count();
}

QStringList repeatedColor(const QString& color)
{
    return QStringList(textFieldCount(), color);
}

} // namespace

QString fenkDefaultAudienceTextFieldText(int field)
{
    switch (field) {
    case 0:
        return QStringLiteral("Welcome");
    case 1:
        return QStringLiteral("Karaoke Night");
    case 2:
        return QStringLiteral("Get ready for the next singer");
    default:
        return {};
    }
}

QStringList fenkDefaultAudienceTextFields()
{
    QStringList texts;
    for (int i = 0; i < textFieldCount(); ++i)
        texts.append(fenkDefaultAudienceTextFieldText(i));
    return texts;
}

QVariantList fenkDefaultAudienceTextFieldFontSizes()
{
    QVariantList sizes;
    for (int i = 0; i < textFieldCount(); ++i)
        sizes.append(fenk_settings_default_audience_text_field_font_size(static_cast<size_t>(i)));
    return sizes;
}

QVariantList fenkDefaultAudienceTextFieldXPositions()
{
    QVariantList xs;
    for (int i = 0; i < textFieldCount(); ++i)
        xs.append(fenk_settings_default_audience_text_field_x_position(static_cast<size_t>(i)));
    return xs;
}

QVariantList fenkDefaultAudienceTextFieldYPositions()
{
    QVariantList ys;
    for (int i = 0; i < textFieldCount(); ++i)
        ys.append(fenk_settings_default_audience_text_field_y_position(static_cast<size_t>(i)));
    return ys;
}

QStringList fenkDefaultAudienceTextColors()
{
    return repeatedColor(QStringLiteral("#FFFFFF"));
}

QStringList fenkDefaultAudienceTextBackgroundColors()
{
    return repeatedColor(QStringLiteral("#000000"));
}

QStringList fenkDefaultAudienceTextBorderColors()
{
    return fenkDefaultAudienceTextColors();
}

int fenkMaximumAudienceTextCharacters()
{
    return fenk_settings_max_portable_audience_text_characters();
}

QString fenkNormalizedAudienceTextFieldText(const QString& text)
{
    return text.left(fenkMaximumAudienceTextCharacters()).trimmed();
}

double fenkNormalizedAudienceTextFieldFontSize(int field, double size)
{
    const double fallback = field < 0 ? 0.0 : fenk_settings_default_audience_text_field_font_size(static_cast<size_t>(field));
    return fenk_normalized_audience_text_field_font_size(size, fallback);
}

int fenkNormalizedAudienceTextFieldXPosition(int field, double x)
{
    const int fallback = field < 0 ? 0 : fenk_settings_default_audience_text_field_x_position(static_cast<size_t>(field));
    return fenk_normalized_audience_text_field_position(x, fallback);
}

int fenkNormalizedAudienceTextFieldYPosition(int field, double y)
{
    const int fallback = field < 0 ? 0 : fenk_settings_default_audience_text_field_y_position(static_cast<size_t>(field));
    return fenk_normalized_audience_text_field_position(y, fallback);
}

QString fenkNormalizedAudienceTextColor(const QString& value, const QString& fallback)
{
    return normalizedHexColor(value, fallback);
}

QString fenkNormalizedAudienceTextBackgroundColor(const QString& value, const QString& fallback)
{
    return normalizedHexColor(value, fallback);
}

QString fenkNormalizedAudienceTextBorderColor(const QString& value, const QString& fallback)
{
    return normalizedHexColor(value, fallback);
}

// ---- The audience image overlay

namespace {

// A path this long already names no real file; the cap keeps a pasted text
// from living on in the store.
constexpr qsizetype kOverlayPathLimit = 8192;
// Each layer is drawn live over the show: a bound on the work per frame.
constexpr qsizetype kOverlayLayerLimit = 32;
constexpr qsizetype kOverlayLayerIdLimit = 64;
// Layers take the size and the placement rules of the second text field.
constexpr int kOverlayLayerTextField = 1;

int boundedInteger(const QVariantMap& map, const QString& key, int fallback, int minimum, int maximum)
{
    const auto found = map.constFind(key);
    if (found == map.constEnd())
        return fallback;
    bool ok = false;
    const double value = found->toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return fallback;
    // std::round rounds halves away from zero.
    return static_cast<int>(std::round(std::clamp(value, static_cast<double>(minimum), static_cast<double>(maximum))));
}

bool isMap(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantHash;
}

bool isList(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
}

QVariantMap normalizedOverlayFrame(const QVariantMap& overlay)
{
    QVariantMap frame;
    frame.insert(QStringLiteral("path"), overlay.value(QStringLiteral("path")).toString().trimmed().left(kOverlayPathLimit));
    frame.insert(QStringLiteral("enabled"), overlay.value(QStringLiteral("enabled"), true).toBool());
    frame.insert(QStringLiteral("x"), boundedInteger(overlay, QStringLiteral("x"), 40, 0, 10000));
    frame.insert(QStringLiteral("y"), boundedInteger(overlay, QStringLiteral("y"), 40, 0, 10000));
    frame.insert(QStringLiteral("width"), boundedInteger(overlay, QStringLiteral("width"), 320, 40, 4096));
    return frame;
}

QString normalizedLayerColor(const QVariantMap& layer)
{
    const QColor color(layer.value(QStringLiteral("color"), QStringLiteral("#ffffff")).toString());
    return color.isValid() ? color.name(QColor::HexArgb) : QStringLiteral("#ffffffff");
}

} // namespace

QVariantMap fenkNormalizedAudienceImageOverlay(const QVariantMap& overlay)
{
    QVariantMap result = normalizedOverlayFrame(overlay);
    const QVariant layersValue = overlay.value(QStringLiteral("layers"));
    const QVariantList layers = isList(layersValue) ? layersValue.toList() : QVariantList();
    QVariantList accepted;
    QSet<QString> ids;
    for (const QVariant& element : layers) {
        if (accepted.size() >= kOverlayLayerLimit)
            break;
        const QVariantMap layer = isMap(element) ? element.toMap() : QVariantMap();
        const QString id = layer.value(QStringLiteral("id")).toString().left(kOverlayLayerIdLimit);
        if (id.isEmpty() || ids.contains(id))
            continue;
        const QString type = layer.value(QStringLiteral("type")).toString();
        if (type != QLatin1String("text") && type != QLatin1String("image"))
            continue;
        ids.insert(id);
        // The frame rules only: a layer never carries layers of its own.
        QVariantMap normalized = normalizedOverlayFrame(layer);
        normalized.insert(QStringLiteral("id"), id);
        normalized.insert(QStringLiteral("type"), type);
        normalized.insert(QStringLiteral("text"),
                          fenkNormalizedAudienceTextFieldText(layer.value(QStringLiteral("text")).toString()));
        normalized.insert(QStringLiteral("fontSize"),
                          fenkNormalizedAudienceTextFieldFontSize(
                              kOverlayLayerTextField, layer.value(QStringLiteral("fontSize"), 34).toDouble()));
        normalized.insert(QStringLiteral("color"), normalizedLayerColor(layer));
        accepted.append(normalized);
    }
    result.insert(QStringLiteral("layers"), accepted);
    return result;
}

QVariantMap fenkAudienceBackgroundImageCheck(const QString& pathOrUrl)
{
    const QString trimmed = pathOrUrl.trimmed();
    const QUrl url(trimmed);
    const QString path = url.isLocalFile() ? url.toLocalFile() : trimmed;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QFileInfo info(absolute);
    bool valid = info.exists() && info.isFile() && !info.isSymLink() && info.isReadable();
    if (valid) {
        QImageReader reader(absolute);
        valid = reader.canRead();
    }
    return {{QStringLiteral("valid"), valid}, {QStringLiteral("path"), absolute}};
}

// ---- Scheduled audience ads

namespace {

constexpr qsizetype kAdMediaPathLimit = 8192;

std::u16string utf16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

QString fromUtf16(const std::u16string& text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// A UUID from the first 16 bytes of the SHA-256 digest of `bytes`.
QString digestUuid(const QByteArray& bytes)
{
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return QUuid::fromRfc4122(QByteArrayView(digest).first(16)).toString(QUuid::WithoutBraces);
}

// An ad without a usable id gets one that depends only on its content, so
// the same stored ad keeps its id from run to run.
QString adIdentifier(const QVariantMap& ad)
{
    const QUuid given = QUuid::fromString(ad.value(QStringLiteral("id")).toString());
    if (!given.isNull())
        return given.toString(QUuid::WithoutBraces);
    return digestUuid(QJsonDocument(QJsonObject::fromVariantMap(ad)).toJson(QJsonDocument::Compact));
}

fenk::core::AdCollectionFact adCollectionFact(const QVariantMap& ad, int position)
{
    fenk::core::AdCollectionFact fact;
    fact.title = utf16(ad.value(QStringLiteral("title")).toString());
    fact.placement = utf16(ad.value(QStringLiteral("placement"), QStringLiteral("fullscreen")).toString());
    fact.mediaType = utf16(ad.value(QStringLiteral("mediaType"), QStringLiteral("text")).toString());
    fact.startTime = utf16(ad.value(QStringLiteral("startTime")).toString());
    fact.endTime = utf16(ad.value(QStringLiteral("endTime")).toString());
    fact.text = utf16(ad.value(QStringLiteral("text")).toString());
    const QString mediaPath = ad.value(QStringLiteral("mediaPath")).toString();
    fact.mediaPath = utf16(mediaPath);
    const QString id = adIdentifier(ad);
    fact.id = utf16(id);
    fact.fallbackId = utf16(digestUuid((id + QString::number(position)).toUtf8()));
    const QUrl url(mediaPath.left(kAdMediaPathLimit).trimmed(), QUrl::TolerantMode);
    if (url.isLocalFile()) {
        fact.isLocalFile = true;
        fact.localPath = utf16(url.toLocalFile());
    }
    const QVariantList days = ad.value(QStringLiteral("daysOfWeek")).toList();
    for (const QVariant& day : days)
        fact.daysOfWeek.push_back(day.toInt());
    fact.durationSeconds = ad.value(QStringLiteral("durationSeconds")).toInt();
    fact.enabled = ad.value(QStringLiteral("enabled"), true).toBool();
    return fact;
}

FenkScheduledAudienceAd projectedAd(const fenk::core::AdCollectionProjection& projection)
{
    FenkScheduledAudienceAd ad;
    ad.id = fromUtf16(projection.id);
    ad.enabled = projection.enabled;
    ad.title = fromUtf16(projection.title);
    ad.placement = fromUtf16(projection.placement);
    ad.mediaType = fromUtf16(projection.mediaType);
    ad.startTime = fromUtf16(projection.startTime);
    ad.endTime = fromUtf16(projection.endTime);
    for (int day = 1; day <= 7; ++day) {
        if (projection.daysMask & (1u << day))
            ad.daysOfWeek.append(day);
    }
    ad.text = fromUtf16(projection.text);
    ad.mediaPath = fromUtf16(projection.mediaPath);
    ad.durationSeconds = projection.durationSeconds;
    return ad;
}

} // namespace

QList<FenkScheduledAudienceAd> fenkNormalizedScheduledAudienceAds(const QVariantList& ads)
{
    std::vector<fenk::core::AdCollectionFact> facts;
    for (const QVariant& element : ads) {
        if (facts.size() >= fenk::core::kAdCollectionLimit)
            break;
        if (!isMap(element))
            continue;
        facts.push_back(adCollectionFact(element.toMap(), static_cast<int>(facts.size())));
    }
    QList<FenkScheduledAudienceAd> result;
    for (const fenk::core::AdCollectionProjection& projection : fenk::core::normalizeAdCollection(facts))
        result.append(projectedAd(projection));
    return result;
}

FenkScheduledAudienceAd fenkNormalizedScheduledAudienceAd(const QVariantMap& ad)
{
    return fenkNormalizedScheduledAudienceAds({ad}).value(0);
}

QVariantMap fenkScheduledAudienceAdToMap(const FenkScheduledAudienceAd& ad)
{
    QVariantList days;
    for (const int day : ad.daysOfWeek)
        days.append(day);
    return {{QStringLiteral("id"), ad.id},
            {QStringLiteral("enabled"), ad.enabled},
            {QStringLiteral("title"), ad.title},
            {QStringLiteral("placement"), ad.placement},
            {QStringLiteral("mediaType"), ad.mediaType},
            {QStringLiteral("startTime"), ad.startTime},
            {QStringLiteral("endTime"), ad.endTime},
            {QStringLiteral("durationSeconds"), ad.durationSeconds},
            {QStringLiteral("daysOfWeek"), days},
            {QStringLiteral("text"), ad.text},
            {QStringLiteral("mediaPath"), ad.mediaPath}};
}

QVariantList fenkScheduledAudienceAdsToRows(const QList<FenkScheduledAudienceAd>& ads)
{
    QVariantList rows;
    rows.reserve(ads.size());
    for (const FenkScheduledAudienceAd& ad : ads)
        rows.append(fenkScheduledAudienceAdToMap(ad));
    return rows;
}

QByteArray fenkScheduledAudienceAdsToJson(const QList<FenkScheduledAudienceAd>& ads, QJsonDocument::JsonFormat format)
{
    QJsonArray array;
    for (const FenkScheduledAudienceAd& ad : ads)
        array.append(QJsonObject::fromVariantMap(fenkScheduledAudienceAdToMap(ad)));
    return QJsonDocument(array).toJson(format);
}

bool fenkScheduledAudienceAdsEqual(const QList<FenkScheduledAudienceAd>& a, const QList<FenkScheduledAudienceAd>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (fenkScheduledAudienceAdToMap(a.at(i)) != fenkScheduledAudienceAdToMap(b.at(i)))
            return false;
    }
    return true;
}

// ---- The audience settings group

namespace {

QString coreText(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

QString normalizedMarqueeDirection(const QString& direction)
{
    return coreText(fenk_normalized_audience_marquee_direction(direction.toUtf8().constData()));
}

QString normalizedProgressBarPosition(const QString& position)
{
    return coreText(fenk_normalized_audience_progress_bar_position(position.toUtf8().constData()));
}

QList<FenkScheduledAudienceAd> adsFromJson(const QByteArray& text, const QList<FenkScheduledAudienceAd>& fallback)
{
    if (text.isEmpty())
        return fallback;
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isArray())
        return fallback;
    return fenkNormalizedScheduledAudienceAds(document.array().toVariantList());
}

// Entry i of each per-field list is replaced from `stored` when it has one.
using EntryRule = std::function<QVariant(int field, const QVariant& stored)>;

void replaceEntries(QVariantList& list, const QVariantList& stored, int fields, const EntryRule& rule)
{
    for (int i = 0; i < fields && i < list.size() && i < stored.size(); ++i)
        list[i] = rule(i, stored.at(i));
}

using ColorRule = QString (*)(const QString& value, const QString& fallback);

void replaceColorEntries(QStringList& list, const QStringList& stored, int fields, ColorRule rule, const QString& fallback)
{
    for (int i = 0; i < fields && i < list.size() && i < stored.size(); ++i)
        list[i] = rule(stored.at(i), fallback);
}

QVariantList asDoubles(const QVariantList& list)
{
    QVariantList doubles;
    for (const QVariant& value : list)
        doubles.append(value.toDouble());
    return doubles;
}

QVariantList asIntegers(const QVariantList& list)
{
    QVariantList integers;
    for (const QVariant& value : list)
        integers.append(value.toInt());
    return integers;
}

} // namespace

FenkAudienceSettingsState fenkLoadAudienceSettings(QSettings& settings, const FenkAudienceSettingsState& defaults,
                                                   int screenCount)
{
    FenkAudienceSettingsState r = defaults;
    const auto read = [&](const char* key, const QVariant& fallback) {
        return settings.value(QLatin1String(key), fallback);
    };
    r.imageOverlay = fenkNormalizedAudienceImageOverlay(read("audience/imageOverlay", r.imageOverlay).toMap());
    r.marqueeEnabled = read("audience/marqueeEnabled", r.marqueeEnabled).toBool();
    r.marqueeText = read("audience/marqueeText", r.marqueeText).toString();
    r.marqueeSpeed = fenk_normalized_audience_marquee_speed(read("audience/marqueeSpeed", r.marqueeSpeed).toInt());
    r.marqueeDirection = normalizedMarqueeDirection(read("audience/marqueeDirection", r.marqueeDirection).toString());
    r.marqueeSingerCount =
        fenk_normalized_audience_upcoming_singer_count(read("audience/marqueeSingerCount", r.marqueeSingerCount).toInt());
    r.marqueeAtTop = read("audience/marqueeAtTop", r.marqueeAtTop).toBool();
    r.marqueeBackgroundColor = normalizedHexColor(
        read("audience/marqueeBackgroundColor", r.marqueeBackgroundColor).toString(), QStringLiteral("#000000"));
    r.marqueeTextColor =
        normalizedHexColor(read("audience/marqueeTextColor", r.marqueeTextColor).toString(), QStringLiteral("#FFFFFF"));

    const int fields = static_cast<int>(defaults.textFields.size());
    const QStringList texts = read("audience/textFields", r.textFields).toStringList();
    for (int i = 0; i < fields && i < texts.size(); ++i)
        r.textFields[i] = fenkNormalizedAudienceTextFieldText(texts.at(i));
    replaceEntries(r.textFieldFontSizes, read("audience/textFieldFontSizes", r.textFieldFontSizes).toList(), fields,
                   [](int i, const QVariant& v) { return QVariant(fenkNormalizedAudienceTextFieldFontSize(i, v.toDouble())); });
    replaceEntries(r.textFieldXPositions, read("audience/textFieldXPositions", r.textFieldXPositions).toList(), fields,
                   [](int i, const QVariant& v) { return QVariant(fenkNormalizedAudienceTextFieldXPosition(i, v.toDouble())); });
    replaceEntries(r.textFieldYPositions, read("audience/textFieldYPositions", r.textFieldYPositions).toList(), fields,
                   [](int i, const QVariant& v) { return QVariant(fenkNormalizedAudienceTextFieldYPosition(i, v.toDouble())); });
    replaceColorEntries(r.textColors, read("audience/textColors", r.textColors).toStringList(), fields,
                        fenkNormalizedAudienceTextColor, QStringLiteral("#FFFFFF"));
    replaceColorEntries(r.textBackgroundColors, read("audience/textBackgroundColors", r.textBackgroundColors).toStringList(),
                        fields, fenkNormalizedAudienceTextBackgroundColor, QStringLiteral("#000000"));
    replaceColorEntries(r.textBorderColors, read("audience/textBorderColors", r.textBorderColors).toStringList(), fields,
                        fenkNormalizedAudienceTextBorderColor, QStringLiteral("#FFFFFF"));

    r.textShadowStrength = fenk_normalized_audience_text_shadow_strength(
        read("audience/textShadowStrength", r.textShadowStrength).toDouble());
    r.backgroundColor =
        normalizedHexColor(read("audience/backgroundColor", r.backgroundColor).toString(), QStringLiteral("#000000"));
    r.backgroundImagePath = read("audience/backgroundImagePath", r.backgroundImagePath).toString();
    r.lyricDisplayScale = fenk_normalized_lyric_display_scale(read("audience/lyricDisplayScale", r.lyricDisplayScale).toDouble());
    r.singerLyricColors = fenkNormalizedSingerLyricColors(
        read("audience/singerLyricColors", fenkDefaultSingerLyricColors()).toStringList());
    r.lyricDisplayColor =
        normalizedHexColor(read("audience/lyricDisplayColor", r.lyricDisplayColor).toString(), QStringLiteral("#FFFFFF"));
    r.operatorLyricsLightBackgroundColor =
        normalizedHexColor(read("audience/operatorLyricsLightBackgroundColor", r.operatorLyricsLightBackgroundColor).toString(),
                           QStringLiteral("#E6E6E6"));
    r.operatorLyricsLightTextColor = normalizedHexColor(
        read("audience/operatorLyricsLightTextColor", r.operatorLyricsLightTextColor).toString(), QStringLiteral("#1A1A1A"));
    r.operatorLyricsDarkBackgroundColor =
        normalizedHexColor(read("audience/operatorLyricsDarkBackgroundColor", r.operatorLyricsDarkBackgroundColor).toString(),
                           QStringLiteral("#1A1A1A"));
    r.progressBarColor =
        normalizedHexColor(read("audience/progressBarColor", r.progressBarColor).toString(), QStringLiteral("#FFFFFF"));
    r.progressBarThickness = fenk_normalized_audience_progress_bar_thickness(
        read("audience/progressBarThickness", r.progressBarThickness).toInt());
    r.progressBarPosition =
        normalizedProgressBarPosition(read("audience/progressBarPosition", r.progressBarPosition).toString());
    r.scheduledAdIntervalSeconds = fenk::core::normalizedScheduledAudienceAdIntervalSeconds(
        read("audience/scheduledAdIntervalSeconds", r.scheduledAdIntervalSeconds).toInt());
    r.scheduledAdDurationSeconds = fenk::core::normalizedScheduledAudienceAdDurationSeconds(
        read("audience/scheduledAdDurationSeconds", r.scheduledAdDurationSeconds).toInt());
    r.scheduledAds = adsFromJson(read("audience/scheduledAdsJson", QVariant()).toByteArray(), r.scheduledAds);
    r.screenIndex = fenkRestoredAudienceScreenIndex(read("audience/screenIndex", r.screenIndex).toInt(), screenCount);
    return r;
}

void fenkSaveAudienceSettings(QSettings& settings, const FenkAudienceSettingsState& s)
{
    const auto write = [&](const char* key, const QVariant& value) {
        setSettingValue(settings, QLatin1String(key), value);
    };
    write("audience/marqueeEnabled", s.marqueeEnabled);
    write("audience/imageOverlay", fenkNormalizedAudienceImageOverlay(s.imageOverlay));
    write("audience/marqueeText", s.marqueeText);
    write("audience/marqueeSpeed", s.marqueeSpeed);
    write("audience/marqueeDirection", s.marqueeDirection);
    write("audience/marqueeSingerCount", s.marqueeSingerCount);
    write("audience/marqueeAtTop", s.marqueeAtTop);
    write("audience/marqueeBackgroundColor", s.marqueeBackgroundColor);
    write("audience/marqueeTextColor", s.marqueeTextColor);
    write("audience/textFields", s.textFields);
    write("audience/textFieldFontSizes", asDoubles(s.textFieldFontSizes));
    write("audience/textFieldXPositions", asIntegers(s.textFieldXPositions));
    write("audience/textFieldYPositions", asIntegers(s.textFieldYPositions));
    write("audience/textColors", s.textColors);
    write("audience/textBackgroundColors", s.textBackgroundColors);
    write("audience/textBorderColors", s.textBorderColors);
    write("audience/textShadowStrength", s.textShadowStrength);
    write("audience/backgroundColor", s.backgroundColor);
    write("audience/backgroundImagePath", s.backgroundImagePath);
    write("audience/lyricDisplayScale", s.lyricDisplayScale);
    write("audience/lyricDisplayColor", s.lyricDisplayColor);
    write("audience/singerLyricColors", fenkNormalizedSingerLyricColors(s.singerLyricColors));
    write("audience/operatorLyricsLightBackgroundColor", s.operatorLyricsLightBackgroundColor);
    write("audience/operatorLyricsLightTextColor", s.operatorLyricsLightTextColor);
    write("audience/operatorLyricsDarkBackgroundColor", s.operatorLyricsDarkBackgroundColor);
    write("audience/progressBarColor", s.progressBarColor);
    write("audience/progressBarThickness", s.progressBarThickness);
    write("audience/progressBarPosition", s.progressBarPosition);
    write("audience/scheduledAdIntervalSeconds", s.scheduledAdIntervalSeconds);
    write("audience/scheduledAdDurationSeconds", s.scheduledAdDurationSeconds);
    write("audience/scheduledAdsJson", fenkScheduledAudienceAdsToJson(s.scheduledAds, QJsonDocument::Compact));
    write("audience/screenIndex", s.screenIndex);
}

QJsonObject fenkPortableAudienceSettings(const FenkAudienceSettingsState& s, const QString& platform)
{
    QJsonArray fontSizes;
    for (const QVariant& size : s.textFieldFontSizes)
        fontSizes.append(size.toDouble());
    const auto integers = [](const QVariantList& list) {
        QJsonArray array;
        for (const QVariant& value : list)
            array.append(value.toInt());
        return array;
    };
    QJsonObject section;
    section.insert(QStringLiteral("marqueeEnabled"), s.marqueeEnabled);
    section.insert(QStringLiteral("marqueeSingerCount"), s.marqueeSingerCount);
    section.insert(QStringLiteral("marqueeAtTop"), s.marqueeAtTop);
    section.insert(QStringLiteral("marqueeDirection"), s.marqueeDirection);
    section.insert(QStringLiteral("marqueeSpeed"), s.marqueeSpeed);
    section.insert(QStringLiteral("backgroundColor"), s.backgroundColor);
    section.insert(QStringLiteral("marqueeBackgroundColor"), s.marqueeBackgroundColor);
    section.insert(QStringLiteral("marqueeTextColor"), s.marqueeTextColor);
    section.insert(QStringLiteral("lyricDisplayScale"), s.lyricDisplayScale);
    section.insert(QStringLiteral("lyricDisplayColor"), s.lyricDisplayColor);
    section.insert(QStringLiteral("singerLyricColors"), QJsonArray::fromStringList(s.singerLyricColors));
    section.insert(QStringLiteral("operatorLyricsLightBackgroundColor"), s.operatorLyricsLightBackgroundColor);
    section.insert(QStringLiteral("operatorLyricsLightTextColor"), s.operatorLyricsLightTextColor);
    section.insert(QStringLiteral("operatorLyricsDarkBackgroundColor"), s.operatorLyricsDarkBackgroundColor);
    section.insert(QStringLiteral("textShadowStrength"), s.textShadowStrength);
    section.insert(QStringLiteral("backgroundImagesByPlatform"), QJsonObject{{platform, s.backgroundImagePath}});
    section.insert(QStringLiteral("imageOverlaysByPlatform"),
                   QJsonObject{{platform, QJsonObject::fromVariantMap(fenkNormalizedAudienceImageOverlay(s.imageOverlay))}});
    section.insert(QStringLiteral("progressBarColor"), s.progressBarColor);
    section.insert(QStringLiteral("progressBarThickness"), s.progressBarThickness);
    section.insert(QStringLiteral("progressBarPosition"), s.progressBarPosition);
    section.insert(QStringLiteral("textFields"), QJsonArray::fromStringList(s.textFields));
    section.insert(QStringLiteral("textFontSizes"), fontSizes);
    section.insert(QStringLiteral("fieldFontSizes"), fontSizes);
    section.insert(QStringLiteral("textXPositions"), integers(s.textFieldXPositions));
    section.insert(QStringLiteral("textYPositions"), integers(s.textFieldYPositions));
    section.insert(QStringLiteral("textColors"), QJsonArray::fromStringList(s.textColors));
    section.insert(QStringLiteral("textBackgroundColors"), QJsonArray::fromStringList(s.textBackgroundColors));
    section.insert(QStringLiteral("textBorderColors"), QJsonArray::fromStringList(s.textBorderColors));
    section.insert(QStringLiteral("scheduledAdIntervalSeconds"), s.scheduledAdIntervalSeconds);
    section.insert(QStringLiteral("scheduledAdDurationSeconds"), s.scheduledAdDurationSeconds);
    section.insert(QStringLiteral("scheduledAds"),
                   QJsonDocument::fromJson(fenkScheduledAudienceAdsToJson(s.scheduledAds, QJsonDocument::Compact)).array());
    return section;
}

namespace {

// Element i of `array` replaces entry i of `list` when `accept` takes it;
// the list keeps its length.
template <typename List>
void replacePortableEntries(List& list, const QJsonArray& array,
                            const std::function<bool(int, const QJsonValue&, typename List::value_type&)>& accept)
{
    for (int i = 0; i < list.size() && i < array.size(); ++i) {
        typename List::value_type entry;
        if (accept(i, array.at(i), entry))
            list[i] = entry;
    }
}

void replacePortableColors(QStringList& list, const QJsonArray& array, ColorRule rule, const QString& fallback)
{
    replacePortableEntries<QStringList>(list, array, [&](int, const QJsonValue& v, QString& entry) {
        if (!v.isString())
            return false;
        entry = rule(v.toString(), fallback);
        return true;
    });
}

QJsonArray arrayMember(const QJsonObject& section, const QString& name)
{
    return section.value(name).toArray();
}

// The overlay of `member` when its picture passes `pathIsValid`, with the
// image layers whose picture does not pass left out; nothing otherwise.
std::optional<QVariantMap> acceptedPortableOverlay(const QJsonValue& member,
                                                   const std::function<bool(const QString&)>& pathIsValid)
{
    if (!member.isObject())
        return std::nullopt;
    QVariantMap overlay = fenkNormalizedAudienceImageOverlay(member.toObject().toVariantMap());
    const QString path = overlay.value(QStringLiteral("path")).toString();
    if (!path.isEmpty() && !pathIsValid(path))
        return std::nullopt;
    QVariantList kept;
    const QVariantList layers = overlay.value(QStringLiteral("layers")).toList();
    for (const QVariant& element : layers) {
        const QVariantMap layer = element.toMap();
        if (layer.value(QStringLiteral("type")).toString() == QLatin1String("text") ||
            pathIsValid(layer.value(QStringLiteral("path")).toString()))
            kept.append(layer);
    }
    overlay.insert(QStringLiteral("layers"), kept);
    return overlay;
}

} // namespace

FenkAudienceSettingsState fenkLoadPortableAudienceSettings(const QJsonObject& section, const QString& platform,
                                                           const FenkAudienceSettingsState& defaults,
                                                           const std::function<bool(const QString&)>& pathIsValid)
{
    FenkAudienceSettingsState r = defaults;
    r.marqueeEnabled = boolean(section, QStringLiteral("marqueeEnabled"), r.marqueeEnabled);
    r.marqueeAtTop = boolean(section, QStringLiteral("marqueeAtTop"), r.marqueeAtTop);
    r.marqueeSingerCount = fenk_normalized_audience_upcoming_singer_count(
        integer(section, QStringLiteral("marqueeSingerCount"), r.marqueeSingerCount));
    r.marqueeSpeed = fenk_normalized_audience_marquee_speed(integer(section, QStringLiteral("marqueeSpeed"), r.marqueeSpeed));
    r.progressBarThickness = fenk_normalized_audience_progress_bar_thickness(
        integer(section, QStringLiteral("progressBarThickness"), r.progressBarThickness));
    r.scheduledAdIntervalSeconds = fenk::core::normalizedScheduledAudienceAdIntervalSeconds(
        integer(section, QStringLiteral("scheduledAdIntervalSeconds"), r.scheduledAdIntervalSeconds));
    r.scheduledAdDurationSeconds = fenk::core::normalizedScheduledAudienceAdDurationSeconds(
        integer(section, QStringLiteral("scheduledAdDurationSeconds"), r.scheduledAdDurationSeconds));
    r.lyricDisplayScale =
        fenk_normalized_lyric_display_scale(number(section, QStringLiteral("lyricDisplayScale"), r.lyricDisplayScale));
    r.textShadowStrength = fenk_normalized_audience_text_shadow_strength(
        number(section, QStringLiteral("textShadowStrength"), r.textShadowStrength));
    r.marqueeDirection = normalizedMarqueeDirection(string(section, QStringLiteral("marqueeDirection"), r.marqueeDirection));
    r.progressBarPosition =
        normalizedProgressBarPosition(string(section, QStringLiteral("progressBarPosition"), r.progressBarPosition));

    const struct {
        const char* member;
        QString FenkAudienceSettingsState::*field;
        const char* fallback;
    } colors[] = {
        {"backgroundColor", &FenkAudienceSettingsState::backgroundColor, "#000000"},
        {"marqueeBackgroundColor", &FenkAudienceSettingsState::marqueeBackgroundColor, "#000000"},
        {"marqueeTextColor", &FenkAudienceSettingsState::marqueeTextColor, "#FFFFFF"},
        {"lyricDisplayColor", &FenkAudienceSettingsState::lyricDisplayColor, "#FFFFFF"},
        {"operatorLyricsLightBackgroundColor", &FenkAudienceSettingsState::operatorLyricsLightBackgroundColor, "#E6E6E6"},
        {"operatorLyricsLightTextColor", &FenkAudienceSettingsState::operatorLyricsLightTextColor, "#1A1A1A"},
        {"operatorLyricsDarkBackgroundColor", &FenkAudienceSettingsState::operatorLyricsDarkBackgroundColor, "#1A1A1A"},
        {"progressBarColor", &FenkAudienceSettingsState::progressBarColor, "#FFFFFF"},
    };
    for (const auto& color : colors) {
        QString& field = r.*color.field;
        field = normalizedHexColor(string(section, QLatin1String(color.member), field), QLatin1String(color.fallback));
    }

    if (section.value(QStringLiteral("singerLyricColors")).isArray()) {
        const QJsonArray array = arrayMember(section, QStringLiteral("singerLyricColors"));
        QStringList singerColors;
        for (qsizetype i = 0; i < array.size() && i < kFenkSingerLyricColorLimit; ++i)
            singerColors.append(array.at(i).toString());
        r.singerLyricColors = fenkNormalizedSingerLyricColors(singerColors);
    }

    const QJsonArray texts = arrayMember(section, QStringLiteral("textFields"));
    replacePortableEntries<QStringList>(r.textFields, texts, [](int, const QJsonValue& v, QString& entry) {
        if (!v.isString())
            return false;
        entry = fenkNormalizedAudienceTextFieldText(v.toString());
        return true;
    });
    QJsonArray fontSizes = arrayMember(section, QStringLiteral("textFontSizes"));
    if (fontSizes.isEmpty())
        fontSizes = arrayMember(section, QStringLiteral("fieldFontSizes"));
    replacePortableEntries<QVariantList>(r.textFieldFontSizes, fontSizes, [](int i, const QJsonValue& v, QVariant& entry) {
        if (!v.isDouble())
            return false;
        entry = fenkNormalizedAudienceTextFieldFontSize(i, v.toDouble());
        return true;
    });
    replacePortableEntries<QVariantList>(r.textFieldXPositions, arrayMember(section, QStringLiteral("textXPositions")),
                                         [](int i, const QJsonValue& v, QVariant& entry) {
        if (!v.isDouble())
            return false;
        entry = fenkNormalizedAudienceTextFieldXPosition(i, v.toDouble());
        return true;
    });
    replacePortableEntries<QVariantList>(r.textFieldYPositions, arrayMember(section, QStringLiteral("textYPositions")),
                                         [](int i, const QJsonValue& v, QVariant& entry) {
        if (!v.isDouble())
            return false;
        entry = fenkNormalizedAudienceTextFieldYPosition(i, v.toDouble());
        return true;
    });
    replacePortableColors(r.textColors, arrayMember(section, QStringLiteral("textColors")),
                          fenkNormalizedAudienceTextColor, QStringLiteral("#FFFFFF"));
    replacePortableColors(r.textBackgroundColors, arrayMember(section, QStringLiteral("textBackgroundColors")),
                          fenkNormalizedAudienceTextBackgroundColor, QStringLiteral("#000000"));
    replacePortableColors(r.textBorderColors, arrayMember(section, QStringLiteral("textBorderColors")),
                          fenkNormalizedAudienceTextBorderColor, QStringLiteral("#FFFFFF"));

    const QJsonValue background =
        object(section, QStringLiteral("backgroundImagesByPlatform")).value(platform);
    if (background.isString()) {
        const QString path = background.toString().trimmed();
        if (path.isEmpty())
            r.backgroundImagePath.clear();
        else if (pathIsValid(path))
            r.backgroundImagePath = QDir::cleanPath(path);
    }
    if (const std::optional<QVariantMap> overlay =
            acceptedPortableOverlay(object(section, QStringLiteral("imageOverlaysByPlatform")).value(platform), pathIsValid))
        r.imageOverlay = *overlay;

    if (section.value(QStringLiteral("scheduledAds")).isArray())
        r.scheduledAds = fenkNormalizedScheduledAudienceAds(arrayMember(section, QStringLiteral("scheduledAds")).toVariantList());
    return r;
}

} // namespace fenk::qtquick
