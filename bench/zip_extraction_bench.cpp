// Extracting a 200 MiB deflated karaoke ZIP member into a file, against
// zlib's inflate of the same compressed bytes in memory and against the unzip
// program writing the member to /dev/null; and the peak resident growth of an
// extraction of 10 MiB and of 200 MiB, which must not differ (fixed memory).

#include "platform/qt-quick/zip_member_extraction.h"

#include "core/zip/karaoke_zip.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr qint64 kMiB = 1'048'576;

// Media-like bytes: runs of repeated values between random bytes, so they
// deflate to about half their size, as compressed audio in an archive does
// not but CD+G and raw audio roughly do.
QByteArray memberBytes(qint64 size)
{
    QByteArray bytes(size, '\0');
    std::mt19937 random(7);
    qint64 i = 0;
    while (i < size) {
        const char value = static_cast<char>(random());
        const qint64 run = 1 + static_cast<qint64>(random() % 8);
        for (qint64 k = 0; k < run && i < size; ++k)
            bytes[i++] = value;
    }
    return bytes;
}

struct Material {
    QString archive;
    fenk::core::KaraokeZipMember audio;
    QByteArray compressed;
};

// One archive per member size, made once: "song.mp3" of the size and a
// small "song.cdg", both deflated by Python's zipfile.
const Material& material(qint64 mib)
{
    static QTemporaryDir dir;
    static std::map<qint64, Material> made;
    if (auto found = made.find(mib); found != made.end())
        return found->second;
    Material m;
    const QString folder = dir.filePath(QString::number(mib));
    std::system(("mkdir -p '" + folder.toStdString() + "'").c_str());
    {
        QFile audio(folder + u"/song.mp3"_s);
        audio.open(QIODevice::WriteOnly);
        audio.write(memberBytes(mib * kMiB));
        QFile graphics(folder + u"/song.cdg"_s);
        graphics.open(QIODevice::WriteOnly);
        graphics.write(QByteArray(24 * 300, '\x09'));
    }
    m.archive = folder + u"/song.zip"_s;
    const std::string command = "cd '" + folder.toStdString() +
                                "' && python3 -c \"import zipfile; z=zipfile.ZipFile('song.zip','w',zipfile.ZIP_DEFLATED);"
                                " z.write('song.mp3'); z.write('song.cdg'); z.close()\"";
    if (std::system(command.c_str()) != 0)
        std::abort();
    std::ifstream input(m.archive.toStdString(), std::ios::binary);
    QFile archiveFile(m.archive);
    m.audio = fenk::core::readKaraokeZipDirectory(input, static_cast<std::uint64_t>(archiveFile.size()), {}).audio;
    archiveFile.open(QIODevice::ReadOnly);
    archiveFile.seek(m.audio.dataOffset);
    m.compressed = archiveFile.read(m.audio.compressedSize);
    return made.emplace(mib, std::move(m)).first->second;
}

void BM_ExtractZipMember(benchmark::State& state)
{
    const Material& m = material(200);
    for (auto _ : state) {
        QFile archive(m.archive);
        archive.open(QIODevice::ReadOnly);
        QFile target(u"/dev/null"_s);
        target.open(QIODevice::WriteOnly);
        const QString error = fenkExtractZipMember(archive, target, m.audio, {});
        if (!error.isNull())
            state.SkipWithError(error.toStdString().c_str());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(m.audio.uncompressedSize));
}
BENCHMARK(BM_ExtractZipMember)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The reference: raw inflate alone, input and output both in memory.
void BM_ZlibInflateInMemory(benchmark::State& state)
{
    const Material& m = material(200);
    std::vector<Bytef> output(m.audio.uncompressedSize);
    for (auto _ : state) {
        z_stream stream{};
        inflateInit2(&stream, -15);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(m.compressed.constData()));
        stream.avail_in = static_cast<uInt>(m.compressed.size());
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        if (inflate(&stream, Z_FINISH) != Z_STREAM_END)
            state.SkipWithError("inflate failed");
        inflateEnd(&stream);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(m.audio.uncompressedSize));
}
BENCHMARK(BM_ZlibInflateInMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The reference program: unzip -p … > /dev/null, process start included.
void BM_UnzipToDevNull(benchmark::State& state)
{
    const Material& m = material(200);
    const std::string command = "unzip -p '" + m.archive.toStdString() + "' song.mp3 > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("unzip failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(m.audio.uncompressedSize));
}
BENCHMARK(BM_UnzipToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// Kilobytes of one "Vm…:" line of /proc/self/status.
long statusKiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + std::char_traits<char>::length(key), nullptr, 10);
    }
    return -1;
}

// Peak resident growth of one extraction into /dev/null: the peak is reset
// to the current size first (writing 5 to clear_refs), then read after.
void BM_ExtractionPeakResidentGrowth(benchmark::State& state)
{
    const Material& m = material(state.range(0));
    long growthKiB = 0;
    for (auto _ : state) {
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusKiB("VmRSS:");
        QFile archive(m.archive);
        archive.open(QIODevice::ReadOnly);
        QFile target(u"/dev/null"_s);
        target.open(QIODevice::WriteOnly);
        fenkExtractZipMember(archive, target, m.audio, {});
        growthKiB = std::max(growthKiB, statusKiB("VmHWM:") - before);
    }
    state.counters["peakGrowthKiB"] = static_cast<double>(growthKiB);
}
BENCHMARK(BM_ExtractionPeakResidentGrowth)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
