// The assist row and the status strip in the operator window as the
// application object loads it, and the top transport bar in a scene of its
// own, on Qt's offscreen platform: ad slots coming and going, the hotbar's
// keys, presses and drags on the volume bar, the level meter and the seek
// slider, all through the window.
#include "platform/qt-quick/layout_model.h"
#include "platform/qt-quick/qtquick_app.h"
#include "platform/qt-quick/tests/program_settings.h"
#include "platform/qt-quick/tests/audio_processor_test_access.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/scene_items.h"
#include "platform/qt-quick/tests/wait_for.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::PortableDocument;
using testing::skipProfileGate;
using testing::waitFor;
using testing::settle;
using testing::findItem;
using testing::item;
using testing::centreOf;

QString artifactPath(const QString& name)
{
    const QString folder = QCoreApplication::applicationDirPath() + u"/test-artifacts/assist-row"_s;
    QDir().mkpath(folder);
    return folder + u'/' + name;
}

struct LoadedWindow {
    PortableDocument portable;
    const bool gatePassed = (skipProfileGate(), true);
    FenkQtQuickApp app{false};
    QQuickWindow* window = nullptr;

    bool load()
    {
        if (!app.load())
            return false;
        window = qobject_cast<QQuickWindow*>(app.rootObject());
        if (window == nullptr || !waitFor([&] { return window->isVisible(); }))
            return false;
        settle();
        return true;
    }

    FenkQtQuickOperatorState& state() { return *app.operatorState(); }

    void setAdSlots(const QStringList& times)
    {
        QVariantList adSlots;
        for (const QString& time : times)
            adSlots.append(QVariantMap{{u"time"_s, time}});
        FenkOperatorStateTestAccess::scheduledAds(state()).upcomingAudienceAdSlots = adSlots;
        emit state().upcomingAudienceAdSlotsChanged();
    }
};

TEST(AssistRowScene, TheTonightBarSlidesInWithAnAdSlotAndAwayAfterTheLast)
{
    LoadedWindow w;
    ASSERT_TRUE(w.load());
    QQuickItem* host = item(w.window, u"tonightBar"_s);
    QQuickItem* bar = item(w.window, u"tonightBarContent"_s);
    QQuickItem* nextAd = item(w.window, u"tonightBarNextAd"_s);
    ASSERT_TRUE(host && bar && nextAd);
    EXPECT_EQ(w.window->property("assistBarMode").toString(), u"tonight"_s);
    EXPECT_EQ(host->height(), 0) << "no ad slot, no row";
    EXPECT_FALSE(host->isVisible());

    w.setAdSlots({u"21:30"_s, u"22:15"_s});
    // Part way in, the host is between nothing and the bar's height.
    QTest::qWait(90);
    const double partWay = host->height();
    ASSERT_TRUE(waitFor([&] { return host->height() == bar->implicitHeight(); }));
    EXPECT_GT(partWay, 0);
    EXPECT_LT(partWay, bar->implicitHeight()) << "the height animates";
    EXPECT_GE(bar->implicitHeight(), 42);
    EXPECT_TRUE(bar->property("displayActive").toBool());
    ASSERT_TRUE(waitFor([&] { return bar->opacity() == 1 && bar->property("slideOffset").toDouble() == 0; }));
    EXPECT_TRUE(nextAd->isVisible());
    EXPECT_EQ(nextAd->property("text").toString(), u"Next Ad · 21:30"_s);
    w.window->grabWindow().save(artifactPath(u"tonight-bar.png"_s));

    // The cycle key steps the row to the hotbar and the bar leaves at once.
    QQuickItem* cycle = item(w.window, u"tonightBarCycle"_s);
    ASSERT_NE(cycle, nullptr);
    QTest::mouseClick(w.window, Qt::LeftButton, Qt::NoModifier, centreOf(cycle));
    ASSERT_TRUE(waitFor([&] { return w.window->property("assistBarMode").toString() == u"hotkeys"_s; }));
    EXPECT_TRUE(w.state().functionKeyHotbarVisible());
    EXPECT_FALSE(bar->property("displayActive").toBool());
    // Hidden, it takes no room in the workspace column.
    ASSERT_TRUE(waitFor([&] { return host->property("shownHeight").toDouble() == 0 && !host->isVisible(); }));
    QMetaObject::invokeMethod(w.window, "cycleAssistBar");
    QMetaObject::invokeMethod(w.window, "cycleAssistBar");
    ASSERT_EQ(w.window->property("assistBarMode").toString(), u"tonight"_s);
    ASSERT_TRUE(waitFor([&] { return host->height() == bar->implicitHeight(); })) << "back with the slot";

    w.setAdSlots({});
    ASSERT_TRUE(waitFor([&] { return host->property("shownHeight").toDouble() == 0 && !host->isVisible(); }));
    EXPECT_FALSE(bar->property("displayActive").toBool());
}

TEST(AssistRowScene, TheHotbarShowsTheTwelveDefaultKeysAndFollowsTheFlag)
{
    LoadedWindow w;
    ASSERT_TRUE(w.load());
    QQuickItem* hotbar = item(w.window, u"functionKeyHotbar"_s);
    ASSERT_NE(hotbar, nullptr);
    EXPECT_FALSE(hotbar->isVisible());

    // The setting's flag turned on in "tonight" shows the hotbar at once.
    w.state().setFunctionKeyHotbarVisible(true);
    ASSERT_TRUE(waitFor([&] { return w.window->property("assistBarMode").toString() == u"hotkeys"_s; }));
    ASSERT_TRUE(waitFor([&] { return hotbar->isVisible() && hotbar->height() >= 34; }));
    const QVariantList rows = w.state().functionKeyHotbarRows();
    ASSERT_EQ(rows.size(), 12);
    EXPECT_EQ(rows.first().toMap().value(u"label"_s).toString(), u"F1 ^^ Singer"_s);
    EXPECT_EQ(rows.last().toMap().value(u"label"_s).toString(), u"F12 Settings"_s);
    for (const QVariant& row : rows) {
        const QString id = row.toMap().value(u"id"_s).toString();
        QQuickItem* key = item(w.window, u"hotbarAction_"_s + id);
        ASSERT_NE(key, nullptr) << id.toStdString();
        EXPECT_TRUE(key->isVisible()) << id.toStdString();
        EXPECT_GE(key->width(), 88) << id.toStdString();
        bool labelled = false;
        for (QQuickItem* child : key->childItems())
            labelled = labelled || child->property("text").toString() == row.toMap().value(u"label"_s).toString();
        EXPECT_TRUE(labelled) << id.toStdString();
    }
    w.window->grabWindow().save(artifactPath(u"function-key-hotbar.png"_s));

    // The hide key in "hotkeys" hides the row and clears the flag.
    QQuickItem* close = item(w.window, u"hotbarClose"_s);
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(w.window, Qt::LeftButton, Qt::NoModifier, centreOf(close));
    ASSERT_TRUE(waitFor([&] { return w.window->property("assistBarMode").toString() == u"hidden"_s; }));
    EXPECT_FALSE(w.state().functionKeyHotbarVisible());
    EXPECT_FALSE(hotbar->isVisible());

    // The flag turned off while the hotbar shows hides the row.
    QMetaObject::invokeMethod(w.window, "cycleAssistBar");
    QMetaObject::invokeMethod(w.window, "cycleAssistBar");
    ASSERT_EQ(w.window->property("assistBarMode").toString(), u"hotkeys"_s);
    w.state().setFunctionKeyHotbarVisible(false);
    EXPECT_TRUE(waitFor([&] { return w.window->property("assistBarMode").toString() == u"hidden"_s; }));
}

TEST(AssistRowScene, AHotbarKeyTakesTheFocusFromATextFieldBeforeItsAction)
{
    LoadedWindow w;
    ASSERT_TRUE(w.load());
    w.state().setFunctionKeyHotbarVisible(true);
    QQuickItem* scroller = item(w.window, u"functionKeyHotbarScroller"_s);
    ASSERT_NE(scroller, nullptr);
    ASSERT_TRUE(waitFor([&] { return w.window->property("hotkeyBarVisible").toBool() && scroller->width() > 600; }));
    settle();
    QQuickItem* workspace = item(w.window, u"operatorWorkspace"_s);
    QQuickItem* key = nullptr;
    for (const QVariant& row : w.state().functionKeyHotbarRows()) {
        if (row.toMap().value(u"key"_s).toString() == u"F4"_s)
            key = item(w.window, u"hotbarAction_"_s + row.toMap().value(u"id"_s).toString());
    }
    ASSERT_TRUE(workspace && key);
    // The add-singer field holds the typing focus, where F4 alone is typing.
    QMetaObject::invokeMethod(item(w.window, u"singersPanel"_s), "showAddEntry");
    QQuickItem* field = item(w.window, u"addSingerField"_s);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(waitFor([&] { return field->hasActiveFocus(); }));
    QTest::mouseClick(w.window, Qt::LeftButton, Qt::NoModifier, centreOf(key));
    settle();
    EXPECT_TRUE(workspace->hasActiveFocus()) << "the workspace column has the focus again";
    EXPECT_FALSE(field->hasActiveFocus());
}

TEST(AssistRowScene, TheNextAdButtonOpensTheAdCardsInSettings)
{
    LoadedWindow w;
    ASSERT_TRUE(w.load());
    w.setAdSlots({u"21:30"_s});
    QQuickItem* nextAd = item(w.window, u"tonightBarNextAd"_s);
    QQuickItem* workspace = item(w.window, u"operatorWorkspace"_s);
    ASSERT_TRUE(nextAd && workspace);
    ASSERT_TRUE(waitFor([&] { return nextAd->isVisible() && nextAd->width() > 0
                                     && item(w.window, u"tonightBar"_s)->height() >= 42; }));
    settle();
    QTest::mouseClick(w.window, Qt::LeftButton, Qt::NoModifier, centreOf(nextAd));
    settle();
    EXPECT_TRUE(w.state().settingsDialogVisible());
    QQuickWindow* settings = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->objectName() == u"settingsWindow"_s)
                settings = qobject_cast<QQuickWindow*>(window);
        }
        return settings != nullptr && settings->isVisible()
               && settings->property("searchText").toString() == u"ad cards"_s;
    })) << "Settings opens with the search seeded";
    EXPECT_EQ(w.state().settingsPaneIndex(), 13);
    EXPECT_EQ(settings->title(), u"Fenk Settings - Ads"_s);
    EXPECT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == settings; }));
}

TEST(StatusStripScene, PressesAndDragsSetTheAppVolumeAndTheReleaseSavesOnce)
{
    LoadedWindow w;
    ASSERT_TRUE(w.load());
    QQuickItem* strip = item(w.window, u"bottomStatusStrip"_s);
    QQuickItem* bar = item(w.window, u"appVolumeBar"_s);
    QQuickItem* handle = item(w.window, u"appVolumeHandle"_s);
    QQuickItem* label = item(w.window, u"appVolumeLabel"_s);
    QQuickItem* summary = item(w.window, u"rotationSummary"_s);
    ASSERT_TRUE(strip && bar && handle && label && summary);
    EXPECT_GE(strip->height(), 37);
    EXPECT_EQ(bar->height(), 30);
    EXPECT_EQ(summary->property("text").toString(), u"0 singers  0 songs  00:00:00"_s);

    const QPointF origin = bar->mapToScene(QPointF(0, bar->height() / 2));
    const auto at = [&](double x) { return QPoint(qRound(origin.x() + x), qRound(origin.y())); };
    const double width = bar->width();
    QTest::mousePress(w.window, Qt::LeftButton, Qt::NoModifier, at(width / 2));
    EXPECT_NEAR(w.state().appVolume(), 0.5, 1.0 / width + 1e-9) << "a press jumps there";
    QTest::mouseMove(w.window, at(width / 4));
    EXPECT_NEAR(w.state().appVolume(), 0.25, 1.0 / width + 1e-9);
    QTest::mouseMove(w.window, at(-40));
    EXPECT_EQ(w.state().appVolume(), 0) << "past the left end";
    settle();
    EXPECT_EQ(handle->x(), 0);
    EXPECT_EQ(label->property("text").toString(), u"0%"_s);
    QTest::mouseMove(w.window, at(width + 40));
    EXPECT_EQ(w.state().appVolume(), 1) << "past the right end";
    settle();
    EXPECT_EQ(handle->x(), width - 18);
    EXPECT_EQ(label->property("text").toString(), u"100%"_s);
    // Nothing written while the press lasts; the release writes at once.
    QSettings().remove(u"playback/appVolume"_s);
    QTest::mouseRelease(w.window, Qt::LeftButton, Qt::NoModifier, at(width + 40));
    EXPECT_EQ(QSettings().value(u"playback/appVolume"_s).toDouble(), 1.0) << "flushed by the release";
    QSettings().remove(u"playback/appVolume"_s);
    QTest::qWait(600);
    EXPECT_FALSE(QSettings().contains(u"playback/appVolume"_s)) << "no second write after the debounce";
}

TEST(StatusStripScene, TheLevelFillFollowsTheMainDecksPeak)
{
    LoadedWindow w;
    ASSERT_TRUE(w.load());
    QQuickItem* bar = item(w.window, u"appVolumeBar"_s);
    QQuickItem* fill = item(w.window, u"appLevelFill"_s);
    ASSERT_TRUE(bar && fill);
    auto* processor = qobject_cast<FenkQtQuickAudioProcessor*>(w.state().mainAudioPipeline());
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(fill->width(), 0) << "nothing plays";
    w.state().setAppVolume(1);
    w.state().setMusicVolume(1);
    settle();
    const double gain = w.state().effectiveMusicVolume();
    ASSERT_GT(gain, 0);
    struct Case { double peak; const char* colour; };
    for (const Case& c : {Case{0.5 / gain, "#e8b339"}, Case{0.9 / gain, "#e5484d"}, Case{0.0005, nullptr}}) {
        AudioProcessorTestAccess::publishPeak(*processor, c.peak);
        settle();
        const double level = c.peak * gain > 0.001 ? std::clamp(1 + std::log10(c.peak * gain) / 3, 0.0, 1.0) : 0;
        EXPECT_NEAR(fill->width(), bar->width() * level, 0.5) << c.peak;
        if (c.colour != nullptr) {
            EXPECT_EQ(fill->property("color").value<QColor>(), QColor(QString::fromLatin1(c.colour))) << c.peak;
        }
        if (c.peak == 0.9 / gain)
            w.window->grabWindow().save(artifactPath(u"status-strip-red.png"_s));
    }
    EXPECT_EQ(fill->width(), 0);
}

// The top transport bar is placed by no screen: a scene of the test's own.
struct TransportScene {
    PortableDocument portable;
    FenkQtQuickLayoutModel layoutModel;
    FenkQtQuickOperatorState state;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;

    TransportScene()
    {
        engine.addImportPath(u"qrc:/qt/qml"_s);
        engine.rootContext()->setContextProperty(u"layout"_s, &layoutModel);
        engine.rootContext()->setContextProperty(u"operatorState"_s, &state);
        engine.loadData(R"(
            import QtQuick
            import FenkQtQuick
            Window {
                width: 1500
                height: 70
                visible: true
                color: operatorState.canvasColor
                TopTransport { anchors.fill: parent }
            })");
        if (!engine.rootObjects().isEmpty())
            window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    }
};

TEST(TopTransportScene, NothingLoadedDisablesTheJogsPauseAndTheSeekSlider)
{
    TransportScene scene;
    ASSERT_NE(scene.window, nullptr);
    ASSERT_TRUE(waitFor([&] { return scene.window->isExposed(); }));
    settle();
    QQuickItem* seek = item(scene.window, u"transportSeek"_s);
    ASSERT_NE(seek, nullptr);
    EXPECT_FALSE(seek->isEnabled());
    EXPECT_EQ(seek->property("from").toDouble(), 0);
    EXPECT_EQ(seek->property("to").toDouble(), 1);
    EXPECT_EQ(item(scene.window, u"transportTitle"_s)->property("text").toString(), u"Ready for next singer"_s);
    EXPECT_EQ(item(scene.window, u"transportSubtitle"_s)->property("text").toString(), u"No queued singer"_s);
    EXPECT_EQ(item(scene.window, u"transportElapsed"_s)->property("text").toString(), u"0:00"_s);
    struct Button { const char* name; bool enabled; };
    for (const Button& b : {Button{"transportBack", false}, Button{"transportPrevious", true},
                            Button{"transportPrimary", true}, Button{"transportPause", false},
                            Button{"transportNext", true}, Button{"transportForward", false}})
        EXPECT_EQ(item(scene.window, QString::fromLatin1(b.name))->isEnabled(), b.enabled) << b.name;

    // The label modes are the appearance settings' own, set as a loaded store would.
    FenkOperatorStateTestAccess::appearance(scene.state).toolbarCommandLabelMode = u"icon"_s;
    emit scene.state.changed();
    settle();
    const char* const names[] = {"transportBack", "transportPrevious", "transportPrimary",
                                 "transportPause", "transportNext", "transportForward"};
    const int widths[] = {42, 36, 42, 42, 36, 42};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(item(scene.window, QString::fromLatin1(names[i]))->width(), widths[i]) << names[i];
    scene.window->grabWindow().save(artifactPath(u"top-transport-icons.png"_s));
}

TEST(TopTransportScene, DraggingTheSeekSliderSeeksOnEachMoveAndThenFollowsPlayback)
{
    TransportScene scene;
    ASSERT_NE(scene.window, nullptr);
    ASSERT_TRUE(waitFor([&] { return scene.window->isExposed(); }));
    FenkTransportState& transport = FenkOperatorStateTestAccess::transport(scene.state);
    transport.currentPath = u"/media/song.mp3"_s;
    transport.playbackDurationMilliseconds = 185000;
    transport.playbackPositionMilliseconds = 0;
    emit scene.state.playbackProgressChanged();
    emit scene.state.changed();
    settle();
    QQuickItem* seek = item(scene.window, u"transportSeek"_s);
    ASSERT_NE(seek, nullptr);
    ASSERT_TRUE(seek->isEnabled());
    QSignalSpy seeks(&scene.state, &FenkQtQuickOperatorState::seekRequested);
    const QPointF left = seek->mapToScene(QPointF(seek->property("leftPadding").toDouble() + 11, seek->height() / 2));
    const double travel = seek->property("availableWidth").toDouble() - 22;
    const auto at = [&](double fraction) { return QPoint(qRound(left.x() + travel * fraction), qRound(left.y())); };
    QTest::mousePress(scene.window, Qt::LeftButton, Qt::NoModifier, at(0.1));
    for (const double fraction : {0.2, 0.3, 0.4, 0.5})
        QTest::mouseMove(scene.window, at(fraction));
    settle();
    ASSERT_GE(seeks.count(), 4) << "one seek for each move";
    EXPECT_NEAR(seeks.last().first().toDouble(), 185000 * 0.5, 185000 * 0.02);
    // Held: progress does not move the knob under the pointer.
    const double held = seek->property("value").toDouble();
    transport.playbackPositionMilliseconds = 10000;
    emit scene.state.playbackProgressChanged();
    settle();
    EXPECT_EQ(seek->property("value").toDouble(), held);
    QTest::mouseRelease(scene.window, Qt::LeftButton, Qt::NoModifier, at(0.5));
    transport.playbackPositionMilliseconds = 20000;
    emit scene.state.playbackProgressChanged();
    settle();
    EXPECT_EQ(seek->property("value").toDouble(), 20000) << "the knob follows the position again";
}

} // namespace
} // namespace fenk::qtquick
