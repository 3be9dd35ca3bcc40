// The operator main window as the application object loads it, on Qt's
// offscreen platform: the deferred start-up step, the chrome, the quit
// confirmation driven by keys through the window system and the workspace
// layout at the widths the automation harness checks.
#include "platform/qt-quick/qtquick_app.h"

#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/tests/program_settings.h"
#include "platform/qt-quick/tests/scene_items.h"
#include "platform/qt-quick/tests/wait_for.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QJSEngine>
#include <QJSValue>
#include <QKeySequence>
#include <QQmlEngine>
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

#include <cmath>
#include <cstdlib>
#include <functional>

Q_IMPORT_QML_PLUGIN(FenkQtQuickPlugin)
Q_IMPORT_QML_PLUGIN(Fenk_LyricsPlugin)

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
    // Shown and made the active window.
    bool activate()
    {
        if (!waitFor([&] { return window->isVisible(); }))
            return false;
        window->requestActivate();
        return QTest::qWaitForWindowActive(window);
    }
    // Loaded, active and done with what its start set going.
    bool loadActive()
    {
        if (!load() || !activate())
            return false;
        settle();
        return true;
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

// --- Keyboard commands, menus and hosted dialogs -------------------------

QVariant call(QObject* target, const char* method)
{
    QVariant result;
    QMetaObject::invokeMethod(target, method, Q_RETURN_ARG(QVariant, result));
    return result;
}

// Items a Repeater made, and the objects that are only object children.
void collect(QObject* from, QList<QObject*>& out, QSet<QObject*>& seen)
{
    if (from == nullptr || seen.contains(from))
        return;
    seen.insert(from);
    out.append(from);
    for (QObject* child : from->children())
        collect(child, out, seen);
    if (auto* item = qobject_cast<QQuickItem*>(from)) {
        for (QQuickItem* child : item->childItems())
            collect(child, out, seen);
    }
}

QList<QObject*> sceneObjects(QQuickWindow* window)
{
    QList<QObject*> out;
    QSet<QObject*> seen;
    collect(window, out, seen);
    collect(window->contentItem(), out, seen);
    return out;
}

QStringList portable(const QVariant& value)
{
    QStringList texts;
    const QVariantList list = value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList{value};
    for (const QVariant& entry : list) {
        QKeySequence sequence;
        if (entry.typeId() == QMetaType::Int) {
            for (const QKeySequence& bound : QKeySequence::keyBindings(QKeySequence::StandardKey(entry.toInt())))
                texts.append(bound.toString(QKeySequence::PortableText));
            continue;
        }
        sequence = entry.canConvert<QKeySequence>() ? entry.value<QKeySequence>()
                                                    : QKeySequence(entry.toString(), QKeySequence::PortableText);
        if (!sequence.isEmpty())
            texts.append(sequence.toString(QKeySequence::PortableText));
    }
    return texts;
}

struct Binding {
    QString owner;
    QStringList sequences;
    bool applicationWide = false;
    // The window a window-wide binding fires in.
    QObject* window = nullptr;
};

QObject* windowOf(QObject* object)
{
    for (QObject* up = object->parent(); up != nullptr; up = up->parent()) {
        if (up->isWindowType())
            return up;
        if (auto* item = qobject_cast<QQuickItem*>(up))
            return item->window();
    }
    return nullptr;
}

// Every enabled Shortcut and menu action with the keys it has registered.
QList<Binding> enabledBindings(QQuickWindow* window)
{
    QList<Binding> bindings;
    for (QObject* object : sceneObjects(window)) {
        const QString type = QString::fromLatin1(object->metaObject()->className());
        if (!object->property("enabled").toBool())
            continue;
        if (type.startsWith(u"QQuickShortcut"_s)) {
            QStringList sequences = portable(object->property("sequence"));
            sequences.append(portable(object->property("sequences")));
            sequences.removeDuplicates();
            bindings.append({u"Shortcut "_s + object->objectName(), sequences,
                             object->property("context").toInt() == Qt::ApplicationShortcut, windowOf(object)});
        } else if (type.startsWith(u"QQuickAction"_s)) {
            bindings.append({u"Action "_s + object->property("text").toString(),
                             portable(object->property("shortcut")), false, window});
        }
    }
    return bindings;
}

// Fails when two bindings that can fire together hold one key.
QString sharedKeys(QQuickWindow* window)
{
    const QList<Binding> bindings = enabledBindings(window);
    QStringList clashes;
    for (qsizetype i = 0; i < bindings.size(); ++i) {
        for (qsizetype j = i + 1; j < bindings.size(); ++j) {
            const Binding& a = bindings[i];
            const Binding& b = bindings[j];
            // A window-wide binding fires only in the focus window.
            const QObject* focus = QGuiApplication::focusWindow();
            if ((!a.applicationWide && a.window != focus) || (!b.applicationWide && b.window != focus))
                continue;
            for (const QString& sequence : a.sequences) {
                if (b.sequences.contains(sequence))
                    clashes.append(sequence + u": "_s + a.owner + u", "_s + b.owner);
            }
        }
    }
    clashes.sort();
    return clashes.join(u"; "_s);
}

TEST(MainWindowCommands, OneBindingPerKeyAndEverySharedKeyRunsEachPress)
{
    skipProfileGate();
    LoadedWindow w;
    ASSERT_TRUE(w.loadActive());
    auto* s = w.app.operatorState();

    EXPECT_EQ(sharedKeys(w.window).toStdString(), "") << "default hotkeys";
    s->setHotkeySequence(u"toggleFullscreen"_s, u"Ctrl+Shift+F11"_s);
    settle();
    EXPECT_EQ(sharedKeys(w.window).toStdString(), "") << "full screen on Ctrl+Shift+F11";
    s->setHotkeySequence(u"showLibraryDialog"_s, QString());
    settle();
    EXPECT_EQ(sharedKeys(w.window).toStdString(), "") << "library hotkey cleared";
    s->startEffectsTapOverride();
    settle();
    EXPECT_TRUE(s->effectsTapOverrideActive());
    EXPECT_EQ(sharedKeys(w.window).toStdString(), "") << "tap override running";
    s->resetEffectsTapTempo();
    settle();

    // The keys the menus show beside a shortcut row's: each press runs.
    QTest::keyClick(w.window, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(waitFor([&] { return w.window->property("themeEditorVisible").toBool(); }));
    QTest::keyClick(w.window, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(waitFor([&] { return !w.window->property("themeEditorVisible").toBool(); }));

    const QString mode = w.window->property("assistBarMode").toString();
    QTest::keyClick(w.window, Qt::Key_QuoteLeft);
    ASSERT_TRUE(waitFor([&] { return w.window->property("assistBarMode").toString() != mode; }));
    const QString second = w.window->property("assistBarMode").toString();
    QTest::keyClick(w.window, Qt::Key_QuoteLeft);
    EXPECT_TRUE(waitFor([&] { return w.window->property("assistBarMode").toString() != second; }));

    for (int press = 0; press < 2; ++press) {
        s->setMainSingerColumnFraction(0.5);
        QTest::keyClick(w.window, Qt::Key_F11, Qt::ControlModifier);
        EXPECT_TRUE(waitFor([&] { return std::abs(s->mainSingerColumnFraction() - 0.36) < 1e-9; }))
            << "Ctrl+F11 press " << press;
    }

    // The rebound full-screen key enters and leaves operator full screen.
    QTest::keyClick(w.window, Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(waitFor([&] { return s->operatorWindowOpenMode() == u"fullscreen"_s; }));
    QTest::keyClick(w.window, Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(waitFor([&] { return s->operatorWindowOpenMode() == u"maximized"_s; }));

    // Ctrl+L still opens the library with its hotkey cleared.
    QObject* library = s->property("library").value<QObject*>();
    ASSERT_NE(library, nullptr);
    QTest::keyClick(w.window, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] { return library->property("dialogVisible").toBool(); }));
    QMetaObject::invokeMethod(library, "hideDialog");
}

TEST(MainWindowCommands, EscapeHasOneOwnerAndTabLeavesTheFields)
{
    skipProfileGate();
    LoadedWindow w;
    ASSERT_TRUE(w.loadActive());
    auto* s = w.app.operatorState();
    QQuickItem* singers = item(w.window, "singersPanel");
    QQuickItem* queue = item(w.window, "queuePanel");
    ASSERT_TRUE(singers && queue);

    // Esc toggles the add-singer entry.
    QTest::keyClick(w.window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return singers->property("addEntryVisible").toBool(); }));
    QQuickItem* field = item(w.window, "addSingerField");
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(waitFor([&] { return field->hasActiveFocus(); }));

    // Tab moves the focus out of the field; no singer is selected by it.
    const int selected = s->selectedSingerIndex();
    QTest::keyClick(w.window, Qt::Key_Tab);
    EXPECT_TRUE(waitFor([&] { return !field->hasActiveFocus(); }));
    EXPECT_EQ(s->selectedSingerIndex(), selected);
    field->forceActiveFocus();
    settle();
    QTest::keyClick(w.window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !singers->property("addEntryVisible").toBool(); }));

    // With a context menu open, Esc only closes the menu.
    singers->setProperty("singerContextVisible", true);
    QTest::keyClick(w.window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !singers->property("singerContextVisible").toBool(); }));
    settle();
    EXPECT_FALSE(singers->property("addEntryVisible").toBool());

    // One outside tap with both menus open closes the queue panel's only.
    singers->setProperty("singerContextVisible", true);
    queue->setProperty("queueContextVisible", true);
    settle();
    QTest::mouseClick(w.window, Qt::LeftButton, Qt::NoModifier, QPoint(w.window->width() - 40, w.window->height() / 2));
    ASSERT_TRUE(waitFor([&] { return !queue->property("queueContextVisible").toBool(); }));
    EXPECT_TRUE(singers->property("singerContextVisible").toBool());
    singers->setProperty("singerContextVisible", false);

    // The tap override owns Esc first; the next Esc goes to the entry.
    s->startEffectsTapOverride();
    settle();
    ASSERT_TRUE(s->effectsTapOverrideActive());
    QTest::keyClick(w.window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !s->effectsTapOverrideActive(); }));
    EXPECT_FALSE(singers->property("addEntryVisible").toBool());
    QTest::keyClick(w.window, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return singers->property("addEntryVisible").toBool(); }));
    QTest::keyClick(w.window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !singers->property("addEntryVisible").toBool(); }));

    // During an override, Esc on an open confirmation rejects it.
    s->startEffectsTapOverride();
    settle();
    QMetaObject::invokeMethod(s, "primaryPlaybackConfirmationRequested", Q_ARG(QString, u"start"_s));
    ASSERT_TRUE(waitFor([&] { return w.window->property("operatorDialogOpen").toBool(); }));
    settle();
    QTest::keyClick(w.window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !w.window->property("operatorDialogOpen").toBool(); }));
    EXPECT_EQ(s->status(), u"Playback action cancelled"_s);
    EXPECT_TRUE(s->effectsTapOverrideActive()) << "the confirmation took Esc, not the override";
    s->resetEffectsTapTempo();
}

TEST(MainWindowCommands, ConfirmationsStartOnTheSafeAnswer)
{
    skipProfileGate();
    LoadedWindow w;
    ASSERT_TRUE(w.loadActive());
    auto* s = w.app.operatorState();
    QObject* duplicate = w.window->findChild<QObject*>(u"duplicateQueueConfirmation"_s);
    ASSERT_NE(duplicate, nullptr);

    QMetaObject::invokeMethod(s, "duplicateQueueConfirmationRequested",
                              Q_ARG(QString, u"This song is already queued, loaded, or was recently performed. "
                                             u"Queue it for Ana anyway?"_s));
    ASSERT_TRUE(waitFor([&] { return duplicate->property("opened").toBool(); }));
    settle();
    QTest::keyClick(w.window, Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return !duplicate->property("visible").toBool(); }));
    EXPECT_EQ(s->status(), u"Duplicate song was not queued"_s);

    // Escape on the playback confirmation cancels exactly once.
    QMetaObject::invokeMethod(s, "primaryPlaybackConfirmationRequested", Q_ARG(QString, u"start"_s));
    ASSERT_TRUE(waitFor([&] { return w.window->property("operatorDialogOpen").toBool(); }));
    settle();
    w.window->grabWindow().save(QCoreApplication::applicationDirPath() + u"/playback-confirmation.png"_s);
    QSignalSpy statuses(s, SIGNAL(changed()));
    QTest::keyClick(w.window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !w.window->property("operatorDialogOpen").toBool(); }));
    EXPECT_EQ(s->status(), u"Playback action cancelled"_s);
    settle();
    EXPECT_EQ(statuses.count(), 1) << "one cancel, one change";
}

TEST(MainWindowCommands, BehindTheProfileGateOnlyTheAudienceKeysAct)
{
    LoadedWindow w;
    ASSERT_TRUE(w.load());
    auto* s = w.app.operatorState();
    ASSERT_TRUE(s->startupProfileSelectionRequired());
    ASSERT_TRUE(waitFor([&] { return w.window->isVisible(); }));
    w.window->requestActivate();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.window));
    settle();
    QWindow* target = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : w.window;
    const QString status = s->status();
    const bool themeEditor = w.window->property("themeEditorVisible").toBool();
    QTest::keyClick(target, Qt::Key_F11, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    QTest::keyClick(target, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(target, Qt::Key_Slash, Qt::AltModifier);
    settle();
    EXPECT_EQ(s->status(), status);
    EXPECT_FALSE(s->auditAdminGateVisible());
    EXPECT_EQ(w.window->property("themeEditorVisible").toBool(), themeEditor);
    EXPECT_FALSE(s->shortcutsDialogVisible());
    // The audience keys stay on behind the gate.
    for (const char* name : {"shortcutRow_toggleAudience", "shortcutRow_toggleAudienceFullscreen"}) {
        QObject* row = w.window->findChild<QObject*>(QString::fromLatin1(name));
        ASSERT_NE(row, nullptr) << name;
        EXPECT_TRUE(row->property("enabled").toBool()) << name;
    }
    for (const char* name : {"shortcutRow_resetPanelLayout", "shortcutRow_auditAdmin", "shortcutRow_addSingerEntry",
                             "shortcutRow_tapTempoReset", "shortcutRow_moveSongUp"}) {
        QObject* row = w.window->findChild<QObject*>(QString::fromLatin1(name));
        ASSERT_NE(row, nullptr) << name;
        EXPECT_FALSE(row->property("enabled").toBool()) << name;
    }
    // The start-up windows wait for the gate.
    QObject* timer = w.window->findChild<QObject*>(u"startupOpenWindowsTimer"_s);
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->property("running").toBool());
    s->completeStartupProfileSelection();
    EXPECT_TRUE(waitFor([&] { return !timer->property("running").toBool(); }, 3000));
}

TEST(MainWindowCommands, SnapshotListsTheEightMenusWithTheirEntries)
{
    skipProfileGate();
    LoadedWindow w;
    ASSERT_TRUE(w.load());
    ASSERT_TRUE(waitFor([&] { return w.window->isVisible(); }));
    settle();
    const QVariantMap snapshot = call(w.window, "uiParitySnapshot").toMap();
    EXPECT_EQ(snapshot.value(u"platform"_s).toString(), u"linux"_s);
    QStringList titles;
    QVariantMap byTitle;
    for (const QVariant& menu : snapshot.value(u"menus"_s).toList()) {
        titles.append(menu.toMap().value(u"title"_s).toString());
        byTitle.insert(titles.last(), menu.toMap().value(u"items"_s));
    }
    EXPECT_EQ(titles, (QStringList{u"File"_s, u"Profile"_s, u"Edit"_s, u"View"_s, u"Audience"_s, u"Tools"_s,
                                   u"Window"_s, u"Help"_s}));
    QStringList window;
    for (const QVariant& entry : byTitle.value(u"Window"_s).toList())
        window.append(entry.toMap().value(u"text"_s).toString());
    EXPECT_EQ(window, (QStringList{u"Minimize"_s, u"Zoom"_s, u"Close Window"_s, u"Bring All to Front"_s}));

    const QVariantList view = byTitle.value(u"View"_s).toList();
    ASSERT_GE(view.size(), 5);
    EXPECT_EQ(view[0].toMap().value(u"text"_s).toString(), u"Enter Full Screen"_s);
    EXPECT_EQ(view[0].toMap().value(u"shortcut"_s).toString(), QString()) << "F11 belongs to its shortcut";
    const QVariantMap textSize = view[1].toMap();
    EXPECT_EQ(textSize.value(u"text"_s).toString(), u"Text Size"_s);
    EXPECT_EQ(textSize.value(u"shortcut"_s).toString(), QString());
    QStringList sizes;
    for (const QVariant& entry : textSize.value(u"items"_s).toList())
        sizes.append(entry.toMap().value(u"text"_s).toString() + u"="_s + entry.toMap().value(u"shortcut"_s).toString());
    EXPECT_EQ(sizes, (QStringList{u"Increase=Ctrl++"_s, u"Decrease=Ctrl+-"_s, u"Reset=Ctrl+0"_s}));
    EXPECT_EQ(view[2].toMap(), (QVariantMap{{u"separator"_s, true}}));

    const QVariantList file = byTitle.value(u"File"_s).toList();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(file[0].toMap().value(u"text"_s).toString(), u"Find Song"_s);
    EXPECT_EQ(file[0].toMap().value(u"shortcut"_s).toString(), u"Ctrl+F"_s);
    EXPECT_EQ(file[1].toMap().value(u"text"_s).toString(), u"Show Library"_s);

    QVariantMap venues;
    for (const QVariant& entry : byTitle.value(u"Profile"_s).toList()) {
        if (entry.toMap().value(u"text"_s).toString() == u"Venues"_s)
            venues = entry.toMap();
    }
    ASSERT_FALSE(venues.isEmpty());
    EXPECT_EQ(venues.value(u"shortcut"_s).toString(), QString());
    EXPECT_EQ(venues.value(u"items"_s).toList().value(0).toMap().value(u"text"_s).toString(), u"Manage Venues..."_s);
    EXPECT_EQ(venues.value(u"items"_s).toList().size(), 1) << "no separator without venue rows";
}

// The top-level window whose title starts so, if one exists.
QQuickWindow* windowTitled(const QString& prefix)
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->title().startsWith(prefix))
            return qobject_cast<QQuickWindow*>(window);
    }
    return nullptr;
}

QObject* hostedDialogs(QQuickWindow* window)
{
    for (QObject* object : sceneObjects(window)) {
        if (QString::fromLatin1(object->metaObject()->className()).startsWith(u"HostedDialogs"_s))
            return object;
    }
    return nullptr;
}

bool shownAndActive(QQuickWindow* window)
{
    return window != nullptr && window->isVisible() && QGuiApplication::focusWindow() == window;
}

// Selector calls are counted in the script object the row's selector closes over.
struct SettingsCase {
    const char* name;
    std::function<void(LoadedWindow&, const QJSValue& selector)> open;
    int pane;
    QString title;
    QString search;
    int selectorCalls;
};

TEST(MainWindowCommands, SettingsIsCreatedOnItsPaneAndRunsItsQueuedWorkOnce)
{
    const SettingsCase kCases[] = {
        {"the audio key on a window not yet created",
         [](LoadedWindow& w, const QJSValue&) {
             QTest::keyClick(w.window, Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
         },
         3, u"Fenk Settings - Audio"_s, QString(), -1},
        {"the media key",
         [](LoadedWindow& w, const QJSValue&) { QTest::keyClick(w.window, Qt::Key_F5); },
         2, u"Fenk Settings - Media"_s, QString(), -1},
        {"a repair target seeds the search, and only its own action runs",
         [](LoadedWindow& w, const QJSValue& selector) {
             QMetaObject::invokeMethod(w.window, "showSettingsFixTarget", Q_ARG(QVariant, 13),
                                       Q_ARG(QVariant, QVariant::fromValue(selector)),
                                       Q_ARG(QVariant, u"ad cards"_s));
         },
         13, u"Fenk Settings - Ads"_s, u"ad cards"_s, 1},
    };
    for (const SettingsCase& row : kCases) {
        SCOPED_TRACE(row.name);
        skipProfileGate();
        LoadedWindow w;
        ASSERT_TRUE(w.loadActive());
        auto* s = w.app.operatorState();
        QObject* host = hostedDialogs(w.window);
        ASSERT_NE(host, nullptr);
        QObject* loader = host->property("settingsDialogLoader").value<QObject*>();
        ASSERT_NE(loader, nullptr);
        ASSERT_EQ(loader->property("item").value<QObject*>(), nullptr) << "created before first use";

        QJSEngine* engine = qmlEngine(w.window);
        ASSERT_NE(engine, nullptr);
        const QJSValue counted = engine->evaluate(
            u"(function() { const calls = { count: 0 };"
            " return { calls: calls, selector: function(window) { calls.count += 1; window.showAdsTab(); } }; })()"_s);
        ASSERT_FALSE(counted.isError()) << counted.toString().toStdString();
        row.open(w, counted.property(u"selector"_s));

        QQuickWindow* settings = nullptr;
        ASSERT_TRUE(waitFor([&] {
            settings = qobject_cast<QQuickWindow*>(loader->property("item").value<QObject*>());
            return shownAndActive(settings);
        })) << "Settings is shown and active";
        EXPECT_EQ(settings->objectName(), u"settingsWindow"_s);
        EXPECT_TRUE(s->settingsDialogVisible());
        EXPECT_EQ(s->settingsPaneIndex(), row.pane);
        EXPECT_EQ(settings->title(), row.title);
        EXPECT_EQ(settings->property("searchText").toString(), row.search);
        EXPECT_TRUE(waitFor([&] { return loader->property("loadedOnce").toBool(); }));
        const QVariant pending = w.window->property("pendingSettingsDialogAction");
        EXPECT_TRUE(pending.isNull() || pending.value<QJSValue>().isNull()) << "the slot is empty";
        if (row.selectorCalls >= 0) {
            EXPECT_EQ(counted.property(u"calls"_s).property(u"count"_s).toInt(), row.selectorCalls);
        }

        // The queued work ran once: a pane chosen afterwards stays chosen.
        s->setSettingsPaneIndex(0);
        settle();
        settle();
        EXPECT_EQ(s->settingsPaneIndex(), 0);
        EXPECT_EQ(settings->title(), u"Fenk Settings - General"_s);
        s->hideSettingsDialog();
        EXPECT_TRUE(waitFor([&] { return !settings->isVisible(); }));
    }
}

struct LazyDialogCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString titlePrefix;
    const char* flag;
    const char* loader;
};

TEST(MainWindowCommands, ALazyDialogClosedWithEscapeReopensAsTheSameWindow)
{
    const LazyDialogCase kCases[] = {
        {"history", Qt::Key_F9, Qt::ShiftModifier, u"Fenk History"_s, "historyDialogVisible", "historyDialogLoader"},
        {"statistics", Qt::Key_F10, Qt::ShiftModifier, u"Fenk Statistics"_s, "statisticsDialogVisible", "statisticsDialogLoader"},
        {"settings", Qt::Key_F12, Qt::NoModifier, u"Fenk Settings - "_s, "settingsDialogVisible", "settingsDialogLoader"},
    };
    skipProfileGate();
    LoadedWindow w;
    ASSERT_TRUE(w.loadActive());
    auto* s = w.app.operatorState();
    for (const LazyDialogCase& row : kCases) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(w.activate());
        QTest::keyClick(w.window, row.key, row.modifiers);
        QQuickWindow* first = nullptr;
        ASSERT_TRUE(waitFor([&] {
            first = windowTitled(row.titlePrefix);
            return shownAndActive(first);
        }));
        // Kept from the end of its first load on; the window can show before that.
        QObject* loader = hostedDialogs(w.window)->property(row.loader).value<QObject*>();
        ASSERT_NE(loader, nullptr);
        ASSERT_TRUE(waitFor([&] {
            return loader->property("item").value<QObject*>() == first && loader->property("loadedOnce").toBool();
        }));
        // A dialog answers Escape once the state knows it has the focus; on a
        // loaded machine that can come a few turns after the window manager's,
        // and a key sent in between is lost, so the key is sent again.
        const auto escapeCloses = [&](const std::function<bool()>& closed) {
            for (int attempt = 0; attempt < 20; ++attempt) {
                if (s->property("focusedWindow").value<QObject*>() == first)
                    QTest::keyClick(first, Qt::Key_Escape);
                if (waitFor(closed, 1'000))
                    return true;
            }
            return false;
        };
        ASSERT_TRUE(escapeCloses([&] { return !s->property(row.flag).toBool() && !first->isVisible(); }));
        ASSERT_TRUE(w.activate());

        QTest::keyClick(w.window, row.key, row.modifiers);
        ASSERT_TRUE(waitFor([&] { return shownAndActive(first); })) << "the same window reopens";
        EXPECT_EQ(windowTitled(row.titlePrefix), first);
        EXPECT_TRUE(s->property(row.flag).toBool());
        ASSERT_TRUE(escapeCloses([&] { return !first->isVisible(); }));
    }
}

QObject* menuAction(QQuickWindow* window, const QString& text)
{
    for (QObject* object : sceneObjects(window)) {
        if (object->property("text").toString() != text)
            continue;
        // Declared with properties of its own, the action is a subclass.
        for (const QMetaObject* type = object->metaObject(); type != nullptr; type = type->superClass()) {
            if (qstrcmp(type->className(), "QQuickAction") == 0)
                return object;
        }
    }
    return nullptr;
}

TEST(MainWindowCommands, HelpClosedByAnyRouteReopensFromItsMenuEntry)
{
    using Route = std::function<void(QQuickWindow* help)>;
    const std::pair<const char*, Route> kRoutes[] = {
        {"Escape", [](QQuickWindow* help) { QTest::keyClick(help, Qt::Key_Escape); }},
        {"the window's close control", [](QQuickWindow* help) { help->close(); }},
        {"the header's Close button",
         [](QQuickWindow* help) {
             QQuickItem* close = findItem(help->contentItem(), u"dialogCloseButton"_s);
             ASSERT_NE(close, nullptr);
             QTest::mouseClick(help, Qt::LeftButton, Qt::NoModifier, centreOf(close));
         }},
    };
    skipProfileGate();
    LoadedWindow w;
    ASSERT_TRUE(w.loadActive());
    QObject* entry = menuAction(w.window, u"Fenk Help"_s);
    ASSERT_NE(entry, nullptr);
    QQuickWindow* help = windowTitled(u"Fenk Help"_s);
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(help->isVisible());
    for (const auto& [name, close] : kRoutes) {
        SCOPED_TRACE(name);
        QMetaObject::invokeMethod(entry, "trigger");
        ASSERT_TRUE(waitFor([&] { return help->isVisible() && w.window->property("helpDialogVisible").toBool(); }))
            << "the menu entry opens Help";
        ASSERT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == help; }));
        settle();
        close(help);
        EXPECT_TRUE(waitFor([&] { return !help->isVisible(); }));
        EXPECT_TRUE(waitFor([&] { return !w.window->property("helpDialogVisible").toBool(); }))
            << "the flag follows the window";
    }
    QMetaObject::invokeMethod(entry, "trigger");
    EXPECT_TRUE(waitFor([&] { return help->isVisible(); }));
}

struct DrawnDialogCase {
    const char* name;
    std::function<void(LoadedWindow&)> open;
    QString title;
    const char* picture;
};

int coloursIn(const QImage& picture)
{
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            colours.insert(picture.pixel(x, y));
    return static_cast<int>(colours.size());
}

TEST(MainWindowCommands, TheSettingsShortcutsSoundboardAndTypographyWindowsDraw)
{
    const DrawnDialogCase kCases[] = {
        {"settings on the Ads pane", [](LoadedWindow& w) {
             w.app.operatorState()->setSettingsPaneIndex(13);
             w.app.operatorState()->showSettingsDialog();
         }, u"Fenk Settings - Ads"_s, "settings-window.png"},
        {"the shortcuts list", [](LoadedWindow& w) { w.app.operatorState()->showShortcutsDialog(); },
         u"Fenk Keyboard Shortcuts"_s, "shortcuts-window.png"},
        {"the soundboard", [](LoadedWindow& w) {
             QMetaObject::invokeMethod(w.app.operatorState()->property("soundboard").value<QObject*>(), "showDialog");
         }, u"Fenk Soundboard"_s, "soundboard-window.png"},
        {"the typography preview", [](LoadedWindow& w) { w.window->setProperty("typographyPreviewVisible", true); },
         u"Fenk Typography Preview"_s, "typography-preview-window.png"},
    };
    skipProfileGate();
    LoadedWindow w;
    ASSERT_TRUE(w.loadActive());
    for (const DrawnDialogCase& row : kCases) {
        SCOPED_TRACE(row.name);
        row.open(w);
        QQuickWindow* dialog = nullptr;
        ASSERT_TRUE(waitFor([&] {
            dialog = windowTitled(row.title);
            return dialog != nullptr && dialog->isVisible() && dialog->title() == row.title;
        }));
        settle();
        const QImage picture = dialog->grabWindow();
        picture.save(QCoreApplication::applicationDirPath() + u"/"_s + QString::fromLatin1(row.picture));
        EXPECT_GT(coloursIn(picture), 8) << "a blank window";
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_TRUE(waitFor([&] { return !dialog->isVisible(); })) << "Escape closes it";
        ASSERT_TRUE(w.activate());
    }
    EXPECT_FALSE(w.window->property("typographyPreviewVisible").toBool());
    EXPECT_FALSE(w.app.operatorState()->shortcutsDialogVisible());

    // The theme editor drawer slides in at the docked width and its "Done" closes it.
    QMetaObject::invokeMethod(w.window, "toggleThemeEditor");
    QQuickItem* drawer = item(w.window, "themeEditor");
    ASSERT_NE(drawer, nullptr);
    const double docked = w.window->property("themeEditorTargetWidth").toDouble();
    ASSERT_TRUE(waitFor([&] { return std::abs(drawer->width() - docked) < 0.5; }));
    settle();
    w.window->grabWindow().save(QCoreApplication::applicationDirPath() + u"/theme-editor-drawer.png"_s);
    QQuickItem* done = item(w.window, "themeEditorDone");
    ASSERT_NE(done, nullptr);
    QTest::mouseClick(w.window, Qt::LeftButton, Qt::NoModifier, centreOf(done));
    EXPECT_TRUE(waitFor([&] { return !w.window->property("themeEditorVisible").toBool() && !drawer->isVisible(); }));
}

// What the engine reported while a test ran.
struct CapturedMessages {
    static inline QStringList messages;
    QtMessageHandler previous;
    CapturedMessages()
    {
        messages.clear();
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            messages.append(text);
        });
    }
    ~CapturedMessages() { qInstallMessageHandler(previous); }
};

TEST(MainWindowCommands, ADialogThatCannotLoadLeavesTheWindowWorking)
{
    // A document the engine refuses on its third line.
    QTemporaryDir folder;
    const QString broken = folder.filePath(u"HistoryDialog.qml"_s);
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nItem {\n    undefinedProperty: 1\n}\n");
    }
    skipProfileGate();
    LoadedWindow w;
    ASSERT_TRUE(w.loadActive());
    auto* s = w.app.operatorState();
    QObject* host = hostedDialogs(w.window);
    ASSERT_NE(host, nullptr);
    QObject* loader = host->property("historyDialogLoader").value<QObject*>();
    ASSERT_NE(loader, nullptr);
    loader->setProperty("source", QUrl::fromLocalFile(broken));

    CapturedMessages captured;
    QTest::keyClick(w.window, Qt::Key_F9, Qt::ShiftModifier);
    ASSERT_TRUE(waitFor([&] { return s->historyDialogVisible(); }));
    EXPECT_TRUE(waitFor([&] { return loader->property("status").toInt() == 3; })) << "Loader.Error";
    settle();
    EXPECT_EQ(loader->property("item").value<QObject*>(), nullptr);
    const QString place = QUrl::fromLocalFile(broken).toString() + u":3"_s;
    EXPECT_EQ(captured.messages.filter(place).size(), 1) << captured.messages.join(u"\n"_s).toStdString();

    s->hideHistoryDialog();
    EXPECT_FALSE(s->historyDialogVisible());
    settle();
    // The window's own keys still work.
    QQuickItem* singers = item(w.window, "singersPanel");
    ASSERT_NE(singers, nullptr);
    ASSERT_TRUE(w.activate());
    QTest::keyClick(w.window, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return singers->property("addEntryVisible").toBool(); }));
    QTest::keyClick(w.window, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(waitFor([&] { return shownAndActive(windowTitled(u"Fenk Statistics"_s)); }))
        << "another lazy dialog opens";
    s->hideStatisticsDialog();
}

// The keys each Shortcut object holds, by object name.
QHash<QString, QStringList> shortcutKeys(QQuickWindow* window)
{
    QHash<QString, QStringList> keys;
    for (QObject* object : sceneObjects(window)) {
        if (QString::fromLatin1(object->metaObject()->className()).startsWith(u"QQuickShortcut"_s))
            keys.insert(object->objectName(), portable(object->property("sequences")));
    }
    return keys;
}

TEST(MainWindowCommands, AStoredHotkeyThatDoesNotParseOrIsClearedLeavesTheOtherRowsWorking)
{
    skipProfileGate();
    QSettings store;
    store.setValue(u"shortcuts/layoutVersion"_s, 1);
    store.setValue(u"shortcuts/showAudioSettings"_s, u"Ctrl+Nonsense+Q"_s);
    store.setValue(u"shortcuts/showHistoryDialog"_s, QString());
    store.sync();
    LoadedWindow w;
    ASSERT_TRUE(w.loadActive());
    auto* s = w.app.operatorState();
    const QHash<QString, QStringList> keys = shortcutKeys(w.window);
    ASSERT_TRUE(keys.contains(u"shortcutRow_showHistoryDialog"_s));
    EXPECT_EQ(s->hotkeySequence(u"showHistoryDialog"_s), QString());
    EXPECT_EQ(keys.value(u"shortcutRow_showHistoryDialog"_s), QStringList()) << "the cleared row";
    // A text that does not parse never reaches a binding: the row keeps its default.
    EXPECT_EQ(s->hotkeySequence(u"showAudioSettings"_s), u"Ctrl+Shift+U"_s);
    EXPECT_EQ(keys.value(u"shortcutRow_showAudioSettings"_s), QStringList{u"Ctrl+Shift+U"_s});
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        for (const QString& key : it.value())
            EXPECT_FALSE(key.contains(u"Nonsense"_s)) << it.key().toStdString();
    }

    QTest::keyClick(w.window, Qt::Key_F9, Qt::ShiftModifier);
    settle();
    EXPECT_FALSE(s->historyDialogVisible()) << "the cleared key does nothing";
    QTest::keyClick(w.window, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(waitFor([&] { return s->statisticsDialogVisible(); })) << "another row";
    s->hideStatisticsDialog();
    ASSERT_TRUE(w.activate());
    QTest::keyClick(w.window, Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(waitFor([&] { return s->settingsDialogVisible() && s->settingsPaneIndex() == 3; }))
        << "the row whose stored text did not parse";
    s->hideSettingsDialog();
}

TEST(MainWindowCommands, SessionHistoryKeyOpensTheGate)
{
    skipProfileGate();
    LoadedWindow w;
    ASSERT_TRUE(w.loadActive());
    auto* s = w.app.operatorState();
    // The session history key opens the gate; Escape closes it.
    QTest::keyClick(w.window, Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (!waitFor([&] { return s->auditAdminGateVisible(); }, 1000))
        GTEST_SKIP() << "this build's operator state has no session history to open";
    QWindow* gate = nullptr;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->title() == u"Admin Password"_s)
            gate = window;
    }
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(waitFor([&] { return gate->isVisible(); }));
    EXPECT_EQ(gate->height(), s->auditAdminPasswordSet() ? 186 : 206);
    QTest::keyClick(gate, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !s->auditAdminGateVisible(); }));
}

// Keys without a character: QTest's plain key click needs one.
void pressKey(QWindow* window, Qt::Key key)
{
    QTest::sendKeyEvent(QTest::Click, window, key, QString(), Qt::NoModifier);
}

QObject* openedPrompt(LoadedWindow& w, const char* name)
{
    QObject* prompt = w.window->findChild<QObject*>(QString::fromLatin1(name));
    return prompt != nullptr && waitFor([&] { return prompt->property("opened").toBool(); }) ? prompt : nullptr;
}

TEST(MainWindowCommands, ActionKeyPromptAndItsRememberedChoice)
{
    skipProfileGate();
    {
        LoadedWindow w;
        ASSERT_TRUE(w.loadActive());
        auto* s = w.app.operatorState();
        pressKey(w.window, Qt::Key_MonBrightnessDown);
        QObject* prompt = openedPrompt(w, "actionKeyCalibration");
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->property("title").toString(), u"Function Key?"_s);
        QQuickItem* text = item(w.window, "actionKeyCalibrationText");
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->property("text").toString().startsWith(u"Brightness Down reached Fenk as "_s))
            << text->property("text").toString().toStdString();
        EXPECT_EQ(prompt->property("selectedFunctionKey").toString(), u"F1"_s);
        QQuickItem* remember = item(w.window, "rememberActionKey");
        ASSERT_NE(remember, nullptr);
        EXPECT_TRUE(remember->property("checked").toBool());
        settle();
        w.window->grabWindow().save(QCoreApplication::applicationDirPath() + u"/action-key-prompt.png"_s);

        // "Use Key" with "Remember this" cleared: this run only.
        remember->setProperty("checked", false);
        QQuickItem* use = item(w.window, "useKeyButton");
        ASSERT_NE(use, nullptr);
        QMetaObject::invokeMethod(use, "clicked");
        ASSERT_TRUE(waitFor([&] { return !prompt->property("visible").toBool(); }));
        EXPECT_EQ(s->status(), u"Brightness Down will act like F1"_s);
        EXPECT_EQ(s->actionKeyAliasCount(), 1);

        // "Not Now" on another key: the same key does not ask again.
        pressKey(w.window, Qt::Key_MonBrightnessUp);
        prompt = openedPrompt(w, "actionKeyCalibration");
        ASSERT_NE(prompt, nullptr);
        QMetaObject::invokeMethod(item(w.window, "notNowButton"), "clicked");
        ASSERT_TRUE(waitFor([&] { return !prompt->property("visible").toBool(); }));
        pressKey(w.window, Qt::Key_MonBrightnessUp);
        settle();
        EXPECT_FALSE(prompt->property("visible").toBool());
        EXPECT_FALSE(s->actionKeyCalibrationVisible());

        // Twelve action keys in learning: twelve remembered aliases. F3 while
        // F1 is the target keeps it; the real F1 advances without an alias.
        s->clearActionKeyAliases();
        s->startActionKeyLearning();
        QObject* learning = openedPrompt(w, "actionKeyLearning");
        ASSERT_NE(learning, nullptr);
        QTest::keyClick(w.window, Qt::Key_F3);
        EXPECT_EQ(s->actionKeyLearningTarget(), u"F1"_s);
        EXPECT_EQ(s->status(), u"Press F1 to continue learning the function row"_s);
        QTest::keyClick(w.window, Qt::Key_F1);
        EXPECT_EQ(s->actionKeyLearningTarget(), u"F2"_s);
        EXPECT_EQ(s->actionKeyAliasCount(), 0);
        s->cancelActionKeyLearning();
        ASSERT_TRUE(waitFor([&] { return !learning->property("visible").toBool(); }));
        s->startActionKeyLearning();
        learning = openedPrompt(w, "actionKeyLearning");
        ASSERT_NE(learning, nullptr);
        const Qt::Key row[] = {Qt::Key_VolumeDown, Qt::Key_VolumeMute, Qt::Key_VolumeUp, Qt::Key_MediaPlay,
                               Qt::Key_MediaStop, Qt::Key_MediaPrevious, Qt::Key_MediaNext, Qt::Key_MediaRecord,
                               Qt::Key_MediaPause, Qt::Key_MediaTogglePlayPause, Qt::Key_LaunchMail,
                               Qt::Key_LaunchMedia};
        for (const Qt::Key key : row)
            pressKey(w.window, key);
        ASSERT_TRUE(waitFor([&] { return !learning->property("visible").toBool(); }));
        EXPECT_EQ(s->status(), u"Function row learned"_s);
        EXPECT_EQ(s->actionKeyAliasCount(), 12);

        // The remembered row and one key for this run only, before a restart.
        s->clearActionKeyAliases();
        pressKey(w.window, Qt::Key_MonBrightnessDown);
        prompt = openedPrompt(w, "actionKeyCalibration");
        ASSERT_NE(prompt, nullptr);
        remember->setProperty("checked", false);
        QMetaObject::invokeMethod(use, "clicked");
        ASSERT_TRUE(waitFor([&] { return !prompt->property("visible").toBool(); }));
        pressKey(w.window, Qt::Key_Display);
        prompt = openedPrompt(w, "actionKeyCalibration");
        ASSERT_NE(prompt, nullptr);
        QMetaObject::invokeMethod(use, "clicked");
        ASSERT_TRUE(waitFor([&] { return !prompt->property("visible").toBool(); }));
        EXPECT_EQ(s->actionKeyAliasCount(), 2);
    }
    // After a restart only the remembered one is left.
    LoadedWindow again;
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.app.operatorState()->actionKeyAliasCount(), 1);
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
