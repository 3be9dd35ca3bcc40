#include "platform/qt-quick/profile_items_settings.h"
#include "platform/qt-quick/profile_selection_settings.h"
#include "platform/qt-quick/remote_access.h"
#include "platform/qt-quick/remote_settings.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/settings_store_isolation.h"
#include "platform/qt-quick/tests/settings_test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

// The song-request server group and the update settings against a real
// settings store, real sections and a document read back by a second process.

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::store;
using test::Stored;
using test::json;
using Access = FenkOperatorStateTestAccess;
using R = FenkRemoteSettingsState;

QJsonObject defaultAccess()
{
    return FenkRemoteAccess().settings();
}

TEST(RemoteSettings, StoreValuesAreNormalisedOnLoading)
{
    struct Case {
        const char* name;
        Stored stored;
        std::function<QVariant(const R&)> field;
        QVariant want;
    };
    const auto port = [](const R& s) { return QVariant(s.port); };
    const auto access = [](const R& s) { return QVariant(s.access); };
    const QJsonObject fallbackAccess{{u"lanEnabled"_s, true}, {u"name"_s, u"bar"_s}};
    const Case kCases[] = {
        {"port 0 is 1", {{"remote/port", 0}}, port, 1},
        {"port 70000 is 65535", {{"remote/port", 70000}}, port, 65535},
        {"a port that is a word is 1", {{"remote/port", u"http"_s}}, port, 1},
        {"no port keeps the fallback's", {}, port, 9000},
        {"no access key keeps the fallback's object", {{"remote/enabled", true}}, access, fallbackAccess},
        {"stored access is read", {{"remote/access", QByteArray(R"({"lanEnabled":false,"size":300})")}}, access,
         json(R"({"lanEnabled":false,"size":300})")},
        {"access that is no object is empty", {{"remote/access", QByteArray("[1,2]")}}, access, QJsonObject()},
        {"access that does not parse is empty", {{"remote/access", QByteArray("{lan")}}, access, QJsonObject()},
        {"the switch is read", {{"remote/enabled", true}}, [](const R& s) { return QVariant(s.enabled); }, true},
    };
    const R fallback{false, 9000, fallbackAccess};
    for (const Case& row : kCases) {
        store(row.stored);
        QSettings settings;
        EXPECT_EQ(row.field(fenkLoadRemoteSettings(settings, fallback)), row.want) << row.name;
    }
}

TEST(RemoteSettings, ThePortableSectionIsReadOverTheCurrentValues)
{
    struct Case {
        const char* name;
        const char* section;
        std::function<QVariant(const R&)> field;
        QVariant want;
    };
    const auto port = [](const R& s) { return QVariant(s.port); };
    const QJsonObject fallbackAccess{{u"name"_s, u"bar"_s}};
    const Case kCases[] = {
        {"port 8080.6 is 8081", R"({"port":8080.6})", port, 8081},
        {"port 8080.5 rounds away from zero", R"({"port":8080.5})", port, 8081},
        {"a port as text keeps the fallback", R"({"port":"8080"})", port, 9000},
        {"port 1e12 saturates to 65535", R"({"port":1e12})", port, 65535},
        {"port -3 is 1", R"({"port":-3})", port, 1},
        {"an access array keeps the fallback's object", R"({"access":[1]})",
         [](const R& s) { return QVariant(s.access); }, fallbackAccess},
        {"an access object is taken", R"({"access":{"lanEnabled":true}})",
         [](const R& s) { return QVariant(s.access); }, json(R"({"lanEnabled":true})")},
        {"enabled as text keeps the switch", R"({"enabled":"yes"})", [](const R& s) { return QVariant(s.enabled); },
         false},
    };
    const R fallback{false, 9000, fallbackAccess};
    for (const Case& row : kCases)
        EXPECT_EQ(row.field(fenkLoadPortableRemoteSettings(json(row.section), fallback)), row.want) << row.name;
    const R state{true, 8123, json(R"({"lanEnabled":true})")};
    EXPECT_EQ(fenkPortableRemoteSettings(state), json(R"({"enabled":true,"port":8123,"access":{"lanEnabled":true}})"));
}

TEST(RemoteSettings, ASaveWritesTheThreeKeysOnce)
{
    store({});
    const R state{true, 8080, json(R"({"lanEnabled":true,"name":"bar"})")};
    {
        QSettings settings;
        fenkSaveRemoteSettings(settings, state);
    }
    QSettings settings;
    EXPECT_EQ(settings.allKeys().size(), 3);
    EXPECT_EQ(settings.value(u"remote/access"_s).toByteArray(), QByteArray(R"({"lanEnabled":true,"name":"bar"})"));
    EXPECT_TRUE(test::saveAgainLeavesTheStore([&](QSettings& settings) { fenkSaveRemoteSettings(settings, state); }));
    const R back = fenkLoadRemoteSettings(settings, R{});
    EXPECT_EQ(back.enabled, true);
    EXPECT_EQ(back.port, 8080);
    EXPECT_EQ(back.access, state.access);
}

TEST(RemoteAccessPreferences, RestoreReadsEachMemberWithItsDefault)
{
    struct Case {
        const char* name;
        const char* preferences;
        const char* member;
        QJsonValue want;
    };
    const Case kCases[] = {
        {"a name in blanks with .local is trimmed and lower-cased", R"({"name":" Party-Room.LOCAL "})", "name",
         u"party-room"_s},
        {"a name starting with a hyphen is fenk", R"({"name":"-room"})", "name", u"fenk"_s},
        {"a name of 64 characters is fenk", R"({"name":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})",
         "name", u"fenk"_s},
        {"a size of 1000 is 480", R"({"size":1000})", "size", 480},
        {"a size of 10 is 128", R"({"size":10})", "size", 128},
        {"a QR mode as text is 0", R"({"qrMode":"2"})", "qrMode", 0},
        {"corner 7 is 3", R"({"corner":7})", "corner", 3},
        {"a position of 20000 is 10000", R"({"positionX":20000})", "positionX", 10000},
        {"the LAN switch as a number is off", R"({"lanEnabled":1})", "lanEnabled", false},
        {"the LAN switch is read", R"({"lanEnabled":true})", "lanEnabled", true},
    };
    for (const Case& row : kCases) {
        FenkRemoteAccess access;
        access.restore(json(row.preferences));
        EXPECT_EQ(access.settings().value(QLatin1String(row.member)), row.want) << row.name;
    }
    FenkRemoteAccess access;
    access.restore(json(R"({"lanEnabled":true,"size":300,"name":"bar"})"));
    QSignalSpy changed(&access, &FenkRemoteAccess::changed);
    access.restore({});
    EXPECT_EQ(access.settings(), defaultAccess()) << "an empty object restores every default";
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(defaultAccess().size(), 9);
}

TEST(RemoteSettings, AReloadThatExposesTheServerIsAnnouncedWithThePort)
{
    const QJsonObject lan = json(R"({"lanEnabled":true})");
    const QJsonObject local = json(R"({"lanEnabled":false})");
    struct Case {
        const char* name;
        R before;
        R after;
        const char* want;
    };
    const Case kCases[] = {
        {"switched on, local only", {false, 8080, local}, {true, 8080, local},
         "Portable settings reloaded: remote queue server turned on for port 8080"},
        {"switched on and open to the network", {false, 8080, local}, {true, 9090, lan},
         "Portable settings reloaded: remote queue server opened to the local network on port 9090"},
        {"opened to the network while on", {true, 8080, local}, {true, 8080, lan},
         "Portable settings reloaded: remote queue server opened to the local network on port 8080"},
        {"opened to the network while off", {false, 8080, local}, {false, 8080, lan}, ""},
        {"already on and open, another port", {true, 8080, lan}, {true, 9090, lan}, ""},
        {"switched off", {true, 8080, lan}, {false, 8080, lan}, ""},
        {"closed to the network", {true, 8080, lan}, {true, 8080, local}, ""},
        {"nothing changed", {false, 8080, local}, {false, 8080, local}, ""},
    };
    for (const Case& row : kCases)
        EXPECT_EQ(fenkPortableRemoteExposureNotice(row.before, row.after), QString::fromLatin1(row.want)) << row.name;
}

// ---- In the operator state

TEST(RemoteSettingsInTheState, TheStartUpLoadSetsTheServerStatus)
{
    struct Case {
        const char* name;
        Stored stored;
        const char* status;
        int port;
    };
    const Case kCases[] = {
        {"enabled on port 8080", {{"remote/enabled", true}, {"remote/port", 8080}},
         "Remote queue server configured for port 8080", 8080},
        {"disabled", {{"remote/enabled", false}, {"remote/port", 8080}}, "Remote queue server stopped", 8080},
        {"nothing stored: the default port, stopped", {}, "Remote queue server stopped", 8080},
        {"a port of 0 is 1", {{"remote/enabled", true}, {"remote/port", 0}}, "Remote queue server configured for port 1", 1},
    };
    for (const Case& row : kCases) {
        FreshSettingsStore fresh;
        store(row.stored);
        FenkQtQuickOperatorState state;
        EXPECT_EQ(state.remoteQueueStatus(), QString::fromLatin1(row.status)) << row.name;
        EXPECT_EQ(state.remoteQueuePort(), row.port) << row.name;
    }
}

TEST(RemoteSettingsInTheState, StoredAccessThatIsNoObjectRestoresTheDefaults)
{
    store({{"remote/access", QByteArray("[true]")}});
    FenkQtQuickOperatorState state;
    auto* access = qobject_cast<FenkRemoteAccess*>(state.remoteAccess());
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->settings(), defaultAccess());
}

TEST(RemoteSettingsInTheState, EveryValueComesBackInASecondProcessFromTheDocumentAlone)
{
    const QJsonObject preferences = json(
        R"({"lanEnabled":true,"advertise":false,"name":"bar","qrMode":2,"corner":1,"size":300,"positionX":40,"positionY":50,"customPosition":true})");
    {
        FenkQtQuickOperatorState state;
        Access::remoteRequests(state).remoteQueueEnabled = true;
        Access::remoteRequests(state).remoteQueuePort = 8123;
        qobject_cast<FenkRemoteAccess*>(state.remoteAccess())->restore(preferences);
        ASSERT_TRUE(state.persistQtSettings(true));
    }
    QTemporaryDir otherStore;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, otherStore.path());
    bool ok = false;
    const QStringList printed = test::runSettingsChild("remote-print", ok, environment);
    ASSERT_TRUE(ok);
    EXPECT_EQ(printed, (QStringList{u"enabled=true"_s, u"port=8123"_s,
                                    u"access="_s + QString::fromUtf8(QJsonDocument(preferences).toJson(QJsonDocument::Compact))}));
    QSettings other(otherStore.filePath(u"Ostrand Digital/Fenk Karaoke.conf"_s), QSettings::IniFormat);
    EXPECT_EQ(other.value(u"remote/port"_s).toInt(), 8123) << "the second start stored the document's values";
}

// The server operations the operator state hands to the song-request server.
struct ServerSeam : FenkFeatureSeam {
    explicit ServerSeam(FenkQtQuickOperatorState& state) : state(state)
    {
        state.setFeatureSeam(FenkOperatorFeature::RemoteRequests, this);
    }
    ~ServerSeam() override { state.setFeatureSeam(FenkOperatorFeature::RemoteRequests, nullptr); }
    ServerSeam(const ServerSeam&) = delete;
    ServerSeam& operator=(const ServerSeam&) = delete;
    QVariant invoke(std::string_view operation, const QVariantList&) override
    {
        if (operation == "startRemoteQueue" || operation == "stopRemoteQueue")
            calls << QString::fromLatin1(operation.data(), static_cast<qsizetype>(operation.size()));
        return {};
    }
    FenkQtQuickOperatorState& state;
    QStringList calls;
};

TEST(RemoteSettingsInTheState, AReloadThatOpensTheServerToTheNetworkSaysSoWithThePort)
{
    struct Case {
        const char* name;
        bool enabledBefore;
        const char* remote;
        const char* want;
        QStringList calls;
    };
    const Case kCases[] = {
        {"the LAN switch turned on while the server runs", true,
         R"({"enabled":true,"port":8080,"access":{"lanEnabled":true}})",
         "Portable settings reloaded: remote queue server opened to the local network on port 8080",
         {u"startRemoteQueue"_s}},
        {"the server turned on", false, R"({"enabled":true,"port":8080,"access":{"lanEnabled":false}})",
         "Portable settings reloaded: remote queue server turned on for port 8080", {u"startRemoteQueue"_s}},
        {"the server turned off", true, R"({"enabled":false,"port":8080,"access":{"lanEnabled":false}})", nullptr,
         {u"stopRemoteQueue"_s}},
        {"the server's settings unchanged", false, R"({"enabled":false,"port":8080,"access":{}})", nullptr, {}},
    };
    for (const Case& row : kCases) {
        FreshSettingsStore fresh;
        store({{"remote/enabled", row.enabledBefore}, {"remote/port", 8080}});
        FenkQtQuickOperatorState state;
        ServerSeam server(state);
        ASSERT_TRUE(state.persistQtSettings(true)) << row.name;
        const int toasts = state.toastSerial();
        const QString path = qEnvironmentVariable("FENK_PORTABLE_SETTINGS_PATH");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << row.name;
        QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        root.insert(u"remote"_s, json(row.remote));
        QTest::qWait(20);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << row.name;
        file.write(QJsonDocument(root).toJson());
        file.close();
        if (row.want) {
            QTRY_COMPARE_WITH_TIMEOUT(state.status(), QString::fromLatin1(row.want), 10000);
            EXPECT_EQ(state.toastSerial(), toasts + 1) << row.name;
            EXPECT_EQ(state.toastMessage(), QString::fromLatin1(row.want)) << row.name;
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(state.status(), u"Portable settings reloaded"_s, 10000);
            EXPECT_EQ(state.toastSerial(), toasts) << row.name;
        }
        EXPECT_EQ(server.calls, row.calls) << row.name;
    }
}

// ---- Profile selection

TEST(ProfileSelectionSettings, TheVenueNameIsTrimmedAndCutAndOnlyObjectsReplaceTheRepositories)
{
    using P = FenkProfileSelectionSettingsState;
    struct Case {
        const char* name;
        Stored stored;
        std::function<QVariant(const P&)> field;
        QVariant want;
    };
    const auto venue = [](const P& s) { return QVariant(s.activeVenueName); };
    const auto repositories = [](const P& s) { return QVariant(s.sharedVenueRepositories); };
    const QString hundred = QString(50, u'a') + QString(50, u'b');
    const QJsonObject fallbackRepositories{{u"r1"_s, QJsonObject{{u"name"_s, u"Main"_s}}}};
    const Case kCases[] = {
        {"100 characters in blanks keep the first 80 after trimming",
         {{"profiles/activeVenueName", u"   "_s + hundred + u"  "_s}}, venue, hundred.left(80)},
        {"a short name is trimmed", {{"profiles/activeVenueName", u" Bar 9 "_s}}, venue, u"Bar 9"_s},
        {"repositories stored as an array keep the fallback's", {{"profiles/sharedVenueRepositories", QByteArray("[1]")}},
         repositories, fallbackRepositories},
        {"broken repositories keep the fallback's", {{"profiles/sharedVenueRepositories", QByteArray("{\"r2\":")}},
         repositories, fallbackRepositories},
        {"stored repositories replace the fallback's", {{"profiles/sharedVenueRepositories", QByteArray(R"({"r2":{}})")}},
         repositories, json(R"({"r2":{}})")},
        {"no selected id keeps the fallback's", {}, [](const P& s) { return QVariant(s.selectedId); }, u"default"_s},
    };
    P fallback;
    fallback.sharedVenueRepositories = fallbackRepositories;
    for (const Case& row : kCases) {
        store(row.stored);
        QSettings settings;
        EXPECT_EQ(row.field(fenkLoadProfileSelectionSettings(settings, fallback)), row.want) << row.name;
    }
    store({});
    const P state{u"dj-7"_s, u"venue-2"_s, u"Bar 9"_s, fallbackRepositories};
    {
        QSettings settings;
        fenkSaveProfileSelectionSettings(settings, state);
    }
    QSettings settings;
    EXPECT_EQ(settings.allKeys().size(), 4);
    const P back = fenkLoadProfileSelectionSettings(settings, P{});
    EXPECT_EQ(back.selectedId, state.selectedId);
    EXPECT_EQ(back.selectedVenueId, state.selectedVenueId);
    EXPECT_EQ(back.activeVenueName, state.activeVenueName);
    EXPECT_EQ(back.sharedVenueRepositories, state.sharedVenueRepositories);
}

// ---- Stored profiles

QByteArray profileList(int count, const char* extra = "")
{
    QByteArray list = "[";
    for (int i = 1; i <= count; ++i)
        list += (i > 1 ? "," : "") + QByteArray(R"({"id":"p)") + QByteArray::number(i) + R"(","settings":{})" + extra + "}";
    return list + "]";
}

QStringList idsOf(const QJsonArray& items)
{
    QStringList ids;
    for (const QJsonValue& item : items)
        ids << item.toObject().value(u"id"_s).toString();
    return ids;
}

TEST(ProfileItemsSettings, TheStoredListIsCappedFilteredAndLosesItsHashes)
{
    const QByteArray upper = QByteArray(64, 'A');
    struct Case {
        const char* name;
        QByteArray stored;
        QJsonArray current;
        QStringList ids;
        bool found;
        QJsonObject records;
    };
    const QJsonObject legacyA{{u"algorithm"_s, u"legacy-sha256"_s}, {u"hash"_s, QString(64, u'a')}};
    const QJsonObject unusable{{u"algorithm"_s, u"unusable-legacy-hash"_s}};
    QStringList fifty;
    for (int i = 1; i <= 50; ++i)
        fifty << u"p%1"_s.arg(i);
    const Case kCases[] = {
        {"60 stored profiles load 50", profileList(60), {}, fifty, true, {}},
        {"a third element that is a number stops the reading",
         R"([{"id":"a","settings":{}},{"id":"b","settings":{}},7,{"id":"c","settings":{}}])", {}, {u"a"_s, u"b"_s},
         true, {}},
        {"id default, an empty id and no settings object are skipped and reading goes on",
         R"([{"id":"default","settings":{}},{"id":"","settings":{}},{"id":"x"},{"id":"y","settings":[]},{"id":"z","settings":{}}])",
         {}, {u"z"_s}, true, {}},
        {"only skipped items: no stored profiles found", R"([{"id":"default","settings":{}},{"id":"x"}])", {}, {}, false,
         {}},
        {"the current list comes first and counts toward 50", profileList(60),
         QJsonArray{QJsonObject{{u"id"_s, u"mine"_s}}}, QStringList{u"mine"_s} + fifty.mid(0, 49), true, {}},
        {"64 upper-case digits become a lower-cased legacy record",
         R"([{"id":"p1","settings":{},"passwordHash":")" + upper + R"("}])", {}, {u"p1"_s}, true,
         QJsonObject{{u"p1"_s, legacyA}}},
        {"63 digits keep the profile locked", R"([{"id":"p1","settings":{},"passwordHash":")" + upper.left(63) + R"("}])",
         {}, {u"p1"_s}, true, QJsonObject{{u"p1"_s, unusable}}},
        {"a hash with blanks keeps the profile locked",
         R"([{"id":"p1","settings":{},"passwordHash":" )" + upper + R"("}])", {}, {u"p1"_s}, true,
         QJsonObject{{u"p1"_s, unusable}}},
        {"an empty hash is no password", R"([{"id":"p1","settings":{},"passwordHash":""}])", {}, {u"p1"_s}, true, {}},
        {"a later item with the same id replaces the record",
         R"([{"id":"p1","settings":{},"passwordHash":"x"},{"id":"p1","settings":{},"passwordHash":")" + upper + R"("}])",
         {}, {u"p1"_s, u"p1"_s}, true, QJsonObject{{u"p1"_s, legacyA}}},
        {"a list that does not parse leaves the current one", "[{", QJsonArray{QJsonObject{{u"id"_s, u"mine"_s}}},
         {u"mine"_s}, false, {}},
        {"an object instead of a list leaves the current one", R"({"id":"p1","settings":{}})", {}, {}, false, {}},
    };
    for (const Case& row : kCases) {
        store({{"profiles/items", row.stored}});
        QSettings settings;
        const FenkProfileItemsSettingsState got = fenkLoadProfileItemsSettings(settings, row.current);
        EXPECT_EQ(idsOf(got.items), row.ids) << row.name;
        EXPECT_EQ(got.storedProfilesFound, row.found) << row.name;
        EXPECT_EQ(got.legacyPasswordRecords, row.records) << row.name;
        for (const QJsonValue& item : got.items)
            EXPECT_FALSE(item.toObject().contains(u"passwordHash"_s)) << row.name;
    }
}

TEST(ProfileItemsSettings, SavingKeepsObjectsWithoutHashesAndTheMarkerIsWrittenOnce)
{
    store({});
    const QJsonArray items{QJsonObject{{u"id"_s, u"p1"_s}, {u"passwordHash"_s, QString(64, u'a')}}, 5,
                           QJsonObject{{u"id"_s, u"p2"_s}, {u"settings"_s, QJsonObject{}}}};
    {
        QSettings settings;
        fenkSaveProfileItemsSettings(settings, items);
        EXPECT_FALSE(fenkLoadProfileSecurityInitializedSetting(settings));
        fenkSaveProfileSecurityInitializedSetting(settings);
    }
    QSettings settings;
    EXPECT_EQ(settings.value(u"profiles/items"_s).toByteArray(), QByteArray(R"([{"id":"p1"},{"id":"p2","settings":{}}])"));
    EXPECT_TRUE(fenkLoadProfileSecurityInitializedSetting(settings));
    const test::StoreFile first = test::storeFile();
    EXPECT_TRUE(test::saveAgainLeavesTheStore(
        [](QSettings& settings) { fenkSaveProfileSecurityInitializedSetting(settings); }))
        << "a marker already set is not written again";
    EXPECT_EQ(test::storeFile().bytes, first.bytes);
}

// ---- Updates

TEST(UpdateSettings, TheChannelIsPrivateOrStable)
{
    struct Case {
        const char* name;
        Stored stored;
        bool enabled;
        const char* channel;
    };
    const Case kCases[] = {
        {"Private in mixed case is private", {{"updates/channel", u"Private"_s}}, false, "private"},
        {"a leading blank gives stable", {{"updates/channel", u" private"_s}}, false, "stable"},
        {"another word gives stable", {{"updates/channel", u"beta"_s}}, false, "stable"},
        {"nothing stored: stable with updates off", {}, false, "stable"},
        {"updates switched on", {{"updates/enabled", true}}, true, "stable"},
    };
    for (const Case& row : kCases) {
        store(row.stored);
        QSettings settings;
        const FenkUpdateSettingsState got = fenkLoadUpdateSettings(settings);
        EXPECT_EQ(got.enabled, row.enabled) << row.name;
        EXPECT_EQ(got.channel, QString::fromLatin1(row.channel)) << row.name;
    }
    store({});
    {
        QSettings settings;
        fenkSaveUpdateSettings(settings, {true, u"private"_s});
    }
    QSettings settings;
    EXPECT_EQ(settings.allKeys(), (QStringList{u"updates/channel"_s, u"updates/enabled"_s}));
    const FenkUpdateSettingsState back = fenkLoadUpdateSettings(settings);
    EXPECT_TRUE(back.enabled);
    EXPECT_EQ(back.channel, u"private"_s);
}

} // namespace
} // namespace fenk::qtquick
