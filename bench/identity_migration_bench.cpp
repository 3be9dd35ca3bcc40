// Copying a former identity's data tree of 10,000 files (200 MiB in all) the
// way the start-up migration does it (staged, every file verified by size,
// time and SHA-256, published by rename), against `cp -a` of the same tree
// followed by `sha256sum` over both copies, in the same run. The start waits
// for the migration, so its time is start-up time.
#include "platform/qt-quick/identity_migration.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kFiles = 10000;
constexpr qint64 kTreeBytes = qint64(200) << 20;

struct Tree {
    QTemporaryDir root;
    QString legacy;

    Tree()
    {
        legacy = root.filePath(u"legacy"_s);
        QDir().mkpath(legacy);
        QByteArray bytes(static_cast<qsizetype>(kTreeBytes / kFiles), Qt::Uninitialized);
        for (int i = 0; i < kFiles; ++i) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            QFile file(u"%1/entry-%2.json"_s.arg(legacy).arg(i, 5, 10, QChar(u'0')));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                throw std::runtime_error("cannot write the former tree");
        }
    }
};

Tree& tree()
{
    static Tree made;
    return made;
}

void BM_MigrateLegacyData(benchmark::State& state)
{
    const QString target = tree().root.filePath(u"Ostrand Digital/Fenk Karaoke"_s);
    for (auto _ : state) {
        QString error;
        if (!fenk::qtquick::ostrand::copyLegacyData(tree().legacy, target, &error))
            state.SkipWithError(error.toUtf8().constData());
        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kTreeBytes);
}

void BM_CopyThenSha256sum(benchmark::State& state)
{
    const QString target = tree().root.filePath(u"reference"_s);
    const QString script = uR"(cp -a "$0" "$1" && find "$0" "$1" -type f -print0 | xargs -0 sha256sum > /dev/null)"_s;
    for (auto _ : state) {
        if (QProcess::execute(u"sh"_s, {u"-c"_s, script, tree().legacy, target}) != 0)
            state.SkipWithError("cp -a or sha256sum failed");
        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kTreeBytes);
}

BENCHMARK(BM_MigrateLegacyData)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CopyThenSha256sum)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
