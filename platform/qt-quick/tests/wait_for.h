#pragma once

// Waiting in a test on the GUI thread while queued calls and the state's
// timers run.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <functional>

namespace fenk::qtquick::testing {

// Runs the event loop until `done` holds; false when `milliseconds` passed
// first.
inline bool waitFor(const std::function<bool()>& done, int milliseconds = 20'000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Lets a scene finish what its last change started: a few passes of the
// event loop, each of up to 20 ms.
inline void settle(int rounds = 6)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Runs the event loop for `milliseconds`.
inline void spinFor(int milliseconds)
{
    waitFor([] { return false; }, milliseconds);
}

} // namespace fenk::qtquick::testing
