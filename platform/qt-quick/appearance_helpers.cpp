#include "platform/qt-quick/appearance_helpers.h"

#include "platform/qt-quick/interface_settings_normalizers.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace fenk::qtquick {

namespace {

// A user theme file larger than this is skipped unread.
constexpr qint64 kMaxThemeFileBytes = 1024 * 1024;

QColor parsedOrBlack(const QString& text)
{
    const QColor color = QColor::fromString(text);
    return color.isValid() ? color : QColor(0, 0, 0);
}

double linearChannel(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The worst ratio of the colour against the backgrounds; 21 for none.
double worstContrast(const QColor& color, const QList<QColor>& backgrounds)
{
    double worst = 21.0;
    for (const QColor& background : backgrounds)
        worst = std::min(worst, colorContrast(color, background));
    return worst;
}

QString canonical(const QColor& color)
{
    return color.name(QColor::HexRgb).toUpper();
}

// Replaces the roles the skin already has by the six-digit colours of
// `over`; anything else keeps the role as it was, upper-cased.
void overlaySkin(QVariantMap& skin, const QVariantMap& over)
{
    for (auto it = over.constBegin(); it != over.constEnd(); ++it) {
        auto role = skin.find(it.key());
        if (role == skin.end())
            continue;
        *role = normalizedHexColor(it.value().toString(), role->toString());
    }
}

QVariantMap optionRow(const char* id, const char* title)
{
    return QVariantMap{{QStringLiteral("id"), QString::fromLatin1(id)},
                       {QStringLiteral("title"), QString::fromLatin1(title)}};
}

struct IdTitle {
    const char* id;
    const char* title;
};

QVariantList optionRows(std::initializer_list<IdTitle> rows)
{
    QVariantList list;
    for (const IdTitle& row : rows)
        list << optionRow(row.id, row.title);
    return list;
}

void admitThemePreset(QJsonObject& definitions, const QJsonValue& candidate, const QString& fallbackId)
{
    if (!candidate.isObject())
        return;
    const QJsonObject preset = candidate.toObject();
    const QJsonValue idValue = preset.value(QLatin1String("id"));
    const QString id = (idValue.isString() ? idValue.toString() : fallbackId).trimmed();
    static const QRegularExpression idPattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_-]{0,63}$"));
    if (id.isEmpty() || !idPattern.match(id).hasMatch())
        return;
    if (!preset.value(QLatin1String("skin")).isObject())
        return;
    definitions.insert(id, preset);
}

void admitThemeFile(QJsonObject& definitions, const QString& path)
{
    const QFileInfo info(path);
    if (info.size() > kMaxThemeFileBytes)
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kMaxThemeFileBytes + 1), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QJsonObject root = document.object();
    if (root.value(QLatin1String("schema")).toString() == QLatin1String("fenk.theme.preset")) {
        admitThemePreset(definitions, root, info.fileName().section(QLatin1Char('.'), 0, 0));
        return;
    }
    for (auto it = root.constBegin(); it != root.constEnd(); ++it)
        admitThemePreset(definitions, it.value(), it.key());
}

QJsonObject loadedThemeDefinitions()
{
    QFile bundled(QStringLiteral(":/themes/presets.json"));
    if (!bundled.open(QIODevice::ReadOnly))
        qFatal("Cannot open bundled Theme presets");
    const QJsonDocument document = QJsonDocument::fromJson(bundled.readAll());
    if (!document.isObject() || !document.object().contains(QLatin1String("default")))
        qFatal("Invalid bundled Theme presets");
    QJsonObject definitions = document.object();

    QStringList folders;
    for (const auto location : {QStandardPaths::AppConfigLocation, QStandardPaths::AppDataLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && !folders.contains(folder))
            folders << folder;
    }
    for (const QString& folder : folders) {
        // Links to folders are not followed: a loop of links cannot hold the start-up.
        QDirIterator files(folder + QStringLiteral("/themes"), {QStringLiteral("*.json")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext())
            admitThemeFile(definitions, files.next());
    }
    return definitions;
}

} // namespace

double relativeLuminance(const QColor& color)
{
    return 0.2126 * linearChannel(color.redF()) + 0.7152 * linearChannel(color.greenF()) +
           0.0722 * linearChannel(color.blueF());
}

double colorContrast(const QColor& first, const QColor& second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    if (a == b)
        return 1.0;
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor readableColor(const QColor& color, const QList<QColor>& backgrounds, double minimumRatio)
{
    double bestScore = worstContrast(color, backgrounds);
    if (bestScore >= minimumRatio)
        return color;
    QColor best = color;
    const float r = color.redF();
    const float g = color.greenF();
    const float b = color.blueF();
    for (int step = 1; step <= 100; ++step) {
        const float t = float(step) / 100.0f;
        for (const float target : {0.0f, 1.0f}) {
            const QColor candidate = QColor::fromRgbF(r + (target - r) * t, g + (target - g) * t, b + (target - b) * t);
            const double score = worstContrast(candidate, backgrounds);
            if (score >= minimumRatio)
                return candidate;
            if (score > bestScore) {
                bestScore = score;
                best = candidate;
            }
        }
    }
    return best;
}

QString blendedColor(const QString& from, const QString& towards, double amount)
{
    const double t = !std::isfinite(amount) ? 0.5 : std::clamp(amount, 0.0, 1.0);
    const QColor a = parsedOrBlack(from);
    const QColor b = parsedOrBlack(towards);
    const auto mix = [t](int x, int y) {
        return std::clamp(int(std::lround(x + (y - x) * t)), 0, 255);
    };
    return canonical(QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue())));
}

QVariantMap effectiveSkinColors(const QVariantMap& presetSkin, const QVariantMap& presetDarkSkin,
                                const QVariantMap& customSkin, const QString& skinPreset,
                                const QString& appearanceMode, const QString& accentColor)
{
    QVariantMap skin = presetSkin;
    const bool custom = skinPreset == QLatin1String("custom");
    if (!custom && appearanceMode == QLatin1String("dark"))
        overlaySkin(skin, presetDarkSkin);
    if (custom)
        overlaySkin(skin, customSkin);
    skin.insert(QStringLiteral("accent"), accentColor);

    const QColor canvas = parsedOrBlack(skin.value(QStringLiteral("canvas")).toString());
    const double lightness = (std::max({canvas.redF(), canvas.greenF(), canvas.blueF()}) +
                              std::min({canvas.redF(), canvas.greenF(), canvas.blueF()})) /
                             2.0;
    const bool lighten = appearanceMode == QLatin1String("light") && lightness < 0.5;
    const bool darken = appearanceMode == QLatin1String("dark") && lightness > 0.58;
    if (lighten || darken) {
        const QString target = lighten ? QStringLiteral("#EFEFEF") : QStringLiteral("#000000");
        const struct {
            const char* role;
            double amount;
        } kBlends[] = {
            {"canvas", 0.88}, {"surface", 0.84}, {"raised", 0.78}, {"selectionSurface", 0.68},
            {"border", lighten ? 0.42 : 0.48},
        };
        for (const auto& blend : kBlends) {
            const QString role = QString::fromLatin1(blend.role);
            skin.insert(role, blendedColor(skin.value(role).toString(), target, blend.amount));
        }
        skin.insert(QStringLiteral("textPrimary"), lighten ? QStringLiteral("#141414") : QStringLiteral("#F4F6FA"));
        skin.insert(QStringLiteral("textSecondary"), lighten ? QStringLiteral("#51565D") : QStringLiteral("#AEB7C5"));
    }
    return contrastAdjustedSkinColors(skin);
}

QVariantMap contrastAdjustedSkinColors(const QVariantMap& skin)
{
    QVariantMap adjusted = skin;
    QList<QColor> backgrounds;
    for (const char* role : {"canvas", "surface", "raised", "selectionSurface"})
        backgrounds << parsedOrBlack(skin.value(QLatin1String(role)).toString());
    const struct {
        const char* role;
        double ratio;
    } kCorrections[] = {{"textPrimary", 5.15}, {"textSecondary", 5.15}, {"border", 3.05}};
    for (const auto& correction : kCorrections) {
        const QString role = QString::fromLatin1(correction.role);
        const QColor color = parsedOrBlack(skin.value(role).toString());
        adjusted.insert(role, canonical(readableColor(color, backgrounds, correction.ratio)));
    }
    return adjusted;
}

const QJsonObject& themeDefinitions()
{
    static const QJsonObject definitions = loadedThemeDefinitions();
    return definitions;
}

QStringList themeSkinPresetOptions()
{
    static const QStringList options = [] {
        const QJsonObject& definitions = themeDefinitions();
        QStringList list;
        for (const char* id :
             {"default", "winamp", "fifties", "cassette", "knightRider", "knightRiderSteel", "miamiVice", "simpsons",
              "strangerThings", "lcars", "starTrek", "matrix", "windowsXP", "windows7", "windows10", "windows11",
              "macAqua", "midnight", "stage", "graphite", "ocean", "sunset", "monochrome"}) {
            const QString preferred = QString::fromLatin1(id);
            if (definitions.contains(preferred))
                list << preferred;
        }
        QStringList rest = definitions.keys();
        std::stable_sort(rest.begin(), rest.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        for (const QString& id : rest) {
            if (id != QLatin1String("custom") && !list.contains(id))
                list << id;
        }
        list << QStringLiteral("custom");
        return list;
    }();
    return options;
}

const QStringList& chromePresetIds()
{
    static const QStringList ids{
        QStringLiteral("system"),
        QStringLiteral("fifties"),
        QStringLiteral("starTrek"),
        QStringLiteral("aqua"),
        QStringLiteral("eighties"),
        QStringLiteral("anime"),
        QStringLiteral("matrix"),
        QStringLiteral("cassette"),
        QStringLiteral("windowsXP"),
        QStringLiteral("midnight"),
        QStringLiteral("graphite"),
    };
    return ids;
}

const QStringList& chromeTrimIds()
{
    static const QStringList ids{
        QStringLiteral("automatic"),
        QStringLiteral("chrome"),
        QStringLiteral("cream"),
        QStringLiteral("gold"),
        QStringLiteral("turquoise"),
        QStringLiteral("cherry"),
    };
    return ids;
}

const QStringList& chromeTextureIds()
{
    static const QStringList ids{
        QStringLiteral("automatic"),
        QStringLiteral("none"),
        QStringLiteral("softGloss"),
        QStringLiteral("enamel"),
        QStringLiteral("pinstripe"),
        QStringLiteral("midnightMist"),
        QStringLiteral("graphiteDust"),
        QStringLiteral("micaNoise"),
        QStringLiteral("brushedMetal"),
        QStringLiteral("neonGrain"),
        QStringLiteral("celGloss"),
        QStringLiteral("phosphorLines"),
        QStringLiteral("cassetteGrooves"),
        QStringLiteral("distressed"),
    };
    return ids;
}

QVariantList themeChromePresetOptions()
{
    // "windowsXP", "midnight" and "graphite" are valid but reached only through their theme presets.
    return optionRows({{"system", "System"},
                       {"fifties", "Atomic"},
                       {"starTrek", "Star Trek"},
                       {"aqua", "Aqua"},
                       {"eighties", "Cassette"},
                       {"anime", "Anime"},
                       {"matrix", "Matrix"},
                       {"cassette", "Grunge"}});
}

QVariantList themeChromeTrimOptions()
{
    return optionRows({{"automatic", "Auto"},
                       {"chrome", "Chrome"},
                       {"cream", "Cream"},
                       {"gold", "Gold"},
                       {"turquoise", "Turquoise"},
                       {"cherry", "Cherry"}});
}

QVariantList themeChromeTextureOptions()
{
    return optionRows({{"none", "None"},
                       {"automatic", "Auto"},
                       {"softGloss", "Soft Gloss"},
                       {"enamel", "Enamel"},
                       {"pinstripe", "Pinstripe"},
                       {"midnightMist", "Midnight Mist"},
                       {"graphiteDust", "Graphite Dust"},
                       {"micaNoise", "Mica"},
                       {"brushedMetal", "Brushed"},
                       {"neonGrain", "Neon Grain"},
                       {"celGloss", "Cel Gloss"},
                       {"phosphorLines", "Phosphor"},
                       {"cassetteGrooves", "Cassette"},
                       {"distressed", "Distressed"}});
}

QVariantMap normalizedThemeOverrides(const QJsonObject& overrides, double limit)
{
    static const QRegularExpression namePattern(QStringLiteral("^[A-Za-z][A-Za-z0-9]*$"));
    QVariantMap result;
    for (auto group = overrides.constBegin(); group != overrides.constEnd(); ++group) {
        if (!namePattern.match(group.key()).hasMatch() || !group.value().isObject())
            continue;
        const QJsonObject entries = group.value().toObject();
        QVariantMap kept;
        for (auto entry = entries.constBegin(); entry != entries.constEnd(); ++entry) {
            if (!namePattern.match(entry.key()).hasMatch() || !entry.value().isDouble())
                continue;
            const double value = entry.value().toDouble();
            if (!std::isfinite(value))
                continue;
            kept.insert(entry.key(), value < 0.0 ? 0.0 : (value > limit ? limit : value));
        }
        if (!kept.isEmpty())
            result.insert(group.key(), kept);
    }
    return result;
}

} // namespace fenk::qtquick
