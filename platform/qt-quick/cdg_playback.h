#pragma once

// Renders CD+G frames off the GUI thread: the GUI thread hands over a loaded
// renderer and asks for frames at presentation times; one private worker
// renders only the newest request, keeps only the newest finished frame and
// hands it back by one queued call. Requests and frames of an older renderer
// or from before a jump are dropped, so a seek never shows a stale picture.

#include "core/api/fenk_api.h"

#include <QImage>
#include <QObject>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace fenk::qtquick {

class FenkCdgPlayback : public QObject {
public:
    struct Frame {
        // RGBA8888, 300 x 216 for CD+G; null when the renderer had no valid pixels.
        QImage image;
        // The renderer generation of the request.
        qulonglong generation = 0;
        qulonglong sequence = 0;
        qint64 frameVersion = 0;
        qulonglong epoch = 0;
        int frameIndex = 0;
        int contentPixels = 0;
        // Time spent rendering and copying.
        double renderMilliseconds = 0.0;
    };
    // Frees the renderer with fenk_cdg_renderer_destroy when the last holder lets go.
    using Renderer = std::shared_ptr<fenk_cdg_renderer>;
    using FrameCallback = std::function<void(Frame)>;

    // Starts the worker. `frameCallback` runs on the thread that owns this
    // object (the GUI thread), never with the lock held.
    explicit FenkCdgPlayback(FrameCallback frameCallback, QObject* parent = nullptr);
    ~FenkCdgPlayback() override;

    FenkCdgPlayback(const FenkCdgPlayback&) = delete;
    FenkCdgPlayback& operator=(const FenkCdgPlayback&) = delete;

    // GUI thread only, like everything below: installs `renderer` (may be
    // empty) under `generation`, dropping all work of the one before.
    void adopt(Renderer renderer, qulonglong generation);
    void clear();
    // Asks for the frame at a position; false after stop or without a
    // renderer. A position earlier than the last request, or more than
    // 250 ms after it, is a jump: the frame from before it is dropped.
    bool request(double positionMilliseconds, int frameIndex);
    // Forgets the last request position and any pending or finished work.
    void invalidate();
    // Ends and joins the worker; later requests are refused. Idempotent.
    void stop();
    // Runs through the queued call: hands the ready frame, when still
    // current, to the frame callback.
    void deliver();

private:
    struct Request {
        Renderer renderer;
        qulonglong generation = 0;
        qulonglong sequence = 0;
        qulonglong epoch = 0;
        double positionMilliseconds = 0.0;
        int frameIndex = 0;
    };

    // Worker thread.
    void run();

    FrameCallback m_frameCallback;
    std::mutex m_mutex;
    std::condition_variable m_wakeCondition;
    // Everything below is guarded by `m_mutex`.
    Renderer m_renderer;
    qulonglong m_rendererGeneration = 0;
    qulonglong m_requestSequence = 0;
    qulonglong m_epoch = 0;
    double m_lastRequestMilliseconds = 0.0;
    bool m_hasLastRequest = false;
    std::optional<Request> m_pendingRequest;
    std::optional<Frame> m_readyFrame;
    bool m_stopping = false;
    bool m_deliveryQueued = false;
    // Started by the constructor, joined by stop.
    std::thread m_worker;
};

} // namespace fenk::qtquick
