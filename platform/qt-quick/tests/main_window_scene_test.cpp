// The operator main window as the application object loads it, on Qt's
// offscreen platform: the deferred start-up step, the chrome, the quit
// confirmation driven by keys through the window system and the workspace
// layout at the widths the automation harness checks.
#include "platform/qt-quick/qtquick_app.h"

#include "platform/qt-quick/operator_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QColor>
#include <QImage>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

Q_IMPORT_QML_PLUGIN(FenkQtQuickPlugin)
Q_IMPORT_QML_PLUGIN(Fenk_LyricsPlugin)

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;

bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void settle()
{
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Searched in the visual tree too: items a Repeater makes have no object parent.
QQuickItem* findItem(QQuickItem* from, const QString& name)
{
    if (from->objectName() == name)
        return from;
    for (QQuickItem* child : from->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

QQuickItem* item(QQuickWindow* window, const char* name)
{
    const QString objectName = QString::fromLatin1(name);
    if (QQuickItem* found = window->findChild<QQuickItem*>(objectName))
        return found;
    return findItem(window->contentItem(), objectName);
}

// A store whose operator passed the start-up profile gate before.
void skipProfileGate()
{
    QSettings().setValue(u"application/showProfileChooserAtStartup"_s, false);
}

// The names the program entry sets, under which the scenes keep their own
// settings groups.
[[maybe_unused]] const bool kNamed = [] {
    QCoreApplication::setOrganizationName(u"Ostrand Digital"_s);
    QCoreApplication::setOrganizationDomain(u"ostrand.digital"_s);
    QCoreApplication::setApplicationName(u"Fenk Karaoke"_s);
    return true;
}();

// The portable settings document of this test alone: by default it lies in a
// folder every run of this user shares, and its poll would carry another
// test's settings into this one.
struct PortableDocument {
    QTemporaryDir folder;
    PortableDocument() { qputenv("FENK_PORTABLE_SETTINGS_PATH", folder.filePath(u"fenk.json"_s).toUtf8()); }
    ~PortableDocument() { qunsetenv("FENK_PORTABLE_SETTINGS_PATH"); }
};

struct LoadedWindow {
    PortableDocument portable;
    FenkQtQuickApp app{false};
    QQuickWindow* window = nullptr;

    bool load()
    {
        if (!app.load())
            return false;
        window = qobject_cast<QQuickWindow*>(app.rootObject());
        return window != nullptr;
    }
};

TEST(MainWindowScene, HiddenUntilTheStartUpStepThenMaximizedWithItsChrome)
{
    skipProfileGate();
    LoadedWindow w;
    ASSERT_TRUE(w.load());
    EXPECT_FALSE(w.window->isVisible()) << "shown before the deferred start-up step";
    EXPECT_FALSE(w.window->property("windowModeInitialized").toBool());
    ASSERT_TRUE(waitFor([&] { return w.window->property("windowModeInitialized").toBool(); }));
    ASSERT_TRUE(waitFor([&] { return w.window->isVisible(); }));
    EXPECT_TRUE(w.window->title().startsWith(u"Fenk - "_s)) << w.window->title().toStdString();
    // The default display name: the profile and the session's start.
    EXPECT_TRUE(w.window->title().startsWith(u"Fenk - Default \u2014 "_s)) << w.window->title().toStdString();

    QQuickItem* titleBar = item(w.window, "customTitleBar");
    QQuickItem* handles = item(w.window, "windowResizeHandles");
    QQuickItem* zoom = item(w.window, "titleZoomButton");
    ASSERT_TRUE(titleBar && handles && zoom);
    EXPECT_TRUE(titleBar->isVisible());
    EXPECT_GE(titleBar->height(), 36);
    EXPECT_TRUE(handles->isVisible());

    // The stored mode "maximized" opens maximized; zoom alternates with the
    // normal size, which is never stored.
    ASSERT_TRUE(waitFor([&] { return w.window->visibility() == QWindow::Maximized; }));
    settle();
    EXPECT_EQ(zoom->property("label").toString(), u"❐"_s);
    QMetaObject::invokeMethod(w.window, "toggleWindowZoom");
    ASSERT_TRUE(waitFor([&] { return w.window->visibility() == QWindow::Windowed; }));
    settle();
    EXPECT_EQ(zoom->property("label").toString(), u"□"_s);
    EXPECT_EQ(w.app.operatorState()->operatorWindowOpenMode(), u"maximized"_s);

    // Operator fullscreen hides the title bar and the handles.
    w.app.operatorState()->setOperatorWindowOpenMode(u"fullscreen"_s);
    settle();
    EXPECT_TRUE(w.window->property("operatorFullscreen").toBool());
    EXPECT_FALSE(titleBar->isVisible());
    EXPECT_FALSE(handles->isVisible());
    w.app.operatorState()->setOperatorWindowOpenMode(u"maximized"_s);
    settle();
    EXPECT_FALSE(w.window->property("operatorFullscreen").toBool());
    EXPECT_TRUE(titleBar->isVisible());

    // The scene draws: more than a few colours, and the title bar is not the canvas.
    const QImage picture = w.window->grabWindow();
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 3)
        for (int x = 0; x < picture.width(); x += 3)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 24);
    picture.save(QCoreApplication::applicationDirPath() + u"/main-window-offscreen.png"_s);
}

TEST(MainWindowScene, TheGateHidesTheChromeAndEveryQuitRouteBringsItBack)
{
    LoadedWindow w;
    ASSERT_TRUE(w.app.operatorState()->startupProfileSelectionRequired());
    ASSERT_TRUE(w.load());
    ASSERT_TRUE(waitFor([&] { return w.window->isVisible(); }));
    EXPECT_FALSE(item(w.window, "customTitleBar")->isVisible());
    EXPECT_FALSE(item(w.window, "windowResizeHandles")->isVisible());
    QWindow* gate = nullptr;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->title() == u"Fenk Profile Chooser"_s)
            gate = window;
    }
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(waitFor([&] { return gate->isVisible(); })) << "the start-up step shows the gate";
    EXPECT_EQ(gate->modality(), Qt::ApplicationModal);
    gate->setProperty("visible", false);
    QSignalSpy accepted(w.window, SIGNAL(quitAccepted()));
    QMetaObject::invokeMethod(w.window, "requestQuit");
    w.window->close();
    settle();
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_TRUE(w.window->isVisible()) << "the window was closed past the quit path";
    QObject* dialog = w.window->findChild<QObject*>(u"quitConfirmation"_s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->property("visible").toBool());
    EXPECT_TRUE(gate->isVisible()) << "the quit routes bring the gate back";
}

TEST(MainWindowScene, QuitConfirmationKeys)
{
    skipProfileGate();
    LoadedWindow w;
    ASSERT_TRUE(w.load());
    ASSERT_TRUE(waitFor([&] { return w.window->isVisible(); }));
    w.window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window));
    QObject* dialog = w.window->findChild<QObject*>(u"quitConfirmation"_s);
    QQuickItem* no = w.window->findChild<QQuickItem*>(u"noQuitButton"_s);
    QQuickItem* yes = w.window->findChild<QQuickItem*>(u"yesQuitButton"_s);
    ASSERT_TRUE(dialog && no && yes);
    QSignalSpy accepted(w.window, SIGNAL(quitAccepted()));

    // Two requests show one dialog, with "No, Stay" focused and selected.
    QMetaObject::invokeMethod(w.window, "requestQuit");
    QMetaObject::invokeMethod(w.window, "requestQuit");
    ASSERT_TRUE(waitFor([&] { return no->hasActiveFocus(); }));
    EXPECT_TRUE(dialog->property("visible").toBool());
    EXPECT_EQ(dialog->property("focusedQuitButton").toInt(), 0);
    EXPECT_TRUE(no->property("selected").toBool());
    EXPECT_FALSE(yes->property("selected").toBool());

    // Return keeps the program.
    QTest::keyClick(w.window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !dialog->property("visible").toBool(); }));
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_FALSE(w.window->property("quitApproved").toBool());

    // Window-system close asks again; Tab then Return quits.
    w.window->close();
    ASSERT_TRUE(waitFor([&] { return dialog->property("opened").toBool() && no->hasActiveFocus(); }));
    settle();
    EXPECT_TRUE(w.window->isVisible());
    QTest::keyClick(w.window, Qt::Key_Tab);
    ASSERT_TRUE(waitFor([&] { return yes->hasActiveFocus(); }));
    EXPECT_EQ(dialog->property("focusedQuitButton").toInt(), 1);
    EXPECT_TRUE(yes->property("selected").toBool());
    QTest::keyClick(w.window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return accepted.count() == 1; }));
    EXPECT_TRUE(w.window->property("quitApproved").toBool());

    // Approved: the next request quits at once.
    QMetaObject::invokeMethod(w.window, "requestQuit");
    EXPECT_EQ(accepted.count(), 2);
}

TEST(MainWindowScene, WorkspaceLayoutAtTheHarnessWidths)
{
    skipProfileGate();
    LoadedWindow w;
    ASSERT_TRUE(w.load());
    ASSERT_TRUE(waitFor([&] { return w.window->isVisible(); }));
    // Normal size, so the window takes the widths it is given.
    ASSERT_TRUE(waitFor([&] { return w.window->visibility() == QWindow::Maximized; }));
    settle();
    QMetaObject::invokeMethod(w.window, "toggleWindowZoom");
    ASSERT_TRUE(waitFor([&] { return w.window->visibility() == QWindow::Windowed; }));
    settle();
    struct Width {
        int window;
        double singers, queue, playback;
    };
    for (const Width& row : {Width{1180, 324, 200, 620}, Width{1280, 424, 200, 620},
                             Width{1920, 678.24, 414.48, 791.28}}) {
        const int width = row.window;
        SCOPED_TRACE(width);
        w.window->setWidth(width);
        w.window->setHeight(820);
        settle();
        ASSERT_EQ(w.window->width(), width);
        // The column layout places its panels on whole pixels.
        EXPECT_NEAR(item(w.window, "singersPanel")->width(), row.singers, 1);
        EXPECT_NEAR(item(w.window, "queuePanel")->width(), row.queue, 1);
        EXPECT_NEAR(item(w.window, "playbackPanel")->width(), row.playback, 1);
        QQuickItem* viewport = item(w.window, "workspaceViewport");
        ASSERT_NE(viewport, nullptr);
        EXPECT_NEAR(viewport->property("contentWidth").toDouble(), viewport->width(), 1);
        EXPECT_NEAR(viewport->property("contentHeight").toDouble(), viewport->height(), 1);
        const QRectF bounds(viewport->mapToScene(QPointF(0, 0)), viewport->size());
        for (const char* name : {"operatorWorkspace", "singersPanel", "queuePanel", "compactUtility", "playbackPanel",
                                 "fillerPanel"}) {
            SCOPED_TRACE(name);
            QQuickItem* panel = item(w.window, name);
            ASSERT_NE(panel, nullptr);
            const QRectF r(panel->mapToScene(QPointF(0, 0)), panel->size());
            EXPECT_GE(r.left(), bounds.left() - 1);
            EXPECT_GE(r.top(), bounds.top() - 1);
            EXPECT_LE(r.right(), bounds.right() + 1);
            EXPECT_LE(r.bottom(), bounds.bottom() + 1);
            EXPECT_GE(panel->width(), 0);
            EXPECT_GE(panel->height(), 0);
        }
        QQuickItem* strip = item(w.window, "bottomStatusStrip");
        EXPECT_GE(strip->height(), 37);
        EXPECT_GE(strip->mapToScene(QPointF(0, 0)).y(), bounds.bottom());
    }

    // A divider dragged with the mouse writes the fractions; the store
    // changes once, on release.
    w.window->setWidth(1920);
    settle();
    QQuickItem* divider = item(w.window, "firstDividerArea");
    ASSERT_NE(divider, nullptr);
    const double before = w.app.operatorState()->mainSingerColumnFraction();
    const QVariant storedBefore = QSettings().value(u"layout/mainSingerColumnFraction"_s);
    const QPoint start = divider->mapToScene(QPointF(divider->width() / 2, 40)).toPoint();
    QTest::mousePress(w.window, Qt::LeftButton, {}, start);
    ASSERT_TRUE(divider->property("pressed").toBool());
    for (int dx = 10; dx <= 100; dx += 10)
        QTest::mouseMove(w.window, start + QPoint(dx, 0));
    EXPECT_NEAR(w.app.operatorState()->mainSingerColumnFraction(), before + 100.0 / 1884, 0.002);
    EXPECT_EQ(QSettings().value(u"layout/mainSingerColumnFraction"_s), storedBefore) << "stored before the release";
    QTest::mouseRelease(w.window, Qt::LeftButton, {}, start + QPoint(100, 0));
    settle();
    EXPECT_NEAR(QSettings().value(u"layout/mainSingerColumnFraction"_s).toDouble(),
                w.app.operatorState()->mainSingerColumnFraction(), 1e-9);
}

// A colour as drawn may differ from the named one by the rounding of the
// software renderer.
bool near(QColor drawn, const QColor& wanted, int tolerance = 3)
{
    return std::abs(drawn.red() - wanted.red()) <= tolerance && std::abs(drawn.green() - wanted.green()) <= tolerance
        && std::abs(drawn.blue() - wanted.blue()) <= tolerance;
}

TEST(MainWindowScene, TitleMenusDrawInTheOperatorPalette)
{
    skipProfileGate();
    LoadedWindow w;
    ASSERT_TRUE(w.load());
    ASSERT_TRUE(waitFor([&] { return w.window->isVisible(); }));
    QObject* bar = w.window->findChild<QObject*>(u"titleMenuBar"_s);
    ASSERT_NE(bar, nullptr);
    QQmlListReference menus(bar, "menus");
    ASSERT_GE(menus.count(), 1);
    QObject* fileMenu = menus.at(0);
    ASSERT_TRUE(QMetaObject::invokeMethod(fileMenu, "open"));
    ASSERT_TRUE(waitFor([&] { return fileMenu->property("opened").toBool(); }));
    settle();
    auto* background = fileMenu->property("background").value<QQuickItem*>();
    ASSERT_NE(background, nullptr);
    const QRectF area(background->mapToScene(QPointF(0, 0)), background->size());
    ASSERT_GT(area.width(), 20);
    ASSERT_GT(area.height(), 10);

    FenkQtQuickOperatorState& state = *w.app.operatorState();
    const QColor surface(state.raisedColor());
    const QColor text(state.themeTextColor(state.textPrimaryColor()));
    ASSERT_TRUE(text.isValid()) << "the theme text colour is answered";
    const QImage picture = w.window->grabWindow();
    const QRect pixels = area.toAlignedRect().adjusted(2, 2, -2, -2);
    int surfacePixels = 0;
    int textPixels = 0;
    int lightPixels = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor drawn = picture.pixelColor(x, y);
            surfacePixels += near(drawn, surface) ? 1 : 0;
            textPixels += near(drawn, text, 24) ? 1 : 0;
            lightPixels += drawn.lightness() > 200 ? 1 : 0;
        }
    }
    const int all = pixels.width() * pixels.height();
    EXPECT_GT(surfacePixels, all / 2) << "the menu stands on the raised surface, not the light default";
    EXPECT_GT(textPixels, 10) << "its entries are drawn in the theme's text colour";
    EXPECT_LT(lightPixels, all / 4) << "light pixels are only glyphs";
    QMetaObject::invokeMethod(fileMenu, "close");
}

} // namespace
} // namespace fenk::qtquick
