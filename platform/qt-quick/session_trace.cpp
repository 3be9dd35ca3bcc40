#include "platform/qt-quick/session_trace.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

namespace fenk::qtquick {
namespace {

// Bounds the cost of one record; longer lines are dropped whole.
constexpr qsizetype kMaxLineBytes = 4096;
// With one rotated file beside it, a run's trace stays near 512 KiB on disk.
constexpr qint64 kRotateBytes = 262144;
// Earlier runs' files kept when the trace is created.
constexpr qsizetype kKeptFiles = 6;

struct Trace {
    Trace()
    {
        timer.start();
        const QString folder = sessionTraceDirectory();
        if (folder.isEmpty() || !QDir().mkpath(folder))
            return;
        const QDir dir(folder);
        const QFileInfoList files = dir.entryInfoList({QStringLiteral("session-*.jsonl")}, QDir::Files | QDir::NoSymLinks, QDir::Time);
        for (qsizetype i = kKeptFiles; i < files.size(); ++i) {
            const QString old = files.at(i).absoluteFilePath();
            if (QFile::remove(old))
                QFile::remove(old + QStringLiteral(".crash.bin"));
        }
        path = dir.filePath(QStringLiteral("session-%1-%2.jsonl")
                                .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")))
                                .arg(QCoreApplication::applicationPid()));
    }

    // Held for the whole of one record, file and standard output included, so
    // records arrive whole and in sequence order.
    std::mutex mutex;
    QElapsedTimer timer;
    QString path;
    qint64 sequence = 0;
};

Trace& trace()
{
    static Trace instance;
    return instance;
}

void appendToFile(const QString& path, const QByteArray& line)
{
    if (QFileInfo(path).size() + line.size() > kRotateBytes) {
        const QString rotated = path + QStringLiteral(".previous.jsonl");
        QFile::remove(rotated);
        if (!QFile::rename(path, rotated))
            return;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(line);
}

} // namespace

QString sessionTraceDirectory()
{
    QString root = qEnvironmentVariable("FENK_UI_SMOKE_DATA_ROOT");
    if (root.isEmpty())
        root = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (root.isEmpty())
        return {};
    return QDir(root).filePath(QStringLiteral("logs"));
}

QString sessionTracePath()
{
    Trace& t = trace();
    return t.path;
}

void recordSessionTrace(const QString& event, const QJsonObject& details)
{
    Trace& t = trace();
    const std::lock_guard<std::mutex> lock(t.mutex);
    const QJsonObject record{
        {QStringLiteral("details"), details},
        {QStringLiteral("elapsedMs"), t.timer.elapsed()},
        {QStringLiteral("event"), event},
        {QStringLiteral("sequence"), ++t.sequence},
        {QStringLiteral("threadId"), qint64(reinterpret_cast<quintptr>(QThread::currentThreadId()))},
        {QStringLiteral("utc"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
    };
    QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact);
    line.append('\n');
    if (line.size() > kMaxLineBytes)
        return;
    if (qEnvironmentVariableIsSet("FENK_SESSION_TRACE_STDOUT")) {
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
        std::fflush(stdout);
    }
    if (qEnvironmentVariableIsSet("FENK_SESSION_TRACE_STDOUT_ONLY") || t.path.isEmpty())
        return;
    appendToFile(t.path, line);
}

SessionIoTrace::SessionIoTrace(QString operation)
    : m_operation(std::move(operation))
{
    static std::atomic<qint64> nextId{0};
    m_id = nextId.fetch_add(1) + 1;
    m_timer.start();
    recordSessionTrace(QStringLiteral("io.begin"), {{QStringLiteral("id"), m_id}, {QStringLiteral("operation"), m_operation}});
}

SessionIoTrace::~SessionIoTrace()
{
    finish(QStringLiteral("returned"), {});
}

void SessionIoTrace::finish(const QString& outcome, const QJsonObject& details)
{
    if (m_finished)
        return;
    m_finished = true;
    QJsonObject end = details;
    end.insert(QStringLiteral("operation"), m_operation);
    end.insert(QStringLiteral("id"), m_id);
    end.insert(QStringLiteral("durationMs"), m_timer.elapsed());
    end.insert(QStringLiteral("outcome"), outcome);
    recordSessionTrace(QStringLiteral("io.end"), end);
}

} // namespace fenk::qtquick
