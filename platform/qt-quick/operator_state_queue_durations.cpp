#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/media_preload.h"
#include "platform/qt-quick/queue_duration_plans.h"
#include "platform/qt-quick/session_trace.h"
#include "platform/qt-quick/workflow_automation.h"
#include "core/api/fenk_api.h"

#include <QBuffer>
#include <QFileInfo>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>

namespace fenk::qtquick {

// Queue durations: the core does not know how long a file plays, so each
// queued file is read into memory on lane 1, handed to a media player that is
// never started, and the duration it reports is cached by path. One probe
// runs at a time; the probe generation drops every answer that arrives after
// its probe was abandoned or finished.

void FenkQtQuickOperatorState::recalculateQueueDuration()
{
    FenkQueueDurationProbeState& probe = m_queueDurationProbe;
    const int queueCount = m_core ? fenk_queue_count(m_core) : 0;
    FenkQueueDurationSignature signer;
    for (int i = 0; i < queueCount; ++i) {
        const int id = fenk_queue_id(m_core, i);
        signer.addEntry(id, QByteArrayView(fenk_queue_path(m_core, i)));
    }
    const QString signature = signer.hex();
    if (signature == probe.queueSignature)
        return;

    QList<FenkQueueDurationEntry> entries;
    entries.reserve(queueCount);
    for (int i = 0; i < queueCount; ++i)
        entries.append({fenk_queue_id(m_core, i), textOrEmpty(fenk_queue_path(m_core, i))});
    recordSessionTrace(QStringLiteral("duration.queue"),
                       {{QStringLiteral("queuedPaths"), static_cast<qint64>(entries.size())},
                        {QStringLiteral("generation"), static_cast<qint64>(probe.probeGeneration)}});
    probe.queueSignature = signature;
    ++probe.probeGeneration;

    // The queue changed under the running probe: start again from the first
    // path not yet cached, the read of the abandoned one stopped.
    probe.currentProbePath.clear();
    releaseQueueDurationProbe();
    probe.pendingPaths = plannedQueueDurationPendingPaths(entries, m_queueProjection.queueDurationMs);
    m_rotationSettings.rotationQueueDurationSeconds = static_cast<double>(totalQueuedDurationMilliseconds()) / 1000.0;
    loadNextQueueDuration();
}

void FenkQtQuickOperatorState::loadNextQueueDuration()
{
    FenkQueueDurationProbeState& probe = m_queueDurationProbe;
    if (!probe.currentProbePath.isEmpty())
        return;
    // An interface self-test opens no media file unless it asks for real media.
    if (!plannedQueueDurationFilesProbed(isolatedUiSmokeDataRoot(),
                                         qEnvironmentVariableIsSet("FENK_REAL_MEDIA_SMOKE"),
                                         qEnvironmentVariableIsSet("FENK_WORKFLOW_SMOKE"))) {
        while (!probe.pendingPaths.isEmpty()) {
            m_queueProjection.queueDurationMs.insert(probe.pendingPaths.takeFirst(), 0);
            ++m_queueProjection.queueDurationRevision;
        }
        return;
    }
    if (probe.pendingPaths.isEmpty())
        return;

    const QString path = probe.pendingPaths.takeFirst();
    probe.currentProbePath = path;
    const quint64 generation = ++probe.probeGeneration;
    recordSessionTrace(QStringLiteral("duration.begin"),
                       {{QStringLiteral("generation"), static_cast<qint64>(generation)},
                        {QStringLiteral("pending"), static_cast<qint64>(probe.pendingPaths.size())},
                        {QStringLiteral("extension"), QFileInfo(path).suffix()}});

    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    probe.readCancelled = cancelled;
    runMediaCheck(
        [path, cancelled] { return readMediaPreload(path, kMediaPreloadLimitBytes, cancelled); },
        [this, generation, path](const QVariantMap& result) {
            FenkQueueDurationProbeState& current = m_queueDurationProbe;
            if (current.probeGeneration != generation || current.currentProbePath != path)
                return;
            current.readCancelled.reset();
            if (!result.value(QStringLiteral("ok")).toBool()) {
                finishQueueDurationLoad(0);
                return;
            }
            m_queueDurationBuffer->close();
            m_queueDurationBuffer->setData(result.value(QStringLiteral("bytes")).toByteArray());
            m_queueDurationBuffer->open(QIODevice::ReadOnly);
            // The file URL lets the player pick the format by its suffix.
            m_queueDurationPlayer->setSourceDevice(m_queueDurationBuffer, QUrl::fromLocalFile(path));
            scheduleQueueDurationCompletion(0, kQueueDurationProbeTimeoutMilliseconds);
        },
        FenkMediaWorkQueue::General, cancelled);
}

void FenkQtQuickOperatorState::scheduleQueueDurationCompletion(qint64 milliseconds, int delayMilliseconds)
{
    const FenkQueueDurationProbeState& probe = m_queueDurationProbe;
    if (probe.currentProbePath.isEmpty())
        return;
    // Several of these may wait for one probe; the first to fire ends it and
    // the others find the generation moved on.
    QTimer::singleShot(std::max(0, delayMilliseconds), this,
                       [this, generation = probe.probeGeneration, path = probe.currentProbePath, milliseconds] {
                           const FenkQueueDurationProbeState& current = m_queueDurationProbe;
                           if (current.probeGeneration != generation || current.currentProbePath != path)
                               return;
                           finishQueueDurationLoad(std::max(m_queueDurationPlayer->duration(), milliseconds));
                       });
}

void FenkQtQuickOperatorState::finishQueueDurationLoad(qint64 milliseconds)
{
    FenkQueueDurationProbeState& probe = m_queueDurationProbe;
    if (probe.currentProbePath.isEmpty())
        return;
    recordSessionTrace(QStringLiteral("duration.finish"),
                       {{QStringLiteral("generation"), static_cast<qint64>(probe.probeGeneration)},
                        {QStringLiteral("milliseconds"), milliseconds}});
    ++probe.probeGeneration;
    // A failed probe is cached as 0 and not retried while the path stays cached.
    m_queueProjection.queueDurationMs.insert(probe.currentProbePath, std::max<qint64>(0, milliseconds));
    ++m_queueProjection.queueDurationRevision;

    probe.currentProbePath.clear();
    releaseQueueDurationProbe();
    m_rotationSettings.rotationQueueDurationSeconds = static_cast<double>(totalQueuedDurationMilliseconds()) / 1000.0;
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "refreshRemoteRequestActions");
    emit changed();
    loadNextQueueDuration();
}

void FenkQtQuickOperatorState::releaseQueueDurationProbe()
{
    // A read that is still running for a probe that ended would otherwise go
    // on for up to 256 MiB, holding the memory and a lane-1 thread, while
    // rapid queue edits fill the lane and refuse restores and exports.
    if (m_queueDurationProbe.readCancelled) {
        m_queueDurationProbe.readCancelled->store(true);
        m_queueDurationProbe.readCancelled.reset();
    }
    m_queueDurationPlayer->stop();
    m_queueDurationPlayer->setSource(QUrl());
    m_queueDurationBuffer->close();
    m_queueDurationBuffer->setData(QByteArray());
}

void FenkQtQuickOperatorState::queueDurationProbeStatusChanged(QMediaPlayer::MediaStatus status)
{
    const FenkQueueDurationCompletionPlan plan = plannedProbeStatusCompletion(status, m_queueDurationPlayer->duration());
    if (plan.schedule)
        scheduleQueueDurationCompletion(plan.milliseconds, plan.delayMilliseconds);
}

void FenkQtQuickOperatorState::queueDurationProbeDurationChanged(qint64 durationMilliseconds)
{
    const FenkQueueDurationCompletionPlan plan =
        plannedProbeDurationCompletion(durationMilliseconds, !m_queueDurationProbe.currentProbePath.isEmpty());
    if (plan.schedule)
        scheduleQueueDurationCompletion(plan.milliseconds, plan.delayMilliseconds);
}

void FenkQtQuickOperatorState::queueDurationProbeErrorOccurred(QMediaPlayer::Error error)
{
    const FenkQueueDurationCompletionPlan plan = plannedProbeErrorCompletion(error);
    if (!plan.schedule)
        return;
    recordSessionTrace(QStringLiteral("duration.error"), {{QStringLiteral("code"), static_cast<int>(error)}});
    scheduleQueueDurationCompletion(plan.milliseconds, plan.delayMilliseconds);
}

} // namespace fenk::qtquick
