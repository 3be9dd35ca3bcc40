// Times every hold of one deck's handoff mutex while a stream plays into a
// fake device and the controls keep changing: the decoder's admissions, the
// worker's block path and the GUI thread's postings all take it. This
// program replaces pthread_mutex_lock, pthread_mutex_trylock and
// pthread_mutex_unlock with versions that time the one watched mutex, so it
// is built without the sanitizers (which replace them too).

#include "platform/qt-quick/audio_processor.h"
#include "platform/qt-quick/audio_worker.h"

#include "platform/qt-quick/tests/audio_processor_test_access.h"
#include "platform/qt-quick/tests/fake_audio_output.h"
#include "platform/qt-quick/tests/sine_wav.h"

#include <QBuffer>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <thread>

// glibc's own entries, exported only under their old version names.
extern "C" {
int fenkRealMutexLock(pthread_mutex_t* mutex);
int fenkRealMutexTrylock(pthread_mutex_t* mutex);
int fenkRealMutexUnlock(pthread_mutex_t* mutex);
}
__asm__(".symver fenkRealMutexLock,__pthread_mutex_lock@GLIBC_2.2.5");
__asm__(".symver fenkRealMutexTrylock,__pthread_mutex_trylock@GLIBC_2.2.5");
__asm__(".symver fenkRealMutexUnlock,__pthread_mutex_unlock@GLIBC_2.2.5");

namespace {

std::atomic<pthread_mutex_t*> watchedMutex{nullptr};
std::atomic<std::uint64_t> holds{0};
std::atomic<std::uint64_t> preemptedHolds{0};
std::atomic<std::int64_t> longestHoldNanoseconds{0};
// The goal for one hold. A shared or virtual machine stops a thread now and
// then without a context switch the thread can see (an interrupt, time
// stolen by the host), so a rare hold over it is the machine's noise; work
// done under the lock would show in many holds, and blocking work in the
// longest.
constexpr std::int64_t kHoldGoalNanoseconds = 50'000;
std::atomic<std::uint64_t> holdsOverGoal{0};

// The hold in progress on this thread; a std::mutex is never held twice by
// one thread.
struct HoldStart {
    std::chrono::steady_clock::time_point at;
    long involuntarySwitches = 0;
};
thread_local HoldStart holdStart;

// A hold during which the scheduler took the thread away measures the
// machine's load, not the work done under the lock; such holds are counted
// apart.
long involuntarySwitches()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
}

void noteLocked(pthread_mutex_t* mutex)
{
    if (mutex != watchedMutex.load(std::memory_order_relaxed))
        return;
    holdStart.involuntarySwitches = involuntarySwitches();
    holdStart.at = std::chrono::steady_clock::now();
}

void noteUnlocking(pthread_mutex_t* mutex)
{
    if (mutex != watchedMutex.load(std::memory_order_relaxed))
        return;
    const auto held = std::chrono::steady_clock::now() - holdStart.at;
    if (involuntarySwitches() != holdStart.involuntarySwitches) {
        preemptedHolds.fetch_add(1);
        return;
    }
    holds.fetch_add(1);
    const std::int64_t nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(held).count();
    if (nanoseconds >= kHoldGoalNanoseconds)
        holdsOverGoal.fetch_add(1);
    std::int64_t longest = longestHoldNanoseconds.load();
    while (nanoseconds > longest && !longestHoldNanoseconds.compare_exchange_weak(longest, nanoseconds)) {
    }
}

} // namespace

extern "C" {

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    const int result = fenkRealMutexLock(mutex);
    if (result == 0)
        noteLocked(mutex);
    return result;
}

int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
    const int result = fenkRealMutexTrylock(mutex);
    if (result == 0)
        noteLocked(mutex);
    return result;
}

int pthread_mutex_unlock(pthread_mutex_t* mutex)
{
    noteUnlocking(mutex);
    return fenkRealMutexUnlock(mutex);
}

} // extern "C"

namespace fenk::qtquick {
namespace {

TEST(DeckHandoffLock, HoldsStayUnderFiftyMicrosecondsApartFromTheMachinesNoise)
{
    QByteArray bytes = testing::sineWav(10, 48'000, 2, 440, 10'000);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    auto record = std::make_shared<testing::FakeOutputRecord>();
    FenkQtQuickAudioProcessor processor(nullptr, std::make_shared<testing::FakeOutputBackend>(record));
    FenkQtQuickAudioWorker* worker = AudioProcessorTestAccess::worker(processor);
    watchedMutex.store(AudioProcessorTestAccess::handoff(processor)->mutex.native_handle());

    processor.setTransportState(QStringLiteral("playing"));
    processor.bufferOutput()->setSource(&buffer, QUrl());
    processor.bufferOutput()->play();
    std::mt19937 random(50);
    const auto started = std::chrono::steady_clock::now();
    int step = 0;
    while (std::chrono::steady_clock::now() - started < std::chrono::seconds(4)) {
        // The device plays 5 ms on the worker's thread, where it lives.
        QMetaObject::invokeMethod(worker, [sinkRecord = record.get()] {
            testing::FakeSink* sink = nullptr;
            {
                std::lock_guard lock(sinkRecord->mutex);
                sink = sinkRecord->current;
            }
            if (sink)
                sink->play(240);
        });
        // Tempo, key, gains and effects change as a busy operator changes them.
        switch (step++ % 4) {
        case 0:
            processor.setTempoAndKey(0.8 + (random() % 50) / 100.0, static_cast<int>(random() % 13) - 6);
            break;
        case 1: {
            QVariantList gains;
            for (int band = 0; band < 15; ++band)
                gains.append(static_cast<double>(random() % 25) - 12);
            processor.setGains(gains);
            break;
        }
        case 2: {
            fenk::audio::EffectsControls effects;
            effects.echoMix = (random() % 28) / 100.0;
            effects.reverbMix = (random() % 22) / 100.0;
            effects.chorusMix = (random() % 20) / 100.0;
            processor.setEffects(effects);
            break;
        }
        default:
            processor.setVolume((random() % 100) / 100.0);
        }
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const qulonglong rendered = processor.renderedFrames();
    watchedMutex.store(nullptr);

    std::printf("handoff mutex: %llu holds timed, %llu of them 50 us or longer, longest %.1f us; %llu cut by the "
                "scheduler\n",
                static_cast<unsigned long long>(holds.load()), static_cast<unsigned long long>(holdsOverGoal.load()),
                static_cast<double>(longestHoldNanoseconds.load()) / 1000.0,
                static_cast<unsigned long long>(preemptedHolds.load()));
    // The stream really played, so the worker's block path ran throughout.
    EXPECT_GT(rendered, 48'000u);
    EXPECT_GT(holds.load(), 1'000u);
    EXPECT_LE(holdsOverGoal.load() * 1'000, holds.load()) << "at most one hold in a thousand over the goal";
    EXPECT_LT(longestHoldNanoseconds.load(), 1'000'000) << "no hold waits on anything";
}

// The replaced functions time the mutex they are told to watch, and only it.
TEST(DeckHandoffLock, TheTimerSeesOnlyTheWatchedMutex)
{
    std::mutex watched;
    std::mutex other;
    const auto seen = [] { return holds.load() + preemptedHolds.load(); };
    const std::uint64_t before = seen();
    longestHoldNanoseconds.store(0);
    watchedMutex.store(watched.native_handle());
    {
        std::lock_guard lock(other);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(seen(), before);
    EXPECT_EQ(longestHoldNanoseconds.load(), 0);
    {
        std::lock_guard lock(watched);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    watchedMutex.store(nullptr);
    EXPECT_EQ(seen(), before + 1);
    // A sleep gives the processor up by itself, so the hold counts in full.
    EXPECT_GE(longestHoldNanoseconds.load(), 200'000);
}

} // namespace
} // namespace fenk::qtquick
