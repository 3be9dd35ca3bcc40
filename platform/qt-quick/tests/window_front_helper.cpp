#include "platform/qt-quick/operator_state.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>

#include <cstdio>
#include <functional>

// Runs on a real X display: shows a normal, a minimised and a hidden window,
// asks the operator state to bring every window to the front and prints what
// each window is afterwards, one "name visible minimised" line per window.
namespace {

bool waitFor(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void report(const char* name, const QWindow& window)
{
    std::printf("%s %d %d\n", name, window.isVisible() ? 1 : 0, (window.windowStates() & Qt::WindowMinimized) ? 1 : 0);
}

} // namespace

int main(int argc, char** argv)
{
    // The media back end the program runs on (see the test main).
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QGuiApplication app(argc, argv);
    fenk::qtquick::FenkQtQuickOperatorState state;

    QWindow normal;
    normal.setGeometry(10, 10, 200, 100);
    normal.show();
    QWindow minimised;
    minimised.setGeometry(220, 10, 200, 100);
    minimised.showMinimized();
    QWindow hidden;
    hidden.setGeometry(430, 10, 200, 100);
    hidden.setWindowStates(Qt::WindowMinimized);
    waitFor([&] { return normal.isExposed(); }, 5000);
    // The minimised window's own X round trips can still be on their way on
    // a loaded machine; one arriving after the restore would minimise it again.
    waitFor([] { return false; }, 500);
    report("before-minimised", minimised);

    state.bringAllWindowsToFront();
    // The X server reports the restored state and the exposure separately.
    waitFor([&] { return minimised.isExposed() && !(minimised.windowStates() & Qt::WindowMinimized); }, 3000);

    report("normal", normal);
    report("minimised", minimised);
    report("hidden", hidden);
    std::fflush(stdout);
    return 0;
}
