#include "platform/qt-quick/command_line.h"
#include "platform/qt-quick/identity_migration.h"
#include "platform/qt-quick/maintenance_modes.h"
#include "platform/qt-quick/qtquick_app.h"
#include "platform/qt-quick/session_trace.h"
#include "platform/qt-quick/smoke_mode.h"
#include "platform/qt-quick/startup_diagnostics.h"
#include "platform/qt-quick/tool_automation.h"
#include "platform/qt-quick/update_repair_gate.h"
#include "platform/qt-quick/workflow_automation.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

using namespace fenk::qtquick;

Q_LOGGING_CATEGORY(lcStartup, "fenk.startup")

constexpr const char* kVersion = "1.3.6";
constexpr const char* kReleaseDate = "2026-10-13";
constexpr const char* kMediaBackend = "ffmpeg";

QUrl interfaceDocument(const char* fileName)
{
    return QUrl(QString::fromLatin1(kInterfaceDocumentFolder) + QString::fromLatin1(fileName));
}

QObject* firstRoot(const QQmlApplicationEngine& engine)
{
    const QList<QObject*> roots = engine.rootObjects();
    return roots.isEmpty() ? nullptr : roots.first();
}

// Each stage is logged with the monotonic clock, so the time from the
// process start to "Ready" can be measured from outside.
void showStage(const QQmlApplicationEngine& splash, const QString& stage, double progress)
{
    const double monotonicMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    qCInfo(lcStartup).noquote() << QStringLiteral("Start-up stage \"%1\" %2 at monotonic %3 ms")
                                       .arg(stage)
                                       .arg(progress)
                                       .arg(monotonicMs, 0, 'f', 3);
    QObject* root = firstRoot(splash);
    if (root == nullptr)
        return;
    root->setProperty("stage", stage);
    root->setProperty("progress", progress);
    // The main thread stays busy between stages: this is when the splash repaints.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The main window's first frame on screen, stamped like the stages: the
// operator sees the program from here on. Emitted on the render thread.
void stampFirstFrame(QObject* root)
{
    auto* window = qobject_cast<QQuickWindow*>(root);
    if (window == nullptr)
        return;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            const double monotonicMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
                    .count();
            qCInfo(lcStartup).noquote()
                << QStringLiteral("Main window first frame at monotonic %1 ms").arg(monotonicMs, 0, 'f', 3);
        },
        static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
}

// The splash's hiding, stamped like the stages, so the time from the process
// start to the operator's unobstructed view can be measured from outside.
void stampSplashHidden(const QQmlApplicationEngine& splash)
{
    auto* window = qobject_cast<QWindow*>(firstRoot(splash));
    if (window == nullptr)
        return;
    QObject::connect(window, &QWindow::visibleChanged, window, [](bool visible) {
        if (visible)
            return;
        const double monotonicMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
        qCInfo(lcStartup).noquote() << QStringLiteral("Start-up splash hidden at monotonic %1 ms")
                                           .arg(monotonicMs, 0, 'f', 3);
    });
}

// A benchmark switch, read for nothing else: with FENK_BENCH_EAGER_DIALOGS=1
// every dialog the window hosts lazily is created at once with the window,
// before its first frame, so the start-up benchmark can weigh what creating
// them on first use saves. Unset, the dialogs wait for their first use.
void createLazyDialogsForBenchmark(QObject* root)
{
    if (root == nullptr || qEnvironmentVariable("FENK_BENCH_EAGER_DIALOGS") != u"1")
        return;
    for (QObject* loader : root->findChildren<QObject*>()) {
        if (!loader->inherits("QQuickLoader") || !loader->property("loadedOnce").isValid())
            continue;
        loader->setProperty("asynchronous", false);
        loader->setProperty("loadedOnce", true);
    }
}

void recordSessionStart()
{
    // The hardware registry's snapshot supplies the four counts once it
    // exists; until then they read as 0, as a missing count does.
    const QJsonObject hardware;
    const QJsonObject audio = hardware.value(QStringLiteral("audio")).toObject();
    const QJsonObject video = hardware.value(QStringLiteral("video")).toObject();
    const int audioOutputs = audio.value(QStringLiteral("outputCount")).toInt();
    const int displays = video.value(QStringLiteral("displayCount")).toInt();
    recordSessionTrace(QStringLiteral("session.start"),
                       {
                           {QStringLiteral("appVersion"), QString::fromLatin1(kVersion)},
                           {QStringLiteral("qtVersion"), QString::fromLatin1(qVersion())},
                           {QStringLiteral("platform"), QSysInfo::productType()},
                           {QStringLiteral("osVersion"), QSysInfo::productVersion()},
                           {QStringLiteral("kernelVersion"), QSysInfo::kernelVersion()},
                           {QStringLiteral("architecture"), QSysInfo::currentCpuArchitecture()},
                           {QStringLiteral("pid"), QCoreApplication::applicationPid()},
                           {QStringLiteral("backend"), QString::fromLatin1(kMediaBackend)},
                           {QStringLiteral("audioOutputs"), audioOutputs},
                           {QStringLiteral("audioInputs"), audio.value(QStringLiteral("inputCount")).toInt()},
                           {QStringLiteral("videoDisplays"), displays},
                           {QStringLiteral("videoInputs"), video.value(QStringLiteral("videoInputCount")).toInt()},
                       });
    const QJsonObject route{{QStringLiteral("route"), QStringLiteral("startup")}};
    if (audioOutputs <= 0)
        recordSessionTrace(QStringLiteral("hardware.audio.missing"), route);
    if (displays <= 0)
        recordSessionTrace(QStringLiteral("hardware.video.missing"), route);
}

void applyEnvironment(const QList<FenkEnvironmentChange>& changes)
{
    for (const FenkEnvironmentChange& change : changes) {
        if (change.value)
            qputenv(change.name.constData(), *change.value);
        else
            qunsetenv(change.name.constData());
    }
}

// Runs a nested loop for the splash's own finish time, so it can hold and
// fade out while the operator window is already up.
void finishSplash(const QQmlApplicationEngine& splash)
{
    for (QObject* root : splash.rootObjects()) {
        QMetaObject::invokeMethod(root, "finishSplash");
        const int waitMs = std::max(1, root->property("finishMilliseconds").toInt());
        QEventLoop wait;
        QTimer::singleShot(waitMs, &wait, &QEventLoop::quit);
        wait.exec();
    }
}

// Exit status of a start that an unfinished update repair stopped.
constexpr int kRepairBlockedExit = 2;
// The automation harness grabs the notice once it has drawn.
constexpr int kRepairSmokeCaptureDelayMs = 350;

// The notice shows instead of the show; closing it ends the program. Under
// the automation harness the window is captured and the run ends instead.
int showUpdateRepairNotice(const QString& message)
{
    const QByteArray line = message.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    QQmlApplicationEngine notice;
    notice.addImportPath(QString::fromLatin1(kResourceImportPath));
    notice.load(interfaceDocument("UpdateRepairStartup.qml"));
    auto* window = qobject_cast<QQuickWindow*>(firstRoot(notice));
    if (window == nullptr)
        return kRepairBlockedExit;
    window->setProperty("repairMessage", message);
    const QString capturePath = qEnvironmentVariable("FENK_UPDATE_REPAIR_SMOKE_PATH");
    if (capturePath.isEmpty() || qEnvironmentVariable("FENK_UI_SMOKE_DATA_ROOT").isEmpty()) {
        QCoreApplication::exec();
        return kRepairBlockedExit;
    }
    QTimer::singleShot(kRepairSmokeCaptureDelayMs, window, [window, capturePath] {
        const bool visible = window->isVisible() && window->isExposed();
        const bool saved = window->grabWindow().save(capturePath);
        const QJsonObject report{{QStringLiteral("repairBlockedStartup"), true},
                                 {QStringLiteral("windowVisible"), visible},
                                 {QStringLiteral("screenshotSaved"), saved}};
        const QByteArray json = QJsonDocument(report).toJson(QJsonDocument::Compact) + '\n';
        std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stdout);
        std::fflush(stdout);
        QCoreApplication::exit(kRepairBlockedExit);
    });
    QCoreApplication::exec();
    return kRepairBlockedExit;
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything of Qt exists: the tool mode needs no display.
    if (const std::optional<int> toolExit =
            toolAutomation(argc, argv, QStringLiteral("Fenk"), QString::fromLatin1(kVersion)))
        return *toolExit;
    // Qt 6.4 picks GStreamer otherwise, whose media player crashes on
    // construction here; an inherited choice is replaced too.
    qputenv("QT_MEDIA_BACKEND", kMediaBackend);
    QGuiApplication application(argc, argv);
    // Before any document loads: the splash imports the Controls first, and
    // Qt fixes the style at the first import.
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    QCoreApplication::setOrganizationName(QStringLiteral("Ostrand Digital"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("ostrand.digital"));
    QCoreApplication::setApplicationName(QStringLiteral("Fenk Karaoke"));

    const QStringList arguments = QCoreApplication::arguments();
    // Before the manual update test and the identity migration: the
    // inspection looks at the settings and data paths as they stand.
    if (const std::optional<int> inspected = inspectUpdateRepair(arguments))
        return *inspected;
    if (const std::optional<int> unusable = prepareManualUpdateTests(arguments))
        return *unusable;
    const FenkStartupOptions options = scannedStartupOptions(
        arguments, QDir::currentPath(), qEnvironmentVariable("FENK_UPDATE_TEST_READY_ONLY") == u"1");
    applyEnvironment(options.environmentChanges);
    applyEnvironment(sessionTraceEnvironment(options));
    // Before anything reads settings or data.
    const FenkSmokeIsolationPlan smoke = plannedSmokeIsolation(options);
    if (const QString failure = applySmokeIsolation(smoke); !failure.isEmpty()) {
        qCritical().noquote() << QStringLiteral("Smoke isolation failed:") << failure;
        return 2;
    }
    // Only a moved data root isolates the run: an operator who keeps a
    // portable settings document still has the former identity's settings
    // and data carried over.
    QString migrationError;
    if (!ostrand::migrateIdentity(QString(), !qEnvironmentVariable("FENK_UI_SMOKE_DATA_ROOT").isEmpty(),
                                  &migrationError)) {
        const QByteArray line = migrationError.toUtf8() + '\n';
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
        return 2;
    }
    if (arguments.contains(QLatin1String(ostrand::kMigrationModeOption)))
        return ostrand::convertProfileSecurityStore();
    // Before the session trace: a blocked start leaves no session behind.
    // The record lies beside the event recovery file, in the data root.
    const QString isolatedDataRoot = isolatedUiSmokeDataRoot();
    const QString dataRoot = isolatedDataRoot.isEmpty()
                                 ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                 : isolatedDataRoot;
    if (QString repairMessage; fenkUpdateRepairBlocksStartup(dataRoot, &repairMessage))
        return showUpdateRepairNotice(repairMessage);
    int pendingExitCode = -1;

    recordSessionStart();
    QObject::connect(&application, &QCoreApplication::aboutToQuit,
                     [] { recordSessionTrace(QStringLiteral("session.quit"), QJsonObject()); });

    const auto diagnosticsSettings = std::make_unique<QSettings>();
    const FenkStartupDiagnosticPlan diagnostics =
        plannedStartupDiagnostics(readDiagnosticSettings(*diagnosticsSettings), arguments);
    storeEffectiveDiagnosticCapabilities(diagnostics.capabilities);
    for (const FenkStartupDiagnosticFile& file : diagnostics.files) {
        const QString path = writeStartupDiagnostic(file.kind, file.reason);
        if (!diagnostics.endsProgram)
            continue;
        if (path.isEmpty())
            return 1;
        qInfo().noquote() << path;
        return 0;
    }

    QQmlApplicationEngine splash;
    splash.addImportPath(QString::fromLatin1(kResourceImportPath));
    splash.load(interfaceDocument("StartupSplash.qml"));
    if (QObject* root = firstRoot(splash)) {
        root->setProperty("appVersion", QString::fromLatin1(kVersion));
        root->setProperty("appReleaseDate", QString::fromLatin1(kReleaseDate));
    }
    showStage(splash, QStringLiteral("Loading operator settings and recovery"), 0.38);

    auto app = std::make_unique<FenkQtQuickApp>(uiSmokeModeFor(smoke));
    if (QObject* root = firstRoot(splash))
        root->setProperty("animationMode", app->operatorState()->animationMode());
    showStage(splash, QStringLiteral("Starting media and operator services"), 0.72);

    const FenkServerWords server = scannedServerWords(arguments);
    for (const QString& warning : server.warnings)
        qWarning().noquote() << warning;
    if (server.port)
        app->operatorState()->setRemoteQueuePort(*server.port);
    if (server.startRemoteQueue) {
        app->operatorState()->startRemoteQueue();
        qInfo().noquote() << app->operatorState()->remoteQueueStatus();
    }
    showStage(splash, QStringLiteral("Opening operator workspace"), 0.92);

    if (!app->load())
        return 1;
    createLazyDialogsForBenchmark(app->rootObject());
    stampFirstFrame(app->rootObject());
    showStage(splash, QStringLiteral("Ready"), 1.0);
    stampSplashHidden(splash);
    finishSplash(splash);

    const int exitCode = pendingExitCode < 0 ? QCoreApplication::exec() : pendingExitCode;
    // The operator window's engine and the operator state go before the
    // splash engine they were started under.
    app.reset();
    return exitCode;
}
