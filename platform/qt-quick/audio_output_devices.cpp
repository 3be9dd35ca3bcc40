#include "platform/qt-quick/audio_output_devices.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QVariantMap>

#include <utility>

namespace fenk::qtquick {
namespace {

AudioOutputDeviceFacts factsOf(const QAudioDevice& device)
{
    return {device.isNull(),
            device.id(),
            device.description(),
            device.minimumSampleRate(),
            device.maximumSampleRate(),
            device.minimumChannelCount(),
            device.maximumChannelCount()};
}

QVariantMap optionRow(const QString& id, const QString& title, const QString& detail, bool isDefault,
                      bool connected, bool selected)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("detail"), detail},
            {QStringLiteral("default"), isDefault},
            {QStringLiteral("connected"), connected},
            {QStringLiteral("selected"), selected}};
}

} // namespace

FenkAudioOutputProjection audioOutputProjection(const QString& savedId)
{
    QList<AudioOutputDeviceFacts> outputs;
    const QList<QAudioDevice> devices = QMediaDevices::audioOutputs();
    for (const QAudioDevice& device : devices)
        outputs.append(factsOf(device));
    return audioOutputProjection(savedId, factsOf(QMediaDevices::defaultAudioOutput()), outputs);
}

FenkAudioOutputProjection audioOutputProjection(const QString& savedId, const AudioOutputDeviceFacts& defaultOutput,
                                                const QList<AudioOutputDeviceFacts>& outputs)
{
    FenkAudioOutputProjection projection;
    projection.deviceId = savedId.trimmed();
    projection.displayName = QStringLiteral("System Default");
    const QString& deviceId = projection.deviceId;

    projection.options.append(optionRow(
        QString(), QStringLiteral("System Default"),
        defaultOutput.isNull ? QStringLiteral("No default output detected")
                             : QStringLiteral("Current: %1").arg(defaultOutput.description),
        true, !defaultOutput.isNull, deviceId.isEmpty()));

    bool anySelected = deviceId.isEmpty();
    for (const AudioOutputDeviceFacts& device : outputs) {
        const QString id = QString::fromUtf8(device.id);
        const bool isDefault = device.id == defaultOutput.id;
        const bool selected = id == deviceId;
        anySelected = anySelected || selected;
        projection.options.append(optionRow(
            id, device.description.isEmpty() ? QStringLiteral("Audio Output") : device.description,
            QStringLiteral("%1-%2 Hz, %3-%4 channels%5")
                .arg(QString::number(device.minimumSampleRate), QString::number(device.maximumSampleRate),
                     QString::number(device.minimumChannelCount), QString::number(device.maximumChannelCount),
                     isDefault ? QStringLiteral("; OS default") : QString()),
            isDefault, !device.isNull, selected));
    }

    // No fallback: a chosen device that went away stays the choice, shown
    // as missing, until it returns or the operator picks another row.
    if (!anySelected)
        projection.options.append(optionRow(deviceId, QStringLiteral("Saved output unavailable"),
                                            QStringLiteral("Reconnect the device or choose System Default."), false,
                                            false, true));

    for (const QVariant& option : std::as_const(projection.options)) {
        const QVariantMap row = option.toMap();
        if (!row.value(QStringLiteral("selected")).toBool())
            continue;
        const QString title = row.value(QStringLiteral("title")).toString();
        if (!title.isEmpty())
            projection.displayName = title;
        break;
    }
    return projection;
}

AudioOutputDeviceSelectionPlan plannedAudioOutputDeviceSelection(const QString& currentId, const QString& requestedId,
                                                                 const QString& displayName)
{
    AudioOutputDeviceSelectionPlan plan;
    plan.deviceId = requestedId.trimmed();
    plan.changed = plan.deviceId != currentId;
    plan.status = plan.deviceId.isEmpty() ? QStringLiteral("Audio output follows System Default")
                                          : QStringLiteral("Audio output set to %1").arg(displayName);
    return plan;
}

} // namespace fenk::qtquick
