// The start-up scenes as the program entry loads them, each in an engine of
// its own, on Qt's offscreen platform with one full HD screen: the splash's
// placement, progress and hiding times, and the update-repair notice's keys,
// texts and least width. Each scene is grabbed into the test's folder.
#include "platform/qt-quick/tests/wait_for.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using namespace Qt::Literals::StringLiterals;
using fenk::qtquick::testing::waitFor;

struct Scene {
    std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
    QQuickWindow* window = nullptr;

    explicit Scene(const QString& file)
    {
        // Closing a scene must not end the test program's application.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        engine->addImportPath(u"qrc:/qt/qml"_s);
        engine->load(QUrl(u"qrc:/qt/qml/FenkQtQuick/qml/"_s + file));
        if (!engine->rootObjects().isEmpty())
            window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
    }

    QQuickItem* item(const char* name) const
    {
        return window->findChild<QQuickItem*>(QString::fromLatin1(name));
    }
};

QString artifactPath(const QString& name)
{
    const QString folder = QCoreApplication::applicationDirPath() + u"/test-artifacts/startup-scenes"_s;
    QDir().mkpath(folder);
    return folder + u'/' + name;
}

// A grab that shows a scene, not one flat colour.
void expectDrawn(QQuickWindow* window, const QString& name)
{
    const QImage picture = window->grabWindow();
    ASSERT_FALSE(picture.isNull()) << name.toStdString();
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 8) << name.toStdString();
    EXPECT_TRUE(picture.save(artifactPath(name))) << name.toStdString();
}

TEST(StartupSplashScene, CentredWithItsIdentityAndClampedProgress)
{
    Scene splash(u"StartupSplash.qml"_s);
    ASSERT_NE(splash.window, nullptr);
    ASSERT_TRUE(waitFor([&] { return splash.window->isExposed(); }));
    EXPECT_EQ(splash.window->size(), QSize(520, 260));
    EXPECT_EQ(splash.window->position(), QPoint(700, 410));
    EXPECT_TRUE(splash.window->flags().testFlag(Qt::SplashScreen));
    EXPECT_TRUE(splash.window->flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(splash.window->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(splash.window->property("stage").toString(), u"Preparing Fenk"_s);

    splash.window->setProperty("appVersion", u"1.3.6"_s);
    splash.window->setProperty("appReleaseDate", u"2026-10-13"_s);
    splash.window->setProperty("stage", u"Starting media and operator services"_s);
    splash.window->setProperty("progress", 0.72);
    QQuickItem* track = splash.item("identityProgressTrack");
    QQuickItem* fill = splash.item("identityProgressFill");
    ASSERT_TRUE(track && fill);
    ASSERT_TRUE(waitFor([&] { return qAbs(fill->width() - track->width() * 0.72) < 0.5; }));
    EXPECT_TRUE(splash.item("identityVersion")->isVisible());
    EXPECT_EQ(splash.item("identityVersion")->property("text").toString(), u"Version 1.3.6"_s);
    EXPECT_EQ(splash.item("identityReleaseDate")->property("text").toString(), u"Released 2026-10-13"_s);
    EXPECT_EQ(splash.item("identityStage")->property("text").toString(), u"Starting media and operator services"_s);
    expectDrawn(splash.window, u"splash-services.png"_s);

    splash.window->setProperty("progress", -0.5);
    EXPECT_TRUE(waitFor([&] { return fill->width() == 0; })) << "below 0 leaves the bar empty";
    splash.window->setProperty("progress", 1.7);
    EXPECT_TRUE(waitFor([&] { return fill->width() == track->width(); })) << "above 1 fills the bar";

    // No version and no date: neither line shows.
    splash.window->setProperty("appVersion", QString());
    splash.window->setProperty("appReleaseDate", QString());
    EXPECT_FALSE(splash.item("identityVersion")->isVisible());
    EXPECT_FALSE(splash.item("identityReleaseDate")->isVisible());
}

TEST(StartupSplashScene, HidesAfterTheTimesOfEachAnimationMode)
{
    struct Case { const char* mode; int finish; int hiddenAfter; };
    const Case kCases[] = {
        {"off", 120, 100}, {"quick", 620, 600}, {"subtle", 920, 900},
        {"standard", 1260, 1240}, {"long", 1750, 1730}, {"sparkly", 920, 900},
    };
    for (const Case& c : kCases) {
        Scene splash(u"StartupSplash.qml"_s);
        ASSERT_NE(splash.window, nullptr);
        ASSERT_TRUE(waitFor([&] { return splash.window->isExposed(); })) << c.mode;
        splash.window->setProperty("animationMode", QString::fromLatin1(c.mode));
        EXPECT_EQ(splash.window->property("finishMilliseconds").toInt(), c.finish) << c.mode;
        EXPECT_EQ(splash.window->property("animationEnabled").toBool(), std::string_view(c.mode) != "off");

        // A timer of the same event loop, due well before the hide, still
        // sees the splash; the splash's own timers cannot run ahead of it.
        bool visibleAtEarlyCheck = false;
        bool earlyCheckRan = false;
        QTimer early;
        early.setTimerType(Qt::PreciseTimer);
        early.setSingleShot(true);
        early.setInterval(c.hiddenAfter * 8 / 10);
        QObject::connect(&early, &QTimer::timeout, [&] {
            earlyCheckRan = true;
            visibleAtEarlyCheck = splash.window->isVisible();
        });
        qint64 hiddenAtMs = -1;
        QElapsedTimer clock;
        QObject::connect(splash.window, &QWindow::visibleChanged, [&](bool visible) {
            if (!visible && hiddenAtMs < 0)
                hiddenAtMs = clock.elapsed();
        });
        clock.start();
        early.start();
        QMetaObject::invokeMethod(splash.window, "finishSplash");
        // Slack for a loaded machine above the table's time; none below it
        // beyond the 5 % a coarse timer may fire early.
        ASSERT_TRUE(waitFor([&] { return hiddenAtMs >= 0 && earlyCheckRan; }, c.hiddenAfter + 3000)) << c.mode;
        EXPECT_TRUE(visibleAtEarlyCheck) << c.mode;
        EXPECT_GE(hiddenAtMs, c.hiddenAfter * 95 / 100 - 2) << c.mode;
        EXPECT_LE(hiddenAtMs, c.hiddenAfter + 2000) << c.mode;
        EXPECT_EQ(splash.window->opacity(), 0) << c.mode;
        std::printf("splash %s hidden after %lld ms (table %d ms)\n", c.mode, static_cast<long long>(hiddenAtMs),
                    c.hiddenAfter);
    }
}

TEST(StartupSplashScene, ASecondFinishRestartsTheHold)
{
    Scene splash(u"StartupSplash.qml"_s);
    ASSERT_NE(splash.window, nullptr);
    splash.window->setProperty("animationMode", u"quick"_s);
    ASSERT_TRUE(waitFor([&] { return splash.window->isExposed(); }));
    QElapsedTimer clock;
    clock.start();
    QMetaObject::invokeMethod(splash.window, "finishSplash");
    QTest::qWait(300);
    const qint64 secondCallAt = clock.elapsed();
    QMetaObject::invokeMethod(splash.window, "finishSplash");
    ASSERT_TRUE(waitFor([&] { return !splash.window->isVisible(); }, 5000));
    // Hidden a full quick hold and hide delay (600 ms) after the second call.
    EXPECT_GE(clock.elapsed() - secondCallAt, 600 * 95 / 100 - 2);
}

struct NoticeKeyCase {
    const char* name;
    Qt::Key key;
};

TEST(UpdateRepairNoticeScene, ClosesFromTheKeyboardAsSoonAsItShows)
{
    for (const NoticeKeyCase& c : {NoticeKeyCase{"Return", Qt::Key_Return}, NoticeKeyCase{"Enter", Qt::Key_Enter},
                                   NoticeKeyCase{"Space", Qt::Key_Space}}) {
        Scene notice(u"UpdateRepairStartup.qml"_s);
        ASSERT_NE(notice.window, nullptr);
        EXPECT_EQ(notice.window->objectName(), u"updateRepairStartupWindow"_s);
        notice.window->setProperty("repairMessage", u"An update repair was interrupted."_s);
        ASSERT_TRUE(QTest::qWaitForWindowActive(notice.window)) << c.name;
        QQuickItem* close = notice.item("repairCloseButton");
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(close->hasActiveFocus()) << c.name << ": the Close button has the focus from the start";
        QTest::keyClick(notice.window, c.key);
        EXPECT_TRUE(waitFor([&] { return !notice.window->isVisible(); }, 2000)) << c.name;
    }
    // A key that is not a press of the button leaves it open.
    Scene notice(u"UpdateRepairStartup.qml"_s);
    ASSERT_TRUE(QTest::qWaitForWindowActive(notice.window));
    QTest::keyClick(notice.window, Qt::Key_A);
    QTest::qWait(100);
    EXPECT_TRUE(notice.window->isVisible());
}

TEST(UpdateRepairNoticeScene, TextsKeepTheirMarginsAtTheLeastWidth)
{
    const QString message = u"An update repair was interrupted. Complete the repair before opening the show. Your "
                            u"previous and current recovery snapshots remain saved."_s;
    Scene notice(u"UpdateRepairStartup.qml"_s);
    ASSERT_NE(notice.window, nullptr);
    notice.window->setProperty("repairMessage", message);
    ASSERT_TRUE(waitFor([&] { return notice.window->isExposed(); }));
    EXPECT_EQ(notice.window->title(), u"Fenk — Update Repair"_s);
    EXPECT_EQ(notice.window->size(), QSize(600, 300));
    EXPECT_EQ(notice.window->minimumSize(), QSize(480, 300));
    QQuickItem* heading = notice.item("repairHeading");
    QQuickItem* text = notice.item("repairMessage");
    QQuickItem* close = notice.item("repairCloseButton");
    ASSERT_TRUE(heading && text && close);
    EXPECT_EQ(heading->property("text").toString(), u"Update repair needs attention"_s);
    EXPECT_EQ(text->property("text").toString(), message);
    const double wideContentWidth = text->property("contentWidth").toDouble();
    EXPECT_GT(wideContentWidth, 480 - 56) << "the message uses the wider window";
    EXPECT_EQ(close->x() + close->width(), 600 - 28);
    EXPECT_EQ(close->y() + close->height(), 300 - 28);
    expectDrawn(notice.window, u"update-repair-600.png"_s);

    notice.window->resize(480, 300);
    ASSERT_TRUE(waitFor([&] { return text->width() == 480 - 56; }));
    for (QQuickItem* line : {heading, text}) {
        EXPECT_EQ(line->x(), 28);
        EXPECT_EQ(line->x() + line->width(), 480 - 28);
    }
    EXPECT_LE(text->property("contentWidth").toDouble(), 480 - 56) << "the message wraps again";
    expectDrawn(notice.window, u"update-repair-480.png"_s);
}

TEST(UpdateRepairNoticeScene, AnEmptyMessageShowsTheHeadingAlone)
{
    Scene notice(u"UpdateRepairStartup.qml"_s);
    ASSERT_NE(notice.window, nullptr);
    ASSERT_TRUE(waitFor([&] { return notice.window->isExposed(); }));
    EXPECT_TRUE(notice.item("repairHeading")->isVisible());
    EXPECT_FALSE(notice.item("repairMessage")->isVisible());
}

} // namespace
