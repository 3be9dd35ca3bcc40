#include "platform/qt-quick/plax_index_controller.h"

#include "platform/qt-quick/session_trace.h"
#include "core/text/unicode_fold.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTimer>

#include <cmath>

namespace fenk::qtquick {
namespace {

constexpr qint64 kPointerReadBytes = 4097;
constexpr qint64 kManifestBytes = 1048576;
constexpr qint64 kZipAudioMemberBytes = 268435456;
constexpr qint64 kZipGraphicsMemberBytes = 67108864;
constexpr int kStopWaitMilliseconds = 3000;
constexpr qint64 kReadSliceBytes = 16384;
// One wake-up reads at most this much, so a chatty child cannot hold the GUI thread.
constexpr qint64 kReadPerWakeUpBytes = 262144;
// A protocol line is far shorter; more unconsumed output is a faulty child.
constexpr qsizetype kOutputBufferBytes = 65536;

// The indexer needs none of these, and a child must not hold a secret it
// has no use for.
constexpr const char* kSecretVariables[] = {
    "FENK_UPDATE_ACCESS_TOKEN",
    "FENK_UPDATE_ACCESS_TOKEN_FILE",
    "FENK_PERFORMANCE_SYNC_TOKEN",
    "FENK_PERFORMANCE_SYNC_TOKEN_FILE",
};

const QRegularExpression& pointerPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^generations/[0-9]+$"));
    return pattern;
}

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}

// A JSON number that is whole, else `fallback`.
qint64 wholeNumber(const QJsonValue& value, qint64 fallback)
{
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::floor(number))
        return fallback;
    return value.toInteger(static_cast<qint64>(number));
}

quint64 unsignedCount(const QJsonValue& value)
{
    const qint64 number = wholeNumber(value, -1);
    return number < 0 ? 0 : static_cast<quint64>(number);
}

// The current.txt pointer, or a null text when it is unreadable, too long
// or not a generation pointer.
QString textFileTrimmed(const QString& path)
{
    SessionIoTrace span(QStringLiteral("index.pointer.read"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        span.finish(QStringLiteral("open-failed"), {{QStringLiteral("fileError"), int(file.error())}});
        return {};
    }
    const QByteArray bytes = file.read(kPointerReadBytes);
    const QString text = QString::fromUtf8(bytes).trimmed();
    const bool valid = bytes.size() < kPointerReadBytes && file.error() == QFileDevice::NoError
        && pointerPattern().match(text).hasMatch();
    span.finish(valid ? QStringLiteral("ok") : QStringLiteral("invalid"), {{QStringLiteral("bytes"), bytes.size()}});
    return valid ? text : QString();
}

// The bytes of a manifest of at most kManifestBytes; false when it cannot be read whole.
bool readManifest(QFile& file, QByteArray& bytes)
{
    bytes = file.read(kManifestBytes + 1);
    return bytes.size() <= kManifestBytes && file.error() == QFileDevice::NoError;
}

// The status text of an adopted generation, or a null text without a readable manifest.
QString manifestSummary(const QString& generationDirectory)
{
    SessionIoTrace span(QStringLiteral("index.manifest.read"));
    QFile file(QDir(generationDirectory).filePath(QStringLiteral("manifest.json")));
    if (!file.open(QIODevice::ReadOnly)) {
        span.finish(QStringLiteral("open-failed"), {{QStringLiteral("fileError"), int(file.error())}});
        return {};
    }
    QByteArray bytes;
    if (!readManifest(file, bytes)) {
        span.finish(QStringLiteral("invalid"), {});
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    span.finish(document.isObject() ? QStringLiteral("ok") : QStringLiteral("invalid"),
                {{QStringLiteral("bytes"), bytes.size()}});
    const QJsonObject manifest = document.object();
    const qint64 tracks = wholeNumber(manifest.value(QLatin1String("tracks")), 0);
    const qint64 keys = wholeNumber(manifest.value(QLatin1String("keys")), 0);
    if (tracks > 0)
        return QStringLiteral("Plax fuzzy index updated! %1 tracks, %2 keys").arg(tracks).arg(keys);
    return QStringLiteral("Plax fuzzy index updated!");
}

} // namespace

bool plaxGenerationUsesCurrentCompanionPolicy(const QString& generationDirectory)
{
    QFile file(QDir(generationDirectory).filePath(QStringLiteral("manifest.json")));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes;
    if (!readManifest(file, bytes))
        return false;
    const QJsonObject manifest = QJsonDocument::fromJson(bytes).object();
    const QJsonValue policy = manifest.value(QLatin1String("companionPolicy"));
    const QJsonObject limits = manifest.value(QLatin1String("zipMemberLimits")).toObject();
    const QString current = QString::fromUtf8(fenk::core::companionMatchingPolicy.data(),
                                              qsizetype(fenk::core::companionMatchingPolicy.size()));
    return policy.isString() && policy.toString() == current
        && manifest.value(QLatin1String("zipMemberLimits")).isObject()
        && limits.value(QLatin1String("audioBytes")).toDouble(-1) == double(kZipAudioMemberBytes)
        && limits.value(QLatin1String("graphicsBytes")).toDouble(-1) == double(kZipGraphicsMemberBytes);
}

QString FenkPlaxIndexController::builtIndexerProgram()
{
#ifdef FENK_INDEXER_BUILD_PROGRAM
    return QStringLiteral(FENK_INDEXER_BUILD_PROGRAM);
#else
    return {};
#endif
}

FenkPlaxIndexController::FenkPlaxIndexController(QObject* parent, QString developmentIndexer)
    : QObject(parent)
    , m_process(new QProcess(this))
    , m_developmentIndexer(std::move(developmentIndexer))
{
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    connect(m_process, &QProcess::started, this, [this] {
        recordSessionTrace(QStringLiteral("index.process.started"), {{QStringLiteral("pid"), m_process->processId()}});
    });
    connect(m_process, &QProcess::readyReadStandardOutput, this, &FenkPlaxIndexController::consumeStandardOutput);
    connect(m_process, &QProcess::readyReadStandardError, this, &FenkPlaxIndexController::consumeStandardError);
    connect(m_process, &QProcess::errorOccurred, this, &FenkPlaxIndexController::handleError);
    connect(m_process, &QProcess::finished, this, &FenkPlaxIndexController::handleFinished);
}

FenkPlaxIndexController::~FenkPlaxIndexController()
{
    stop();
}

bool FenkPlaxIndexController::running() const
{
    return m_process->state() != QProcess::NotRunning;
}

QString FenkPlaxIndexController::currentGenerationPath() const
{
    if (m_currentGeneration.isEmpty())
        return {};
    return QDir(m_indexRoot).filePath(m_currentGeneration);
}

QString FenkPlaxIndexController::resolveIndexerBinary() const
{
    const QString named = QString::fromLocal8Bit(qgetenv("FENK_INDEXER_BIN")).trimmed();
    if (isExecutableFile(named))
        return named;
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fenk-indexer"));
    if (isExecutableFile(beside))
        return beside;
    // Only the build tree's own program: ancestors of the application's
    // folder may be writable by others, and a program found there would run
    // with the operator's rights.
    if (isExecutableFile(m_developmentIndexer))
        return m_developmentIndexer;
    return {};
}

void FenkPlaxIndexController::start(const QStringList& mediaRoots, const QString& indexRoot, int)
{
    QStringList roots;
    for (const QString& root : mediaRoots) {
        if (!root.trimmed().isEmpty())
            roots.append(QDir::cleanPath(root));
    }
    const QString cleanedIndexRoot = QDir::cleanPath(indexRoot);
    if (roots.isEmpty() || cleanedIndexRoot.isEmpty())
        return;

    stop();
    m_mediaRoots = roots;
    m_indexRoot = cleanedIndexRoot;
    m_ready = false;
    m_currentGeneration.clear();
    m_outputBuffer.clear();
    m_highestTracedPercent = -1;
    m_publishedInThisRun = false;

    const QString program = resolveIndexerBinary();
    if (program.isEmpty()) {
        becomeUnavailable(QStringLiteral("Plax fuzzy index unavailable: fenk-indexer not found"));
        return;
    }
    {
        SessionIoTrace span(QStringLiteral("index.directory.create"));
        const bool created = QDir().mkpath(m_indexRoot);
        span.finish(created ? QStringLiteral("ok") : QStringLiteral("failed"), {});
        if (!created) {
            becomeUnavailable(QStringLiteral("Plax fuzzy index unavailable: cannot create cache directory"));
            return;
        }
    }

    QStringList arguments{QStringLiteral("rebuild"), QStringLiteral("--out"), m_indexRoot};
    for (const QString& root : m_mediaRoots)
        arguments << QStringLiteral("--media-root") << root;
    m_process->setProgram(program);
    m_process->setArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : kSecretVariables)
        environment.remove(QString::fromLatin1(name));
    m_process->setProcessEnvironment(environment);
    recordSessionTrace(QStringLiteral("index.process.start.request"),
                       {{QStringLiteral("rootCount"), m_mediaRoots.size()}, {QStringLiteral("program"), program}});
    // Set before the start: a child that cannot start reports its error from
    // inside start(), and that status must be the one that stays.
    m_status = QStringLiteral("Plax fuzzy index starting...");
    m_process->start(QIODevice::ReadWrite);
}

void FenkPlaxIndexController::stop()
{
    if (m_process->state() == QProcess::NotRunning)
        return;
    SessionIoTrace span(QStringLiteral("index.process.stop"));
    const bool wasBlocked = m_process->blockSignals(true);
    m_process->terminate();
    if (!m_process->waitForFinished(kStopWaitMilliseconds)) {
        recordSessionTrace(QStringLiteral("index.process.stop.escalated"), {});
        m_process->kill();
        m_process->waitForFinished(kStopWaitMilliseconds);
    }
    span.finish(m_process->state() != QProcess::NotRunning ? QStringLiteral("timeout") : QStringLiteral("stopped"), {});
    m_process->blockSignals(wasBlocked);
}

bool FenkPlaxIndexController::loadCurrent(const QString& indexRoot)
{
    const QString root = QDir::cleanPath(indexRoot);
    if (root.isEmpty())
        return false;
    m_indexRoot = root;
    m_ready = false;
    m_currentGeneration.clear();
    const QString pointer = textFileTrimmed(QDir(root).filePath(QStringLiteral("current.txt")));
    if (pointer.isNull() || pointer.contains(QLatin1String("..")))
        return false;
    const QString directory = QDir(root).filePath(pointer);
    if (!QFileInfo::exists(QDir(directory).filePath(QStringLiteral("keys.fst"))))
        return false;
    if (!plaxGenerationUsesCurrentCompanionPolicy(directory)) {
        becomeUnavailable(QStringLiteral("Library cache needs a rebuild for current media policies"));
        return false;
    }
    m_currentGeneration = pointer;
    m_ready = true;
    const QString summary = manifestSummary(directory);
    m_status = summary.isNull() ? QStringLiteral("Plax fuzzy index ready") : summary;
    emit updated(m_status);
    return true;
}

void FenkPlaxIndexController::loadPublishedGeneration(const QString&)
{
    const QString pointer = textFileTrimmed(QDir(m_indexRoot).filePath(QStringLiteral("current.txt")));
    if (pointer.isNull() || pointer.contains(QLatin1String("..")))
        return;
    const QString directory = QDir(m_indexRoot).filePath(pointer);
    if (!QFileInfo::exists(QDir(directory).filePath(QStringLiteral("keys.fst"))))
        return;
    m_publishedInThisRun = true;
    m_currentGeneration = pointer;
    m_ready = true;
    const QString summary = manifestSummary(directory);
    m_status = summary.isNull() ? QStringLiteral("Plax fuzzy index updated!") : summary;
    emit updated(m_status);
}

void FenkPlaxIndexController::consumeStandardOutput()
{
    qint64 readNow = 0;
    while (m_process->bytesAvailable() > 0 && readNow < kReadPerWakeUpBytes) {
        const QByteArray slice = m_process->read(kReadSliceBytes);
        if (slice.isEmpty())
            break;
        readNow += slice.size();
        m_outputBuffer.append(slice);
        if (m_outputBuffer.size() > kOutputBufferBytes) {
            recordSessionTrace(QStringLiteral("index.protocol.oversized"),
                               {{QStringLiteral("bytes"), m_outputBuffer.size()}});
            m_outputBuffer.clear();
            m_process->kill();
            becomeUnavailable(QStringLiteral("Plax fuzzy index unavailable: oversized helper response"));
            return;
        }
        for (qsizetype end = m_outputBuffer.indexOf('\n'); end >= 0; end = m_outputBuffer.indexOf('\n')) {
            const QByteArray line = m_outputBuffer.left(end).trimmed();
            m_outputBuffer.remove(0, end + 1);
            handleLine(line);
        }
    }
    if (m_process->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &FenkPlaxIndexController::consumeStandardOutput);
}

void FenkPlaxIndexController::consumeStandardError()
{
    m_process->readAllStandardError();
}

void FenkPlaxIndexController::handleLine(const QByteArray& line)
{
    if (line.startsWith("UPDATED")) {
        loadPublishedGeneration({});
    } else if (line.startsWith("PROGRESS\t")) {
        handleProgress(line.mid(9));
    } else if (line == "FAILED") {
        recordSessionTrace(QStringLiteral("index.process.failed"), {});
        becomeUnavailable(QStringLiteral("Plax fuzzy index sweep failed"));
    }
}

void FenkPlaxIndexController::handleProgress(const QByteArray& json)
{
    const QJsonObject report = QJsonDocument::fromJson(json).object();
    const qint64 percent = wholeNumber(report.value(QLatin1String("percent")), -1);
    const quint64 processed = unsignedCount(report.value(QLatin1String("processed")));
    const quint64 total = unsignedCount(report.value(QLatin1String("total")));
    const QJsonValue statusValue = report.value(QLatin1String("status"));
    const QString status = statusValue.isString() ? statusValue.toString() : QString();
    if (percent < 0 || percent > 99 || status.isEmpty())
        return;
    if (percent > m_highestTracedPercent) {
        m_highestTracedPercent = int(percent);
        recordSessionTrace(QStringLiteral("index.progress"), {{QStringLiteral("percent"), percent},
                                                              {QStringLiteral("processed"), qint64(processed)},
                                                              {QStringLiteral("total"), qint64(total)}});
    }
    emit progress(int(percent), processed, total, status);
}

void FenkPlaxIndexController::handleError(QProcess::ProcessError error)
{
    recordSessionTrace(QStringLiteral("index.process.error"), {{QStringLiteral("error"), int(error)}});
    becomeUnavailable(QStringLiteral("Plax fuzzy index unavailable: %1").arg(m_process->errorString()));
}

void FenkPlaxIndexController::handleFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    recordSessionTrace(QStringLiteral("index.process.finished"),
                       {{QStringLiteral("exitCode"), exitCode}, {QStringLiteral("exitStatus"), int(exitStatus)}});
    if (exitStatus != QProcess::NormalExit || exitCode != 0 || !m_publishedInThisRun)
        becomeUnavailable(QStringLiteral("Plax fuzzy index stopped"));
}

void FenkPlaxIndexController::becomeUnavailable(const QString& status)
{
    m_ready = false;
    m_status = status;
    emit unavailable(m_status);
}

} // namespace fenk::qtquick
