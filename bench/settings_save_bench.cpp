// The save that follows every operator action when nothing in the store
// changed, against a sync of the same settings file alone; and the cost of
// the application-wide key filter per event, against an empty filter
// installed the same way (on the application and on the window).
#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using fenk::qtquick::FenkOperatorStateTestAccess;
using fenk::qtquick::FenkQtQuickOperatorState;

// A store that already holds every key the state writes: singer states of a
// busy night, all hotkeys and a few remembered aliases.
std::unique_ptr<FenkQtQuickOperatorState> savedState()
{
    auto state = std::make_unique<FenkQtQuickOperatorState>();
    QHash<int, QString> states;
    for (int id = 1; id <= 200; ++id)
        states.insert(id, id % 3 == 0 ? QStringLiteral("Away") : QStringLiteral("Ready"));
    FenkOperatorStateTestAccess::singerShell(*state).singerStates = states;
    auto& aliases = FenkOperatorStateTestAccess::hotkeys(*state).rememberedActionKeyAliases;
    aliases.insert(QStringLiteral("Volume Up"), QStringLiteral("F7"));
    aliases.insert(QStringLiteral("Launch (5)"), QStringLiteral("F5"));
    if (!state->persistQtSettings(true))
        std::abort();
    return state;
}

void BM_PersistQtSettingsNothingChanged(benchmark::State& st)
{
    auto state = savedState();
    for (auto _ : st)
        benchmark::DoNotOptimize(state->persistQtSettings(false));
}

// The reference: opening the same store and syncing it, which every save
// does at least once.
void BM_QSettingsOpenAndSyncAlone(benchmark::State& st)
{
    auto state = savedState();
    for (auto _ : st) {
        QSettings settings;
        settings.sync();
    }
}

void BM_QSettingsSyncAlone(benchmark::State& st)
{
    auto state = savedState();
    QSettings settings;
    for (auto _ : st)
        settings.sync();
}

class EmptyFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override { return QObject::eventFilter(watched, event); }
};

QMouseEvent mouseMove()
{
    return QMouseEvent(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
}

QKeyEvent keyPress()
{
    return QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
}

template <typename MakeEvent>
void deliverWithState(benchmark::State& st, MakeEvent makeEvent)
{
    QWindow window;
    // Installed on the application and on every window that exists.
    auto state = std::make_unique<FenkQtQuickOperatorState>();
    auto event = makeEvent();
    for (auto _ : st)
        QCoreApplication::sendEvent(&window, &event);
}

template <typename MakeEvent>
void deliverWithEmptyFilter(benchmark::State& st, MakeEvent makeEvent)
{
    QWindow window;
    EmptyFilter filter;
    qApp->installEventFilter(&filter);
    window.installEventFilter(&filter);
    auto event = makeEvent();
    for (auto _ : st)
        QCoreApplication::sendEvent(&window, &event);
    qApp->removeEventFilter(&filter);
}

void BM_EventFilterMouseMove(benchmark::State& st)
{
    deliverWithState(st, mouseMove);
}
void BM_EmptyFilterMouseMove(benchmark::State& st)
{
    deliverWithEmptyFilter(st, mouseMove);
}
void BM_EventFilterKeyPress(benchmark::State& st)
{
    deliverWithState(st, keyPress);
}
void BM_EmptyFilterKeyPress(benchmark::State& st)
{
    deliverWithEmptyFilter(st, keyPress);
}

BENCHMARK(BM_PersistQtSettingsNothingChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QSettingsOpenAndSyncAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QSettingsSyncAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EventFilterMouseMove);
BENCHMARK(BM_EmptyFilterMouseMove);
BENCHMARK(BM_EventFilterKeyPress);
BENCHMARK(BM_EmptyFilterKeyPress);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The media back end the program runs on: Qt 6.4 would pick GStreamer,
    // whose player the operator state's duration probe cannot construct here.
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Ostrand Digital"));
    QGuiApplication::setApplicationName(QStringLiteral("Fenk Karaoke"));
    // A store and a data root of this run only.
    QTemporaryDir config;
    QTemporaryDir dataRoot;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    qputenv("FENK_UI_SMOKE_DATA_ROOT", dataRoot.path().toUtf8());
    qputenv("FENK_PORTABLE_SETTINGS_PATH", config.filePath(QStringLiteral("fenk.json")).toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
