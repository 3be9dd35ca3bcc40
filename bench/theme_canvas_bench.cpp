// The frame time of a full-HD operator window whose backplate is the live
// material (its sweep repaints the finish canvas every frame) with each
// texture, and of the animated scanner frame, against the same window with a
// plain rectangle backplate. Each iteration moves the animation one step and
// renders the window through the software scene graph offscreen, after the
// window's pending updates (the canvas repaints among them) are delivered.

#include "test_operator_state.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickControls2/QQuickStyle>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

Q_IMPORT_QML_PLUGIN(FenkQtQuickPlugin)

namespace {

constexpr double kFrameBudgetMs = 1000.0 / 60;

const char* const kTextures[] = {"none", "pinstripe", "midnightMist", "graphiteDust", "micaNoise", "brushedMetal",
                                 "phosphorLines", "cassetteGrooves", "enamel", "softGloss", "celGloss",
                                 "neonGrain", "distressed"};

struct Scene {
    std::unique_ptr<QQuickWindow> window;
    QObject* animated = nullptr;
    const char* phaseProperty = nullptr;
};

QQmlEngine* engine()
{
    static QQmlEngine* shared = [] {
        auto* created = new QQmlEngine;
        created->addImportPath(QStringLiteral("qrc:/qt/qml"));
        created->rootContext()->setContextProperty(QStringLiteral("operatorState"), new TestOperatorState(created));
        created->rootContext()->setContextProperty(QStringLiteral("uiSmokeMode"), false);
        return created;
    }();
    return shared;
}

TestOperatorState* state()
{
    return qobject_cast<TestOperatorState*>(
        engine()->rootContext()->contextProperty(QStringLiteral("operatorState")).value<QObject*>());
}

// The same window each time; only the backplate differs.
Scene makeScene(const QString& backplate, const char* phaseProperty)
{
    const QString source = QStringLiteral(
        "import QtQuick\nimport QtQuick.Window\nimport FenkQtQuick\n"
        "Window { width: 1920; height: 1080; color: operatorState.canvasColor\n"
        "  property Item backplate: plate\n"
        "  %1\n"
        "  Column { x: 60; y: 60; spacing: 8\n"
        "    Repeater { model: 12; HoverRow { width: 900; height: 36; rowIndex: index\n"
        "      ThemeText { x: 10; anchors.verticalCenter: parent.verticalCenter; text: 'Singer ' + index;"
        " color: operatorState.textPrimaryColor } } }\n"
        "  }\n"
        "}\n").arg(backplate);
    QQmlComponent component(engine());
    component.setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/bench/Scene.qml")));
    Scene scene;
    scene.window.reset(qobject_cast<QQuickWindow*>(component.create()));
    if (!scene.window) {
        qWarning("%s", qPrintable(component.errorString()));
        return scene;
    }
    scene.window->show();
    scene.animated = scene.window->property("backplate").value<QObject*>();
    scene.phaseProperty = phaseProperty;
    return scene;
}

void renderFrames(benchmark::State& run, Scene scene)
{
    if (!scene.window) {
        run.SkipWithError("the scene did not load");
        return;
    }
    // The first paint of every canvas (the texture paints only then) is not
    // part of the frame cost.
    QImage frame;
    for (int warmUp = 0; warmUp < 3; ++warmUp) {
        QCoreApplication::processEvents();
        frame = scene.window->grabWindow();
    }
    if (scene.phaseProperty) {
        // A step that changes nothing on screen would measure a cached frame.
        scene.animated->setProperty(scene.phaseProperty, 0.5);
        QCoreApplication::processEvents();
        if (scene.window->grabWindow() == frame) {
            run.SkipWithError("an animation step left the frame unchanged");
            return;
        }
    }
    int step = 0;
    for (auto _ : run) {
        if (scene.phaseProperty)
            scene.animated->setProperty(scene.phaseProperty, std::fmod(++step * 0.013, 1.0));
        // The canvases paint when the window's pending updates are delivered.
        QCoreApplication::processEvents();
        frame = scene.window->grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
    }
    // Wall time per frame over the 16.7 ms frame of a 60 Hz display. The
    // canvases hand their pixels to the scene graph outside this thread, so
    // the thread's processor time alone would leave part of the cost out.
    run.counters["budgetShare"] = benchmark::Counter(static_cast<double>(run.iterations()) * kFrameBudgetMs / 1000.0,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void plainBackplate(benchmark::State& run)
{
    state()->applyPreset(QStringLiteral("default"));
    renderFrames(run, makeScene(QStringLiteral("Rectangle { id: plate; anchors.fill: parent; anchors.margins: 6;"
                                               " color: operatorState.raisedColor; radius: 6 }"),
                                nullptr));
}

void liveMaterial(benchmark::State& run, const char* texture)
{
    state()->applyPreset(QStringLiteral("default"));
    state()->setProperty("chromeTexture", QString::fromLatin1(texture));
    renderFrames(run, makeScene(QStringLiteral("ThemeMaterial { id: plate; anchors.fill: parent; anchors.margins: 6;"
                                               " materialLayer: 'active'; motionResponse: 'live' }"),
                                "livePhase"));
}

void scannerFrame(benchmark::State& run)
{
    state()->applyPreset(QStringLiteral("knightRider"));
    renderFrames(run, makeScene(QStringLiteral("ThemeFrame { id: plate; anchors.fill: parent; anchors.margins: 6 }"),
                                "animationPhase"));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Fenk Bench"));
    QCoreApplication::setApplicationName(QStringLiteral("Fenk Theme Canvas Bench"));
    benchmark::RegisterBenchmark("plain rectangle backplate", plainBackplate)->Unit(benchmark::kMillisecond)->UseRealTime();
    for (const char* texture : kTextures) {
        benchmark::RegisterBenchmark((std::string("live material, texture ") + texture).c_str(), liveMaterial, texture)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    benchmark::RegisterBenchmark("animated scanner frame", scannerFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
