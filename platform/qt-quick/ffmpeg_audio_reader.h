#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;

namespace fenk::qtquick {

// When a reader must give up. The cancel predicate (empty: never) and the
// deadline are checked before every read from the source and between
// packets, on the reader's thread.
struct AudioReaderStop {
    std::function<bool()> cancelled;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

enum class AudioReadStatus {
    Ok,              // the call did what it was asked; for readBlock a block was filled
    EndOfStream,     // no (further) audio: the stream ended, or the source holds no audio stream
    Failed,          // `message` says why
    Cancelled,       // the cancel predicate fired
    DeadlineExpired, // the deadline passed first
};

struct AudioReadResult {
    AudioReadStatus status = AudioReadStatus::Failed;
    QString message;
};

// One decoded frame of the source as interleaved 32-bit float samples at the
// source's own rate and channel count.
struct DecodedAudioBlock {
    std::vector<float> samples;
    int sampleRate = 0;
    int channelCount = 0;
    std::int64_t frameCount = 0;
    // From the first sample of the stream; 0 when the source carries no times.
    std::int64_t startMicroseconds = 0;
    // The decoder's own sample width before conversion: 1 (unsigned 8-bit),
    // 2 (signed 16-bit), 4 (signed 32-bit or 32-bit float); 0 for any other
    // format (64-bit integer or float).
    int sourceBytesPerSample = 0;
};

// Decodes the first audio stream of a media file with FFmpeg's libraries
// (libavformat over our own I/O, libavcodec, libswresample). One reader
// serves one source and one thread at a time; readers on different threads
// share nothing. Nothing throws; every failure is a result value.
class FfmpegAudioReader {
public:
    explicit FfmpegAudioReader(AudioReaderStop stop = {});
    ~FfmpegAudioReader();
    FfmpegAudioReader(const FfmpegAudioReader&) = delete;
    FfmpegAudioReader& operator=(const FfmpegAudioReader&) = delete;

    // Reads from the reader's own shared copy of `bytes`.
    AudioReadResult openBytes(const QByteArray& bytes);
    // Reads `device` (open for reading) from its current position; the
    // device must outlive the reader and be used by nobody else meanwhile.
    AudioReadResult openDevice(QIODevice& device);

    // The next decoded block. Ok fills `block`; EndOfStream once the stream
    // is drained.
    AudioReadResult readBlock(DecodedAudioBlock& block);
    // Moves to `positionMicroseconds` from the start; the next block begins
    // at that position or, when the stream ends earlier, reading ends.
    AudioReadResult seek(std::int64_t positionMicroseconds);

    // Known after a successful open: -1 when the container does not say.
    std::int64_t durationMicroseconds() const;
    int sampleRate() const;
    int channelCount() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace fenk::qtquick
