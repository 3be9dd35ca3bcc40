#pragma once

// A source that never gets anywhere: every read waits 2 ms and yields one
// zero byte, so a decoder reading it never sees enough to produce audio.

#include <QIODevice>

#include <atomic>
#include <chrono>
#include <thread>

namespace fenk::qtquick::testing {

class SlowDevice : public QIODevice {
public:
    bool isSequential() const override { return true; }
    int reads() const { return m_reads.load(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        ++m_reads;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (maxSize < 1)
            return 0;
        data[0] = 0;
        return 1;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::atomic<int> m_reads{0};
};

} // namespace fenk::qtquick::testing
