// Each dialog the operator window hosts, created on its own against the real
// operator state on Qt's offscreen platform: it opens on its flag with the
// title the window system shows, its dismissal clears the flag, and a
// picture of it is saved for the eye.
#include "platform/qt-quick/layout_model.h"
#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/update_controller.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/wait_for.h"

#include "core/api/fenk_api.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(FenkQtQuickPlugin)

namespace fenk::qtquick {
namespace {

using Access = FenkOperatorStateTestAccess;
using namespace Qt::Literals::StringLiterals;
using testing::settle;
using testing::waitFor;

// The names the program entry sets; the theme library keeps its settings
// group under them.
[[maybe_unused]] const bool kNamed = [] {
    QCoreApplication::setOrganizationName(u"Ostrand Digital"_s);
    QCoreApplication::setOrganizationDomain(u"ostrand.digital"_s);
    QCoreApplication::setApplicationName(u"Fenk Karaoke"_s);
    return true;
}();

struct Scene {
    FenkQtQuickLayoutModel layout;
    FenkQtQuickOperatorState state;
    FenkUpdateController updates;
    QQmlEngine engine;

    Scene()
    {
        engine.addImportPath(u"qrc:/qt/qml"_s);
        engine.rootContext()->setContextProperty(u"layout"_s, &layout);
        engine.rootContext()->setContextProperty(u"operatorState"_s, &state);
        engine.rootContext()->setContextProperty(u"updates"_s, &updates);
        engine.rootContext()->setContextProperty(u"uiSmokeMode"_s, false);
    }

    // Null, with the engine's errors in the test's output, when the
    // document does not load.
    std::unique_ptr<QObject> create(const QByteArray& document)
    {
        QQmlComponent component(&engine);
        component.setData(document, QUrl(u"qrc:/hosted-dialogs-test.qml"_s));
        std::unique_ptr<QObject> object(component.create());
        if (!object)
            ADD_FAILURE() << component.errorString().toStdString();
        return object;
    }

    QObject* library() { return state.property("library").value<QObject*>(); }
};

QString pictureFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + u"/hosted-dialogs"_s;
    QDir().mkpath(folder);
    return folder;
}

// More than a few colours: the window drew its content, not a blank canvas.
int colourCount(const QImage& picture)
{
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            colours.insert(picture.pixel(x, y));
    return static_cast<int>(colours.size());
}

void invoke(QObject* target, const char* method)
{
    ASSERT_NE(target, nullptr) << method;
    ASSERT_TRUE(QMetaObject::invokeMethod(target, method)) << method;
}

TEST(HostedDialogs, EachOpensOnItsFlagWithItsTitleAndItsDismissalClearsTheFlag)
{
    using S = FenkQtQuickOperatorState;
    struct Case {
        const char* component;
        const char* title;
        const char* objectName;
        std::function<void(Scene&)> show;
        std::function<bool(Scene&)> flag;
    };
    const auto call = [](void (S::*method)()) { return [method](Scene& s) { (s.state.*method)(); }; };
    const auto read = [](bool (S::*getter)() const) { return [getter](Scene& s) { return (s.state.*getter)(); }; };
    const Case kCases[] = {
        {"LibraryDialog", "Fenk Library", "", [](Scene& s) { invoke(s.library(), "showDialog"); },
         [](Scene& s) { return s.library()->property("dialogVisible").toBool(); }},
        {"MediaPreflightDialog", "Fenk Media Preflight", "", [](Scene& s) { invoke(s.library(), "showPreflightIssues"); },
         [](Scene& s) { return s.library()->property("preflightIssuesVisible").toBool(); }},
        {"FileEditorDialog", "Fenk MP3 Tag Editor", "", call(&S::showFileEditor), read(&S::fileEditorVisible)},
        {"HistoryDialog", "Fenk History", "", call(&S::showHistoryDialog), read(&S::historyDialogVisible)},
        {"RemoteQueuePanel", "Fenk Remote Queue", "remotePolishWindow", call(&S::showRemoteQueue),
         read(&S::remoteQueueVisible)},
        {"RemoteSingerManagementDialog", "Fenk Manage Singers", "remoteSingerManagementDialog",
         call(&S::showRemoteSingerManagement), read(&S::remoteSingerManagementVisible)},
        {"AuditAdminPanel", "Session History", "auditAdminPanel",
         [](Scene& s) {
             s.state.showAuditAdmin();
             s.state.unlockAuditAdmin(QString());
         },
         read(&S::auditAdminVisible)},
        {"DJProfilesDialog", "Fenk Profiles", "", call(&S::showProfilesDialog), read(&S::profilesDialogVisible)},
        {"DiagnosticsPanel", "Fenk Diagnostics", "", call(&S::showDiagnostics), read(&S::diagnosticsVisible)},
        {"SessionManagementDialog", "Session Properties", "", call(&S::showSessionDialog), read(&S::sessionDialogVisible)},
        {"StatisticsDialog", "Fenk Statistics", "", call(&S::showStatisticsDialog), read(&S::statisticsDialogVisible)},
        {"AboutDialog", "About Fenk Karaoke", "", call(&S::showAboutDialog), read(&S::aboutDialogVisible)},
    };
    for (const Case& row : kCases) {
        Scene scene;
        Access::remoteRequests(scene.state).remoteQueueRequestRows = {
            QVariantMap{{u"id"_s, u"r1"_s}, {u"state"_s, u"pending"_s}, {u"singer"_s, u"Ann"_s},
                        {u"title"_s, u"Crimson Tide"_s}, {u"artist"_s, u"The Brass"_s}, {u"canAdd"_s, false}}};
        const std::unique_ptr<QObject> object =
            scene.create("import FenkQtQuick\n" + QByteArray(row.component) + " {}\n");
        auto* window = qobject_cast<QQuickWindow*>(object.get());
        ASSERT_NE(window, nullptr) << row.component;
        settle(10);
        EXPECT_FALSE(window->isVisible()) << row.component << ": shown before its flag";
        EXPECT_EQ(window->title(), QString::fromUtf8(row.title)) << row.component;
        if (*row.objectName) {
            EXPECT_EQ(window->objectName(), QString::fromUtf8(row.objectName)) << row.component;
        }
        row.show(scene);
        ASSERT_TRUE(row.flag(scene)) << row.component;
        ASSERT_TRUE(waitFor([&] { return window->isVisible(); })) << row.component << ": its flag did not show it";
        settle(10);
        const QImage picture = window->grabWindow();
        EXPECT_GT(colourCount(picture), 8) << row.component << ": a blank window";
        picture.save(pictureFolder() + u"/"_s + QString::fromLatin1(row.component) + u".png"_s);
        invoke(window, "dismissRequested");
        EXPECT_FALSE(row.flag(scene)) << row.component << ": dismissal left the flag set";
        EXPECT_TRUE(waitFor([&] { return !window->isVisible(); })) << row.component;
    }
}

TEST(HostedDialogs, TheWindowsThatHideThemselvesReopenAfterAnyClose)
{
    struct Case {
        const char* component;
        const char* title;
        const char* open;
    };
    const Case kCases[] = {
        {"DJVenuesDialog", "Fenk Venues", "showVenues()"},
        {"HelpDialog", "Fenk Help", "showTopic(3, 7)"},
        {"HelpSearchDialog", "Search Help", "openWithQuery(\"volume\")"},
    };
    for (const Case& row : kCases) {
        Scene scene;
        const std::unique_ptr<QObject> object = scene.create(
            "import QtQuick\nimport FenkQtQuick\n" + QByteArray(row.component) + " {\n function openIt() { " +
            row.open + " }\n}\n");
        auto* window = qobject_cast<QQuickWindow*>(object.get());
        ASSERT_NE(window, nullptr) << row.component;
        EXPECT_EQ(window->title(), QString::fromUtf8(row.title)) << row.component;
        EXPECT_FALSE(window->isVisible()) << row.component;
        for (int round = 0; round < 2; ++round) {
            invoke(window, "openIt");
            ASSERT_TRUE(waitFor([&] { return window->isVisible(); })) << row.component << " round " << round;
            settle(10);
            if (round == 0) {
                window->grabWindow().save(pictureFolder() + u"/"_s + QString::fromLatin1(row.component) + u".png"_s);
                invoke(window, "dismissRequested");
            } else {
                window->close();
            }
            EXPECT_TRUE(waitFor([&] { return !window->isVisible(); })) << row.component << " round " << round;
        }
    }
}

TEST(HostedDialogs, TheVenuesDialogSelectsTheActiveVenueElseTheFirst)
{
    Scene scene;
    const std::unique_ptr<QObject> object = scene.create("import FenkQtQuick\nDJVenuesDialog {}\n");
    ASSERT_NE(object, nullptr);
    Access::profiles(scene.state).activeDJVenueRows = {
        QVariantMap{{u"name"_s, u"Dock"_s}, {u"isSelected"_s, false}, {u"singerCount"_s, 3}},
        QVariantMap{{u"name"_s, u"Blue Room"_s}, {u"isSelected"_s, true}, {u"singerCount"_s, 9}}};
    invoke(object.get(), "showVenues");
    EXPECT_EQ(object->property("selectedVenueIndex").toInt(), 1);
    Access::profiles(scene.state).activeDJVenueRows = {
        QVariantMap{{u"name"_s, u"Dock"_s}, {u"isSelected"_s, false}, {u"singerCount"_s, 3}}};
    invoke(object.get(), "showVenues");
    EXPECT_EQ(object->property("selectedVenueIndex").toInt(), 0);
    Access::profiles(scene.state).activeDJVenueRows = {};
    invoke(object.get(), "showVenues");
    EXPECT_EQ(object->property("selectedVenueIndex").toInt(), -1);
}

TEST(HostedDialogs, TheRecordingDialogWaitsForItsControllerAndTheAudienceRefusesToClose)
{
    Scene scene;
    const std::unique_ptr<QObject> recording = scene.create("import FenkQtQuick\nRecordingDialog {}\n");
    auto* recordingWindow = qobject_cast<QQuickWindow*>(recording.get());
    ASSERT_NE(recordingWindow, nullptr);
    EXPECT_EQ(recordingWindow->title(), u"Fenk Recording"_s);
    EXPECT_EQ(recordingWindow->objectName(), u"recordingWindow"_s);
    settle(10);
    EXPECT_FALSE(recordingWindow->isVisible()) << "no recording controller, no dialog";

    const std::unique_ptr<QObject> audience = scene.create("import FenkQtQuick\nAudienceWindow {}\n");
    auto* audienceWindow = qobject_cast<QQuickWindow*>(audience.get());
    ASSERT_NE(audienceWindow, nullptr);
    EXPECT_EQ(audienceWindow->title(), u"Fenk Audience"_s);
    settle(10);
    EXPECT_FALSE(audienceWindow->isVisible()) << "hidden until asked";
    Access::audience(scene.state).audienceVisible = true;
    emit scene.state.changed();
    ASSERT_TRUE(waitFor([&] { return audienceWindow->isVisible(); }));
    audienceWindow->close();
    settle(10);
    EXPECT_TRUE(audienceWindow->isVisible()) << "a close request is refused";
}

TEST(HostedDialogs, TheUpdateReviewOpensOnRequestClosesAndAsksForItsSettings)
{
    Scene scene;
    const std::unique_ptr<QObject> object = scene.create(
        "import QtQuick\nimport FenkQtQuick\nWindow {\n width: 900; height: 600; visible: true\n"
        " color: operatorState.canvasColor\n property alias review: review\n UpdateReviewDialog { id: review }\n}\n");
    auto* window = qobject_cast<QQuickWindow*>(object.get());
    ASSERT_NE(window, nullptr);
    auto* review = object->property("review").value<QObject*>();
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->objectName(), u"updateReviewWindow"_s);
    EXPECT_FALSE(review->property("visible").toBool());
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QObject::connect(&scene.updates, &FenkUpdateController::reviewRequested, review,
                     [review] { QMetaObject::invokeMethod(review, "open"); });
    scene.updates.openReview();
    ASSERT_TRUE(waitFor([&] { return review->property("visible").toBool(); }));
    ASSERT_TRUE(waitFor([&] { return review->property("opacity").toDouble() >= 1.0; }));
    settle(10);
    window->grabWindow().save(pictureFolder() + u"/UpdateReviewDialog.png"_s);
    QSignalSpy settings(review, SIGNAL(settingsRequested()));
    auto* settingsButton = window->contentItem()->findChild<QQuickItem*>(u"updateSettingsButton"_s);
    auto* closeButton = window->contentItem()->findChild<QQuickItem*>(u"updateReviewCloseButton"_s);
    if (!settingsButton || !closeButton) {
        QObject* popupItem = review->property("contentItem").value<QObject*>();
        ASSERT_NE(popupItem, nullptr);
        settingsButton = popupItem->findChild<QQuickItem*>(u"updateSettingsButton"_s);
        closeButton = popupItem->findChild<QQuickItem*>(u"updateReviewCloseButton"_s);
    }
    ASSERT_TRUE(settingsButton && closeButton);
    invoke(settingsButton, "clicked");
    EXPECT_EQ(settings.count(), 1);
    EXPECT_TRUE(review->property("visible").toBool()) << "the main window hides it before opening Settings";
    invoke(closeButton, "clicked");
    EXPECT_TRUE(waitFor([&] { return !review->property("visible").toBool(); })) << "Close closes it";
}

TEST(HostedDialogs, HelpTipsAndTheIdentityPanel)
{
    Scene scene;
    const std::unique_ptr<QObject> tips = scene.create(
        "import QtQuick\nimport FenkQtQuick\nQtObject {\n"
        " property string rotation: FenkHelpLibrary.tip(\"rotationStatus\")\n"
        " property string volume: FenkHelpLibrary.tip(\"appMasterVolume\")\n"
        " property string none: FenkHelpLibrary.tip(\"noSuchTip\")\n}\n");
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->property("rotation").toString(), u"See singer count, queued songs, and the rotation duration."_s);
    EXPECT_EQ(tips->property("volume").toString(), u"Control the overall Fenk output level before it reaches the room."_s);
    EXPECT_EQ(tips->property("none").toString(), QString());

    const std::unique_ptr<QObject> object = scene.create(
        "import QtQuick\nimport FenkQtQuick\nWindow {\n width: 620; height: 200; visible: true; color: \"#202020\"\n"
        " property alias panel: panel\n FenkIdentityPanel { id: panel; x: 20; y: 20; width: 580\n"
        "  appVersion: \"1.3.6\"; appReleaseDate: \"2026-12-01\"; showProgress: true; progress: 1.7\n"
        "  stage: \"Loading the library\" }\n}\n");
    auto* window = qobject_cast<QQuickWindow*>(object.get());
    ASSERT_NE(window, nullptr);
    auto* panel = object->property("panel").value<QQuickItem*>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(waitFor([&] { return window->isExposed(); }));
    settle(10);
    QTest::qWait(400);
    auto* track = panel->findChild<QQuickItem*>(u"identityProgressTrack"_s);
    auto* fill = panel->findChild<QQuickItem*>(u"identityProgressFill"_s);
    ASSERT_TRUE(track && fill);
    EXPECT_DOUBLE_EQ(fill->width(), track->width()) << "progress is clamped to 1";
    EXPECT_EQ(panel->property("radius").toDouble(), 8.0);
    window->grabWindow().save(pictureFolder() + u"/FenkIdentityPanel.png"_s);
    panel->setProperty("appVersion", QString());
    settle(10);
    EXPECT_FALSE(panel->findChild<QQuickItem*>(u"identityVersion"_s)->isVisible());
}

TEST(HostedDialogs, TheLibraryDialogListsThePageOfTheLibrary)
{
    Scene scene;
    fenk_core* core = Access::core(scene.state);
    ASSERT_NE(core, nullptr);
    for (const char* path : {"/m/The Brass - Crimson Tide.mp3", "/m/Ann Lee - Harbour Lights.mp3"})
        ASSERT_GT(fenk_add_song_with_provider(core, path, "", "", "", nullptr), 0);
    const std::unique_ptr<QObject> object = scene.create("import FenkQtQuick\nLibraryDialog {}\n");
    auto* window = qobject_cast<QQuickWindow*>(object.get());
    ASSERT_NE(window, nullptr);
    invoke(scene.library(), "showDialog");
    ASSERT_TRUE(waitFor([&] { return window->isVisible(); }));
    auto* list = window->findChild<QQuickItem*>(u"libraryResultList"_s);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(waitFor([&] { return list->property("count").toInt() == 2; })) << list->property("count").toInt();
    auto* pageText = window->findChild<QQuickItem*>(u"libraryPageText"_s);
    ASSERT_NE(pageText, nullptr);
    EXPECT_EQ(pageText->property("text").toString(), u"Page 1 of 1"_s);
    settle(10);
    window->grabWindow().save(pictureFolder() + u"/LibraryDialog-songs.png"_s);
}

TEST(HostedDialogs, TheAboutDialogIsFramelessAndCentredOnItsWindow)
{
    Scene scene;
    const std::unique_ptr<QObject> object = scene.create(
        "import QtQuick\nimport FenkQtQuick\nWindow {\n id: owner; x: 100; y: 50; width: 1000; height: 800\n"
        " visible: true\n property alias about: about\n AboutDialog { id: about; transientParent: owner }\n}\n");
    ASSERT_NE(object, nullptr);
    auto* about = object->property("about").value<QQuickWindow*>();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->flags().testFlag(Qt::FramelessWindowHint));
    scene.state.showAboutDialog();
    ASSERT_TRUE(waitFor([&] { return about->isVisible(); }));
    // Halves round up, as the window rounds them.
    const int wantX = 100 + static_cast<int>(std::lround((1000 - about->width()) / 2.0));
    const int wantY = 50 + static_cast<int>(std::lround((800 - about->height()) / 2.0));
    EXPECT_TRUE(waitFor([&] { return about->x() == wantX && about->y() == wantY; }))
        << about->x() << "," << about->y() << " wanted " << wantX << "," << wantY;
}

TEST(HostedDialogs, TheVenueSingerDrawerSlidesOpenFiltersItsSingersAndCloses)
{
    Scene scene;
    Access::remoteRequests(scene.state).remoteSingerRows = {
        QVariantMap{{u"name"_s, u"Ann"_s}, {u"venueRegular"_s, true}, {u"tags"_s, u"alto, duet"_s}},
        QVariantMap{{u"name"_s, u"Bob"_s}, {u"venueRegular"_s, false}, {u"tags"_s, u"bass"_s}},
        QVariantMap{{u"name"_s, u"Cy"_s}, {u"venueRegular"_s, true}, {u"tags"_s, u"bass"_s}}};
    const std::unique_ptr<QObject> object = scene.create(
        "import QtQuick\nimport FenkQtQuick\nWindow {\n width: 800; height: 600; visible: true\n"
        " property alias drawer: drawer\n VenueSingerDrawer { id: drawer }\n}\n");
    ASSERT_NE(object, nullptr);
    auto* drawer = object->property("drawer").value<QQuickItem*>();
    ASSERT_NE(drawer, nullptr);
    EXPECT_EQ(drawer->width(), 0.0);
    EXPECT_TRUE(waitFor([&] { return drawer->height() == 600.0; })) << "as tall as its parent";
    EXPECT_TRUE(drawer->clip());
    drawer->setProperty("open", true);
    ASSERT_TRUE(waitFor([&] { return drawer->width() == 320.0; })) << "it slides to 320";
    auto* list = drawer->findChild<QQuickItem*>(u"venueSingerList"_s);
    ASSERT_NE(list, nullptr);
    struct Filter {
        const char* name;
        bool regularsOnly;
        const char* search;
        const char* tag;
        int want;
    };
    const Filter kFilters[] = {
        {"regulars at start", true, "", "", 2},
        {"all singers", false, "", "", 3},
        {"a tag filter", false, "", "bass", 2},
        {"a search in the tags", false, "duet", "", 1},
        {"a search in the names among the regulars", true, "c", "", 1},
    };
    for (const Filter& row : kFilters) {
        drawer->setProperty("regularsOnly", row.regularsOnly);
        drawer->setProperty("searchText", QString::fromUtf8(row.search));
        drawer->setProperty("tagFilter", QString::fromUtf8(row.tag));
        settle(10);
        EXPECT_EQ(list->property("count").toInt(), row.want) << row.name;
    }
    QSignalSpy closed(drawer, SIGNAL(closeRequested()));
    invoke(drawer->findChild<QQuickItem*>(u"venueSingerDrawerClose"_s), "clicked");
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(drawer->property("open").toBool());
    EXPECT_TRUE(waitFor([&] { return drawer->width() == 0.0; }));
}

} // namespace
} // namespace fenk::qtquick
