#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/operator_state_plans.h"
#include "core/api/fenk_api.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>
#include <QWindow>

namespace fenk::qtquick {

FenkQtQuickOperatorState::FenkQtQuickOperatorState(QObject* parent)
    : QObject(parent)
    , m_core(fenk_core_create())
    , m_doubleClickWindowTimer(new QTimer(this))
    , m_meterCoalescingTimer(new QTimer(this))
{
    // A seek that is still pending when the media changes belonged to the
    // previous media: it must never move the next one.
    m_seekDebounceTimer = new QTimer(this);
    m_seekDebounceTimer->setSingleShot(true);
    m_seekDebounceTimer->setInterval(40);
    connect(m_seekDebounceTimer, &QTimer::timeout, this, [this] { seekPlayback(m_pendingSeekMilliseconds); });
    connect(this, &FenkQtQuickOperatorState::currentMediaSourceChanged, m_seekDebounceTimer, &QTimer::stop);

    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
                [this] { emit focusedWindowChanged(); });
        connect(qGuiApp, &QGuiApplication::screenAdded, this, [this] { emit changed(); });
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] {
            applyScreenRemoval(static_cast<int>(QGuiApplication::screens().size()));
        });
    }

    // Meter updates of three decks arrive many times a second; the interface
    // hears of them once per event-loop turn.
    m_meterCoalescingTimer->setSingleShot(true);
    m_meterCoalescingTimer->setInterval(0);
    connect(m_meterCoalescingTimer, &QTimer::timeout, this, [this] { emit equalizerMetersChanged(); });

    m_doubleClickWindowTimer->setSingleShot(true);
    m_doubleClickWindowTimer->setInterval(plannedDoubleClickWindowMilliseconds(
        qGuiApp ? QGuiApplication::styleHints()->mouseDoubleClickInterval() : 0));
    connect(m_doubleClickWindowTimer, &QTimer::timeout, this, [this] {
        if (!m_transport.doubleClickWindowArmed)
            return;
        m_transport.doubleClickWindowArmed = false;
        m_status.status = QStringLiteral("Playback safety reset");
        emit changed();
    });
}

void FenkQtQuickOperatorState::applyScreenRemoval(int screenCount)
{
    const FenkScreenRemovalPlan plan =
        plannedScreenRemoval(m_shell.dialogScreenIndex, m_audience.audienceScreenIndex, screenCount);
    m_shell.dialogScreenIndex = plan.dialogScreenIndex;
    m_audience.audienceScreenIndex = plan.audienceScreenIndex;
    emit changed();
}

void FenkQtQuickOperatorState::setFeatureSeam(FenkOperatorFeature feature, FenkFeatureSeam* seam)
{
    m_seams[static_cast<std::size_t>(feature)] = seam;
}

QVariant FenkQtQuickOperatorState::forwardToFeature(FenkOperatorFeature feature, std::string_view operation,
                                                    const QVariantList& arguments) const
{
    FenkFeatureSeam* seam = m_seams[static_cast<std::size_t>(feature)];
    return seam ? seam->invoke(operation, arguments) : QVariant();
}

} // namespace fenk::qtquick
