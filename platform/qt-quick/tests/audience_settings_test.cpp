#include "platform/qt-quick/audience_presentation.h"
#include "platform/qt-quick/portable_settings.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/settings_store_isolation.h"
#include "platform/qt-quick/tests/settings_test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// The audience group against a real settings store (each test has its own
// INI file, see settings_store_isolation.h), real portable sections, real
// picture files and a second process that reads what the first one wrote.

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::json;
using test::store;
using test::Stored;
using Access = FenkOperatorStateTestAccess;
using A = FenkAudienceSettingsState;

// Any value as compact JSON text, so that rows state what they want as the
// reader sees it (a size of 12 and of 12.0 read the same).
QString text(const QVariant& value)
{
    const QByteArray bytes = QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(bytes.mid(1, bytes.size() - 2));
}

QString adsText(const QList<FenkScheduledAudienceAd>& ads)
{
    return QString::fromUtf8(fenkScheduledAudienceAdsToJson(ads, QJsonDocument::Compact));
}

QVariantMap adMap(const QString& title, const QString& id = {})
{
    QVariantMap ad{{u"title"_s, title}, {u"text"_s, title + u" tonight"_s}, {u"startTime"_s, u"18:00"_s},
                   {u"endTime"_s, u"23:00"_s}};
    if (!id.isEmpty())
        ad.insert(u"id"_s, id);
    return ad;
}

QList<FenkScheduledAudienceAd> someAds()
{
    return fenkNormalizedScheduledAudienceAds(
        {adMap(u"Happy hour"_s, u"6f1c1d7e-0a52-4d9b-9d3e-0d2b2f1f3a01"_s), adMap(u"Wings"_s)});
}

// ---- The store

struct StoreCase {
    const char* name;
    Stored stored;
    std::function<QVariant(const A&)> field;
    const char* want; // compact JSON of the field
    int screens = 1;
    std::function<void(A&)> defaults = {};
};

TEST(AudienceSettings, StoreValuesAreNormalisedOnLoading)
{
    const auto speed = [](const A& s) { return QVariant(s.marqueeSpeed); };
    const auto texts = [](const A& s) { return QVariant(s.textFields); };
    const auto ads = [](const A& s) { return QVariant(adsText(s.scheduledAds)); };
    const auto screen = [](const A& s) { return QVariant(s.screenIndex); };
    const auto withAds = [](A& s) { s.scheduledAds = someAds(); };
    const QString someAdsText = text(adsText(someAds()));
    const StoreCase kCases[] = {
        {"marquee speed 500 is held at 120", {{"audience/marqueeSpeed", 500}}, speed, "120"},
        {"marquee speed as a word reads 0 and becomes 1", {{"audience/marqueeSpeed", u"fast"_s}}, speed, "1"},
        {"a lower-case colour comes back upper-cased", {{"audience/marqueeTextColor", u"#a0b1c2"_s}},
         [](const A& s) { return QVariant(s.marqueeTextColor); }, "\"#A0B1C2\""},
        {"a colour word takes the fixed fallback, not the default", {{"audience/marqueeBackgroundColor", u"white"_s}},
         [](const A& s) { return QVariant(s.marqueeBackgroundColor); }, "\"#000000\"", 1,
         [](A& s) { s.marqueeBackgroundColor = u"#123456"_s; }},
        {"a missing colour keeps the default", {},
         [](const A& s) { return QVariant(s.marqueeTextColor); }, "\"#123456\"", 1,
         [](A& s) { s.marqueeTextColor = u"#123456"_s; }},
        {"seven stored texts: the first five, trimmed",
         {{"audience/textFields", QStringList{u" a "_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s}}}, texts,
         "[\"a\",\"b\",\"c\",\"d\",\"e\"]"},
        {"three stored texts: fields four and five keep theirs",
         {{"audience/textFields", QStringList{u"a"_s, u"b"_s, u"c"_s}}}, texts, "[\"a\",\"b\",\"c\",\"\",\"\"]"},
        {"a text cut at 512 characters among blanks loses them",
         {{"audience/textFields", QStringList{QString(510, u'x') + u"   tail"_s}}},
         [](const A& s) { return QVariant(s.textFields.at(0).size()); }, "510"},
        {"short font sizes: the rest keep theirs; 5 and 300 are held in 12..220",
         {{"audience/textFieldFontSizes", QVariantList{5, 300}}},
         [](const A& s) { return QVariant(s.textFieldFontSizes); }, "[12,220,34,34,34]"},
        {"positions are rounded, halves away from zero, and held in 0..10000",
         {{"audience/textFieldXPositions", QVariantList{10000.4, -3, 99.5}}},
         [](const A& s) { return QVariant(s.textFieldXPositions); }, "[10000,0,100,120,120]"},
        {"a field colour that is no colour takes its fixed fallback",
         {{"audience/textBackgroundColors", QStringList{u"#abcdef"_s, u"#fff"_s}}},
         [](const A& s) { return QVariant(s.textBackgroundColors); },
         "[\"#ABCDEF\",\"#000000\",\"#000000\",\"#000000\",\"#000000\"]"},
        {"stored ads [] clear the ads", {{"audience/scheduledAdsJson", QByteArray("[]")}}, ads, "\"[]\"", 1, withAds},
        {"stored ads {} keep the ads", {{"audience/scheduledAdsJson", QByteArray("{}")}}, ads, nullptr, 1, withAds},
        {"unparsable ads keep the ads", {{"audience/scheduledAdsJson", QByteArray("[{")}}, ads, nullptr, 1, withAds},
        {"no stored ads keep the ads", {}, ads, nullptr, 1, withAds},
        {"screen 1 with one display is 0", {{"audience/screenIndex", 1}}, screen, "0", 1},
        {"screen 1 with two displays stays 1", {{"audience/screenIndex", 1}}, screen, "1", 2},
        {"the marquee text is taken as stored", {{"audience/marqueeText", u"  two for one  "_s}},
         [](const A& s) { return QVariant(s.marqueeText); }, "\"  two for one  \""},
        {"no stored singer colours give the five standard ones", {},
         [](const A& s) { return QVariant(s.singerLyricColors); },
         "[\"#56B4E9\",\"#E69F00\",\"#009E73\",\"#D55E00\",\"#CC79A7\"]", 1,
         [](A& s) { s.singerLyricColors = QStringList{u"#111111"_s}; }},
        {"an overlay stored as text becomes the empty overlay", {{"audience/imageOverlay", u"picture"_s}},
         [](const A& s) { return QVariant(s.imageOverlay); },
         "{\"enabled\":true,\"layers\":[],\"path\":\"\",\"width\":320,\"x\":40,\"y\":40}"},
        {"an unreadable interval becomes 10 and a long duration 600",
         {{"audience/scheduledAdIntervalSeconds", u"often"_s}, {"audience/scheduledAdDurationSeconds", 900}},
         [](const A& s) { return QVariant(QVariantList{s.scheduledAdIntervalSeconds, s.scheduledAdDurationSeconds}); },
         "[10,600]"},
        {"unknown direction and bar position take the core's defaults",
         {{"audience/marqueeDirection", u"sideways"_s}, {"audience/progressBarPosition", u"middle"_s}},
         [](const A& s) { return QVariant(QStringList{s.marqueeDirection, s.progressBarPosition}); },
         "[\"rightToLeft\",\"top\"]"},
        {"shadow, lyric scale and bar thickness are held in their ranges",
         {{"audience/textShadowStrength", 2}, {"audience/lyricDisplayScale", 0.1}, {"audience/progressBarThickness", 0}},
         [](const A& s) { return QVariant(QVariantList{s.textShadowStrength, s.lyricDisplayScale, s.progressBarThickness}); },
         "[1,0.75,1]"},
    };
    for (const StoreCase& row : kCases) {
        store(row.stored);
        A defaults;
        if (row.defaults)
            row.defaults(defaults);
        QSettings settings;
        const A loaded = fenkLoadAudienceSettings(settings, defaults, row.screens);
        const QString want = row.want ? QString::fromUtf8(row.want) : someAdsText;
        EXPECT_EQ(text(row.field(loaded)), want) << row.name;
    }
}

TEST(AudienceSettings, AnEmptyStoreKeepsTheStartUpValuesAndNormalisesTheOverlay)
{
    store({});
    QSettings settings;
    const A loaded = fenkLoadAudienceSettings(settings, A{}, 1);
    A want;
    want.imageOverlay = fenkNormalizedAudienceImageOverlay({});
    EXPECT_EQ(test::audienceSettingsLines(loaded, false), test::audienceSettingsLines(want, false));
    EXPECT_EQ(loaded.marqueeText, u"Welcome to Fenk"_s);
    EXPECT_EQ(loaded.progressBarThickness, 4);
    EXPECT_EQ(loaded.textFields.value(2), u"Get ready for the next singer"_s);
}

// A record of 32 values none of which is a start-up value, every one as
// the loaders leave it.
A editedAudienceSettings()
{
    A s;
    s.marqueeEnabled = false;
    s.marqueeText = u"  Tonight: two for one  "_s;
    s.marqueeSpeed = 77;
    s.marqueeDirection = u"leftToRight"_s;
    s.marqueeSingerCount = 9;
    s.marqueeAtTop = true;
    s.marqueeBackgroundColor = u"#102030"_s;
    s.marqueeTextColor = u"#A0B0C0"_s;
    s.textFields = {u"Hello"_s, u"Second"_s, u""_s, u"Fourth"_s, u"Fifth"_s};
    s.textFieldFontSizes = {40.5, 20.0, 34.0, 100.0, 12.0};
    s.textFieldXPositions = {1, 2, 3, 4, 5};
    s.textFieldYPositions = {6, 7, 8, 9, 10};
    s.textColors = {u"#111111"_s, u"#222222"_s, u"#333333"_s, u"#444444"_s, u"#555555"_s};
    s.textBackgroundColors = {u"#666666"_s, u"#777777"_s, u"#888888"_s, u"#999999"_s, u"#AAAAAA"_s};
    s.textBorderColors = {u"#BBBBBB"_s, u"#CCCCCC"_s, u"#DDDDDD"_s, u"#EEEEEE"_s, u"#010101"_s};
    s.textShadowStrength = 0.25;
    s.backgroundColor = u"#223344"_s;
    s.backgroundImagePath = u"/srv/pictures/back.png"_s;
    s.lyricDisplayScale = 1.25;
    s.lyricDisplayColor = u"#FFEE00"_s;
    s.operatorLyricsLightBackgroundColor = u"#F0F0F0"_s;
    s.operatorLyricsLightTextColor = u"#202020"_s;
    s.operatorLyricsDarkBackgroundColor = u"#101010"_s;
    s.progressBarColor = u"#00FF00"_s;
    s.progressBarThickness = 9;
    s.progressBarPosition = u"bottom"_s;
    s.scheduledAdIntervalSeconds = 300;
    s.scheduledAdDurationSeconds = 45;
    s.scheduledAds = someAds();
    s.screenIndex = 1;
    s.imageOverlay = fenkNormalizedAudienceImageOverlay(
        {{u"path"_s, u"/srv/pictures/over.png"_s},
         {u"x"_s, 100},
         {u"layers"_s, QVariantList{QVariantMap{{u"id"_s, u"l1"_s}, {u"type"_s, u"text"_s}, {u"text"_s, u"Hi"_s}},
                                    QVariantMap{{u"id"_s, u"l2"_s}, {u"type"_s, u"image"_s},
                                                {u"path"_s, u"/srv/pictures/logo.png"_s}}}}});
    s.singerLyricColors = {u"#010203"_s, u"#040506"_s, u"#070809"_s};
    return s;
}

TEST(AudienceSettings, ASaveWritesThe32KeysOnceAndTheyReadBack)
{
    store({});
    const A edited = editedAudienceSettings();
    {
        QSettings settings;
        fenkSaveAudienceSettings(settings, edited);
        settings.sync();
        settings.beginGroup(u"audience"_s);
        EXPECT_EQ(settings.childKeys().size(), 32);
        EXPECT_EQ(settings.value(u"scheduledAdsJson"_s).toByteArray(),
                  fenkScheduledAudienceAdsToJson(edited.scheduledAds, QJsonDocument::Compact));
    }
    // The INI writer drops comments: a marker that survives a save shows
    // that nothing was written.
    const auto markStore = [] {
        QFile file(test::storeFileName());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("; untouched\n");
    };
    const auto marked = [] {
        QFile file(test::storeFileName());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("; untouched");
    };
    markStore();
    {
        QSettings settings;
        fenkSaveAudienceSettings(settings, edited);
    }
    EXPECT_TRUE(marked()) << "the same record again writes nothing";
    QSettings settings;
    EXPECT_EQ(test::audienceSettingsLines(fenkLoadAudienceSettings(settings, A{}, 2), false),
              test::audienceSettingsLines(edited, false));

    A changed = edited;
    changed.singerLyricColors = {u"#abcdef"_s, u"nope"_s};
    fenkSaveAudienceSettings(settings, changed);
    settings.sync();
    EXPECT_FALSE(marked()) << "a changed record is written";
    EXPECT_EQ(settings.value(u"audience/singerLyricColors"_s).toStringList(),
              (QStringList{u"#ABCDEF"_s, u"#E69F00"_s}))
        << "an unreadable singer colour is stored corrected";
}

// ---- The portable section

struct PortableCase {
    const char* name;
    const char* section;
    std::function<QVariant(const A&)> field;
    const char* want; // compact JSON of the field
};

A portableDefaults()
{
    A s;
    s.marqueeSpeed = 50;
    s.marqueeEnabled = true;
    s.textFieldFontSizes = {58, 34, 34, 34, 34};
    s.backgroundImagePath = u"/old/back.png"_s;
    s.imageOverlay = fenkNormalizedAudienceImageOverlay(
        {{u"path"_s, u"/old/over.png"_s},
         {u"layers"_s, QVariantList{QVariantMap{{u"id"_s, u"t"_s}, {u"type"_s, u"text"_s}}}}});
    s.scheduledAds = someAds();
    return s;
}

TEST(AudienceSettings, ThePortableSectionIsReadOverTheCurrentValues)
{
    const auto speed = [](const A& s) { return QVariant(s.marqueeSpeed); };
    const auto background = [](const A& s) { return QVariant(s.backgroundImagePath); };
    const auto overlayPath = [](const A& s) { return QVariant(s.imageOverlay.value(u"path"_s)); };
    const auto layerIds = [](const A& s) {
        QStringList ids;
        for (const QVariant& layer : s.imageOverlay.value(u"layers"_s).toList())
            ids << layer.toMap().value(u"id"_s).toString();
        return QVariant(ids);
    };
    const PortableCase kCases[] = {
        {"speed 36.5 is rounded to 37", R"({"marqueeSpeed": 36.5})", speed, "37"},
        {"speed -36.5 is held at 1", R"({"marqueeSpeed": -36.5})", speed, "1"},
        {"speed 1e12 is held at 120", R"({"marqueeSpeed": 1e12})", speed, "120"},
        {"speed as a string keeps the current one", R"({"marqueeSpeed": "36"})", speed, "50"},
        {"a number for a flag keeps the current value", R"({"marqueeEnabled": 1})",
         [](const A& s) { return QVariant(s.marqueeEnabled); }, "true"},
        {"empty textFontSizes: fieldFontSizes is read", R"({"textFontSizes": [], "fieldFontSizes": [80]})",
         [](const A& s) { return QVariant(s.textFieldFontSizes); }, "[80,34,34,34,34]"},
        {"a number among the texts leaves that field", R"({"textFields": ["a", 2, " c "]})",
         [](const A& s) { return QVariant(s.textFields); },
         "[\"a\",\"Karaoke Night\",\"c\",\"\",\"\"]"},
        {"of seven singer colours only five count",
         R"({"singerLyricColors": ["#000001","#000002","#000003","#000004","#000005","#000006","#000007"]})",
         [](const A& s) { return QVariant(s.singerLyricColors); },
         "[\"#000001\",\"#000002\",\"#000003\",\"#000004\",\"#000005\"]"},
        {"a blank background clears it", R"({"backgroundImagesByPlatform": {"linux": "  "}})", background, "\"\""},
        {"a relative background keeps the current one", R"({"backgroundImagesByPlatform": {"linux": "pics/a.png"}})",
         background, "\"/old/back.png\""},
        {"an absolute background with .. is stored cleaned",
         R"({"backgroundImagesByPlatform": {"linux": " /srv/x/../pics//a.png "}})", background, "\"/srv/pics/a.png\""},
        {"only another platform's background keeps the current one",
         R"({"backgroundImagesByPlatform": {"windows": "C:/a.png"}})", background, "\"/old/back.png\""},
        {"an overlay with a relative picture stays whole as before",
         R"({"imageOverlaysByPlatform": {"linux": {"path": "over.png", "layers": []}}})",
         [](const A& s) { return QVariant(QVariantList{s.imageOverlay.value(u"path"_s), s.imageOverlay.value(u"layers"_s).toList().size()}); },
         "[\"/old/over.png\",1]"},
        {"a text layer and the image layer with an absolute path are kept",
         R"({"imageOverlaysByPlatform": {"linux": {"path": "/new/over.png", "layers": [
             {"id": "t", "type": "text", "text": "Hi"},
             {"id": "a", "type": "image", "path": "/new/logo.png"},
             {"id": "b", "type": "image", "path": ""}]}}})",
         layerIds, "[\"t\",\"a\"]"},
        {"an overlay without a picture is taken", R"({"imageOverlaysByPlatform": {"linux": {"x": 12}}})", overlayPath,
         "\"\""},
        {"ads that are an object keep the ads", R"({"scheduledAds": {"title": "x"}})",
         [](const A& s) { return QVariant(s.scheduledAds.size()); }, "2"},
        {"an empty ads array clears them", R"({"scheduledAds": []})",
         [](const A& s) { return QVariant(s.scheduledAds.size()); }, "0"},
        {"an unknown colour takes its fixed fallback", R"({"operatorLyricsLightBackgroundColor": "grey"})",
         [](const A& s) { return QVariant(s.operatorLyricsLightBackgroundColor); }, "\"#E6E6E6\""},
    };
    const A defaults = portableDefaults();
    for (const PortableCase& row : kCases) {
        const A loaded = fenkLoadPortableAudienceSettings(json(row.section), u"linux"_s, defaults,
                                                          portableAbsolutePathIsValid);
        EXPECT_EQ(text(row.field(loaded)), QString::fromUtf8(row.want)) << row.name;
    }
}

TEST(AudienceSettings, AMissingSectionLeavesListsPicturesAndAdsExactly)
{
    A defaults = portableDefaults();
    defaults.marqueeSpeed = 500; // out of range: single values still pass their clamp
    const A loaded = fenkLoadPortableAudienceSettings(QJsonObject(), u"linux"_s, defaults, portableAbsolutePathIsValid);
    EXPECT_EQ(loaded.marqueeSpeed, 120);
    EXPECT_EQ(loaded.textFieldFontSizes, defaults.textFieldFontSizes);
    EXPECT_EQ(loaded.imageOverlay, defaults.imageOverlay);
    EXPECT_EQ(loaded.backgroundImagePath, defaults.backgroundImagePath);
    EXPECT_EQ(adsText(loaded.scheduledAds), adsText(defaults.scheduledAds));
}

TEST(AudienceSettings, TheWrittenSectionHas31MembersAndReadsBackButMarqueeTextAndScreen)
{
    const A edited = editedAudienceSettings();
    const QJsonObject section = fenkPortableAudienceSettings(edited, u"linux"_s);
    EXPECT_EQ(section.size(), 31);
    EXPECT_FALSE(section.contains(u"marqueeText"_s));
    EXPECT_FALSE(section.contains(u"screenIndex"_s));
    EXPECT_EQ(section.value(u"fieldFontSizes"_s), section.value(u"textFontSizes"_s));
    const A back = fenkLoadPortableAudienceSettings(section, u"linux"_s, A{}, portableAbsolutePathIsValid);
    EXPECT_EQ(test::audienceSettingsLines(back, true), test::audienceSettingsLines(edited, true));
    EXPECT_EQ(back.marqueeText, A{}.marqueeText);
    EXPECT_EQ(back.screenIndex, 0);
}

// ---- The overlay and the ads

struct OverlayCase {
    const char* name;
    QVariantMap input;
    std::function<QVariant(const QVariantMap&)> field;
    const char* want;
};

QVariantMap layer(const QString& id, const QString& type, const QVariantMap& more = {})
{
    QVariantMap map = more;
    map.insert(u"id"_s, id);
    map.insert(u"type"_s, type);
    return map;
}

QVariantList layers(int count, int firstBadTypes)
{
    QVariantList list;
    for (int i = 0; i < count; ++i)
        list << layer(u"layer%1"_s.arg(i), i < firstBadTypes ? u"video"_s : u"text"_s);
    return list;
}

TEST(AudienceImageOverlay, EveryValueIsPresentAndInRange)
{
    const auto field = [](const char* key) {
        return [key](const QVariantMap& m) { return m.value(QString::fromLatin1(key)); };
    };
    const auto firstLayer = [](const char* key) {
        return [key](const QVariantMap& m) {
            return m.value(u"layers"_s).toList().value(0).toMap().value(QString::fromLatin1(key));
        };
    };
    const auto layerCount = [](const QVariantMap& m) { return QVariant(m.value(u"layers"_s).toList().size()); };
    const auto firstId = [](const QVariantMap& m) { return m.value(u"layers"_s).toList().value(0).toMap().value(u"id"_s); };
    const auto one = [](const QVariantMap& l) { return QVariantMap{{u"layers"_s, QVariantList{l}}}; };
    const OverlayCase kCases[] = {
        {"an empty map gets every default", {}, [](const QVariantMap& m) { return QVariant(m); },
         "{\"enabled\":true,\"layers\":[],\"path\":\"\",\"width\":320,\"x\":40,\"y\":40}"},
        {"x -15 is 0", {{u"x"_s, -15}}, field("x"), "0"},
        {"x 20000 is 10000", {{u"x"_s, 20000}}, field("x"), "10000"},
        {"x 12.5 is 13", {{u"x"_s, 12.5}}, field("x"), "13"},
        {"x as the text 12.4 is 12", {{u"x"_s, u"12.4"_s}}, field("x"), "12"},
        {"x as a word is 40", {{u"x"_s, u"left"_s}}, field("x"), "40"},
        {"width 10 is 40", {{u"width"_s, 10}}, field("width"), "40"},
        {"width 99999 is 4096", {{u"width"_s, 99999}}, field("width"), "4096"},
        {"a path of 9,000 characters keeps 8,192", {{u"path"_s, QString(9000, u'p')}},
         [](const QVariantMap& m) { return QVariant(m.value(u"path"_s).toString().size()); }, "8192"},
        {"blanks around the path go", {{u"path"_s, u"  /a.png \t"_s}}, field("path"), "\"/a.png\""},
        {"forty layers give the first 32", {{u"layers"_s, layers(40, 0)}}, layerCount, "32"},
        {"ten bad types do not use up places", {{u"layers"_s, layers(40, 10)}}, layerCount, "30"},
        {"a first layer of type Text is dropped and the later text layer of that id stays",
         {{u"layers"_s, QVariantList{layer(u"x"_s, u"Text"_s), layer(u"x"_s, u"text"_s, {{u"text"_s, u"second"_s}})}}},
         firstLayer("text"), "\"second\""},
        {"ids differing after the 64th character are one id",
         {{u"layers"_s, QVariantList{layer(QString(64, u'i') + u"A"_s, u"text"_s), layer(QString(64, u'i') + u"B"_s, u"text"_s)}}},
         layerCount, "1"},
        {"an element that is no map and a layer without id are dropped",
         {{u"layers"_s, QVariantList{u"layer"_s, layer({}, u"text"_s), layer(u"ok"_s, u"image"_s)}}}, firstId, "\"ok\""},
        {"a layer without colour is opaque white", one(layer(u"a"_s, u"text"_s)), firstLayer("color"), "\"#ffffffff\""},
        {"#f00 is opaque red", one(layer(u"a"_s, u"text"_s, {{u"color"_s, u"#f00"_s}})), firstLayer("color"),
         "\"#ffff0000\""},
        {"red is opaque red", one(layer(u"a"_s, u"text"_s, {{u"color"_s, u"red"_s}})), firstLayer("color"), "\"#ffff0000\""},
        {"an alpha is kept", one(layer(u"a"_s, u"text"_s, {{u"color"_s, u"#80ff0000"_s}})), firstLayer("color"),
         "\"#80ff0000\""},
        {"no colour text is opaque white", one(layer(u"a"_s, u"text"_s, {{u"color"_s, u"nope"_s}})), firstLayer("color"),
         "\"#ffffffff\""},
        {"no font size is 34", one(layer(u"a"_s, u"text"_s)), firstLayer("fontSize"), "34"},
        {"font size 8 is 12", one(layer(u"a"_s, u"text"_s, {{u"fontSize"_s, 8}})), firstLayer("fontSize"), "12"},
        {"font size 500 is 220", one(layer(u"a"_s, u"text"_s, {{u"fontSize"_s, 500}})), firstLayer("fontSize"), "220"},
        {"a font size that is no number is 12", one(layer(u"a"_s, u"text"_s, {{u"fontSize"_s, u"big"_s}})),
         firstLayer("fontSize"), "12"},
        {"a layer's own layers go: ten members",
         one(layer(u"a"_s, u"image"_s, {{u"layers"_s, layers(2, 0)}, {u"extra"_s, 1}})),
         [](const QVariantMap& m) { return QVariant(m.value(u"layers"_s).toList().value(0).toMap().keys()); },
         "[\"color\",\"enabled\",\"fontSize\",\"id\",\"path\",\"text\",\"type\",\"width\",\"x\",\"y\"]"},
    };
    for (const OverlayCase& row : kCases) {
        const QVariantMap normalized = fenkNormalizedAudienceImageOverlay(row.input);
        EXPECT_EQ(text(row.field(normalized)), QString::fromUtf8(row.want)) << row.name;
        EXPECT_EQ(fenkNormalizedAudienceImageOverlay(normalized), normalized) << row.name << ": a second pass keeps it";
    }
}

TEST(AudienceImageOverlay, OnlyAReadablePictureFilePassesThePictureCheck)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(u"picture.png"_s);
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture, "PNG"));
    const QString text = folder.filePath(u"notes.png"_s);
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture\n");
    }
    const QString link = folder.filePath(u"link.png"_s);
    ASSERT_TRUE(QFile::link(picture, link));
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"pictures.png"_s));

    struct Row {
        const char* name;
        QString argument;
        bool valid;
        QString path;
    };
    const Row kRows[] = {
        {"a PNG file given as a file URL", u" "_s + QUrl::fromLocalFile(picture).toString() + u" "_s, true, picture},
        {"the same file as a plain path", picture, true, picture},
        {"a missing file", folder.filePath(u"gone.png"_s), false, folder.filePath(u"gone.png"_s)},
        {"a folder", folder.filePath(u"pictures.png"_s), false, folder.filePath(u"pictures.png"_s)},
        {"a symbolic link to the picture", link, false, link},
        {"a text file", text, false, text},
    };
    for (const Row& row : kRows) {
        const QVariantMap result = fenkAudienceBackgroundImageCheck(row.argument);
        EXPECT_EQ(result.value(u"valid"_s).toBool(), row.valid) << row.name;
        EXPECT_EQ(result.value(u"path"_s).toString(), row.path) << row.name;
        EXPECT_EQ(result.size(), 2) << row.name;
    }
    // A relative path is taken from the working folder.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const QVariantMap relative = fenkAudienceBackgroundImageCheck(u"picture.png"_s);
    QDir::setCurrent(before);
    EXPECT_TRUE(relative.value(u"valid"_s).toBool());
    EXPECT_EQ(relative.value(u"path"_s).toString(), picture);
}

struct AdCase {
    const char* name;
    QVariantList input;
    std::function<QVariant(const QList<FenkScheduledAudienceAd>&)> field;
    const char* want;
};

TEST(ScheduledAudienceAds, ListsAreNormalisedByTheCore)
{
    const auto first = [](std::function<QVariant(const FenkScheduledAudienceAd&)> f) {
        return [f](const QList<FenkScheduledAudienceAd>& ads) { return ads.isEmpty() ? QVariant() : f(ads.first()); };
    };
    const auto ids = [](const QList<FenkScheduledAudienceAd>& ads) {
        QStringList list;
        for (const FenkScheduledAudienceAd& ad : ads)
            list << ad.id;
        return QVariant(QVariantList{list.size(), QSet<QString>(list.cbegin(), list.cend()).size(),
                                     list.value(0).size()});
    };
    QVariantMap withBraces = adMap(u"a"_s, u"{6F1C1D7E-0A52-4D9B-9D3E-0D2B2F1F3A01}"_s);
    QVariantMap fileUrl = adMap(u"a"_s);
    fileUrl.insert(u"mediaPath"_s, u"file:///srv/ads/clip.mp4"_s);
    fileUrl.insert(u"mediaType"_s, u"video"_s);
    QVariantList many;
    for (int i = 0; i < 130; ++i)
        many << adMap(u"ad %1"_s.arg(i)) << u"not an ad"_s;
    const auto with = [](const char* key, const QVariant& value) {
        QVariantMap ad = adMap(u"a"_s);
        ad.insert(QString::fromLatin1(key), value);
        return QVariantList{ad};
    };
    const AdCase kCases[] = {
        {"an id in braces and upper case is kept lower case without braces", {withBraces},
         first([](const auto& ad) { return QVariant(ad.id); }), "\"6f1c1d7e-0a52-4d9b-9d3e-0d2b2f1f3a01\""},
        {"a file URL is stored as the local path", {fileUrl},
         first([](const auto& ad) { return QVariant(QStringList{ad.mediaPath, ad.mediaType}); }),
         "[\"/srv/ads/clip.mp4\",\"video\"]"},
        {"a video without a file is a text ad", with("mediaType", u"video"_s),
         first([](const auto& ad) { return QVariant(ad.mediaType); }), "\"text\""},
        {"duration 3 is 5", with("durationSeconds", 3), first([](const auto& ad) { return QVariant(ad.durationSeconds); }), "5"},
        {"duration 0 stays 0", with("durationSeconds", 0), first([](const auto& ad) { return QVariant(ad.durationSeconds); }),
         "0"},
        {"duration 900 is 600", with("durationSeconds", 900),
         first([](const auto& ad) { return QVariant(ad.durationSeconds); }), "600"},
        {"placement Overlay with blanks is overlay", with("placement", u" Overlay "_s),
         first([](const auto& ad) { return QVariant(ad.placement); }), "\"overlay\""},
        {"placement banner is fullscreen", with("placement", u"banner"_s),
         first([](const auto& ad) { return QVariant(ad.placement); }), "\"fullscreen\""},
        {"days are a sorted set of 1 to 7", with("daysOfWeek", QVariantList{5, 1, 5, 9, 0}),
         first([](const auto& ad) {
             QVariantList days;
             for (const int day : ad.daysOfWeek)
                 days << day;
             return QVariant(days);
         }),
         "[1,5]"},
        {"130 maps with texts between keep the first 128 maps", many,
         [](const QList<FenkScheduledAudienceAd>& ads) { return QVariant(QStringList{QString::number(ads.size()), ads.last().title}); },
         "[\"128\",\"ad 127\"]"},
        {"two ads of one id: the second takes another", {withBraces, withBraces}, ids, "[2,2,36]"},
        {"two identical ads without ids get two ids", {adMap(u"x"_s), adMap(u"x"_s)}, ids, "[2,2,36]"},
    };
    for (const AdCase& row : kCases)
        EXPECT_EQ(text(row.field(fenkNormalizedScheduledAudienceAds(row.input))), QString::fromUtf8(row.want)) << row.name;

    // Content ids depend on the content alone.
    EXPECT_EQ(fenkNormalizedScheduledAudienceAd(adMap(u"x"_s)).id, fenkNormalizedScheduledAudienceAd(adMap(u"x"_s)).id);
    EXPECT_NE(fenkNormalizedScheduledAudienceAd(adMap(u"x"_s)).id, fenkNormalizedScheduledAudienceAd(adMap(u"y"_s)).id);
    QList<FenkScheduledAudienceAd> swapped = someAds();
    swapped.swapItemsAt(0, 1);
    EXPECT_FALSE(fenkScheduledAudienceAdsEqual(someAds(), swapped)) << "order counts";
    EXPECT_TRUE(fenkScheduledAudienceAdsEqual(someAds(), fenkNormalizedScheduledAudienceAds(fenkScheduledAudienceAdsToRows(someAds()))));
}

// ---- The group in the operator state

TEST(AudienceSettingsInTheState, AFreshStateStartsWithTheStartUpValues)
{
    FenkQtQuickOperatorState state;
    A want;
    want.imageOverlay = fenkNormalizedAudienceImageOverlay({});
    EXPECT_EQ(test::audienceSettingsLines(Access::captureAudienceSettings(state), false),
              test::audienceSettingsLines(want, false));
    EXPECT_EQ(state.audienceMarqueeSpeed(), 36);
    EXPECT_EQ(state.scheduledAudienceAdIntervalSeconds(), 120);
}

TEST(AudienceSettingsInTheState, OnlyTheStoreApplyTakesMarqueeTextAndScreenIndex)
{
    struct Row {
        const char* name;
        bool portable;
        const char* wantText;
        int wantScreen;
    };
    const Row kRows[] = {
        {"the store's apply changes both", false, "  Tonight: two for one  ", 1},
        {"the document's apply leaves both", true, "Welcome to Fenk", 0},
    };
    for (const Row& row : kRows) {
        // The first row's state saves when it goes; the second starts afresh.
        FreshSettingsStore fresh;
        FenkQtQuickOperatorState state;
        const A edited = editedAudienceSettings();
        if (row.portable)
            Access::applyPortableAudienceSettings(state, edited);
        else
            Access::applyAudienceSettings(state, edited);
        EXPECT_EQ(state.audienceMarqueeText(), QString::fromUtf8(row.wantText)) << row.name;
        EXPECT_EQ(state.audienceScreenIndex(), row.wantScreen) << row.name;
        EXPECT_EQ(test::audienceSettingsLines(Access::captureAudienceSettings(state), true),
                  test::audienceSettingsLines(edited, true))
            << row.name << ": every other value is applied";
    }
}

TEST(AudienceSettingsInTheState, AnAppliedAdListSignalsOnlyWhenItChangesAndNeverSaves)
{
    FenkQtQuickOperatorState state;
    test::RecordingSeam saves(state);
    Access::status(state).status = u"before"_s;
    QSignalSpy adsChanged(&state, &FenkQtQuickOperatorState::scheduledAudienceAdsChanged);
    QSignalSpy changed(&state, &FenkQtQuickOperatorState::changed);
    QSignalSpy presentation(&state, &FenkQtQuickOperatorState::audiencePresentationChanged);

    struct Row {
        const char* name;
        QList<FenkScheduledAudienceAd> ads;
        int wantSignals; // of each kind, counted from the start
    };
    QList<FenkScheduledAudienceAd> edited = someAds();
    edited[1].title = u"Wings and fries"_s;
    const Row kRows[] = {
        {"the same empty list", {}, 0},
        {"two ads", someAds(), 1},
        {"the same two ads again", someAds(), 1},
        {"one title changed", edited, 2},
    };
    for (const Row& row : kRows) {
        A settings = Access::captureAudienceSettings(state);
        settings.scheduledAds = row.ads;
        Access::applyAudienceSettings(state, settings);
        EXPECT_EQ(adsChanged.count(), row.wantSignals) << row.name;
        EXPECT_EQ(changed.count(), row.wantSignals) << row.name;
        EXPECT_EQ(state.scheduledAudienceAds(), fenkScheduledAudienceAdsToRows(row.ads)) << row.name;
    }
    EXPECT_EQ(presentation.count(), 0);
    EXPECT_EQ(saves.saves, 0) << "an apply saves nothing";
    EXPECT_EQ(state.status(), u"before"_s) << "and says nothing";

    // The interface's path saves and announces.
    state.setScheduledAudienceAds(fenkScheduledAudienceAdsToRows(someAds()));
    EXPECT_EQ(saves.saves, 1);
    EXPECT_EQ(state.status(), u"Scheduled audience ads updated"_s);
    EXPECT_EQ(adsChanged.count(), 3);
    state.setScheduledAudienceAdsJson(u"[{"_s);
    EXPECT_EQ(state.status(), u"Scheduled ad JSON could not be parsed"_s);
    EXPECT_EQ(adsChanged.count(), 3);
    EXPECT_EQ(state.scheduledAudienceAdsJson(),
              QString::fromUtf8(fenkScheduledAudienceAdsToJson(someAds(), QJsonDocument::Indented)));
}

TEST(AudienceSettingsInTheState, AnOverlayPictureCheckStartedBeforeAnApplyIsDropped)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(u"overlay.png"_s);
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture, "PNG"));

    struct Row {
        const char* name;
        std::function<void(FenkQtQuickOperatorState&, const A&)> between;
        bool pictureLands;
    };
    const Row kRows[] = {
        {"nothing in between: the picture becomes the overlay", {}, true},
        {"the store's settings applied in between", Access::applyAudienceSettings, false},
        {"the document's settings applied in between", Access::applyPortableAudienceSettings, false},
    };
    for (const Row& row : kRows) {
        FreshSettingsStore fresh;
        FenkQtQuickOperatorState state;
        state.setAudienceImageOverlay(picture);
        A applied = Access::captureAudienceSettings(state);
        applied.imageOverlay = fenkNormalizedAudienceImageOverlay({{u"path"_s, u"/applied/overlay.png"_s}});
        if (row.between)
            row.between(state, applied);
        // The check's result reaches the state only through the event loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Access::pendingMediaWorkCount(state) == 0; }, 10000)) << row.name;
        const QString path = state.audienceImageOverlay().value(u"path"_s).toString();
        EXPECT_EQ(path, row.pictureLands ? picture : u"/applied/overlay.png"_s) << row.name;
        EXPECT_EQ(state.status() == u"Audience overlay image updated"_s, row.pictureLands) << row.name;
    }
}

TEST(AudienceSettingsInTheState, EveryValueComesBackInASecondProcessFromTheStoreAndFromTheDocumentAlone)
{
    const A edited = editedAudienceSettings();
    const QString document = qEnvironmentVariable("FENK_PORTABLE_SETTINGS_PATH");
    {
        // Another platform's pictures in the file survive this program's writes.
        QFile file(document);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"version": 1, "audience": {"backgroundImagesByPlatform": {"windows": "C:/back.png"}}})");
    }
    {
        FenkQtQuickOperatorState state;
        Access::applyAudienceSettings(state, edited);
        ASSERT_TRUE(state.persistQtSettings(true));
    }
    const QJsonObject audience = [&] {
        QFile file(document);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object().value(u"audience"_s).toObject()
                                              : QJsonObject();
    }();
    QJsonObject want = fenkPortableAudienceSettings(edited, u"linux"_s);
    want.insert(u"backgroundImagesByPlatform"_s,
                QJsonObject{{u"linux"_s, edited.backgroundImagePath}, {u"windows"_s, u"C:/back.png"_s}});
    EXPECT_EQ(audience, want) << "the program wrote the section and kept the other platform's picture";

    // The second start sees two displays, so the saved second one is kept.
    QTemporaryDir screens;
    const QString screensFile = screens.filePath(u"two-screens.json"_s);
    {
        QFile file(screensFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"screens": [
            {"name": "Desk", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
            {"name": "Stage", "x": 1920, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen:configfile="_s + screensFile);
    bool ok = false;
    const QStringList restarted = test::runSettingsChild("audience-print", ok, environment);
    ASSERT_TRUE(ok);
    EXPECT_EQ(restarted, test::audienceSettingsLines(edited, false)) << "all 32 values are back";

    // A machine with an empty store and only the document.
    QTemporaryDir otherStore;
    environment.insert(u"XDG_CONFIG_HOME"_s, otherStore.path());
    const QStringList fromDocument = test::runSettingsChild("audience-print", ok, environment);
    ASSERT_TRUE(ok);
    A wantFromDocument = edited;
    wantFromDocument.marqueeText = A{}.marqueeText;
    wantFromDocument.screenIndex = 0;
    EXPECT_EQ(fromDocument, test::audienceSettingsLines(wantFromDocument, false))
        << "the document carries every value but the marquee text and the screen";
}

} // namespace
} // namespace fenk::qtquick
