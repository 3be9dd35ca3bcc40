#include "test_operator_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickControls2/QQuickStyle>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(FenkQtQuickPlugin)

namespace {

// Lets bindings, canvases and layers settle; the live sweep keeps moving.
void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

// Draws the gallery window for each look, light on the left half and dark on
// the right, saves "<look>.png" in the folder named by the first argument
// and prints where the probed items sit: "probe <look> <name> x y w h".
int main(int argc, char** argv)
{
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // The typography settings of this run stay in a folder of its own.
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Fenk Test"));
    QCoreApplication::setApplicationName(QStringLiteral("Fenk Widget Kit Gallery"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: fenk_qml_gallery <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    TestOperatorState state;
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.rootContext()->setContextProperty(QStringLiteral("operatorState"), &state);
    engine.rootContext()->setContextProperty(QStringLiteral("uiSmokeMode"), false);
    engine.load(QUrl::fromLocalFile(QStringLiteral(FENK_QML_GALLERY_SOURCE)));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    QTextStream out(stdout);
    const char* probes[] = {"probeLunaPanel", "probeRestingButton", "probeSelectedButton", "probeDisabledButton"};
    const struct {
        const char* look;
        const char* preset;
    } kLooks[] = {
        {"plain", "default"}, {"atomic", "fifties"}, {"lcars", "lcars"},
        {"luna", "windowsXP"}, {"aqua", "macAqua"}, {"scanner", "knightRider"},
    };
    for (const auto& look : kLooks) {
        QImage halves[2];
        const QString modes[] = {QStringLiteral("light"), QStringLiteral("dark")};
        for (int i = 0; i < 2; ++i) {
            state.applyPreset(QString::fromLatin1(look.preset), modes[i]);
            settle(600);
            halves[i] = window->grabWindow();
        }
        QImage joined(halves[0].width() * 2, halves[0].height(), QImage::Format_ARGB32);
        QPainter painter(&joined);
        painter.drawImage(0, 0, halves[0]);
        painter.drawImage(halves[0].width(), 0, halves[1]);
        painter.end();
        if (!joined.save(folder + QLatin1Char('/') + QString::fromLatin1(look.look) + QStringLiteral(".png")))
            return 1;
        for (const char* name : probes) {
            auto* item = window->findChild<QQuickItem*>(QString::fromLatin1(name));
            if (!item) {
                std::fprintf(stderr, "no item named %s\n", name);
                return 1;
            }
            const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            out << "probe " << look.look << ' ' << name << ' ' << rect.x() << ' ' << rect.y() << ' '
                << rect.width() << ' ' << rect.height() << '\n';
        }
    }
    out.flush();
    return 0;
}
