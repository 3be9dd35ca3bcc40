#include "platform/qt-quick/qtquick_app.h"

#include "platform/qt-quick/cdg_image_provider.h"
#include "platform/qt-quick/karaoke_media_player.h"
#include "platform/qt-quick/main_window_plans.h"
#include "platform/qt-quick/qr_image_provider.h"

#include <QApplicationStateChangeEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QUrl>

namespace fenk::qtquick {

FenkQtQuickApp::FenkQtQuickApp(bool uiSmokeMode) : QObject(nullptr), m_uiSmokeMode(uiSmokeMode)
{
    // The Controls style is chosen by the entry right after the GUI
    // application object exists: the splash imports the Controls before
    // this object is constructed, and Qt fixes the style at the first import.
    m_engine.addImportPath(QString::fromLatin1(kResourceImportPath));
}

FenkQtQuickApp::~FenkQtQuickApp()
{
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
    // The engine, and with it the provider, goes before the operator state.
    m_operatorState.setCdgImageProvider(nullptr);
}

bool FenkQtQuickApp::load()
{
    // The engine owns the provider once registered; the CD+G presentation
    // publishes frames into it.
    auto* cdgFrames = new FenkCdgImageProvider;
    m_engine.addImageProvider(QStringLiteral("fenk-cdg"), cdgFrames);
    m_operatorState.setCdgImageProvider(cdgFrames);
    m_engine.addImageProvider(QStringLiteral("fenk-qr"), new FenkQrImageProvider);

    // The karaoke player drives the main deck's own decoder, which lives in
    // this library rather than in the window's module.
    qmlRegisterType<FenkKaraokeMediaPlayer>("FenkQtQuick.Playback", 1, 0, "KaraokeMediaPlayer");

    QQmlContext* context = m_engine.rootContext();
    context->setContextProperty(QStringLiteral("layout"), &m_layout);
    context->setContextProperty(QStringLiteral("operatorState"), &m_operatorState);
    context->setContextProperty(QStringLiteral("updates"), &m_updates);
    // Not the data root: a manual update test moves it too and must still
    // play media as a show does.
    context->setContextProperty(QStringLiteral("uiSmokeMode"), m_uiSmokeMode);
    bool muted = false;
    context->setContextProperty(QStringLiteral("smokeAudioMuted"),
                                qEnvironmentVariableIntValue("FENK_SMOKE_AUDIO_MUTED", &muted) == 1 && muted);

    m_engine.load(QUrl(QString::fromLatin1(kInterfaceDocumentFolder) + QStringLiteral("Main.qml")));
    QObject* root = rootObject();
    if (root == nullptr)
        return false;
    connect(root, SIGNAL(quitAccepted()), this, SLOT(finishQuit()));
    qApp->installEventFilter(this);
    return true;
}

FenkQtQuickOperatorState* FenkQtQuickApp::operatorState()
{
    return &m_operatorState;
}

QObject* FenkQtQuickApp::rootObject() const
{
    const QList<QObject*> roots = m_engine.rootObjects();
    return roots.isEmpty() ? nullptr : roots.first();
}

void FenkQtQuickApp::finishQuit()
{
    m_operatorState.prepareForShutdown();
    QCoreApplication::exit(0);
}

bool FenkQtQuickApp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp) {
        QObject* root = rootObject();
        if (event->type() == QEvent::Quit) {
            // No update restart exists in this program yet, so only the gate
            // can make a platform Quit end the run at once.
            switch (plannedApplicationQuitEvent(root != nullptr, false,
                                                m_operatorState.startupProfileSelectionRequired())) {
            case FenkApplicationQuit::PassOn:
                break;
            case FenkApplicationQuit::FinishQuit:
                event->accept();
                finishQuit();
                return true;
            case FenkApplicationQuit::InvokeRequestQuit:
                QMetaObject::invokeMethod(root, "requestQuit", Qt::QueuedConnection);
                event->accept();
                return true;
            }
        }
        const bool activated = event->type() == QEvent::ApplicationActivate
            || (event->type() == QEvent::ApplicationStateChange
                && static_cast<QApplicationStateChangeEvent*>(event)->applicationState() == Qt::ApplicationActive);
        if (activated && root != nullptr)
            QMetaObject::invokeMethod(root, "bringFenkForward", Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace fenk::qtquick
