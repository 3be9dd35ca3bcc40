#include "platform/qt-quick/appearance_helpers.h"
#include "platform/qt-quick/appearance_settings.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/settings_test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// The appearance group against a real settings store (each test has its own
// INI file, see settings_store_isolation.h), real portable sections, the
// built-in theme presets, user theme files read by a second process, and a
// document read back by a second process.

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::json;
using test::store;
using test::Stored;
using Access = FenkOperatorStateTestAccess;
using A = FenkAppearanceSettingsState;

const QStringList kBuiltInPresetIds{
    u"default"_s,   u"winamp"_s,    u"fifties"_s,   u"cassette"_s,  u"knightRider"_s, u"knightRiderSteel"_s,
    u"miamiVice"_s, u"simpsons"_s,  u"strangerThings"_s, u"lcars"_s, u"starTrek"_s,  u"matrix"_s,
    u"windowsXP"_s, u"windows7"_s,  u"windows10"_s, u"windows11"_s, u"macAqua"_s,     u"midnight"_s,
    u"stage"_s,     u"graphite"_s,  u"ocean"_s,     u"sunset"_s,    u"monochrome"_s,
};

// The colours of a preset as the running program gives them.
struct PresetColors {
    FenkQtQuickOperatorState state;
    QVariantMap operator()(const QString& preset) const { return Access::defaultSkinColors(state, preset); }
};

A loadStored(const PresetColors& colors, const A& current)
{
    QSettings settings;
    return fenkLoadAppearanceSettings(settings, current, themeDefinitions().keys(), themeSkinPresetOptions(),
                                      chromePresetIds(), chromeTrimIds(), chromeTextureIds(), colors(u"default"_s));
}

A loadPortable(const PresetColors& colors, const char* section, const A& current)
{
    return fenkLoadPortableAppearanceSettings(json(section), current, themeDefinitions().keys(),
                                              themeSkinPresetOptions(), chromePresetIds(), chromeTrimIds(),
                                              chromeTextureIds(), std::cref(colors));
}

auto text(QString A::*member)
{
    return [member](const A& s) { return QVariant(s.*member); };
}

auto real(double A::*member)
{
    return [member](const A& s) { return QVariant(s.*member); };
}

auto map(QVariantMap A::*member)
{
    return [member](const A& s) { return QVariant(s.*member); };
}

struct StoreCase {
    const char* name;
    Stored stored;
    std::function<QVariant(const A&)> field;
    QVariant want;
};

TEST(AppearanceSettings, StoreValuesAreCheckedOnLoading)
{
    const PresetColors presetColors;
    const QString hundred = u"%1"_s.arg(u"Karaoke Night "_s.repeated(8)).left(100);
    const QVariantMap effects{{u"light"_s, QVariantMap{{u"azimuth"_s, 99.0}}}, {u"bad-key"_s, 3}};
    const StoreCase kCases[] = {
        {"a profile name of blanks is Default", {{"profile/name", u"   "_s}}, text(&A::profileName), u"Default"_s},
        {"a profile name of 100 characters keeps its first 80", {{"profile/name", hundred}}, text(&A::profileName),
         hundred.left(80)},
        {"a profile name is trimmed", {{"profile/name", u"  Late DJ  "_s}}, text(&A::profileName), u"Late DJ"_s},
        {"mode Dark with a capital is system", {{"appearance/mode", u"Dark"_s}}, text(&A::mode), u"system"_s},
        {"mode dark stays", {{"appearance/mode", u"dark"_s}}, text(&A::mode), u"dark"_s},
        {"mode light stays", {{"appearance/mode", u"light"_s}}, text(&A::mode), u"light"_s},
        {"animation quick in blanks is quick", {{"appearance/animationMode", u" quick "_s}}, text(&A::animationMode),
         u"quick"_s},
        {"animation fast is subtle", {{"appearance/animationMode", u"fast"_s}}, text(&A::animationMode), u"subtle"_s},
        {"animation Quick is subtle", {{"appearance/animationMode", u"Quick"_s}}, text(&A::animationMode),
         u"subtle"_s},
        {"an accent in blanks is trimmed and upper-cased", {{"appearance/accentColor", u" #a1b2c3 "_s}},
         text(&A::accentColor), u"#A1B2C3"_s},
        {"a three-digit accent keeps the current one, lower case", {{"appearance/accentColor", u"#abc"_s}},
         text(&A::accentColor), u"#3f8cff"_s},
        {"base preset custom is default", {{"appearance/themeBasePreset", u"custom"_s}}, text(&A::themeBasePreset),
         u"default"_s},
        {"a missing base preset is default, not the current one", {}, text(&A::themeBasePreset), u"default"_s},
        {"a known base preset stays", {{"appearance/themeBasePreset", u"macAqua"_s}}, text(&A::themeBasePreset),
         u"macAqua"_s},
        {"a skin preset no theme has is default", {{"appearance/skinPreset", u"vanished"_s}}, text(&A::skinPreset),
         u"default"_s},
        {"skin preset custom stays", {{"appearance/skinPreset", u"custom"_s}}, text(&A::skinPreset), u"custom"_s},
        {"a skin preset is compared with its case", {{"appearance/skinPreset", u"Winamp"_s}}, text(&A::skinPreset),
         u"default"_s},
        {"thickness 0 is 1", {{"appearance/chromeThickness", 0}}, real(&A::chromeThickness), 1.0},
        {"thickness 9 is 5", {{"appearance/chromeThickness", 9}}, real(&A::chromeThickness), 5.0},
        {"a thickness that is no number is 1", {{"appearance/chromeThickness", u"thick"_s}}, real(&A::chromeThickness),
         1.0},
        {"shading -0.5 is 0", {{"appearance/chromeShading", -0.5}}, real(&A::chromeShading), 0.0},
        {"shading 2 is 1", {{"appearance/chromeShading", 2}}, real(&A::chromeShading), 1.0},
        {"shading 0.4 stays", {{"appearance/chromeShading", 0.4}}, real(&A::chromeShading), 0.4},
        {"chrome preset windowsXP stays", {{"appearance/chromePreset", u"windowsXP"_s}}, text(&A::chromePreset),
         u"windowsXP"_s},
        {"a chrome preset only themes use is system", {{"appearance/chromePreset", u"knightRider"_s}},
         text(&A::chromePreset), u"system"_s},
        {"trim Gold is automatic", {{"appearance/chromeTrim", u"Gold"_s}}, text(&A::chromeTrim), u"automatic"_s},
        {"trim cherry stays", {{"appearance/chromeTrim", u"cherry"_s}}, text(&A::chromeTrim), u"cherry"_s},
        {"texture brushed is automatic", {{"appearance/chromeTexture", u"brushed"_s}}, text(&A::chromeTexture),
         u"automatic"_s},
        {"missing custom colours are the default preset's", {}, map(&A::customSkinColors),
         presetColors(u"default"_s)},
        {"stored custom colours are taken as stored",
         {{"appearance/customSkinColors", QVariantMap{{u"canvas"_s, u"not a colour"_s}}}}, map(&A::customSkinColors),
         QVariantMap{{u"canvas"_s, u"not a colour"_s}}},
        {"stored effects are taken as stored", {{"appearance/themeEffects", effects}}, map(&A::themeEffects), effects},
    };
    A current;
    current.themeBasePreset = u"winamp"_s;
    current.customSkinColors = {{u"canvas"_s, u"#010101"_s}};
    for (const StoreCase& row : kCases) {
        store(row.stored);
        EXPECT_EQ(row.field(loadStored(presetColors, current)), row.want) << row.name;
    }
}

TEST(AppearanceSettings, ASaveWritesTheKeysOnceAndTheyReadBack)
{
    store({});
    A state;
    state.profileName = u"Late DJ"_s;
    state.mode = u"light"_s;
    state.animationMode = u" long "_s;
    state.accentColor = u"#30D158"_s;
    state.skinPreset = u"custom"_s;
    state.themeBasePreset = u"fifties"_s;
    state.customSkinColors = {{u"canvas"_s, u"#112233"_s}};
    state.chromePreset = u"aqua"_s;
    state.chromeTrim = u"cream"_s;
    state.chromeTexture = u"enamel"_s;
    state.chromeThickness = 3.5;
    state.chromeShading = 0.25;
    state.themeEffects = {{u"light"_s, QVariantMap{{u"azimuth"_s, 5.0}}}};
    state.themeComponentMetrics = {{u"JukeboxButton"_s, QVariantMap{{u"radius"_s, 12.0}}}};
    {
        QSettings settings;
        fenkSaveAppearanceSettings(settings, state);
    }
    QSettings settings;
    EXPECT_EQ(settings.allKeys().size(), 14) << settings.allKeys().join(u' ').toStdString();
    EXPECT_EQ(settings.value(u"appearance/animationMode"_s).toString(), u"long"_s) << "the mode is normalised";

    EXPECT_TRUE(test::saveAgainLeavesTheStore([&](QSettings& settings) { fenkSaveAppearanceSettings(settings, state); }))
        << "an unchanged group writes nothing";

    A want = state;
    want.animationMode = u"long"_s;
    const PresetColors presetColors;
    EXPECT_EQ(test::appearanceSettingsLines(loadStored(presetColors, A{})), test::appearanceSettingsLines(want));
}

// ---- The portable section

TEST(AppearanceSettings, TheWrittenSectionNamesTheAccentAndCarriesTheSkin)
{
    struct Case {
        const char* name;
        const char* accent;
        QVariantMap custom;
        const char* wantName;
        QJsonObject wantSkin;
    };
    const Case kCases[] = {
        {"#0A84FF is blue", "#0A84FF", {}, "blue", {{u"accent"_s, u"#0A84FF"_s}}},
        {"a colour outside the table, #4B5C6D, is also blue", "#4B5C6D", {}, "blue", {{u"accent"_s, u"#4B5C6D"_s}}},
        {"the table is compared upper-cased", "#40c8e0", {}, "teal", {{u"accent"_s, u"#40c8e0"_s}}},
        {"a custom accent is kept and numbers become text", "#FF9F0A",
         {{u"accent"_s, u"#123456"_s}, {u"canvas"_s, u"#000000"_s}, {u"border"_s, 7}}, "orange",
         {{u"accent"_s, u"#123456"_s}, {u"canvas"_s, u"#000000"_s}, {u"border"_s, u"7"_s}}},
        {"a value that is no text is left out", "#BF5AF2", {{u"surface"_s, QVariantMap{{u"r"_s, 1}}}}, "purple",
         {{u"accent"_s, u"#BF5AF2"_s}}},
    };
    for (const Case& row : kCases) {
        A state;
        state.profileName = u"Never written"_s;
        state.accentColor = QString::fromLatin1(row.accent);
        state.customSkinColors = row.custom;
        state.animationMode = u"fast"_s;
        const QJsonObject section = fenkPortableAppearanceSettings(state);
        EXPECT_EQ(section.size(), 14) << row.name;
        EXPECT_EQ(section.value(u"accent"_s).toString(), QString::fromLatin1(row.wantName)) << row.name;
        EXPECT_EQ(section.value(u"accentColor"_s).toString(), state.accentColor) << row.name;
        EXPECT_EQ(section.value(u"skin"_s).toObject(), row.wantSkin) << row.name;
        EXPECT_EQ(section.value(u"animationMode"_s).toString(), u"subtle"_s) << row.name;
        EXPECT_FALSE(QJsonDocument(section).toJson().contains("Never written")) << row.name;
    }
}

struct PortableCase {
    const char* name;
    const char* section;
    std::function<QVariant(const A&)> field;
    QVariant want;
};

TEST(AppearanceSettings, ThePortableSectionIsReadOverTheCurrentValues)
{
    const PresetColors presetColors;
    QVariantMap defaultCanvasOnly{{u"canvas"_s, presetColors(u"default"_s).value(u"canvas"_s).toString().toUpper()}};
    const QVariantMap currentEffects{{u"shadow"_s, QVariantMap{{u"opacity"_s, 0.5}}}};
    const PortableCase kCases[] = {
        {"theme Dark with a capital leaves the mode", R"({"theme":"Dark"})", text(&A::mode), u"light"_s},
        {"theme dark sets it", R"({"theme":"dark"})", text(&A::mode), u"dark"_s},
        {"theme system sets it", R"({"theme":"system"})", text(&A::mode), u"system"_s},
        {"animation quick in blanks is quick", R"({"animationMode":" quick "})", text(&A::animationMode), u"quick"_s},
        {"animation fast is subtle", R"({"animationMode":"fast"})", text(&A::animationMode), u"subtle"_s},
        {"animation Quick is subtle", R"({"animationMode":"Quick"})", text(&A::animationMode), u"subtle"_s},
        {"an animation mode that is no text keeps the current one", R"({"animationMode":3})",
         text(&A::animationMode), u"long"_s},
        {"accent teal is #40C8E0", R"({"accent":"teal"})", text(&A::accentColor), u"#40C8E0"_s},
        {"accent Teal keeps the accent", R"({"accent":"Teal"})", text(&A::accentColor), u"#3f8cff"_s},
        {"accentColor red upper-cases the current accent", R"({"accentColor":"red","accent":"teal"})",
         text(&A::accentColor), u"#3F8CFF"_s},
        {"an empty accentColor gives way to the skin's accent",
         R"({"accentColor":"","skin":{"accent":"#00ff00"},"accent":"teal"})", text(&A::accentColor), u"#00FF00"_s},
        {"accentColor wins over the skin's accent", R"({"accentColor":" #a1b2c3 ","skin":{"accent":"#00ff00"}})",
         text(&A::accentColor), u"#A1B2C3"_s},
        {"custom skin with only an invalid canvas keeps only canvas, the preset's colour upper-cased",
         R"({"skinPreset":"custom","themeBasePreset":"default","skin":{"canvas":"blue-ish"}})",
         map(&A::customSkinColors), defaultCanvasOnly},
        {"custom skin sets only the portable roles it carries",
         R"({"skinPreset":"custom","themeBasePreset":"default","skin":{"surface":" #abcdef ","success":"#111111","accent":7}})",
         map(&A::customSkinColors), QVariantMap{{u"surface"_s, u"#ABCDEF"_s}}},
        {"custom skin with an empty skin takes all the base preset's colours",
         R"({"skinPreset":"custom","themeBasePreset":"winamp","skin":{}})", map(&A::customSkinColors),
         presetColors(u"winamp"_s)},
        {"a preset skin takes the base preset's colours whatever skin holds",
         R"({"skinPreset":"default","themeBasePreset":"matrix","skin":{"canvas":"#FFFFFF"}})",
         map(&A::customSkinColors), presetColors(u"matrix"_s)},
        {"an unknown base preset is default", R"({"themeBasePreset":"nope"})", text(&A::themeBasePreset),
         u"default"_s},
        {"an unknown skin preset is default", R"({"skinPreset":"nope"})", text(&A::skinPreset), u"default"_s},
        {"an unknown chrome preset is system", R"({"chromePreset":"neonVice"})", text(&A::chromePreset),
         u"system"_s},
        {"an unknown texture is automatic", R"({"chromeTexture":"brushed"})", text(&A::chromeTexture),
         u"automatic"_s},
        {"thickness 9 is 5", R"({"chromeThickness":9})", real(&A::chromeThickness), 5.0},
        {"a thickness as text keeps the current one", R"({"chromeThickness":"3"})", real(&A::chromeThickness), 2.0},
        {"shading -1 is 0", R"({"chromeShading":-1})", real(&A::chromeShading), 0.0},
        {"effects are cleaned and clamped to 10",
         R"({"themeEffects":{"light":{"azimuth":20,"intensity":-3,"bad-key":1,"label":"x"},"1abc":{"x":1},"bevel":{}}})",
         map(&A::themeEffects), QVariantMap{{u"light"_s, QVariantMap{{u"azimuth"_s, 10.0}, {u"intensity"_s, 0.0}}}}},
        {"effects that are a number clear them", R"({"themeEffects":5})", map(&A::themeEffects), QVariantMap{}},
        {"a section without effects keeps them", R"({})", map(&A::themeEffects), currentEffects},
        {"component metrics are clamped to 256",
         R"({"themeComponentMetrics":{"JukeboxButton":{"radius":300,"minHeight":34}}})",
         map(&A::themeComponentMetrics),
         QVariantMap{{u"JukeboxButton"_s, QVariantMap{{u"radius"_s, 256.0}, {u"minHeight"_s, 34.0}}}}},
        {"the profile name is never read", R"({"profileName":"Other","name":"Other"})", text(&A::profileName),
         u"Booth"_s},
    };
    A current;
    current.profileName = u"Booth"_s;
    current.mode = u"light"_s;
    current.animationMode = u"long"_s;
    current.chromeThickness = 2.0;
    current.themeEffects = currentEffects;
    for (const PortableCase& row : kCases)
        EXPECT_EQ(row.field(loadPortable(presetColors, row.section, current)), row.want) << row.name;
}

TEST(AppearanceSettings, AccentNamesAndAnimationModes)
{
    EXPECT_EQ(portableAccentName(u"#ff375f"_s), u"pink"_s);
    EXPECT_EQ(portableAccentName(u" #FF375F"_s), u"blue"_s) << "no trimming";
    EXPECT_EQ(portableAccentColor(u" silver "_s, u"#000000"_s), u"#A8B0BC"_s);
    EXPECT_EQ(portableAccentColor(u"Silver"_s, u"#abcdef"_s), u"#abcdef"_s) << "the fallback comes back unchanged";
    for (const char* mode : {"off", "quick", "subtle", "standard", "long"})
        EXPECT_EQ(normalizedAnimationMode(u" %1\t"_s.arg(QLatin1String(mode))), QLatin1String(mode));
    EXPECT_EQ(normalizedAnimationMode(u""_s), u"subtle"_s);
    EXPECT_EQ(normalizedAnimationMode(u"LONG"_s), u"subtle"_s);
}

// ---- Theme presets and skin colours

TEST(ThemePresets, TheBuiltInPresetsCarryEverySkinRole)
{
    const PresetColors presetColors;
    const QJsonObject& definitions = themeDefinitions();
    const QVariantMap fallback = presetColors(u"default"_s);
    EXPECT_EQ(fallback.value(u"canvas"_s).toString(), u"#15171B"_s);
    EXPECT_EQ(fallback.value(u"accent"_s).toString(), u"#4F9BFF"_s);
    EXPECT_EQ(fallback.value(u"geometryFill"_s).toString(), u"#252D3A"_s);
    EXPECT_EQ(fallback.size(), 14);
    EXPECT_EQ(presetColors(u"no such preset"_s), fallback) << "an unknown id gives default's colours";
    for (const QString& id : kBuiltInPresetIds) {
        ASSERT_TRUE(definitions.contains(id)) << id.toStdString();
        const QJsonObject preset = definitions.value(id).toObject();
        EXPECT_EQ(preset.value(u"id"_s).toString(), id);
        EXPECT_EQ(preset.value(u"skin"_s).toObject().size(), 19) << id.toStdString();
        for (const QVariant& color : presetColors(id))
            EXPECT_FALSE(color.toString().isEmpty()) << id.toStdString();
        const QString chrome = preset.value(u"chrome"_s).toObject().value(u"preset"_s).toString();
        EXPECT_FALSE(chrome.isEmpty()) << id.toStdString();
    }
    EXPECT_EQ(definitions.value(u"lcars"_s).toObject().value(u"skin"_s).toObject().value(u"canvas"_s).toString(),
              u"#000000"_s);
    EXPECT_EQ(themeChromeTrimOptions().size(), chromeTrimIds().size());
    EXPECT_EQ(themeChromePresetOptions().size(), 8) << "three chrome presets are reached only through themes";
}

TEST(ThemePresets, EffectiveSkinColoursStayReadable)
{
    struct Case {
        const char* name;
        const char* mode;
        const char* role;
        const char* want;
    };
    const Case kCases[] = {
        {"system mode raises only the border", "system", "border", "#74787E"},
        {"system mode keeps the canvas", "system", "canvas", "#15171B"},
        {"dark mode on a dark preset changes nothing else", "dark", "textSecondary", "#AEB5BF"},
        {"light mode lightens the canvas", "light", "canvas", "#D5D5D6"},
        {"light mode lightens the surface", "light", "surface", "#CDCDCE"},
        {"light mode lightens the selection", "light", "selectionSurface", "#AEB1B5"},
        {"light mode corrects the blended border", "light", "border", "#5B5D61"},
        {"light mode keeps its primary text", "light", "textPrimary", "#141414"},
        {"light mode corrects its secondary text", "light", "textSecondary", "#383B40"},
    };
    QVariantMap skin;
    const QJsonObject preset = themeDefinitions().value(u"default"_s).toObject().value(u"skin"_s).toObject();
    skin = preset.toVariantMap();
    for (const Case& row : kCases) {
        const QVariantMap effective = effectiveSkinColors(skin, {}, {}, u"default"_s, QLatin1String(row.mode),
                                                          u"#4F9BFF"_s);
        EXPECT_EQ(effective.value(QLatin1String(row.role)).toString(), QLatin1String(row.want)) << row.name;
    }
    const QVariantMap custom = effectiveSkinColors(skin, {{u"canvas"_s, u"#FFFFFF"_s}},
                                                   {{u"canvas"_s, u"#202020"_s}, {u"unknownRole"_s, u"#FFFFFF"_s}},
                                                   u"custom"_s, u"dark"_s, u""_s);
    EXPECT_EQ(custom.value(u"canvas"_s).toString(), u"#202020"_s) << "custom colours, never the dark skin";
    EXPECT_FALSE(custom.contains(u"unknownRole"_s));
    EXPECT_EQ(custom.value(u"accent"_s).toString(), u""_s) << "the accent argument, even empty";
    EXPECT_EQ(blendedColor(u"#000000"_s, u"#FFFFFF"_s, 0.5), u"#808080"_s);
    EXPECT_EQ(blendedColor(u"nonsense"_s, u"#FFFFFF"_s, std::nan("")), u"#808080"_s);
    EXPECT_EQ(readableColor(QColor(u"#808080"_s), {QColor(u"#FFFFFF"_s)}, 4.5).name(), u"#767676"_s);
}

// The user theme folders of a second process: configuration, then data.
struct ThemeFolders {
    QTemporaryDir config;
    QTemporaryDir data;
    QString themes(const QTemporaryDir& root) const
    {
        const QString path = root.path() + u"/Ostrand Digital/Fenk Karaoke/themes"_s;
        QDir().mkpath(path);
        return path;
    }
    QProcessEnvironment environment(const QString& presetIds) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_CONFIG_HOME"_s, config.path());
        env.insert(u"XDG_DATA_HOME"_s, data.path());
        env.insert(u"FENK_TEST_PRESET_IDS"_s, presetIds);
        return env;
    }
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A collection of one preset, padded with blanks to `size` bytes.
QByteArray paddedCollection(const char* id, qsizetype size)
{
    QByteArray bytes = QByteArray("{\"") + id + "\":{\"skin\":{\"canvas\":\"#0000AA\"}}}";
    bytes.append(QByteArray(size - bytes.size(), ' '));
    return bytes;
}

QStringList presetOptions(const QStringList& lines)
{
    for (const QString& line : lines) {
        if (line.startsWith(u"options="_s))
            return line.mid(8).split(u',');
    }
    return {};
}

QString colorsLine(const QStringList& lines, const QString& id)
{
    for (const QString& line : lines) {
        if (line.startsWith(id + u'='))
            return line.mid(id.size() + 1);
    }
    return {};
}

TEST(ThemePresets, WithoutUserFilesTheOptionsAreThePreferredOrderThenCustom)
{
    ThemeFolders folders;
    bool ok = false;
    const QStringList lines = test::runSettingsChild("theme-presets-print", ok, folders.environment({}));
    ASSERT_TRUE(ok);
    EXPECT_EQ(presetOptions(lines), kBuiltInPresetIds + QStringList{u"custom"_s});
}

TEST(ThemePresets, UserThemeFilesAddAndReplacePresetsAndBrokenOnesAreSkipped)
{
    ThemeFolders folders;
    const QString config = folders.themes(folders.config);
    const QString data = folders.themes(folders.data);
    const QByteArray skin = R"("skin":{"canvas":"#010203","accent":"#0A84FF"})";
    writeFile(config + u"/Neon.json"_s, R"({"schema":"fenk.theme.preset","name":"Neon",)" + skin + "}");
    writeFile(config + u"/stage.JSON"_s,
              R"({"schema":"fenk.theme.preset","id":"  stage  ","skin":{"canvas":"#0C0C0C"}})");
    QDir().mkpath(config + u"/nested"_s);
    writeFile(config + u"/nested/pack.json"_s,
              R"({"Beta":{"skin":{"canvas":"#0B0B0B"}},"alpha":{"skin":{}},"noSkin":{"name":"x"},)"
              R"("flat":{"skin":[1]},"number":5,"custom":{"skin":{"canvas":"#0D0D0D"}}})");
    writeFile(config + u"/9lives.json"_s, R"({"schema":"fenk.theme.preset",)" + skin + "}");
    writeFile(config + u"/spaced.json"_s, R"({"schema":"fenk.theme.preset","id":"my theme",)" + skin + "}");
    writeFile(config + u"/broken.json"_s, "{\"schema\":\"fenk.theme.preset\", not json");
    writeFile(config + u"/array.json"_s, R"([{"id":"listed","skin":{}}])");
    writeFile(config + u"/notes.txt"_s, R"({"txt":{"skin":{}}})");
    writeFile(config + u"/exact.json"_s, paddedCollection("exact", 1024 * 1024));
    writeFile(config + u"/huge.json"_s, paddedCollection("huge", 1024 * 1024 + 1));
    // The data location is read after the configuration location.
    writeFile(data + u"/later.json"_s, R"({"Beta":{"skin":{"canvas":"#0E0E0E"}}})");

    bool ok = false;
    const QStringList lines =
        test::runSettingsChild("theme-presets-print", ok, folders.environment(u"Neon,stage,Beta,default,nope"_s));
    ASSERT_TRUE(ok);
    const QStringList options = presetOptions(lines);
    ASSERT_EQ(options.mid(0, 23), kBuiltInPresetIds) << options.join(u',').toStdString();
    EXPECT_EQ(options.mid(23), (QStringList{u"alpha"_s, u"Beta"_s, u"exact"_s, u"Neon"_s, u"custom"_s}))
        << "after the preferred ids, sorted without regard to case, custom once and last";
    for (const char* refused : {"9lives", "my theme", "noSkin", "flat", "number", "listed", "txt", "huge"})
        EXPECT_FALSE(options.contains(QLatin1String(refused))) << refused;
    const auto canvas = [&](const char* id) {
        return QJsonDocument::fromJson(colorsLine(lines, QLatin1String(id)).toUtf8())
            .object()
            .value(u"canvas"_s)
            .toString();
    };
    EXPECT_EQ(canvas("Neon"), u"#010203"_s) << "a single preset without id is named after its file";
    EXPECT_EQ(canvas("stage"), u"#0C0C0C"_s) << "a user preset replaces the built-in one";
    EXPECT_EQ(canvas("Beta"), u"#0E0E0E"_s) << "the data location replaces the configuration location";
    EXPECT_EQ(colorsLine(lines, u"nope"_s), colorsLine(lines, u"default"_s)) << "an unknown id gives default's";
    EXPECT_EQ(canvas("default"), u"#15171B"_s);
}

// ---- In the operator state, across a restart

// A state with every appearance member away from its starting value.
A editedAppearanceSettings()
{
    A s;
    s.profileName = u"Late Show DJ"_s;
    s.mode = u"dark"_s;
    s.animationMode = u"long"_s;
    s.accentColor = u"#BF5AF2"_s;
    s.skinPreset = u"custom"_s;
    s.themeBasePreset = u"winamp"_s;
    // Upper case and with the accent, as a document read gives them back.
    s.customSkinColors = {{u"canvas"_s, u"#101820"_s}, {u"textPrimary"_s, u"#F0F0F0"_s}, {u"accent"_s, u"#BF5AF2"_s}};
    s.chromePreset = u"matrix"_s;
    s.chromeTrim = u"gold"_s;
    s.chromeTexture = u"neonGrain"_s;
    s.chromeThickness = 2.5;
    s.chromeShading = 0.6;
    s.themeEffects = {{u"light"_s, QVariantMap{{u"azimuth"_s, 4.5}}}};
    s.themeComponentMetrics = {{u"JukeboxButton"_s, QVariantMap{{u"radius"_s, 12.0}}}};
    return s;
}

TEST(AppearanceSettingsInTheState, AFreshStateStartsWithTheGroupsStartingValues)
{
    const PresetColors presetColors;
    const FenkQtQuickOperatorState& state = presetColors.state;
    EXPECT_EQ(test::appearanceSettingsLines(Access::captureAppearanceSettings(state)),
              test::appearanceSettingsLines([&] {
                  A want;
                  // A first load fills the custom colours from the default
                  // preset and reads the accent as its own default, upper-cased.
                  want.customSkinColors = presetColors(u"default"_s);
                  want.accentColor = u"#3F8CFF"_s;
                  return want;
              }()));
    EXPECT_EQ(state.canvasColor(), u"#15171B"_s);
    EXPECT_EQ(state.borderColor(), u"#74787E"_s) << "the border is raised to stay visible";
    EXPECT_EQ(state.skinPresetOptions().value(0), u"default"_s);
    EXPECT_EQ(state.statusColors().value(u"error"_s).toString(), u"#EF5B53"_s);
}

TEST(AppearanceSettingsInTheState, EveryValueRoundTripsThroughStoreAndDocument)
{
    const A edited = editedAppearanceSettings();
    {
        FenkQtQuickOperatorState state;
        Access::applyAppearanceSettings(state, edited);
        ASSERT_TRUE(state.persistQtSettings(true));
    }
    bool ok = false;
    const QStringList restarted = test::runSettingsChild("appearance-print", ok);
    ASSERT_TRUE(ok);
    QStringList want = test::appearanceSettingsLines(edited);
    ASSERT_EQ(restarted.size(), 15);
    EXPECT_EQ(restarted.mid(0, 14), want);
    EXPECT_EQ(restarted.at(14), u"canvasColor=#101820"_s) << "the custom canvas reaches the palette";

    // A machine with an empty store and only the document.
    QTemporaryDir otherStore;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, otherStore.path());
    const QStringList fromDocument = test::runSettingsChild("appearance-print", ok, environment);
    ASSERT_TRUE(ok);
    want[0] = u"profileName=\"Default\""_s;
    EXPECT_EQ(fromDocument.mid(0, 14), want) << "every member but the profile name comes from the document";
}

TEST(AppearanceSettingsInTheState, AnOutsideEditOfTheSectionIsAppliedByThePoll)
{
    FenkQtQuickOperatorState state;
    ASSERT_TRUE(state.persistQtSettings(true));
    const QString path = qEnvironmentVariable("FENK_PORTABLE_SETTINGS_PATH");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonObject appearance = root.value(u"appearance"_s).toObject();
    appearance.insert(u"skinPreset"_s, u"matrix"_s);
    appearance.insert(u"themeBasePreset"_s, u"matrix"_s);
    appearance.insert(u"accentColor"_s, u"#00ff66"_s);
    appearance.insert(u"chromeTexture"_s, u"phosphorLines"_s);
    root.insert(u"appearance"_s, appearance);
    QTest::qWait(20);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(root).toJson());
    file.close();
    QTRY_COMPARE_WITH_TIMEOUT(state.status(), u"Portable settings reloaded"_s, 10000);
    EXPECT_EQ(state.skinPreset(), u"matrix"_s);
    EXPECT_EQ(state.accentColor(), u"#00FF66"_s);
    EXPECT_EQ(state.chromeTexture(), u"phosphorLines"_s);
    EXPECT_EQ(state.canvasColor(), u"#020604"_s) << "the palette follows the new preset";
    QSettings settings;
    EXPECT_EQ(settings.value(u"appearance/skinPreset"_s).toString(), u"matrix"_s) << "the store takes the document's values";
}

} // namespace
} // namespace fenk::qtquick
