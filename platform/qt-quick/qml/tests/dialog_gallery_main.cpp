#include "test_operator_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickControls2/QQuickStyle>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(FenkQtQuickPlugin)

namespace {

void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

// Shows the dialog gallery on a 1920 x 1080 monitor in the light and the
// dark look, grabs the whole screen as "dialog-<mode>.png" in the folder
// named by the first argument and prints "window <mode> x y w h" and
// "probe <mode> <name> x y w h" for the confirmation's background.
int main(int argc, char** argv)
{
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Fenk Test"));
    QCoreApplication::setApplicationName(QStringLiteral("Fenk Dialog Gallery"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: fenk_qml_dialog_gallery <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    TestOperatorState state;
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.rootContext()->setContextProperty(QStringLiteral("operatorState"), &state);
    engine.rootContext()->setContextProperty(QStringLiteral("uiSmokeMode"), false);
    engine.load(QUrl::fromLocalFile(QStringLiteral(FENK_QML_DIALOG_GALLERY_SOURCE)));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    QTextStream out(stdout);
    for (const QString& mode : {QStringLiteral("light"), QStringLiteral("dark")}) {
        state.setProperty("testDialogVisible", false);
        state.applyPreset(QStringLiteral("macAqua"), mode);
        state.setProperty("testDialogVisible", true);
        settle(1200);
        const QImage screen = window->screen()->grabWindow(0).toImage();
        if (!screen.save(folder + QStringLiteral("/dialog-") + mode + QStringLiteral(".png")))
            return 1;
        out << "window " << mode << ' ' << window->x() << ' ' << window->y() << ' ' << window->width() << ' '
            << window->height() << '\n';
        auto* background = window->findChild<QQuickItem*>(QStringLiteral("confirmationBackground"));
        if (!background) {
            std::fprintf(stderr, "no confirmation background\n");
            return 1;
        }
        const QRectF rect = background->mapRectToScene(QRectF(0, 0, background->width(), background->height()));
        out << "probe " << mode << " confirmationBackground " << rect.x() << ' ' << rect.y() << ' ' << rect.width()
            << ' ' << rect.height() << '\n';
        out << "colour " << mode << " surface " << state.property("surfaceColor").toString() << '\n';
    }
    out.flush();
    return 0;
}
