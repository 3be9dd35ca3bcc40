#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

#include <mutex>

namespace fenk::qtquick {

// Hands the newest rendered CD+G frame to the Qt Quick scenes under the
// image provider id "fenk-cdg". The engine that registers it owns it.
// Qt Quick asks from its image loading threads while the GUI thread replaces
// the frame, so exactly one frame is kept behind one lock; the lock is held
// only to swap or copy the implicitly shared handle, never while scaling.
class FenkCdgImageProvider : public QQuickImageProvider {
public:
    FenkCdgImageProvider();
    ~FenkCdgImageProvider() override;

    // Any thread. The id is ignored: every URL under the provider yields the
    // current frame. `size` (when given) receives the frame's own size; a
    // positive requested width and height give the frame scaled to fit
    // inside them with its aspect kept and nearest-pixel sampling, so the
    // blocky CD+G pixels stay sharp. Before the first frame and after
    // clear() the result is a null image of size 0 by 0.
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // GUI thread only. Replaces the stored frame.
    void setFrame(QImage frame);
    // GUI thread only. Drops the stored frame, so no stale frame of the
    // previous song is served.
    void clear();

private:
    std::mutex m_lock;
    QImage m_frame;
};

} // namespace fenk::qtquick
