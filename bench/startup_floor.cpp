// Qt's own floor for a start-up: a GUI application that loads an empty
// window in a QML engine, then prints the monotonic time and ends.
#include <QGuiApplication>
#include <QQmlApplicationEngine>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nimport QtQuick.Window\nWindow { visible: true }\n");
    const double monotonicMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::fprintf(stderr, "floor ready at monotonic %.3f ms\n", monotonicMs);
    return engine.rootObjects().isEmpty() ? 1 : 0;
}
