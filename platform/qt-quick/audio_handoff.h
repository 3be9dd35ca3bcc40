#pragma once

#include "platform/qt-quick/voice_effects.h"

#include <QAudioBuffer>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace fenk::qtquick {

// A decoded block waiting for the output worker. The buffer is an implicitly
// shared handle, so queuing copies no PCM.
struct QueuedBuffer {
    QAudioBuffer buffer;
    std::chrono::steady_clock::time_point enqueuedAt;
};

// The one record the GUI thread, the decoding thread and the deck's output
// worker share. Every field is read and written only while `mutex` is held;
// the mutex is held for flag updates, one queue push or pop and a copy of
// the controls, never while audio is processed or a signal is emitted.
struct AudioHandoff {
    struct Controls {
        std::array<double, 20> gains{};
        fenk::audio::EffectsControls effects;
        double volume = 1.0;
        double tempo = 1.0;
        std::int32_t keySemitones = 0;
        bool spectralMeterEnabled = true;
        QString transportState;
    };

    // The queue bounds: a stalled worker must not grow memory without limit.
    static constexpr std::uint64_t kMaxQueuedBlocks = 256;
    static constexpr std::uint64_t kMaxQueuedBytes = 16'777'216;
    static constexpr std::uint64_t kMaxQueuedMicroseconds = 2'000'000;

    std::mutex mutex;
    // Queues one consumeHandoff on the worker thread. Copied while the mutex
    // is held and called once it is released, so no hold includes Qt's
    // posting (an allocation, Qt's own queue lock and the wake-up of the
    // output thread).
    std::function<void()> wake;
    std::deque<QueuedBuffer> queue;
    Controls controls;
    std::chrono::steady_clock::time_point controlsPostedAt = std::chrono::steady_clock::now();
    std::uint64_t generation = 1;
    std::uint64_t controlSequence = 0;
    std::uint64_t meterRevision = 0;
    std::uint64_t coalescedControls = 0;
    std::int64_t queuedBytes = 0;
    std::int64_t queuedDurationMicroseconds = 0;
    bool wakePending = false;
    bool controlsPending = false;
    bool resetPending = false;
    bool finishPending = false;
    bool overflowPending = false;
    bool closed = false;
    bool accepting = true;
};

// What the deck's decoder needs to know about audio it already handed over
// and that is not yet heard, and the worker's clock. Shared by the decoder
// and the worker; atomics only, so neither side waits for the other except
// the decoder on its own condition variable.
struct DeckPlayout {
    // Processed audio pending in the worker plus what the device holds, in
    // microseconds of media time; written by the worker after every write.
    std::atomic<std::int64_t> workerPendingMicroseconds{0};
    // Media time of the audio now leaving the device; -1 while nothing plays.
    std::atomic<std::int64_t> positionMicroseconds{-1};
    // Raised by the worker whenever it took audio out, so a waiting decoder
    // looks again.
    std::mutex wakeMutex;
    std::condition_variable wakeDecoder;
    // Changed under `wakeMutex`; atomic as well because GCC 12's timed
    // condition wait (pthread_cond_clockwait) re-takes the mutex where
    // ThreadSanitizer does not see it.
    std::atomic<std::uint64_t> wakeCount{0};

    // Any thread, non-blocking apart from the short wake lock.
    void notifyDecoder()
    {
        {
            std::lock_guard lock(wakeMutex);
            ++wakeCount;
        }
        wakeDecoder.notify_all();
    }
};

} // namespace fenk::qtquick
