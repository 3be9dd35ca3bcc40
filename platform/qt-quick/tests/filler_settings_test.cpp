#include "platform/qt-quick/filler_music.h"
#include "platform/qt-quick/filler_settings.h"
#include "platform/qt-quick/portable_settings.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/settings_test_support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

// The filler music group against a real settings store (each test has its
// own INI file, see settings_store_isolation.h), real portable sections and
// a document read back by a second process.

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::store;
using test::Stored;
using test::json;
using Access = FenkOperatorStateTestAccess;
using F = FenkFillerSettingsState;

QStringList paths(const QString& stem, int count)
{
    QStringList list;
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list << u"/music/%1/%2.mp3"_s.arg(stem).arg(i);
    return list;
}

// Size, first and last entry of a long list.
QVariant outline(const QStringList& list)
{
    return QVariantList{list.size(), list.value(0), list.value(list.size() - 1)};
}

QByteArray playlistsJson(const QJsonObject& playlists)
{
    return QJsonDocument(playlists).toJson(QJsonDocument::Compact);
}

struct StoreCase {
    const char* name;
    Stored stored;
    std::function<QVariant(const F&)> field;
    QVariant want;
};

TEST(FillerSettings, StoreValuesAreNormalisedOnLoading)
{
    const auto tracks = [](const F& s) { return QVariant(s.tracks); };
    const auto playlist = [](const char* name) {
        return [name](const F& s) { return QVariant(s.playlists.value(QString::fromUtf8(name))); };
    };
    const auto names = [](const F& s) {
        QStringList keys = s.playlists.keys();
        keys.sort();
        return QVariant(keys);
    };
    const auto index = [](const F& s) { return QVariant(s.currentIndex); };
    const auto text = [](QString F::*member) { return [member](const F& s) { return QVariant(s.*member); }; };
    const auto real = [](double F::*member) { return [member](const F& s) { return QVariant(s.*member); }; };
    const QStringList three = paths(u"three"_s, 3);
    // 81 code points outside the basic plane: 162 UTF-16 units.
    QString longName;
    for (int i = 0; i < 81; ++i)
        longName += QString::fromUcs4(U"\U0001F3A4", 1);
    const StoreCase kCases[] = {
        {"10,001 stored tracks load 10,000, the last dropped", {{"filler/tracks", paths(u"t"_s, 10001)}},
         [](const F& s) { return outline(s.tracks); }, QVariantList{10000, u"/music/t/0.mp3"_s, u"/music/t/9999.mp3"_s}},
        {"a stored playlist of 10,001 paths keeps the first 10,000",
         {{"filler/playlistsJson", playlistsJson({{u"Big"_s, QJsonArray::fromStringList(paths(u"b"_s, 10001))}})}},
         [](const F& s) { return outline(s.playlists.value(u"Big"_s)); },
         QVariantList{10000, u"/music/b/0.mp3"_s, u"/music/b/9999.mp3"_s}},
        {"the playlist named like filler/playlistName becomes the tracks",
         {{"filler/tracks", QStringList{u"/music/other.mp3"_s}},
          {"filler/playlistName", u"Warmup"_s},
          {"filler/playlistsJson", playlistsJson({{u"Warmup"_s, QJsonArray::fromStringList(three)}})}},
         tracks, three},
        {"without that playlist the tracks join the playlists under the name",
         {{"filler/tracks", three}, {"filler/playlistName", u"Closing"_s}}, playlist("Closing"), three},
        {"a blank stored playlist name reads as Default",
         {{"filler/playlistsJson", playlistsJson({{u"   "_s, QJsonArray{u"/music/a.mp3"_s}}})},
          {"filler/playlistName", u"Main"_s}},
         names, QStringList{u"Default"_s, u"Kept"_s, u"Main"_s}},
        {"a playlist name of 81 code points is cut to 80",
         {{"filler/playlistsJson", playlistsJson({{longName, QJsonArray{u"/music/a.mp3"_s}}})}}, names,
         QStringList{u"Default"_s, u"Kept"_s, longName.left(160)}},
        {"a blank active name is Default", {{"filler/playlistName", u"  "_s}}, text(&F::playlistName), u"Default"_s},
        {"relative and empty paths of a stored playlist are dropped",
         {{"filler/playlistsJson",
           playlistsJson({{u"Mixed"_s, QJsonArray{u"songs/a.mp3"_s, u""_s, 5, u"/music/b.mp3"_s}}})}},
         playlist("Mixed"), QStringList{u"/music/b.mp3"_s}},
        {"relative entries of filler/tracks stay", {{"filler/tracks", QStringList{u"songs/a.mp3"_s, u"/music/b.mp3"_s}}},
         tracks, QStringList{u"songs/a.mp3"_s, u"/music/b.mp3"_s}},
        {"a playlist that is no array is skipped",
         {{"filler/playlistsJson", QByteArray(R"({"Odd":"/music/a.mp3","Fine":["/music/b.mp3"]})")}}, names,
         QStringList{u"Default"_s, u"Fine"_s, u"Kept"_s}},
        {"broken playlist JSON leaves the fallback's playlists", {{"filler/playlistsJson", QByteArray("{not json")}}, names,
         QStringList{u"Default"_s, u"Kept"_s}},
        {"index 7 with 3 tracks is 2", {{"filler/tracks", three}, {"filler/currentIndex", 7}}, index, 2},
        {"index 7 with no tracks is -1", {{"filler/tracks", QStringList{}}, {"filler/currentIndex", 7}}, index, -1},
        {"index -5 is -1", {{"filler/tracks", three}, {"filler/currentIndex", -5}}, index, -1},
        {"a volume of 1.7 is 1.0", {{"filler/volume", 1.7}}, real(&F::volume), 1.0},
        {"a crossfader of -3 is -1", {{"filler/crossfader", -3}}, real(&F::crossfader), -1.0},
        {"a fade-in of 30 s is 12", {{"filler/fadeInSeconds", 30}}, real(&F::fadeInSeconds), 12.0},
        {"a fade-out of -2 s is 0", {{"filler/fadeOutSeconds", -2}}, real(&F::fadeOutSeconds), 0.0},
        {"a deck gain of 4 is 1", {{"filler/deckBGain", 4}}, real(&F::deckBGain), 1.0},
        {"deck mode SINGLE is single", {{"filler/deckMode", u"SINGLE"_s}}, text(&F::deckMode), u"single"_s},
        {"deck mode with a leading blank is dual", {{"filler/deckMode", u" single"_s}}, text(&F::deckMode), u"dual"_s},
        {"behaviour Delete is delete", {{"filler/trackBehavior", u"Delete"_s}}, text(&F::trackBehavior), u"delete"_s},
        {"another behaviour is retain", {{"filler/trackBehavior", u"remove"_s}}, text(&F::trackBehavior), u"retain"_s},
        {"mode Between Singers in blanks is between", {{"filler/mode", u" Between Singers "_s}}, text(&F::mode),
         u"between"_s},
        {"an unknown mode is off", {{"filler/mode", u"party"_s}}, text(&F::mode), u"off"_s},
        {"curve LINEAR is linear", {{"filler/crossfaderCurve", u"LINEAR"_s}}, text(&F::crossfaderCurve), u"linear"_s},
        {"curve equalpower is equalPower", {{"filler/crossfaderCurve", u"equalpower"_s}}, text(&F::crossfaderCurve),
         u"equalPower"_s},
        {"stored deck gains under filler/ are not read", {{"filler/deckAEqualizerGains", QVariantList(15, 5.0)}},
         [](const F& s) { return QVariant(s.deckAEqualizerGains); }, QVariantList(15, -3.0)},
    };
    F fallback;
    fallback.playlists.insert(u"Kept"_s, QStringList{u"/music/kept.mp3"_s});
    fallback.deckAEqualizerGains = QVariantList(15, -3.0);
    for (const StoreCase& row : kCases) {
        store(row.stored);
        QSettings settings;
        EXPECT_EQ(row.field(fenkLoadFillerSettings(settings, fallback)), row.want) << row.name;
    }
}

TEST(FillerSettings, AnEmptyStoreKeepsTheFallbackButEmptiesTheConsumedSetsAndNamesDefault)
{
    store({});
    F fallback;
    fallback.tracks = paths(u"f"_s, 2);
    fallback.deckAConsumedTracks = {u"/music/f/0.mp3"_s};
    fallback.playlistName = u"Warmup"_s;
    fallback.playlists.insert(u"Default"_s, paths(u"d"_s, 3));
    fallback.currentIndex = 5;
    fallback.volume = 0.7;
    fallback.mode = u"manual"_s;
    QSettings settings;
    const F got = fenkLoadFillerSettings(settings, fallback);
    EXPECT_TRUE(got.deckAConsumedTracks.isEmpty());
    EXPECT_EQ(got.playlistName, u"Default"_s);
    EXPECT_EQ(got.tracks, paths(u"d"_s, 3)) << "the fallback's Default playlist becomes the tracks";
    EXPECT_EQ(got.currentIndex, 2);
    EXPECT_EQ(got.volume, 0.7);
    EXPECT_EQ(got.mode, u"manual"_s);
}

TEST(FillerSettings, ASaveWritesTheStoreKeysOnceAndTheyReadBack)
{
    store({});
    F state;
    state.tracks = paths(u"s"_s, 3);
    state.deckAConsumedTracks = {u"/music/s/2.mp3"_s, u"/music/s/0.mp3"_s};
    state.deckBConsumedTracks = {u"/music/s/1.mp3"_s};
    state.playlistName = u"Warmup"_s;
    state.playlists = {{u"Warmup"_s, paths(u"old"_s, 1)}, {u"Closing"_s, paths(u"c"_s, 2)}};
    state.currentIndex = 1;
    state.volume = 0.6;
    state.crossfader = -0.25;
    state.mode = u"between"_s;
    state.deckMode = u"single"_s;
    state.trackBehavior = u"delete"_s;
    state.deckAEqualizerGains = QVariantList(15, 2.0);
    {
        QSettings settings;
        fenkSaveFillerSettings(settings, state);
    }
    QSettings settings;
    QStringList keys = settings.allKeys();
    EXPECT_EQ(keys.size(), 24) << keys.join(u' ').toStdString();
    EXPECT_EQ(settings.value(u"filler/deckAConsumedTracks"_s).toStringList(),
              (QStringList{u"/music/s/0.mp3"_s, u"/music/s/2.mp3"_s}));
    EXPECT_EQ(QJsonDocument::fromJson(settings.value(u"filler/playlistsJson"_s).toByteArray()).object(),
              (QJsonObject{{u"Closing"_s, QJsonArray::fromStringList(paths(u"c"_s, 2))},
                           {u"Warmup"_s, QJsonArray::fromStringList(state.tracks)}}))
        << "the active playlist is written with the tracks";

    EXPECT_TRUE(test::saveAgainLeavesTheStore([&](QSettings& settings) { fenkSaveFillerSettings(settings, state); }))
        << "an unchanged group writes nothing";

    // The gain lists are not the group's keys: a load keeps the fallback's.
    F want = state;
    want.playlists.insert(u"Warmup"_s, state.tracks);
    want.deckAEqualizerGains = F{}.deckAEqualizerGains;
    EXPECT_EQ(test::fillerSettingsLines(fenkLoadFillerSettings(settings, F{}), false),
              test::fillerSettingsLines(want, false));
}

// ---- The portable section

struct PortableCase {
    const char* name;
    const char* section;
    std::function<QVariant(const F&)> field;
    QVariant want;
};

TEST(FillerSettings, ThePortableSectionIsReadOverTheCurrentValues)
{
    const auto volume = [](const F& s) { return QVariant(s.volume); };
    const auto gains = [](const F& s) { return QVariant(s.deckAEqualizerGains); };
    const auto tracks = [](const F& s) { return QVariant(s.tracks); };
    const auto playlists = [](const F& s) {
        QStringList keys = s.playlists.keys();
        keys.sort();
        return QVariant(keys);
    };
    const auto index = [](const F& s) { return QVariant(s.currentIndex); };
    QVariantList firstFifteen;
    for (int i = 0; i < 15; ++i)
        firstFifteen << double(i % 12);
    QVariantList fortyInBandTwo(15, 1.0);
    fortyInBandTwo[2] = 12.0;
    QVariantList textInBandOne(15, 1.0);
    textInBandOne[0] = -4.0;
    const PortableCase kCases[] = {
        {"volumePercent 30 without volume is 0.3", R"({"volumePercent":30})", volume, 0.3},
        {"a volume given as text falls back to the current volume", R"({"volume":"0.3"})", volume, 0.55},
        {"volume wins over volumePercent", R"({"volume":0.8,"volumePercent":30})", volume, 0.8},
        {"of 20 gains the first 15 are used",
         R"({"deckAEqualizerGains":[0,1,2,3,4,5,6,7,8,9,10,11,0,1,2,99,99,99,99,99]})", gains, firstFifteen},
        {"a gain of 40 is 12", R"({"deckAEqualizerGains":[1,1,40]})", gains, fortyInBandTwo},
        {"a text gain leaves its band", R"({"deckAEqualizerGains":[-4,"loud"]})", gains, textInBandOne},
        {"an empty platform track list empties the tracks",
         R"({"tracksByPlatform":{"linux":[]},"tracks":["/music/x.mp3"],"playlistName":"Fresh"})", tracks, QStringList{}},
        {"the platform list wins over tracks",
         R"({"tracksByPlatform":{"linux":[" /music/a/../y.mp3 "],"windows":["C:/z.mp3"]},"tracks":["/music/x.mp3"],"playlistName":"Fresh"})",
         tracks, QStringList{u"/music/y.mp3"_s}},
        {"tracks of only relative paths keep the current tracks",
         R"({"tracks":["a.mp3","songs/b.mp3",7],"playlistName":"Fresh"})", tracks, QVariant(paths(u"now"_s, 3))},
        {"the active playlist of the section wins over its tracks",
         R"({"tracks":["/music/x.mp3"],"playlistsByPlatform":{"linux":{"Current":["/music/c.mp3"]}}})", tracks,
         QStringList{u"/music/c.mp3"_s}},
        {"an empty platform playlist object falls back to playlists",
         R"({"playlistsByPlatform":{"linux":{}},"playlists":{"Flat":["/music/f.mp3"]}})", playlists,
         QStringList{u"Current"_s, u"Flat"_s}},
        {"this platform's playlists replace the current ones",
         R"({"playlistsByPlatform":{"linux":{"Late":["/music/l.mp3","late.mp3",3]}},"playlistName":"Late"})", tracks,
         QStringList{u"/music/l.mp3"_s}},
        {"no playlist member keeps the current playlists", R"({"shuffle":true})", playlists,
         QStringList{u"Current"_s}},
        {"a playlist named blank reads as Default", R"({"playlists":{" ":["/music/d.mp3"]},"playlistName":" "})",
         tracks, QStringList{u"/music/d.mp3"_s}},
        {"the platform index wins", R"({"currentIndexByPlatform":{"linux":0},"currentIndex":2})", index, 0},
        {"a platform index of text gives way to currentIndex",
         R"({"currentIndexByPlatform":{"linux":"0"},"currentIndex":2})", index, 2},
        {"an index past the end is the last track", R"({"currentIndex":5})", index, 2},
        {"an index of text keeps the current one", R"({"currentIndex":"0"})", index, 1},
        {"mode Between Singers is between", R"({"mode":" Between Singers "})",
         [](const F& s) { return QVariant(s.mode); }, u"between"_s},
        {"a fade-in of 30 is 12", R"({"fadeInSeconds":30})", [](const F& s) { return QVariant(s.fadeInSeconds); },
         12.0},
        {"the deck mode, crossfader and gains are not carried",
         R"({"deckMode":"single","crossfader":1,"deckAGain":0,"trackBehavior":"delete"})",
         [](const F& s) { return QVariant(QVariantList{s.deckMode, s.crossfader, s.deckAGain, s.trackBehavior}); },
         QVariantList{u"dual"_s, 0.5, 0.9, u"retain"_s}},
    };
    F current;
    current.volume = 0.55;
    current.tracks = paths(u"now"_s, 3);
    current.playlistName = u"Current"_s;
    current.playlists.insert(u"Current"_s, current.tracks);
    current.currentIndex = 1;
    current.crossfader = 0.5;
    current.deckAGain = 0.9;
    current.deckAEqualizerGains = QVariantList(15, 1.0);
    for (const PortableCase& row : kCases)
        EXPECT_EQ(row.field(fenkLoadPortableFillerSettings(json(row.section), u"linux"_s, current,
                                                           portableAbsolutePathIsValid)),
                  row.want)
            << row.name;
}

TEST(FillerSettings, TheWrittenSectionHasItsMembersAndReadsBack)
{
    F state;
    state.tracks = paths(u"w"_s, 2);
    state.playlistName = u"Warmup"_s;
    state.playlists = {{u"Closing"_s, paths(u"c"_s, 1)}};
    state.currentIndex = 1;
    state.volume = 0.625;
    state.mode = u"continuous"_s;
    state.shuffle = true;
    state.fadeOutSeconds = 2.5;
    state.crossfaderCurve = u"linear"_s;
    state.deckBEqualizerVisible = false;
    state.deckBEqualizerGains = QVariantList(15, -6.0);
    const QJsonObject section = fenkPortableFillerSettings(state, u"linux"_s);
    EXPECT_EQ(section.size(), 22);
    EXPECT_EQ(section.value(u"volumePercent"_s).toDouble(), 63.0) << "halves away from zero";
    EXPECT_EQ(section.value(u"tracksByPlatform"_s).toObject().value(u"linux"_s), section.value(u"tracks"_s));
    EXPECT_EQ(section.value(u"currentIndexByPlatform"_s).toObject().value(u"linux"_s).toInt(), 1);
    EXPECT_FALSE(section.contains(u"playlists"_s)) << "the flat form is only read";
    EXPECT_EQ(section.value(u"playlistsByPlatform"_s).toObject().value(u"linux"_s).toObject().keys(),
              (QStringList{u"Closing"_s, u"Warmup"_s}));
    const F back = fenkLoadPortableFillerSettings(section, u"linux"_s, F{}, portableAbsolutePathIsValid);
    F want = state;
    want.playlists.insert(u"Warmup"_s, state.tracks);
    EXPECT_EQ(test::fillerSettingsLines(back, true), test::fillerSettingsLines(want, true));
}

// ---- Deck B's queued track

TEST(FillerDeckBPreparation, DeckBWaitsWithTheNextTrackItMayStillPlay)
{
    const QStringList tracks = paths(u"p"_s, 4);
    struct Case {
        const char* name;
        QSet<QString> hidden;
        int deckAIndex;
        int want;
    };
    const Case kCases[] = {
        {"the track after deck A's", {}, 1, 2},
        {"past the end it wraps to the first", {}, 3, 0},
        {"a consumed track is passed over", {tracks.at(2)}, 1, 3},
        {"deck A's own track comes last", {tracks.at(0), tracks.at(2), tracks.at(3)}, 1, 1},
        {"every track consumed", QSet<QString>(tracks.cbegin(), tracks.cend()), 1, -1},
        {"deck A without a track", {}, -1, -1},
    };
    for (const Case& row : kCases) {
        const FillerDeckBPreparationPlan plan = plannedFillerDeckBPreparation(tracks, row.hidden, row.deckAIndex);
        EXPECT_EQ(plan.deckBIndex, row.want) << row.name;
        EXPECT_EQ(plan.deckBPositionMilliseconds, 0.0) << row.name;
        EXPECT_EQ(plan.deckBDurationMilliseconds, 0.0) << row.name;
    }
    EXPECT_EQ(plannedFillerDeckBPreparation({}, {}, 0).deckBIndex, -1);
}

TEST(FillerPlaylistTitle, NamesAreOneLineOfAtMost80CodePoints)
{
    EXPECT_EQ(defaultFillerPlaylistTitle(), u"Default"_s);
    EXPECT_EQ(normalizedFillerPlaylistTitle(u"  Warm up  "_s), u"Warm up"_s);
    EXPECT_EQ(normalizedFillerPlaylistTitle(u" \t "_s), u"Default"_s);
    EXPECT_EQ(normalizedFillerPlaylistTitle(QString(81, u'x')), QString(80, u'x'));
    EXPECT_FALSE(normalizedFillerPlaylistTitle(u"two\nlines"_s).contains(u'\n'));
}

// ---- In the operator state, across a restart

// A state with every filler member away from its starting value.
F editedFillerSettings()
{
    F s;
    s.tracks = paths(u"e"_s, 4);
    s.deckAConsumedTracks = {u"/music/e/0.mp3"_s};
    s.deckBConsumedTracks = {u"/music/e/2.mp3"_s, u"/music/e/3.mp3"_s};
    s.playlistName = u"Late show"_s;
    s.playlists = {{u"Late show"_s, s.tracks}, {u"Warmup"_s, paths(u"warm"_s, 2)}, {u"Closing"_s, paths(u"close"_s, 3)}};
    s.currentIndex = 1;
    s.volume = 0.3;
    s.crossfader = 0.75;
    s.mode = u"between"_s;
    s.deckMode = u"single"_s;
    s.shuffle = true;
    s.deckAGain = 0.5;
    s.deckBGain = 0.25;
    s.fadeInSeconds = 1.5;
    s.fadeOutSeconds = 3.0;
    s.autoTransitionSeconds = 6.0;
    s.autoTransitionEnabled = true;
    s.deckAAutoFadeEnabled = false;
    s.deckBAutoFadeEnabled = false;
    s.trackBehavior = u"delete"_s;
    s.crossfaderCurve = u"linear"_s;
    s.showDeckEqualizer = false;
    s.deckAEqualizerVisible = false;
    s.deckBEqualizerVisible = false;
    for (int i = 0; i < 15; ++i) {
        s.deckAEqualizerGains[i] = i - 7.0;
        s.deckBEqualizerGains[i] = 0.5 * i;
    }
    return s;
}

QStringList withoutPrefix(QStringList lines, const QString& prefix)
{
    lines.removeIf([&](const QString& line) { return line.startsWith(prefix); });
    return lines;
}

TEST(FillerSettingsInTheState, AFreshStateStartsWithTheGroupsStartingValues)
{
    FenkQtQuickOperatorState state;
    const F s = Access::captureFillerSettings(state);
    EXPECT_EQ(s.currentIndex, -1);
    EXPECT_EQ(state.fillerDeckBIndex(), -1);
    EXPECT_EQ(s.volume, 0.45);
    EXPECT_EQ(s.autoTransitionSeconds, 4.0);
    EXPECT_TRUE(s.deckAAutoFadeEnabled && s.deckBAutoFadeEnabled);
    EXPECT_TRUE(s.showDeckEqualizer && s.deckAEqualizerVisible && s.deckBEqualizerVisible);
    EXPECT_EQ(s.playlistName, u"Default"_s);
    EXPECT_EQ(s.playlists.keys(), QStringList{u"Default"_s});
}

TEST(FillerSettingsInTheState, EveryValueComesBackInASecondProcessFromTheStoreAndFromTheDocumentAlone)
{
    const F edited = editedFillerSettings();
    {
        FenkQtQuickOperatorState state;
        Access::applyFillerSettings(state, edited);
        Access::equalizer(state).fillerDeckAEqualizerGains = edited.deckAEqualizerGains;
        Access::equalizer(state).fillerDeckBEqualizerGains = edited.deckBEqualizerGains;
        ASSERT_TRUE(state.persistQtSettings(true));
    }
    const QString document = qEnvironmentVariable("FENK_PORTABLE_SETTINGS_PATH");
    const QJsonObject filler = [&] {
        QFile file(document);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object().value(u"filler"_s).toObject()
                                              : QJsonObject();
    }();
    EXPECT_EQ(filler, fenkPortableFillerSettings(edited, u"linux"_s)) << "the program wrote the section";

    // The same store and document: every member is back, and deck B waits
    // with the track after deck A's that it may still play.
    bool ok = false;
    const QStringList restarted = test::runSettingsChild("filler-print", ok);
    ASSERT_TRUE(ok);
    QStringList want = test::fillerSettingsLines(edited, false);
    // The store keeps the deck gains with the playback group, which starts
    // them flat; the document then brings them back.
    EXPECT_EQ(restarted, want + QStringList{u"deckBIndex=0"_s})
        << "deck A plays track 2 and deck B consumed tracks 3 and 4: deck B waits with track 1";

    // A machine with an empty store and only the document.
    QTemporaryDir otherStore;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, otherStore.path());
    const QStringList fromDocument = test::runSettingsChild("filler-print", ok, environment);
    ASSERT_TRUE(ok);
    EXPECT_EQ(withoutPrefix(fromDocument, u"deckBIndex="_s).size(), 26);
    const QStringList portableWant = test::fillerSettingsLines(edited, true);
    QStringList carriedNames;
    for (const QString& line : portableWant)
        carriedNames << line.section(u'=', 0, 0);
    QStringList carried;
    for (const QString& line : fromDocument) {
        if (carriedNames.contains(line.section(u'=', 0, 0)))
            carried << line;
    }
    EXPECT_EQ(carried, portableWant) << "every member the document carries is equal";
}

TEST(FillerSettingsInTheState, ADeletedPlaylistStaysDeletedAfterARestart)
{
    F edited = editedFillerSettings();
    {
        FenkQtQuickOperatorState state;
        Access::applyFillerSettings(state, edited);
        ASSERT_TRUE(state.persistQtSettings(true));
        Access::filler(state).playlists.remove(u"Warmup"_s);
        ASSERT_TRUE(state.persistQtSettings(true));
    }
    QFile file(qEnvironmentVariable("FENK_PORTABLE_SETTINGS_PATH"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject linux = QJsonDocument::fromJson(file.readAll())
                                  .object()
                                  .value(u"filler"_s)
                                  .toObject()
                                  .value(u"playlistsByPlatform"_s)
                                  .toObject()
                                  .value(u"linux"_s)
                                  .toObject();
    EXPECT_EQ(linux.keys(), (QStringList{u"Closing"_s, u"Late show"_s})) << "the write replaced this platform's playlists";
    bool ok = false;
    const QStringList restarted = test::runSettingsChild("filler-print", ok);
    ASSERT_TRUE(ok);
    edited.playlists.remove(u"Warmup"_s);
    EXPECT_TRUE(restarted.contains(test::fillerSettingsLines(edited, false).at(4))) << restarted.join(u'\n').toStdString();
}

TEST(FillerSettingsInTheState, AnOutsideEditOfTheSectionIsAppliedByThePoll)
{
    FenkQtQuickOperatorState state;
    Access::applyFillerSettings(state, editedFillerSettings());
    Access::prepareFillerDeckBIndex(state);
    ASSERT_EQ(state.fillerDeckBIndex(), 0);
    ASSERT_TRUE(state.persistQtSettings(true));
    const QString path = qEnvironmentVariable("FENK_PORTABLE_SETTINGS_PATH");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonObject filler = root.value(u"filler"_s).toObject();
    filler.insert(u"volume"_s, 0.9);
    filler.insert(u"mode"_s, u"Continuous"_s);
    filler.insert(u"tracksByPlatform"_s, QJsonObject{{u"linux"_s, QJsonArray{u"/music/new.mp3"_s, u"/music/new2.mp3"_s}}});
    filler.insert(u"currentIndexByPlatform"_s, QJsonObject{{u"linux"_s, 0}});
    filler.insert(u"playlistName"_s, u"Fresh"_s);
    root.insert(u"filler"_s, filler);
    QTest::qWait(20);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(root).toJson());
    file.close();
    QTRY_COMPARE_WITH_TIMEOUT(state.status(), u"Portable settings reloaded"_s, 10000);
    EXPECT_EQ(state.fillerVolume(), 0.9);
    EXPECT_EQ(state.fillerMode(), u"continuous"_s);
    const QStringList fresh{u"/music/new.mp3"_s, u"/music/new2.mp3"_s};
    EXPECT_EQ(state.fillerTracks(), fresh);
    EXPECT_EQ(state.fillerPlaylistName(), u"Fresh"_s);
    EXPECT_EQ(state.fillerDeckAIndex(), 0);
    EXPECT_EQ(state.fillerDeckBIndex(), 1) << "deck B is queued again for the new list (it waited with track 1)";
    QSettings settings;
    EXPECT_EQ(settings.value(u"filler/volume"_s).toDouble(), 0.9) << "the store takes the document's values";
    EXPECT_EQ(settings.value(u"filler/tracks"_s).toStringList(), fresh);
}

} // namespace
} // namespace fenk::qtquick
