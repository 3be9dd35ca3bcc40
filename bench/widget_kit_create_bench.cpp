// The cost of opening a large operator dialog: 200 themed inputs and buttons
// (each carrying several contrast bindings) created and drawn for the first
// time, against the same dialog built from the plain Basic controls; and the
// first frame after a theme change, which recolours every themed control,
// against the same frame of the plain dialog. Frames render through the
// software scene graph offscreen.

#include "test_operator_state.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickControls2/QQuickStyle>

#include <benchmark/benchmark.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(FenkQtQuickPlugin)

namespace {

constexpr double kFrameBudgetMs = 1000.0 / 60;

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

QQuickWindow* window()
{
    static std::unique_ptr<QQuickWindow> shared = [] {
        auto created = std::make_unique<QQuickWindow>();
        created->resize(1600, 1000);
        created->show();
        return created;
    }();
    return shared.get();
}

// Forty of each of five controls in a flow: text fields, spin boxes, combo
// boxes, check boxes and buttons.
QString dialogSource(bool themed)
{
    const QString field = themed ? QStringLiteral("OperatorTextField") : QStringLiteral("TextField");
    const QString spin = themed ? QStringLiteral("OperatorSpinBox") : QStringLiteral("SpinBox");
    const QString combo = themed ? QStringLiteral("OperatorComboBox") : QStringLiteral("ComboBox");
    const QString check = themed ? QStringLiteral("OperatorCheckBox") : QStringLiteral("CheckBox");
    const QString button = themed ? QStringLiteral("OperatorButton") : QStringLiteral("Button");
    return QStringLiteral(
               "import QtQuick\nimport QtQuick.Controls.Basic\nimport FenkQtQuick\n"
               "Rectangle { width: 1600; height: 1000; color: operatorState.canvasColor\n"
               "  Flow { anchors.fill: parent; anchors.margins: 20; spacing: 6\n"
               "    Repeater { model: 40\n"
               "      Row { required property int index; spacing: 6\n"
               "        %1 { width: 110; placeholderText: 'Name ' + parent.index }\n"
               "        %2 { value: parent.index }\n"
               "        %3 { width: 110; model: ['One', 'Two', 'Three'] }\n"
               "        %4 { text: 'Loop' }\n"
               "        %5 { text: 'Apply' }\n"
               "      }\n"
               "    }\n"
               "  }\n"
               "}\n")
        .arg(field, spin, combo, check, button);
}

std::unique_ptr<QQuickItem> createDialog(QQmlComponent& component)
{
    std::unique_ptr<QQuickItem> dialog(qobject_cast<QQuickItem*>(component.create()));
    if (dialog)
        dialog->setParentItem(window()->contentItem());
    return dialog;
}

void setFrameCounters(benchmark::State& run)
{
    run.counters["frames"] = benchmark::Counter(static_cast<double>(run.iterations()) * kFrameBudgetMs / 1000.0,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void createAndDraw(benchmark::State& run, bool themed)
{
    state()->applyPreset(QStringLiteral("default"));
    QQmlComponent component(engine());
    component.setData(dialogSource(themed).toUtf8(), QUrl(QStringLiteral("qrc:/bench/Dialog.qml")));
    if (component.isError()) {
        run.SkipWithError(qPrintable(component.errorString()));
        return;
    }
    // The first creation compiles the components; opening a dialog in a
    // running show finds them compiled.
    createDialog(component).reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (auto _ : run) {
        auto dialog = createDialog(component);
        QCoreApplication::processEvents();
        QImage frame = window()->grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
        run.PauseTiming();
        dialog.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        run.ResumeTiming();
    }
    // Frames of a 60 Hz display that the opening takes.
    setFrameCounters(run);
}

void themeChange(benchmark::State& run, bool themed)
{
    state()->applyPreset(QStringLiteral("default"));
    QQmlComponent component(engine());
    component.setData(dialogSource(themed).toUtf8(), QUrl(QStringLiteral("qrc:/bench/Dialog.qml")));
    auto dialog = createDialog(component);
    if (!dialog) {
        run.SkipWithError(qPrintable(component.errorString()));
        return;
    }
    QCoreApplication::processEvents();
    QImage frame = window()->grabWindow();
    bool dark = false;
    for (auto _ : run) {
        dark = !dark;
        state()->applyPreset(QStringLiteral("macAqua"), dark ? QStringLiteral("dark") : QStringLiteral("light"));
        QCoreApplication::processEvents();
        frame = window()->grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
    }
    setFrameCounters(run);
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
    QCoreApplication::setApplicationName(QStringLiteral("Fenk Widget Kit Create Bench"));
    benchmark::RegisterBenchmark("create and draw, plain Basic controls", createAndDraw, false)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("create and draw, themed controls", createAndDraw, true)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("theme change frame, plain Basic controls", themeChange, false)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("theme change frame, themed controls", themeChange, true)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
