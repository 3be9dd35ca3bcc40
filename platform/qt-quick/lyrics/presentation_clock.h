#pragma once

// The source time of the karaoke media between the player's position
// reports: extrapolated from the last report for at most 250 ms, with small
// disagreements of a new report faded out over 100 ms instead of jumping.
// Milliseconds of media time throughout. GUI thread only.

#include <QElapsedTimer>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class FenkPresentationClock : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PresentationClock)
    Q_PROPERTY(double sourceTime READ sourceTime NOTIFY sourceTimeChanged)
    Q_PROPERTY(bool advancing READ advancing NOTIFY advancingChanged)

public:
    explicit FenkPresentationClock(QObject* parent = nullptr);

    double sourceTime() const { return m_sourceTime; }
    bool advancing() const { return m_advancing; }

    Q_INVOKABLE void anchor(double position, double rate, bool advancing, double duration);
    Q_INVOKABLE void reset(double position);
    // Once per rendered frame; publishes only a changed time. Allocates nothing.
    Q_INVOKABLE void sample();

    // The position `elapsed` ms after an anchor at `position`: non-finite
    // inputs read as 0 (position, elapsed) or 1 (rate), the look-ahead stops
    // after 250 ms, and the result lies in 0 … duration (no upper bound for a
    // duration of 0 or less).
    static double projected(double position, double rate, bool advancing, double duration, double elapsed);

signals:
    void sourceTimeChanged();
    void advancingChanged();

private:
    double elapsedMs() const;
    void publish(double value);

    QElapsedTimer m_anchorTimer;
    double m_anchorPosition = 0;
    double m_sourceTime = 0;
    double m_anchorRate = 1.0;
    double m_anchorDuration = 0;
    double m_driftCorrection = 0;
    bool m_advancing = false;
};
