#include "platform/qt-quick/interface_settings_normalizers.h"
#include "platform/qt-quick/media_folder_settings.h"
#include "platform/qt-quick/media_preparation.h"
#include "platform/qt-quick/operator_shell_settings.h"
#include "platform/qt-quick/playback_setting_plans.h"
#include "platform/qt-quick/playback_settings.h"
#include "platform/qt-quick/portable_settings.h"
#include "platform/qt-quick/startup_windows.h"
#include "platform/qt-quick/workspace_settings.h"
#include "platform/qt-quick/tests/settings_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

// The four settings groups of the portable document against a real store
// (each test has its own, see settings_store_isolation.h) and real sections.

namespace fenk::qtquick {
namespace {

using test::store;
using test::Stored;
using test::json;

// The shape libsodium writes; salt and hash are base64, so case-sensitive.
const QString kArgon2idRecord =
    QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$QmFzZTY0U2FsdA$Mixed+CaseHashValueAbcXyz0123456789abcdEFGH");

QVariantList gains(std::initializer_list<double> values)
{
    QVariantList list;
    for (double value : values)
        list.append(value);
    return list;
}

// ---- The clamps the groups share

TEST(SettingsGroupClamps, ColoursSizesWindowsAndFoldersAreNormalised)
{
    struct Case {
        const char* name;
        QVariant got;
        QVariant want;
    };
    const Case kCases[] = {
        {"a colour in blanks is trimmed and upper-cased", normalizedHexColor(QStringLiteral(" #a1b2c3 "), QStringLiteral("#000000")),
         QStringLiteral("#A1B2C3")},
        {"a colour without its hash falls back, upper-cased", normalizedHexColor(QStringLiteral("a1b2c3"), QStringLiteral("#d33f3f")),
         QStringLiteral("#D33F3F")},
        {"a colour with a letter beyond f falls back", normalizedHexColor(QStringLiteral("#a1b2cg"), QStringLiteral("#18A957")),
         QStringLiteral("#18A957")},
        {"a control font of 9 becomes 10", normalizedInterfaceControlFontSize(9), 10},
        {"a control font of 33 becomes 32", normalizedInterfaceControlFontSize(33), 32},
        {"a control height of 80 becomes 72", normalizedInterfaceControlHeight(80), 72},
        {"a width scale that is not finite becomes 1.2", normalizedInterfaceControlWidthScale(std::nan("")), 1.2},
        {"a width scale of 0.5 becomes 0.75", normalizedInterfaceControlWidthScale(0.5), 0.75},
        {"start-up windows keep the seven keys as booleans",
         normalizedStartupOpenWindows({{QStringLiteral("library"), 1}, {QStringLiteral("Library"), true}, {QStringLiteral("music"), QString()}}),
         QVariantMap{{QStringLiteral("library"), true}, {QStringLiteral("music"), false}}},
        {"a folder is trimmed and cleaned", normalizedMediaFolderPath(QStringLiteral(" /music/./a/../b/ ")), QStringLiteral("/music/b")},
        {"folders lose blanks and repeats in first-seen order",
         normalizedUniqueMediaFolders({QStringLiteral("/b"), QStringLiteral(""), QStringLiteral("file:///a"), QStringLiteral("/b/")}),
         QStringList{QStringLiteral("/b"), QStringLiteral("/a")}},
    };
    for (const Case& row : kCases)
        EXPECT_EQ(row.got, row.want) << row.name;
}

// ---- Playback

template <typename Group>
struct StoreCase {
    const char* name;
    Stored stored;
    std::function<QVariant(const Group&)> field;
    QVariant want;
};

TEST(PlaybackSettings, StoreValuesAreNormalisedOnLoading)
{
    using P = FenkPlaybackSettingsState;
    const auto tempo = [](const P& s) { return QVariant(s.playbackTempo); };
    const auto protection = [](const P& s) { return QVariant(s.startStopProtection); };
    const auto go = [](const P& s) { return QVariant(s.playbackGoColor); };
    const auto safety = [](const P& s) { return QVariant(s.safetyMode); };
    const auto mainGains = [](const P& s) { return QVariant(s.equalizerGains); };
    const QVariantList flat(15, 0.0);
    QVariantList firstThree = flat;
    firstThree[0] = 1.0;
    firstThree[1] = -2.0;
    firstThree[2] = 3.5;
    QVariantList twenty;
    for (int i = 0; i < 20; ++i)
        twenty.append(i < 15 ? 1.0 : 9.0);
    QVariantList withThirty = flat;
    withThirty[4] = 12.0;
    QVariantList thirtyStored = flat;
    thirtyStored[4] = 30.0;
    const StoreCase<P> kCases[] = {
        {"an empty store keeps the starting tempo", {}, tempo, 1.0},
        {"a tempo of 3 is clamped to 1.5", {{"playback/tempo", 3}}, tempo, 1.5},
        {"a tempo stored as a word reads 0 and is clamped to 0.5", {{"playback/tempo", QStringLiteral("fast")}}, tempo, 0.5},
        {"Confirmation with a capital C is none", {{"playback/startStopProtection", QStringLiteral("Confirmation")}},
         protection, QStringLiteral("none")},
        {"confirmation stays", {{"playback/startStopProtection", QStringLiteral("confirmation")}}, protection,
         QStringLiteral("confirmation")},
        {"a GO colour in blanks is trimmed and upper-cased", {{"playback/goColor", QStringLiteral(" #a1b2c3 ")}}, go,
         QStringLiteral("#A1B2C3")},
        {"a three-digit GO colour falls back", {{"playback/goColor", QStringLiteral("#abc")}}, go,
         QStringLiteral("#18A957")},
        {"the older pro mode switch inverts into safety mode", {{"playback/proMode", true}}, safety, false},
        {"safety mode wins over pro mode", {{"playback/proMode", true}, {"playback/safetyMode", true}}, safety, true},
        {"three stored gains change the first three bands", {{"equalizer/gains", gains({1.0, -2.0, 3.5})}}, mainGains,
         firstThree},
        {"of twenty stored gains the first fifteen are used", {{"equalizer/gains", twenty}}, mainGains, QVariantList(15, 1.0)},
        {"a gain of 30 dB is clamped to 12", {{"equalizer/gains", thirtyStored}}, mainGains, withThirty},
        {"filler deck A gains always load flat", {{"equalizer/fillerDeckAGains", QVariantList(15, 4.0)}},
         [](const P& s) { return QVariant(s.fillerDeckAEqualizerGains); }, flat},
        {"filler deck B gains always load flat", {{"equalizer/fillerDeckBGains", QVariantList(15, -4.0)}},
         [](const P& s) { return QVariant(s.fillerDeckBEqualizerGains); }, flat},
        {"a stored start-up volume is read", {{"playback/masterVolumeAtStartup", 0.4}},
         [](const P& s) { return QVariant(s.masterVolumeAtStartup); }, 0.4},
        {"a start-up volume that is no number keeps the default", {{"playback/masterVolumeAtStartup", QStringLiteral("loud")}},
         [](const P& s) { return QVariant(s.masterVolumeAtStartup); }, 0.25},
        {"the jog interval is clamped to 60", {{"playback/jogSeconds", 90}}, [](const P& s) { return QVariant(s.jogSeconds); }, 60},
        {"the start skip is clamped to 10", {{"playback/karaokeSkipSeconds", 11}},
         [](const P& s) { return QVariant(s.karaokeSkipSeconds); }, 10},
        {"the device id is trimmed", {{"audio/outputDeviceId", QStringLiteral("  hw:1 ")}},
         [](const P& s) { return QVariant(s.audioOutputDeviceId); }, QStringLiteral("hw:1")},
    };
    for (const auto& row : kCases) {
        store(row.stored);
        QSettings settings;
        P defaults;
        defaults.masterVolumeAtStartup = 0.25;
        EXPECT_EQ(row.field(fenkLoadPlaybackSettings(settings, defaults)), row.want) << row.name;
    }
}

TEST(PlaybackSettings, ASaveWritesSafetyModeWhichWinsFromThenOn)
{
    store({{"playback/proMode", true}});
    QSettings settings;
    FenkPlaybackSettingsState loaded = fenkLoadPlaybackSettings(settings, {});
    ASSERT_FALSE(loaded.safetyMode);
    fenkSavePlaybackSettings(settings, loaded);
    EXPECT_EQ(settings.value(QStringLiteral("playback/safetyMode")), QVariant(false));
    EXPECT_EQ(settings.value(QStringLiteral("playback/proMode")), QVariant(true)) << "the older key is left alone";
    EXPECT_EQ(settings.value(QStringLiteral("equalizer/appliesToFiller")), QVariant(false));
    settings.setValue(QStringLiteral("playback/safetyMode"), true);
    EXPECT_TRUE(fenkLoadPlaybackSettings(settings, {}).safetyMode);
}

TEST(PlaybackSettings, PortableSectionsAreReadOverTheCurrentValues)
{
    using P = FenkPlaybackSettingsState;
    struct Case {
        const char* name;
        const char* playback;
        const char* audio;
        std::function<QVariant(const P&)> field;
        QVariant want;
    };
    const auto protection = [](const P& s) { return QVariant(s.startStopProtection); };
    const auto music = [](const P& s) { return QVariant(s.musicVolume); };
    const Case kCases[] = {
        {"an unknown protection word with the double-click switch on", R"({"startStopProtection":"tap","doubleClickRequiredForPlayStop":true})",
         "{}", protection, QStringLiteral("doubleClick")},
        {"an unknown protection word with the switch off", R"({"startStopProtection":"tap","doubleClickRequiredForPlayStop":false})",
         "{}", protection, QStringLiteral("none")},
        {"an unknown protection word without the switch keeps the current mode", R"({"startStopProtection":"tap"})", "{}",
         protection, QStringLiteral("confirmation")},
        {"a known protection word is taken", R"({"startStopProtection":"none","doubleClickRequiredForPlayStop":true})", "{}",
         protection, QStringLiteral("none")},
        {"a percent of 40 without musicVolume", R"({"musicVolumePercent":40})", "{}", music, 0.4},
        {"a musicVolume text gives way to the percent", R"({"musicVolume":"0.9","musicVolumePercent":40})", "{}", music, 0.4},
        {"neither member keeps the current volume", R"({"musicVolume":"0.9"})", "{}", music, 0.7},
        {"musicVolume wins over the percent", R"({"musicVolume":0.55,"musicVolumePercent":40})", "{}", music, 0.55},
        {"the app volume percent is read the same way", R"({"appVolumePercent":25})", "{}",
         [](const P& s) { return QVariant(s.appVolume); }, 0.25},
        {"an older document's pro mode", R"({"proMode":true})", "{}", [](const P& s) { return QVariant(s.safetyMode); }, false},
        {"safety mode of another type keeps the current value", R"({"safetyMode":"yes","proMode":true})", "{}",
         [](const P& s) { return QVariant(s.safetyMode); }, true},
        {"the jog interval is clamped", R"({"jogSeconds":0})", "{}", [](const P& s) { return QVariant(s.jogSeconds); }, 1},
        {"the output device comes from the audio section", "{}", R"({"outputDeviceId":" usb "})",
         [](const P& s) { return QVariant(s.audioOutputDeviceId); }, QStringLiteral("usb")},
        {"the tempo is not carried", R"({"playbackTempo":1.4})", "{}", [](const P& s) { return QVariant(s.playbackTempo); }, 1.2},
    };
    P current;
    current.startStopProtection = QStringLiteral("confirmation");
    current.musicVolume = 0.7;
    current.playbackTempo = 1.2;
    for (const Case& row : kCases)
        EXPECT_EQ(row.field(fenkLoadPortablePlaybackSettings(json(row.playback), json(row.audio), current)), row.want)
            << row.name;
}

TEST(PlaybackSettings, TheWrittenSectionsReadBackAndCarryRoundedPercents)
{
    FenkPlaybackSettingsState state;
    state.musicVolume = 0.625;
    state.appVolume = 0.335;
    state.startStopProtection = QStringLiteral("doubleClick");
    state.audioOutputDeviceId = QStringLiteral("hw:2");
    state.jogSeconds = 12;
    const QJsonObject playback = fenkPortablePlaybackSettings(state);
    EXPECT_EQ(playback.size(), 28);
    EXPECT_EQ(playback.value(QStringLiteral("musicVolumePercent")).toDouble(), 63.0) << "halves away from zero";
    EXPECT_EQ(playback.value(QStringLiteral("appVolumePercent")).toDouble(), 34.0);
    EXPECT_TRUE(playback.value(QStringLiteral("doubleClickRequiredForPlayStop")).toBool());
    const FenkPlaybackSettingsState back =
        fenkLoadPortablePlaybackSettings(playback, fenkPortableAudioSettings(state), FenkPlaybackSettingsState{});
    EXPECT_EQ(back.musicVolume, 0.625);
    EXPECT_EQ(back.audioOutputDeviceId, QStringLiteral("hw:2"));
    EXPECT_EQ(back.jogSeconds, 12);
}

TEST(PlaybackSettingPlans, ChangesAreClampedAndAnUnchangedRequestPlansNothing)
{
    struct Case {
        const char* name;
        FenkIntSettingChangePlan got;
        bool changed;
        int value;
        const char* status;
    };
    const Case kCases[] = {
        {"a jog interval of 0 becomes 1", plannedJogSecondsChange(5, 0), true, 1, "Jog interval 1 seconds"},
        {"the current jog interval changes nothing", plannedJogSecondsChange(5, 5), false, 5, ""},
        {"a start skip of 12 becomes 10", plannedKaraokeSkipSecondsChange(3, 12), true, 10, "Karaoke tracks start at 10 seconds"},
        {"a start skip of -1 becomes 0", plannedKaraokeSkipSecondsChange(3, -1), true, 0, "Karaoke tracks start at 0 seconds"},
    };
    for (const Case& row : kCases) {
        EXPECT_EQ(row.got.changed, row.changed) << row.name;
        EXPECT_EQ(row.got.save, row.changed) << row.name;
        EXPECT_EQ(row.got.value, row.value) << row.name;
        EXPECT_EQ(row.got.status, QString::fromLatin1(row.status)) << row.name;
    }
    const FenkStartStopProtectionChangePlan blanks =
        plannedStartStopProtectionChange(QStringLiteral("none"), QStringLiteral(" doubleClick "));
    EXPECT_TRUE(blanks.changed && blanks.cancelPendingAction);
    EXPECT_EQ(blanks.status, QStringLiteral("Start/stop protection set to doubleClick"));
    const FenkStartStopProtectionChangePlan same =
        plannedStartStopProtectionChange(QStringLiteral("doubleClick"), QStringLiteral("doubleClick"));
    EXPECT_FALSE(same.changed || same.cancelPendingAction || same.save);
}

// ---- Workspace

TEST(WorkspaceSettings, StoreValuesAreNormalisedOnLoading)
{
    using W = FenkOperatorWorkspaceSettingsState;
    const auto fractions = [](const W& s) {
        return QVariant(QVariantList{s.mainSingerColumnFraction, s.mainQueueColumnFraction});
    };
    const auto hash = [](const W& s) { return QVariant(s.auditAdminPasswordHash); };
    const auto words = [](const W& s) { return QVariant(s.commonSearchCacheWordLimit); };
    const QString upper = QStringLiteral("ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789");
    const StoreCase<W> kCases[] = {
        {"the old default split migrates", {{"layout/mainSingerColumnFraction", 0.30}, {"layout/mainQueueColumnFraction", 0.25}},
         fractions, QVariantList{0.36, 0.22}},
        {"a split near it stays", {{"layout/mainSingerColumnFraction", 0.30}, {"layout/mainQueueColumnFraction", 0.26}},
         fractions, QVariantList{0.30, 0.26}},
        {"a singer share of 0.9 is clamped to 0.8", {{"layout/mainSingerColumnFraction", 0.9}}, fractions,
         QVariantList{0.8, 0.22}},
        {"a singer share of 0.01 is clamped to 0.05", {{"layout/mainSingerColumnFraction", 0.01}}, fractions,
         QVariantList{0.05, 0.22}},
        {"an upper-case hash is lower-cased", {{"admin/passwordHash", upper}}, hash, upper.toLower()},
        {"a 63-digit hash is kept as the damaged record it is", {{"admin/passwordHash", upper.left(63)}}, hash,
         upper.left(63)},
        {"an Argon2id string keeps its letter case", {{"admin/passwordHash", kArgon2idRecord}}, hash,
         kArgon2idRecord},
        {"an empty hash stays empty", {{"admin/passwordHash", QString()}}, hash, QString()},
        {"a word limit of 10 becomes 100", {{"library/commonSearchCacheWordLimit", 10}}, words, 100},
        {"a word limit of 1000000 becomes 50000", {{"library/commonSearchCacheWordLimit", 1000000}}, words, 50000},
        {"a snapshot limit of 0 becomes 25", {{"statistics/snapshotLimit", 0}},
         [](const W& s) { return QVariant(s.statisticsSnapshotLimit); }, 25},
        {"an empty store keeps the starting recovery switch", {}, [](const W& s) { return QVariant(s.automaticallyLoadLastSession); },
         true},
    };
    for (const auto& row : kCases) {
        store(row.stored);
        QSettings settings;
        EXPECT_EQ(row.field(fenkLoadOperatorWorkspaceSettings(settings, W{})), row.want) << row.name;
    }
}

TEST(WorkspaceSettings, TheHashTestAcceptsOnlySixtyFourLowerCaseDigits)
{
    const QString valid(64, QLatin1Char('a'));
    EXPECT_TRUE(fenkAuditAdminPasswordHashIsValid(valid));
    EXPECT_FALSE(fenkAuditAdminPasswordHashIsValid(valid.left(63)));
    EXPECT_FALSE(fenkAuditAdminPasswordHashIsValid(valid.left(63) + QLatin1Char('g')));
    EXPECT_FALSE(fenkAuditAdminPasswordHashIsValid(valid.toUpper()));
    EXPECT_FALSE(fenkAuditAdminPasswordHashIsValid(QString()));
    EXPECT_TRUE(fenkAuditAdminPasswordHashIsValid(kArgon2idRecord));
    EXPECT_FALSE(fenkAuditAdminPasswordHashIsValid(kArgon2idRecord.mid(1))) << "no leading dollar";
    EXPECT_FALSE(fenkAuditAdminPasswordHashIsValid(QStringLiteral("$argon2i$v=19$m=16,t=2,p=1$c2FsdA$aGFzaA")));
    EXPECT_FALSE(fenkAuditAdminPasswordHashIsValid(kArgon2idRecord + QStringLiteral(" x"))) << "a space";
    EXPECT_FALSE(fenkAuditAdminPasswordHashIsValid(QStringLiteral("$argon2id$") + QString(118, QLatin1Char('a'))))
        << "128 characters do not fit libsodium's buffer";
    EXPECT_TRUE(fenkAuditAdminPasswordHashIsValid(QStringLiteral("$argon2id$") + QString(117, QLatin1Char('a'))));
}

TEST(WorkspaceSettings, PortableSectionsChangeOnlyWhatTheyCarry)
{
    using W = FenkOperatorWorkspaceSettingsState;
    struct Case {
        const char* name;
        const char* search;
        const char* statistics;
        std::function<QVariant(const W&)> field;
        QVariant want;
    };
    const auto words = [](const W& s) { return QVariant(s.commonSearchCacheWordLimit); };
    const Case kCases[] = {
        {"30000.4 words read as 30000", R"({"commonFilenameWords":30000.4})", "{}", words, 30000},
        {"a word count as text keeps the limit", R"({"commonFilenameWords":"30000"})", "{}", words, 1234},
        {"a snapshot limit of 20000 becomes 10000", "{}", R"({"snapshotLimit":20000})",
         [](const W& s) { return QVariant(s.statisticsSnapshotLimit); }, 10000},
        {"no statistics section keeps every switch", "{}", "{}",
         [](const W& s) { return QVariant(QVariantList{s.statisticsPersistenceEnabled, s.statisticsSaveSongs}); },
         QVariantList{false, false}},
    };
    W current;
    current.commonSearchCacheWordLimit = 1234;
    current.statisticsPersistenceEnabled = false;
    current.statisticsSaveSongs = false;
    for (const Case& row : kCases)
        EXPECT_EQ(row.field(fenkLoadPortableOperatorWorkspaceSettings({}, {}, json(row.search), {}, json(row.statistics),
                                                                      current)),
                  row.want)
            << row.name;
}

// ---- Operator shell

TEST(OperatorShellSettings, StoreValuesAreNormalisedOnLoading)
{
    using S = FenkOperatorShellSettingsState;
    struct Case {
        const char* name;
        Stored stored;
        int screens;
        std::function<QVariant(const S&)> field;
        QVariant want;
    };
    const auto pane = [](const S& s) { return QVariant(s.settingsPaneIndex); };
    const auto dialog = [](const S& s) { return QVariant(s.dialogScreenIndex); };
    const auto areas = [](const S& s) {
        return QVariant(QStringList{s.toolbarCommandLabelMode, s.singerCommandLabelMode, s.playbackCommandLabelMode,
                                    s.fillerCommandLabelMode, s.libraryCommandLabelMode});
    };
    const Case kCases[] = {
        {"a pane of 20 becomes 14", {{"application/settingsPaneIndex", 20}}, 1, pane, 14},
        {"a pane of -3 becomes 0", {{"application/settingsPaneIndex", -3}}, 1, pane, 0},
        {"two screens: dialog index 5 becomes 1", {{"application/dialogScreenIndex", 5}}, 2, dialog, 1},
        {"two screens: dialog index -7 becomes -1", {{"application/dialogScreenIndex", -7}}, 2, dialog, -1},
        {"no screen: every dialog index is -1", {{"application/dialogScreenIndex", 0}}, 0, dialog, -1},
        {"only the general label mode sets all five areas", {{"application/commandLabelMode", QStringLiteral("icon")}}, 1, areas,
         QStringList(5, QStringLiteral("icon"))},
        {"an area of its own keeps its mode",
         {{"application/commandLabelMode", QStringLiteral("icon")}, {"application/toolbarCommandLabelMode", QStringLiteral("text")}},
         1, areas,
         QStringList{QStringLiteral("text"), QStringLiteral("icon"), QStringLiteral("icon"), QStringLiteral("icon"),
                     QStringLiteral("icon")}},
        {"a font size of 40 becomes 26", {{"application/fontSize", 40}}, 1, [](const S& s) { return QVariant(s.applicationFontSize); },
         26},
        {"an unknown start-up window is dropped",
         {{"application/startupOpenWindows", QVariantMap{{QStringLiteral("library"), true}, {QStringLiteral("casino"), true}}}}, 1,
         [](const S& s) { return QVariant(s.startupOpenWindows); }, QVariantMap{{QStringLiteral("library"), true}}},
    };
    for (const Case& row : kCases) {
        store(row.stored);
        QSettings settings;
        EXPECT_EQ(row.field(fenkLoadOperatorShellSettings(settings, S{}, row.screens)), row.want) << row.name;
    }
}

TEST(OperatorShellSettings, PortableMembersAreReadOverTheCurrentValues)
{
    using S = FenkOperatorShellSettingsState;
    struct Case {
        const char* name;
        const char* root;
        std::function<QVariant(const S&)> field;
        QVariant want;
    };
    const auto windows = [](const S& s) { return QVariant(s.startupOpenWindows); };
    const auto scale = [](const S& s) { return QVariant(s.interfaceControlWidthScale); };
    const QVariantMap current{{QStringLiteral("music"), true}};
    const Case kCases[] = {
        {"a font size of 13.6 reads as 14", R"({"application":{"fontSize":13.6}})", [](const S& s) { return QVariant(s.applicationFontSize); },
         14},
        {"a width scale of 5 becomes 2.0", R"({"interface":{"controlWidthScale":5}})", scale, 2.0},
        {"a width scale as text keeps the current one", R"({"interface":{"controlWidthScale":"1.5"}})", scale, 0.9},
        {"no start-up windows member keeps the operator's choice", R"({"application":{"fontSize":16}})", windows, current},
        {"start-up windows that are no object keep the choice", R"({"application":{"startupOpenWindows":[1]}})", windows, current},
        {"start-up windows are taken when present", R"({"application":{"startupOpenWindows":{"library":true,"x":true}}})", windows,
         QVariantMap{{QStringLiteral("library"), true}}},
        {"areas fall back to the general mode read", R"({"application":{"commandLabels":"text","commandLabelAreas":{"filler":"icon"}}})",
         [](const S& s) { return QVariant(QStringList{s.toolbarCommandLabelMode, s.fillerCommandLabelMode}); },
         QStringList{QStringLiteral("text"), QStringLiteral("icon")}},
        {"the settings pane is not carried", R"({"application":{"settingsPaneIndex":3}})",
         [](const S& s) { return QVariant(s.settingsPaneIndex); }, 7},
    };
    S state;
    state.startupOpenWindows = current;
    state.interfaceControlWidthScale = 0.9;
    state.settingsPaneIndex = 7;
    for (const Case& row : kCases)
        EXPECT_EQ(row.field(fenkLoadPortableOperatorShellSettings(json(row.root), state, 1)), row.want) << row.name;
}

// ---- Media folders

TEST(MediaFolderSettings, TheStoreLoadSettlesSourcesActiveFoldersAndPrimary)
{
    struct Case {
        const char* name;
        Stored stored;
        FenkMediaFolderSettingsState want;
    };
    const QString a = QStringLiteral("/music/a");
    const QString b = QStringLiteral("/music/b");
    const Case kCases[] = {
        {"only a primary folder: the only source, active and primary", {{"library/mediaFolder", a}}, {a, {a}, {a}}},
        {"an empty active list stays empty; the primary is the first source",
         {{"library/mediaFolder", b}, {"library/mediaFolders", QStringList{a}}, {"library/activeMediaFolders", QStringList{}}},
         {a, {a, b}, {}}},
        {"a local-file URL becomes its path", {{"library/mediaFolder", QStringLiteral("file:///music/a/")}}, {a, {a}, {a}}},
        {"repeats and blanks load once",
         {{"library/mediaFolders", QStringList{a, QStringLiteral(" "), QStringLiteral("/music/a/"), b}},
          {"library/activeMediaFolders", QStringList{b}}},
         {b, {a, b}, {b}}},
        {"an active folder outside the sources stays active",
         {{"library/mediaFolders", QStringList{a}}, {"library/activeMediaFolders", QStringList{b}}}, {b, {a}, {b}}},
    };
    for (const Case& row : kCases) {
        store(row.stored);
        QSettings settings;
        const FenkMediaFolderSettingsState got = fenkLoadMediaFolderSettings(settings, {});
        EXPECT_EQ(got.mediaFolder, row.want.mediaFolder) << row.name;
        EXPECT_EQ(got.mediaFolders, row.want.mediaFolders) << row.name;
        EXPECT_EQ(got.activeMediaFolders, row.want.activeMediaFolders) << row.name;
    }
}

TEST(MediaFolderSettings, ThePortableSectionTakesOnlyAbsoluteFolders)
{
    struct Case {
        const char* name;
        const char* section;
        FenkMediaFolderSettingsState want;
    };
    const QString a = QStringLiteral("/music/a");
    const QString b = QStringLiteral("/music/b");
    const QString c = QStringLiteral("/music/c");
    const Case kCases[] = {
        {"without folders the current sources stay", R"({"folder":"/music/c"})", {a, {a, b, c}, {a}}},
        {"a relative entry in folders is dropped", R"({"folders":["songs","/music/c"],"activeFolders":["/music/c"]})",
         {c, {c, a}, {c}}},
        {"a relative active folder is dropped", R"({"folders":["/music/c"],"activeFolders":["songs"]})", {c, {c, a}, {}}},
        {"this platform's folder wins over folder",
         R"({"folder":"/music/x","foldersByPlatform":{"linux":"/music/c","windows":"D:/m"},"folders":[],"activeFolders":[]})",
         {c, {c}, {}}},
        {"a relative folder keeps the current primary, which the first active folder overrides",
         R"({"folder":"songs","folders":["/music/b"],"activeFolders":["/music/b"]})", {b, {b, a}, {b}}},
    };
    const FenkMediaFolderSettingsState current{a, {a, b}, {a}};
    for (const Case& row : kCases) {
        const FenkMediaFolderSettingsState got = fenkLoadPortableMediaFolderSettings(
            json(row.section), QStringLiteral("linux"), current, portableAbsolutePathIsValid);
        EXPECT_EQ(got.mediaFolder, row.want.mediaFolder) << row.name;
        EXPECT_EQ(got.mediaFolders, row.want.mediaFolders) << row.name;
        EXPECT_EQ(got.activeMediaFolders, row.want.activeMediaFolders) << row.name;
    }
}

TEST(MediaFolderSettings, ARelativePrimaryIsWrittenAsAnEmptyFolder)
{
    const QJsonObject relative = fenkPortableMediaFolderSettings({QStringLiteral("songs"), {}, {}}, QStringLiteral("linux"),
                                                                 portableAbsolutePathIsValid);
    EXPECT_EQ(relative.value(QStringLiteral("folder")).toString(), QString());
    EXPECT_EQ(relative.value(QStringLiteral("foldersByPlatform")).toObject().value(QStringLiteral("linux")).toString(), QString());
    const QJsonObject absolute = fenkPortableMediaFolderSettings(
        {QStringLiteral(" /music/a/ "), {QStringLiteral("/music/a")}, {}}, QStringLiteral("linux"), portableAbsolutePathIsValid);
    EXPECT_EQ(absolute.value(QStringLiteral("folder")).toString(), QStringLiteral("/music/a"));
    EXPECT_EQ(absolute.size(), 4);
}

} // namespace
} // namespace fenk::qtquick
