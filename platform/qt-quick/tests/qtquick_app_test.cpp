#include "platform/qt-quick/qtquick_app.h"
#include "platform/qt-quick/tests/program_settings.h"

#include "platform/qt-quick/cdg_image_provider.h"
#include "platform/qt-quick/layout_model.h"
#include "platform/qt-quick/qr_image_provider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QApplicationStateChangeEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::PortableDocument;
using testing::skipProfileGate;

// The application object with the test operator window of the test
// resources, which counts the calls it receives.
int callsOf(QObject* root, const char* counter)
{
    return root->property(counter).toInt();
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(QtQuickApp, LoadPublishesTheRootContextProperties)
{
    // The test program sets a smoke data root of its own; `uiSmokeMode`
    // follows the entry's smoke selection alone, so both values show.
    for (const bool uiSmokeMode : {false, true}) {
        SCOPED_TRACE(uiSmokeMode ? "smoke selection" : "no smoke selection");
        FenkQtQuickApp app(uiSmokeMode);
        EXPECT_EQ(app.rootObject(), nullptr);
        ASSERT_TRUE(app.load());
        QObject* root = app.rootObject();
        ASSERT_NE(root, nullptr);
        QQmlContext* context = qmlContext(root);
        ASSERT_NE(context, nullptr);
        auto* layout = qobject_cast<FenkQtQuickLayoutModel*>(context->contextProperty(u"layout"_s).value<QObject*>());
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->defaultWidth(), 1280);
        EXPECT_EQ(context->contextProperty(u"operatorState"_s).value<QObject*>(), app.operatorState());
        EXPECT_EQ(context->contextProperty(u"uiSmokeMode"_s), QVariant(uiSmokeMode));
        EXPECT_EQ(context->contextProperty(u"smokeAudioMuted"_s), QVariant(false));
        // The test window reads both through its bindings.
        EXPECT_EQ(root->property("width").toInt(), 1280);
        QQmlEngine* engine = qmlEngine(root);
        ASSERT_NE(engine, nullptr);
        EXPECT_NE(dynamic_cast<FenkCdgImageProvider*>(engine->imageProvider(u"fenk-cdg"_s)), nullptr);
        EXPECT_NE(dynamic_cast<FenkQrImageProvider*>(engine->imageProvider(u"fenk-qr"_s)), nullptr);
    }
}

TEST(QtQuickApp, ReactivationBeforeTheWindowDoesNothingAndAfterBringsItForward)
{
    FenkQtQuickApp app(false);
    QEvent early(QEvent::ApplicationActivate);
    QCoreApplication::sendEvent(qApp, &early);
    settle();
    ASSERT_TRUE(app.load());
    QObject* root = app.rootObject();
    // The early activation reached nobody. Showing the window activates the
    // application by itself, which already brings it forward.
    settle();
    const int afterShow = callsOf(root, "bringFenkForwardCalls");

    struct Step {
        const char* name;
        QEvent* event;
        int added;
    };
    const Step kSteps[] = {
        {"application activated", new QEvent(QEvent::ApplicationActivate), 1},
        {"state changed to active", new QApplicationStateChangeEvent(Qt::ApplicationActive), 2},
        {"state changed to inactive", new QApplicationStateChangeEvent(Qt::ApplicationInactive), 2},
        {"state changed to hidden", new QApplicationStateChangeEvent(Qt::ApplicationHidden), 2},
    };
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        QCoreApplication::postEvent(qApp, step.event);
        settle();
        EXPECT_EQ(callsOf(root, "bringFenkForwardCalls") - afterShow, step.added);
    }
    EXPECT_EQ(callsOf(root, "requestQuitCalls"), 0);
}

TEST(QtQuickApp, APostedQuitAsksTheWindowAndTheAcceptedQuitEndsTheLoop)
{
    const PortableDocument portable;
    skipProfileGate();
    FenkQtQuickApp app(false);
    ASSERT_FALSE(app.operatorState()->startupProfileSelectionRequired());
    ASSERT_TRUE(app.load());
    QObject* root = app.rootObject();
    bool stillRunning = false;
    int requestsSeen = -1;
    QTimer::singleShot(0, [] { QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit)); });
    // The window keeps quit protection on: it only counts the request. The
    // loop must still be running afterwards; accepting then ends it.
    QTimer::singleShot(300, root, [&] {
        stillRunning = true;
        requestsSeen = callsOf(root, "requestQuitCalls");
        QMetaObject::invokeMethod(root, "quitAccepted");
    });
    QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
    const int exitCode = QCoreApplication::exec();
    EXPECT_TRUE(stillRunning) << "the quit event ended the loop";
    EXPECT_EQ(requestsSeen, 1);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(callsOf(root, "requestQuitCalls"), 1);
}

TEST(QtQuickApp, APostedQuitWhileTheProfileGateIsUpEndsTheRun)
{
    // A fresh store shows the gate, which cannot be passed while the
    // profile store is locked: a platform Quit (a desktop logout) must
    // still end the program, without asking the window.
    const PortableDocument portable;
    FenkQtQuickApp app(false);
    ASSERT_TRUE(app.operatorState()->startupProfileSelectionRequired());
    ASSERT_TRUE(app.load());
    QObject* root = app.rootObject();
    QTimer::singleShot(0, [] { QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit)); });
    QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    settle();
    EXPECT_EQ(callsOf(root, "requestQuitCalls"), 0);
}

} // namespace
} // namespace fenk::qtquick
