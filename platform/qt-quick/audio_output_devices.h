#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

namespace fenk::qtquick {

// The option rows of the output choice and the name of the chosen row.
struct FenkAudioOutputProjection {
    // The saved id trimmed, kept also while its device is missing.
    QString deviceId;
    QString displayName;
    // Maps with "id", "title", "detail", "default", "connected", "selected".
    QVariantList options;
};

struct AudioOutputDeviceSelectionPlan {
    bool changed = false;
    QString deviceId;
    QString status;
};

// What the rows show of one output device as Qt Multimedia reports it.
struct AudioOutputDeviceFacts {
    bool isNull = true;
    QByteArray id;
    QString description;
    int minimumSampleRate = 0;
    int maximumSampleRate = 0;
    int minimumChannelCount = 0;
    int maximumChannelCount = 0;
};

// GUI thread only: reads the default output and the outputs of QMediaDevices.
FenkAudioOutputProjection audioOutputProjection(const QString& savedId);
// Pure; any thread. The rows for `defaultOutput` and `outputs` in their order.
FenkAudioOutputProjection audioOutputProjection(const QString& savedId, const AudioOutputDeviceFacts& defaultOutput,
                                                const QList<AudioOutputDeviceFacts>& outputs);

// Pure; any thread. Ids compare exactly, after trimming the requested one.
AudioOutputDeviceSelectionPlan plannedAudioOutputDeviceSelection(const QString& currentId, const QString& requestedId,
                                                                 const QString& displayName);

} // namespace fenk::qtquick
