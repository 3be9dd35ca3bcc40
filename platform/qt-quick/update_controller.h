#pragma once

#include <QObject>

namespace fenk::qtquick {

// The update controller the interface reaches as `updates`. Until the update
// feed is read, no newer version is known, so no update is available. GUI
// thread only.
class FenkUpdateController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY changed)

public:
    explicit FenkUpdateController(QObject* parent = nullptr);

    // True when the newest version known from the update feed is greater
    // than the running version.
    bool updateAvailable() const;

    // Asks the operator window to open the update review.
    Q_INVOKABLE void openReview();

signals:
    void changed();
    void reviewRequested();
};

} // namespace fenk::qtquick
