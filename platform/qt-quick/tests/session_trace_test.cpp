#include "platform/qt-quick/tests/helper_process.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

// The trace exists once per process, so each case runs it in a helper process
// of its own with the data root pointed at a temporary folder.
namespace {

using namespace Qt::Literals::StringLiterals;

QString helperProgram()
{
    return QStringLiteral(FENK_CHILD_HELPER);
}

QProcessEnvironment traceEnvironment(const QString& dataRoot)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("FENK_SESSION_TRACE_STDOUT"));
    environment.remove(QStringLiteral("FENK_SESSION_TRACE_STDOUT_ONLY"));
    environment.insert(QStringLiteral("FENK_UI_SMOKE_DATA_ROOT"), dataRoot);
    return environment;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QList<QByteArray> linesOf(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QJsonObject recordOf(const QByteArray& line)
{
    return QJsonDocument::fromJson(line).object();
}

QList<qint64> sequencesOf(const QByteArray& bytes)
{
    QList<qint64> sequences;
    for (const QByteArray& line : linesOf(bytes))
        sequences.append(recordOf(line).value(QStringLiteral("sequence")).toInteger());
    return sequences;
}

// A record command whose details hold one text of `padBytes` characters.
QString recordCommand(const QString& event, qsizetype padBytes)
{
    return QStringLiteral("record %1 {\"pad\":\"%2\"}").arg(event, QString(padBytes, QLatin1Char('x')));
}

void setModificationTime(const QString& path, const QDateTime& time)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime)) << path.toStdString();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Waits until the helper's trace clock has four digits, so lines of the same
// details keep one length for the next nine seconds.
void waitForSteadyElapsedWidth()
{
    QThread::msleep(1100);
}

TEST(SessionTrace, RecordLineHasSixMembersInKeyOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    HelperProcess helper(helperProgram(), {QStringLiteral("trace")}, traceEnvironment(dir.path()));
    ASSERT_TRUE(helper.started());
    const QString path = helper.command(QStringLiteral("path"));
    ASSERT_TRUE(path.startsWith(dir.path() + QStringLiteral("/logs/session-"))) << path.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/session-\\d{8}-\\d{6}-\\d{3}-%1\\.jsonl$").arg(helper.process().processId()))
                    .match(path)
                    .hasMatch())
        << path.toStdString();
    // The trace file is made by the first record, not by the trace.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/logs")).isDir());

    ASSERT_EQ(helper.command(QStringLiteral("record recovery.saved {\"zeta\":1,\"automatic\":true,\"nested\":{\"b\":2,\"a\":1}}")), u"ok"_s);
    ASSERT_EQ(helper.command(QStringLiteral("record singer.add.request {}")), u"ok"_s);
    ASSERT_TRUE(helper.finish());

    const QList<QByteArray> lines = linesOf(fileBytes(path));
    ASSERT_EQ(lines.size(), 2);
    const QRegularExpression shape(QStringLiteral(
        "^\\{\"details\":(\\{.*\\}),\"elapsedMs\":\\d+,\"event\":\"([a-z.]+)\",\"sequence\":(\\d+),\"threadId\":\\d+,"
        "\"utc\":\"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z\"\\}$"));
    const struct {
        const char* details;
        const char* event;
        const char* sequence;
    } kWant[] = {
        {R"({"automatic":true,"nested":{"a":1,"b":2},"zeta":1})", "recovery.saved", "1"},
        {"{}", "singer.add.request", "2"},
    };
    for (int i = 0; i < 2; ++i) {
        const QRegularExpressionMatch match = shape.match(QString::fromUtf8(lines[i]));
        ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(match.captured(1), QString::fromUtf8(kWant[i].details));
        EXPECT_EQ(match.captured(2), QString::fromUtf8(kWant[i].event));
        EXPECT_EQ(match.captured(3), QString::fromUtf8(kWant[i].sequence));
    }
    const QDateTime utc = QDateTime::fromString(recordOf(lines[0]).value(QStringLiteral("utc")).toString(), Qt::ISODateWithMs);
    EXPECT_LT(qAbs(utc.secsTo(QDateTime::currentDateTimeUtc())), 60);
}

TEST(SessionTrace, LineLimitIsFourThousandNinetySixBytesWithItsLineFeed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment environment = traceEnvironment(dir.path());
    environment.insert(QStringLiteral("FENK_SESSION_TRACE_STDOUT"), QString());
    HelperProcess helper(helperProgram(), {QStringLiteral("trace")}, environment);
    ASSERT_TRUE(helper.started());
    const QString path = helper.command(QStringLiteral("path"));
    waitForSteadyElapsedWidth();

    ASSERT_EQ(helper.command(recordCommand(QStringLiteral("probe"), 10)), u"ok"_s);
    const qsizetype probeBytes = fileBytes(path).size();
    const qsizetype exactPad = 10 + 4096 - probeBytes;
    ASSERT_GT(exactPad, 0);
    struct Case {
        const char* name;
        qsizetype pad;
        bool written;
    };
    const Case kCases[] = {
        {"4096 bytes are written", exactPad, true},
        {"4097 bytes are dropped", exactPad + 1, false},
        {"a short line after the drop", 1, true},
    };
    for (const Case& c : kCases)
        ASSERT_EQ(helper.command(recordCommand(QStringLiteral("limit"), c.pad)), u"ok"_s) << c.name;
    ASSERT_TRUE(helper.finish());

    const QByteArray file = fileBytes(path);
    const QByteArray mirrored = helper.remainingOutput();
    // The dropped record's number stays used: the file and the mirror show a gap.
    EXPECT_EQ(sequencesOf(file), (QList<qint64>{1, 2, 4}));
    EXPECT_EQ(mirrored, file);
    const QList<QByteArray> lines = linesOf(file);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1].size() + 1, 4096);
}

TEST(SessionTrace, RotatesBeforeAFileWouldPassTwoHundredFiftySixKibibytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    HelperProcess helper(helperProgram(), {QStringLiteral("trace")}, traceEnvironment(dir.path()));
    ASSERT_TRUE(helper.started());
    const QString path = helper.command(QStringLiteral("path"));
    const QString rotated = path + QStringLiteral(".previous.jsonl");
    waitForSteadyElapsedWidth();
    ASSERT_EQ(helper.command(recordCommand(QStringLiteral("p"), 10)), u"ok"_s);
    const qsizetype probeBytes = fileBytes(path).size();
    const qsizetype pad144 = 10 + 144 - probeBytes;
    ASSERT_GE(pad144, 0) << "the shortest line is longer than 144 bytes";

    // 262,000 bytes of earlier records and a rotated file from before.
    const QByteArray earlier = QByteArray(261999, 'e') + '\n';
    writeFile(path, earlier);
    writeFile(rotated, "old rotated file\n");

    ASSERT_EQ(helper.command(recordCommand(QStringLiteral("p"), pad144)), u"ok"_s);
    EXPECT_EQ(fileBytes(path).size(), 262144);
    EXPECT_EQ(fileBytes(rotated), QByteArray("old rotated file\n"));

    ASSERT_EQ(helper.command(QStringLiteral("record after.rotation {}")), u"ok"_s);
    ASSERT_TRUE(helper.finish());
    const QByteArray previous = fileBytes(rotated);
    EXPECT_EQ(previous.size(), 262144);
    EXPECT_TRUE(previous.startsWith(earlier));
    const QList<QByteArray> current = linesOf(fileBytes(path));
    ASSERT_EQ(current.size(), 1);
    EXPECT_EQ(recordOf(current[0]).value(QStringLiteral("event")).toString(), QStringLiteral("after.rotation"));
    EXPECT_EQ(recordOf(current[0]).value(QStringLiteral("sequence")).toInteger(), 3);
}

TEST(SessionTrace, CreationKeepsTheSixNewestFilesOfEarlierRuns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString logs = dir.path() + QStringLiteral("/logs");
    ASSERT_TRUE(QDir().mkpath(logs));
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
    struct Earlier {
        const char* name;
        int ageMinutes;
        bool kept;
    };
    // Two files of equal time at the boundary: the name decides.
    const Earlier kFiles[] = {
        {"session-h.jsonl", 1, true},
        {"session-g.jsonl.previous.jsonl", 2, true},
        {"session-f.jsonl", 3, true},
        {"session-e.jsonl", 4, true},
        {"session-d.jsonl", 5, true},
        {"session-b.jsonl", 6, true},
        {"session-c.jsonl", 6, false},
        {"session-a.jsonl", 9, false},
    };
    for (const Earlier& f : kFiles) {
        const QString path = logs + QLatin1Char('/') + QString::fromUtf8(f.name);
        writeFile(path, "{}\n");
        setModificationTime(path, base.addSecs(-60 * f.ageMinutes));
        writeFile(path + QStringLiteral(".crash.bin"), "crash");
    }
    writeFile(logs + QStringLiteral("/notes.jsonl"), "not a trace\n");
    setModificationTime(logs + QStringLiteral("/notes.jsonl"), base.addDays(-30));
    ASSERT_TRUE(QFile::link(logs + QStringLiteral("/notes.jsonl"), logs + QStringLiteral("/session-link.jsonl")));

    HelperProcess helper(helperProgram(), {QStringLiteral("trace")}, traceEnvironment(dir.path()));
    ASSERT_TRUE(helper.started());
    ASSERT_FALSE(helper.command(QStringLiteral("path")).isEmpty());
    ASSERT_TRUE(helper.finish());

    for (const Earlier& f : kFiles) {
        const QString path = logs + QLatin1Char('/') + QString::fromUtf8(f.name);
        EXPECT_EQ(QFileInfo::exists(path), f.kept) << f.name;
        EXPECT_EQ(QFileInfo::exists(path + QStringLiteral(".crash.bin")), f.kept) << f.name << " companion";
    }
    EXPECT_TRUE(QFileInfo::exists(logs + QStringLiteral("/notes.jsonl")));
    EXPECT_TRUE(QFileInfo(logs + QStringLiteral("/session-link.jsonl")).isSymLink());
}

TEST(SessionTrace, WhereRecordsGo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.path() + QStringLiteral("/plain-file"), "x");
    struct Case {
        const char* name;
        QString dataRoot; // empty: the variable is removed
        bool stdoutMirror;
        bool stdoutOnly;
        bool wantPath;
        bool wantFile;
        bool wantMirror;
    };
    const Case kCases[] = {
        {"file only", dir.path() + QStringLiteral("/a"), false, false, true, true, false},
        {"file and standard output", dir.path() + QStringLiteral("/b"), true, false, true, true, true},
        {"standard output only", dir.path() + QStringLiteral("/c"), true, true, true, false, true},
        {"only-flag alone writes nowhere", dir.path() + QStringLiteral("/d"), false, true, true, false, false},
        {"a data root that cannot be made still mirrors", dir.path() + QStringLiteral("/plain-file/root"), true, false, false, false, true},
    };
    for (const Case& c : kCases) {
        QProcessEnvironment environment = traceEnvironment(c.dataRoot);
        if (c.stdoutMirror)
            environment.insert(QStringLiteral("FENK_SESSION_TRACE_STDOUT"), QStringLiteral("1"));
        if (c.stdoutOnly)
            environment.insert(QStringLiteral("FENK_SESSION_TRACE_STDOUT_ONLY"), QStringLiteral("1"));
        HelperProcess helper(helperProgram(), {QStringLiteral("trace")}, environment);
        ASSERT_TRUE(helper.started()) << c.name;
        const QString path = helper.command(QStringLiteral("path"));
        ASSERT_EQ(helper.command(QStringLiteral("record first {}")), u"ok"_s) << c.name;
        ASSERT_EQ(helper.command(QStringLiteral("record second {}")), u"ok"_s) << c.name;
        ASSERT_TRUE(helper.finish()) << c.name;
        EXPECT_EQ(!path.isEmpty(), c.wantPath) << c.name;
        EXPECT_EQ(!path.isEmpty() && QFileInfo::exists(path), c.wantFile) << c.name;
        if (c.wantFile) {
            EXPECT_EQ(sequencesOf(fileBytes(path)), (QList<qint64>{1, 2})) << c.name;
        }
        const QList<qint64> wantMirrored = c.wantMirror ? QList<qint64>{1, 2} : QList<qint64>{};
        EXPECT_EQ(sequencesOf(helper.remainingOutput()), wantMirrored) << c.name;
    }
}

TEST(SessionTrace, EnvironmentIsReadForEveryRecord)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment environment = traceEnvironment(dir.path());
    environment.insert(QStringLiteral("FENK_SESSION_TRACE_STDOUT_ONLY"), QStringLiteral("1"));
    HelperProcess helper(helperProgram(), {QStringLiteral("trace")}, environment);
    ASSERT_TRUE(helper.started());
    const QString path = helper.command(QStringLiteral("path"));
    ASSERT_EQ(helper.command(QStringLiteral("record nowhere {}")), u"ok"_s);
    ASSERT_EQ(helper.command(QStringLiteral("record nowhere {}")), u"ok"_s);
    ASSERT_EQ(helper.command(QStringLiteral("unsetenv FENK_SESSION_TRACE_STDOUT_ONLY")), u"ok"_s);
    ASSERT_EQ(helper.command(QStringLiteral("record to.file {}")), u"ok"_s);
    ASSERT_EQ(helper.command(QStringLiteral("setenv FENK_SESSION_TRACE_STDOUT")), u"ok"_s);
    ASSERT_EQ(helper.command(QStringLiteral("record to.both {}")), u"ok"_s);
    ASSERT_TRUE(helper.finish());
    // The records written nowhere still took their numbers.
    EXPECT_EQ(sequencesOf(fileBytes(path)), (QList<qint64>{3, 4}));
    EXPECT_EQ(sequencesOf(helper.remainingOutput()), (QList<qint64>{4}));
}

TEST(SessionTrace, DataRootFallsBackToTheApplicationDataFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        std::optional<QString> dataRoot;
    };
    const Case kCases[] = {
        {"variable unset", std::nullopt},
        {"variable empty", QString()},
    };
    for (const Case& c : kCases) {
        QProcessEnvironment environment = traceEnvironment(QString());
        environment.remove(QStringLiteral("FENK_UI_SMOKE_DATA_ROOT"));
        if (c.dataRoot)
            environment.insert(QStringLiteral("FENK_UI_SMOKE_DATA_ROOT"), *c.dataRoot);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.path());
        HelperProcess helper(helperProgram(), {QStringLiteral("trace")}, environment);
        ASSERT_TRUE(helper.started()) << c.name;
        const QString path = helper.command(QStringLiteral("path"));
        ASSERT_TRUE(helper.finish()) << c.name;
        const QString expectedFolder = dir.path() + QLatin1Char('/') + QFileInfo(helperProgram()).fileName() + QStringLiteral("/logs");
        EXPECT_EQ(QFileInfo(path).absolutePath(), expectedFolder) << c.name;
    }
}

TEST(SessionTrace, IoSpansEndExactlyOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    HelperProcess helper(helperProgram(), {QStringLiteral("trace")}, traceEnvironment(dir.path()));
    ASSERT_TRUE(helper.started());
    const QString path = helper.command(QStringLiteral("path"));
    // Finished twice, with caller details that collide with the span's own keys.
    ASSERT_EQ(helper.command(QStringLiteral("span recovery.atomic.write ok {\"bytes\":12,\"id\":99,\"outcome\":\"mine\"}")), u"ok"_s);
    // Never finished: the end comes from the destructor.
    ASSERT_EQ(helper.command(QStringLiteral("open-span recovery.previous.read")), u"ok"_s);
    ASSERT_TRUE(helper.finish());

    const QList<QByteArray> lines = linesOf(fileBytes(path));
    ASSERT_EQ(lines.size(), 4);
    const QJsonObject begin1 = recordOf(lines[0]).value(QStringLiteral("details")).toObject();
    const QJsonObject end1 = recordOf(lines[1]).value(QStringLiteral("details")).toObject();
    const QJsonObject begin2 = recordOf(lines[2]).value(QStringLiteral("details")).toObject();
    const QJsonObject end2 = recordOf(lines[3]).value(QStringLiteral("details")).toObject();
    const QStringList events{recordOf(lines[0]).value(QStringLiteral("event")).toString(),
                             recordOf(lines[1]).value(QStringLiteral("event")).toString(),
                             recordOf(lines[2]).value(QStringLiteral("event")).toString(),
                             recordOf(lines[3]).value(QStringLiteral("event")).toString()};
    EXPECT_EQ(events, (QStringList{u"io.begin"_s, u"io.end"_s, u"io.begin"_s, u"io.end"_s}));

    EXPECT_EQ(begin1, (QJsonObject{{u"id"_s, 1}, {u"operation"_s, u"recovery.atomic.write"_s}}));
    EXPECT_EQ(end1.keys(), (QStringList{u"bytes"_s, u"durationMs"_s, u"id"_s, u"operation"_s, u"outcome"_s}));
    EXPECT_EQ(end1.value(u"bytes"_s).toInteger(), 12);
    EXPECT_EQ(end1.value(u"id"_s).toInteger(), 1);
    EXPECT_EQ(end1.value(u"operation"_s).toString(), QStringLiteral("recovery.atomic.write"));
    EXPECT_EQ(end1.value(u"outcome"_s).toString(), QStringLiteral("ok"));
    EXPECT_GE(end1.value(u"durationMs"_s).toInteger(-1), 0);

    EXPECT_EQ(begin2, (QJsonObject{{u"id"_s, 2}, {u"operation"_s, u"recovery.previous.read"_s}}));
    EXPECT_EQ(end2.keys(), (QStringList{u"durationMs"_s, u"id"_s, u"operation"_s, u"outcome"_s}));
    EXPECT_EQ(end2.value(u"id"_s).toInteger(), 2);
    EXPECT_EQ(end2.value(u"outcome"_s).toString(), QStringLiteral("returned"));
}

TEST(SessionTrace, RecordsFromManyThreadsArriveWholeAndInOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    HelperProcess helper(helperProgram(), {QStringLiteral("trace")}, traceEnvironment(dir.path()));
    ASSERT_TRUE(helper.started());
    const QString path = helper.command(QStringLiteral("path"));
    ASSERT_EQ(helper.command(QStringLiteral("threads 6 80")), u"ok"_s);
    ASSERT_EQ(helper.command(QStringLiteral("thread-spans 6")), u"ok"_s);
    ASSERT_TRUE(helper.finish());

    const QList<QByteArray> lines = linesOf(fileBytes(path));
    ASSERT_EQ(lines.size(), 6 * 80 + 6 * 2);
    QSet<qint64> threads;
    QSet<QString> recorded;
    QHash<qint64, int> spanEvents;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QJsonParseError error;
        const QJsonObject record = QJsonDocument::fromJson(lines[i], &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << "line " << i;
        EXPECT_EQ(record.value(u"sequence"_s).toInteger(), i + 1);
        const QJsonObject details = record.value(u"details"_s).toObject();
        if (record.value(u"event"_s).toString() == QStringLiteral("thread.record")) {
            threads.insert(record.value(u"threadId"_s).toInteger());
            recorded.insert(QStringLiteral("%1/%2").arg(details.value(u"thread"_s).toInt()).arg(details.value(u"i"_s).toInt()));
        } else {
            spanEvents[details.value(u"id"_s).toInteger()] += 1;
        }
    }
    EXPECT_EQ(threads.size(), 6);
    EXPECT_EQ(recorded.size(), 6 * 80);
    // Six spans on six threads: six different ids, each with its begin and end.
    EXPECT_EQ(spanEvents.size(), 6);
    for (auto it = spanEvents.cbegin(); it != spanEvents.cend(); ++it)
        EXPECT_EQ(it.value(), 2) << "span " << it.key();
}

} // namespace
