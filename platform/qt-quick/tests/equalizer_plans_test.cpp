#include "platform/qt-quick/equalizer_plans.h"

#include "platform/qt-quick/filler_music.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;

QVariantList gainsOf(std::initializer_list<double> values)
{
    QVariantList gains;
    for (double value : values)
        gains.append(value);
    return gains;
}

QVariantList flat(int bands = 15)
{
    return QVariantList(bands, 0.0);
}

QVariantList withBand(QVariantList gains, int index, double gain)
{
    gains[index] = gain;
    return gains;
}

TEST(EqualizerBandPlan, OneBandOrAllLockedBandsHeldToTwelveDecibels)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        QVariantList gains;
        bool locked;
        int index;
        double gainDb;
        bool changed;
        QVariantList want;
        QString status;
    };
    const Case kCases[] = {
        {"index 15 is past the bands", flat(), false, 15, 3, false, {}, {}},
        {"index -1 is no band", flat(), false, -1, 3, false, {}, {}},
        {"index 0 and 20 dB sets band 1 to 12 dB", flat(), false, 0, 20, true, withBand(flat(), 0, 12),
         u"Equalizer band 1 set to 12.0 dB"_s},
        {"-4.5 dB reads with one decimal", flat(), false, 3, -4.5, true, withBand(flat(), 3, -4.5),
         u"Equalizer band 4 set to -4.5 dB"_s},
        {"-30 dB is held to -12", flat(), false, 14, -30, true, withBand(flat(), 14, -12),
         u"Equalizer band 15 set to -12.0 dB"_s},
        {"a non-finite gain is flat", withBand(flat(), 2, 5), false, 2, nan, true, flat(),
         u"Equalizer band 3 set to 0.0 dB"_s},
        {"the band's own gain again changes nothing", withBand(flat(), 2, 5), false, 2, 5, false, {}, {}},
        {"locked: band 5 to -3 dB sets all 15", flat(), true, 4, -3, true, QVariantList(15, -3.0),
         u"Equalizer band 5 set to -3.0 dB"_s},
        {"locked: all bands at -3 already change nothing", QVariantList(15, -3.0), true, 4, -3, false, {}, {}},
        {"locked: one band off brings all to the gain", withBand(QVariantList(15, -3.0), 9, 1), true, 4, -3, true,
         QVariantList(15, -3.0), u"Equalizer band 5 set to -3.0 dB"_s},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const EqualizerBandGainPlan plan = plannedEqualizerBandGain(c.gains, c.locked, c.index, c.gainDb);
        EXPECT_EQ(plan.changed, c.changed);
        EXPECT_EQ(plan.gains, c.want);
        EXPECT_EQ(plan.statusText, c.status);
    }
}

TEST(EqualizerBandPlan, GainsBelowAHundredthOfADecibelAreFlat)
{
    struct Case {
        const char* name;
        QVariantList gains;
        bool audible;
    };
    const Case kCases[] = {
        {"all flat", flat(), false},
        {"a band at 0.005 dB", withBand(flat(), 6, 0.005), false},
        {"a band at -0.0099 dB", withBand(flat(), 6, -0.0099), false},
        {"a band at 0.01 dB", withBand(flat(), 6, 0.01), true},
        {"a band at -6 dB", withBand(flat(), 0, -6), true},
        {"no bands", {}, false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(equalizerGainsAudible(c.gains), c.audible) << c.name;
}

TEST(EqualizerProfileNames, SingerFilesFollowTheReplacementRule)
{
    const QString sixty = QString(46, u'a') + u"!!"_s + QString(12, u'b');
    struct Case {
        const char* name;
        int id;
        QString singer;
        QString file;
    };
    const Case kCases[] = {
        {"trimmed, each run of other characters one underscore", 12, u"  Dot-Ann Q'Vell!  "_s,
         u"12-Dot-Ann_Q_Vell_.json"_s},
        {"only spaces leave nothing: singer", 12, u"    "_s, u"12-singer.json"_s},
        {"empty: singer", 12, QString(), u"12-singer.json"_s},
        // The rule, not the looser wording of its example: symbols become "_".
        {"only symbols become one underscore", 12, u"!?"_s, u"12-_.json"_s},
        {"dots, underscores and dashes stay", 3, u"a.b_c-d"_s, u"3-a.b_c-d.json"_s},
        {"letters outside ASCII are replaced", 4, u"Zoë Åberg"_s, u"4-Zo_berg.json"_s},
        {"60 characters are cut to 48 before the replacement", 12, sixty,
         u"12-"_s + QString(46, u'a') + u"_.json"_s},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(equalizerSingerProfileFileName(c.id, c.singer), c.file) << c.name;
}

TEST(EqualizerProfileNames, FillerFilesAreTheFirstTwentyDigestDigits)
{
    // The digests as sha256sum prints them for the same UTF-8 bytes.
    struct Case {
        const char* name;
        QString path;
        QString file;
    };
    const Case kCases[] = {
        {"one track", u"/music/a.mp3"_s, u"355d896ab5c9f0bb353e.json"_s},
        {"another track has its own file", u"/music/b.mp3"_s, u"b7a4285f700780377dfd.json"_s},
        {"the path is hashed as UTF-8", u"/music/Zo\u00EB.mp3"_s, u"964803d2168562b15928.json"_s},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(equalizerFillerProfileFileName(c.path), c.file) << c.name;
}

TEST(EqualizerProfileDocuments, WrittenAndReadBack)
{
    const QByteArray written = equalizerProfileDocument(withBand(flat(14), 2, 30), u"singer"_s);
    // Members in the order "gains", "kind", "version", indented.
    const qsizetype gains = written.indexOf("\"gains\"");
    const qsizetype kind = written.indexOf("\"kind\"");
    const qsizetype version = written.indexOf("\"version\"");
    EXPECT_TRUE(gains >= 0 && gains < kind && kind < version) << written.toStdString();
    EXPECT_TRUE(written.contains("\n    \"kind\": \"singer\""));
    const QJsonObject object = QJsonDocument::fromJson(written).object();
    EXPECT_EQ(object.value(u"version"_s).toInt(), 1);
    // A missing 15th gain is written as 0, 30 dB as 12.
    EXPECT_EQ(object.value(u"gains"_s).toArray().size(), 15);
    EXPECT_EQ(equalizerProfileGains(written), std::optional<QVariantList>(withBand(flat(), 2, 12)));

    const auto document = [](const QJsonValue& bands) {
        return QJsonDocument(QJsonObject{{u"gains"_s, bands}, {u"kind"_s, u"anything"_s}}).toJson();
    };
    QJsonArray fourteen;
    QJsonArray twenty;
    for (int i = 0; i < 20; ++i) {
        if (i < 14)
            fourteen.append(1);
        twenty.append(i < 15 ? 2.0 : 9.0);
    }
    QJsonArray mixed = twenty;
    mixed[0] = u"loud"_s;
    mixed[1] = -99;
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<QVariantList> want;
    };
    const Case kCases[] = {
        {"14 gains are not a profile", document(fourteen), std::nullopt},
        {"20 gains: the first 15 count", document(twenty), QVariantList(15, 2.0)},
        {"a non-number counts as 0, -99 as -12", document(mixed),
         withBand(withBand(QVariantList(15, 2.0), 0, 0), 1, -12)},
        {"gains that are not a list", document(QJsonValue(3)), std::nullopt},
        {"an array document", "[1, 2, 3]", std::nullopt},
        {"not JSON", "gains: 1", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(equalizerProfileGains(c.bytes), c.want) << c.name;
}

TEST(FillerDeckEqualizerPlans, HalfStrengthGainsAndTheirTexts)
{
    EXPECT_EQ(softenedFillerEqualizerGains(gainsOf({10, -6, 30, 0})), gainsOf({5, -3, 12, 0}));

    struct Case {
        const char* name;
        bool deckB;
        QVariantList gains;
        int index;
        double gainDb;
        bool valid, changed;
        QVariantList deck, processor;
        QString status;
    };
    const Case kCases[] = {
        {"+10 dB on deck A reaches its processor as +5", false, flat(), 8, 10, true, true, withBand(flat(), 8, 10),
         withBand(flat(), 8, 5), u"Deck A EQ band 9 set to 10.0 dB"_s},
        {"deck B's own letter", true, flat(), 0, -4, true, true, withBand(flat(), 0, -4), withBand(flat(), 0, -2),
         u"Deck B EQ band 1 set to -4.0 dB"_s},
        {"an index past the bands is not valid", false, flat(), 15, 3, false, false, {}, {}, {}},
        {"the band's own gain is no change", false, withBand(flat(), 8, 10), 8, 10, true, false,
         withBand(flat(), 8, 10), withBand(flat(), 8, 5), u"Deck A EQ band 9 set to 10.0 dB"_s},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const FenkFillerDeckEqualizerPlan plan = plannedFillerDeckEqualizerBandGain(c.deckB, c.gains, c.index, c.gainDb);
        EXPECT_EQ(plan.valid, c.valid);
        EXPECT_EQ(plan.changed, c.changed);
        EXPECT_EQ(plan.saveSettings, c.changed);
        EXPECT_EQ(plan.deckGains, c.deck);
        EXPECT_EQ(plan.processorGains, c.processor);
        EXPECT_EQ(plan.statusText, c.status);
    }

    const FenkFillerDeckEqualizerPlan reset = plannedFillerDeckEqualizerReset(true, 15);
    EXPECT_EQ(reset.deckGains, flat());
    EXPECT_EQ(reset.processorGains, flat());
    EXPECT_TRUE(reset.saveSettings);
    EXPECT_EQ(reset.statusText, u"Deck B EQ reset to flat"_s);

    const FenkFillerDeckEqualizerVisibilityChange shown = plannedFillerDeckEqualizerVisibilityChange(false, true);
    EXPECT_TRUE(shown.changes);
    EXPECT_EQ(shown.statusText, u"Music deck EQ visible"_s);
    const FenkFillerDeckEqualizerVisibilityChange same = plannedFillerDeckEqualizerVisibilityChange(false, false);
    EXPECT_FALSE(same.changes);
    EXPECT_EQ(same.statusText, u"Music deck EQ hidden"_s);
}

} // namespace
} // namespace fenk::qtquick
