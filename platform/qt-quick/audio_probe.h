#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

namespace fenk::qtquick {

enum class AudioProbeStatus : int {
    Decoded = 0,   // a first buffer was decoded and admitted
    Failed = 1,    // the audio cannot be used; the message says why
    Cancelled = 2, // the caller's cancel predicate fired
};

// The verdict of one test decode.
struct AudioProbeResult {
    AudioProbeStatus status = AudioProbeStatus::Failed;
    QString message;
    int sampleRate = 0;
    int channelCount = 0;
    int frameCount = 0;
    // From the start of the decode attempt; 0 when none was attempted.
    double elapsedMilliseconds = 0;
};

// The three probes block the calling thread until the first decoded buffer,
// the end of the stream, a failure, five seconds or cancellation, whichever
// comes first; they are meant for worker threads and share nothing, so
// several may run at once. `cancelled` (empty: never) is called on the
// calling thread at the start, between reads and packets while decoding,
// and once at the end. Nothing throws.

// A regular file, not a symbolic link, of 1 byte to 256 MiB, which must not
// change size while it is probed.
AudioProbeResult probeAudioFile(const QString& path, const std::function<bool()>& cancelled);

// Audio already in memory (1 byte to 256 MiB); the bytes are shared, not copied.
AudioProbeResult probeAudioBytes(const QByteArray& bytes, const std::function<bool()>& cancelled);

// The routine both of the above share: decodes `device` (open for reading)
// from its current position.
AudioProbeResult probeAudioDevice(QIODevice& device, const std::function<bool()>& cancelled);

} // namespace fenk::qtquick
