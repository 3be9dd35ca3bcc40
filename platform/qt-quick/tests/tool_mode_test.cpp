// The tool mode through the real program: each row a child process of
// FenkQtQuick with its own home and XDG folders.
#include "child_program.h"

#include "tools/fenk-tagloom/src/lib.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using namespace fenk::qtquick::test;
using namespace Qt::Literals::StringLiterals;

const QString kProgram = QString::fromUtf8(FENK_PROGRAM);

QByteArray failureDocument(const char* message)
{
    return QByteArray(R"({"message":")") + message + R"(","schemaVersion":1,"status":"error"})" + '\n';
}

QString writeFile(const ChildDesk& desk, const char* name, const QByteArray& bytes)
{
    const QString path = desk.path("home") + u'/' + QString::fromUtf8(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

struct UsageCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    const char* message;
};

TEST(ToolMode, CommandLineRefusalsComeBeforeAnyInputIsRead)
{
    ChildDesk desk;
    const QString input = writeFile(desk, "small.json", R"({"a":1})");
    const UsageCase kCases[] = {
        {"capabilities with another word", {u"capabilities"_s, u"x"_s}, 2, "capabilities accepts only --format"},
        {"data alone", {u"data"_s}, 2, "Usage: data encode|decode|stats FILE|- [--format json|gcf|auto]"},
        {"unknown sub-command", {u"data"_s, u"foo"_s, input}, 2,
         "Usage: data encode|decode|stats FILE|- [--format json|gcf|auto]"},
        {"encode without an input", {u"data"_s, u"encode"_s}, 2,
         "Usage: data encode|decode|stats FILE|- [--format json|gcf|auto]"},
        {"encode with two inputs", {u"data"_s, u"encode"_s, u"a"_s, u"b"_s}, 2,
         "Usage: data encode|decode|stats FILE|- [--format json|gcf|auto]"},
        {"format word in upper case", {u"capabilities"_s, u"--format"_s, u"JSON"_s}, 2,
         "--format requires json, gcf or auto"},
        {"format without a word", {u"capabilities"_s, u"--format"_s}, 2, "--format requires json, gcf or auto"},
        {"format error before the usage error", {u"data"_s, u"foo"_s, u"--format"_s, u"xml"_s}, 2,
         "--format requires json, gcf or auto"},
        {"second format pair stays an argument of capabilities",
         {u"capabilities"_s, u"--format"_s, u"gcf"_s, u"--format"_s, u"json"_s}, 2,
         "capabilities accepts only --format"},
        {"second format pair stays an argument of data",
         {u"data"_s, u"decode"_s, input, u"--format"_s, u"json"_s, u"--format"_s, u"gcf"_s}, 2,
         "Usage: data encode|decode|stats FILE|- [--format json|gcf|auto]"},
        {"missing input file", {u"data"_s, u"decode"_s, desk.path("home") + u"/absent.json"_s}, 1,
         "Cannot read structured input"},
        {"an empty file", {u"data"_s, u"encode"_s, writeFile(desk, "empty.json", {})}, 1,
         "Invalid or oversized JSON/generic GCF input"},
        {"neither JSON nor GCF", {u"data"_s, u"decode"_s, writeFile(desk, "broken.json", "{\"a\":")}, 1,
         "Invalid or oversized JSON/generic GCF input"},
    };
    for (const UsageCase& row : kCases) {
        SCOPED_TRACE(row.name);
        const ChildRun run = runChild(kProgram, row.arguments, desk.environment());
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, row.exitCode);
        EXPECT_EQ(run.err, failureDocument(row.message));
        EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
    }
}

TEST(ToolMode, InputsOneByteOverTheBoundAreRefusedAsOversized)
{
    ChildDesk desk;
    const QString path = desk.path("home") + u"/oversized.json"_s;
    {
        // A JSON string of exactly 67,108,865 bytes: valid but for its size.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray body(67'108'865 - 2, 'a');
        body.prepend('"');
        body.append('"');
        ASSERT_EQ(file.write(body), 67'108'865);
    }
    for (const QStringList& arguments : {QStringList{u"data"_s, u"decode"_s, path}, QStringList{u"data"_s, u"stats"_s, u"-"_s}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const bool fromStandardInput = arguments.last() == u"-";
        QByteArray input;
        if (fromStandardInput) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            input = file.readAll();
        }
        const ChildRun run = runChild(kProgram, arguments, desk.environment(), input);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, failureDocument("Invalid or oversized JSON/generic GCF input"));
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST(ToolMode, CapabilitiesIsOneCompactLineInEitherFormat)
{
    ChildDesk desk;
    const ChildRun json = runChild(kProgram, {u"capabilities"_s}, desk.environment());
    ASSERT_TRUE(json.finished);
    ASSERT_EQ(json.exitCode, 0) << json.err.constData();
    EXPECT_TRUE(json.err.isEmpty());
    ASSERT_TRUE(json.out.endsWith('\n'));
    const QByteArray line = json.out.chopped(1);
    EXPECT_FALSE(line.contains('\n'));
    const QJsonObject document = QJsonDocument::fromJson(line).object();
    // Compact: the platform writer gives back the very same bytes.
    EXPECT_EQ(QJsonDocument(document).toJson(QJsonDocument::Compact), line);
    EXPECT_EQ(document.value(u"maximumBytes"_s).toInteger(), 67108864);
    EXPECT_EQ(document.value(u"runtimeControlCommands"_s).toArray().size(), 28);
    EXPECT_EQ(document.value(u"runtimeControlCommands"_s).toArray().first().toString(), u"state"_s);
    EXPECT_EQ(document.value(u"runtimeControlCommands"_s).toArray().last().toString(), u"queue_to_singer"_s);
    EXPECT_EQ(document.value(u"tool"_s).toString(), u"Fenk"_s);
    EXPECT_EQ(document.value(u"version"_s).toString(), u"1.3.6"_s);
    EXPECT_EQ(document.value(u"schemaVersion"_s).toInt(), 1);
    EXPECT_EQ(document.value(u"dataCommandsReadOnly"_s), QJsonValue(true));
    EXPECT_EQ(document.value(u"commands"_s).toArray(),
              (QJsonArray{u"capabilities"_s, u"data encode"_s, u"data decode"_s, u"data stats"_s}));

    const ChildRun gcf = runChild(kProgram, {u"capabilities"_s, u"--format"_s, u"gcf"_s}, desk.environment());
    ASSERT_EQ(gcf.exitCode, 0) << gcf.err.constData();
    EXPECT_NE(gcf.out, json.out);
    EXPECT_FALSE(gcf.out.startsWith('{'));
    EXPECT_FALSE(gcf.out.endsWith("\n\n"));
    const ChildRun back = runChild(kProgram, {u"data"_s, u"decode"_s, u"-"_s}, desk.environment(), gcf.out);
    ASSERT_EQ(back.exitCode, 0) << back.err.constData();
    EXPECT_EQ(back.out, json.out);
}

TEST(ToolMode, EncodeAndDecodeThroughAPipe)
{
    ChildDesk desk;
    const ChildRun run =
        runShell(uR"(echo '{"a":1}' | "$P" data encode - | "$P" data decode -)"_s, kProgram, desk.environment());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(run.out, QByteArray(R"({"a":1})" "\n"));
    EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
}

TEST(ToolMode, StatsReportsBothLengthsAndSelectsTheShorter)
{
    ChildDesk desk;
    const ChildRun small = runChild(kProgram, {u"data"_s, u"stats"_s, writeFile(desk, "small.json", R"({"a":1})")},
                                    desk.environment());
    ASSERT_EQ(small.exitCode, 0) << small.err.constData();
    const QJsonObject stats = QJsonDocument::fromJson(small.out).object();
    EXPECT_EQ(stats.value(u"jsonBytes"_s).toInt(), 7);
    EXPECT_GT(stats.value(u"gcfBytes"_s).toInt(), 0);
    EXPECT_EQ(stats.value(u"schemaVersion"_s).toInt(), 1);
    const bool gcfShorter = stats.value(u"gcfBytes"_s).toInt() < stats.value(u"jsonBytes"_s).toInt();
    EXPECT_EQ(stats.value(u"selected"_s).toString(), gcfShorter ? u"gcf"_s : u"json"_s);

    // The encode of the same input is exactly as long as the stats say, plus
    // the line feed the tool adds when the text does not end with one.
    const ChildRun encoded = runChild(kProgram, {u"data"_s, u"encode"_s, u"-"_s}, desk.environment(), R"({"a":1})");
    ASSERT_EQ(encoded.exitCode, 0);
    ASSERT_TRUE(encoded.out.endsWith('\n'));
    const qsizetype gcfBytes = stats.value(u"gcfBytes"_s).toInt();
    EXPECT_TRUE(encoded.out.size() == gcfBytes || encoded.out.size() == gcfBytes + 1) << encoded.out.constData();
}

TEST(ToolMode, AClosedStandardOutputIsAWriteFailure)
{
    ChildDesk desk;
    const ChildRun run = runShell(uR"("$P" capabilities >&-)"_s, kProgram, desk.environment());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, failureDocument("Cannot write stdout"));
}

TEST(ToolMode, RunsWithoutADisplayOrAQtPlatform)
{
    ChildDesk desk;
    QProcessEnvironment environment = desk.environment();
    for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s, u"XDG_RUNTIME_DIR"_s})
        environment.remove(name);
    const ChildRun run = runChild(kProgram, {u"capabilities"_s}, environment);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(QJsonDocument::fromJson(run.out).isObject());
    EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
}

void collect(const unsigned char* bytes, size_t length, void* user)
{
    static_cast<QByteArray*>(user)->append(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length));
}

// The tag library's own answer for a document in one format; empty when it
// refuses.
QByteArray transcoded(const QByteArray& input, uint32_t format)
{
    QByteArray output;
    fenk_tagloom_transcode(reinterpret_cast<const unsigned char*>(input.constData()), static_cast<size_t>(input.size()),
                           format, collect, &output);
    return output;
}

// Every accepted document of the public JSON suite that GCF can carry comes
// back as the same compact JSON; one it cannot carry is refused, never
// changed.
TEST(ToolMode, TheJsonSuiteSurvivesEncodeThenDecode)
{
    const QString folder = QString::fromUtf8(FENK_SOURCE_DIR) + u"/../shared/testdata/json-test-suite/test_parsing"_s;
    if (!QDir(folder).exists())
        GTEST_SKIP() << "shared JSON test suite is absent";
    ChildDesk desk;
    int carried = 0;
    const QStringList names = QDir(folder).entryList({u"y_*.json"_s}, QDir::Files, QDir::Name);
    ASSERT_GT(names.size(), 90);
    QProcessEnvironment environment = desk.environment();
    environment.insert(u"T"_s, desk.path("home") + u"/encoded"_s);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = folder + u'/' + name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray document = file.readAll();
        const QByteArray compact = transcoded(document, 0);
        ASSERT_FALSE(compact.isEmpty());
        environment.insert(u"F"_s, path);
        const ChildRun run = runShell(uR"("$P" data encode "$F" > "$T" && "$P" data decode "$T")"_s, kProgram, environment);
        ASSERT_TRUE(run.finished);
        if (transcoded(document, 1).isEmpty()) {
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.err, failureDocument("Invalid or oversized JSON/generic GCF input"));
            EXPECT_TRUE(run.out.isEmpty());
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_EQ(run.out, compact + '\n');
        ++carried;
    }
    EXPECT_GT(carried, 80);
}

} // namespace
