// A second program for the tests: it holds the event lock the way another
// running program would, and drives the session trace in a process of its own,
// since the trace is created once per process.
//
//   child_helper hold-writer <recovery file> <backup file>
//       prints the lock outcome, keeps the writer until standard input closes
//   child_helper probe-writer <recovery file> <backup file>
//       prints the lock outcome and exits
//   child_helper trace
//       reads one command per line on standard input and answers each with one
//       line on standard error; standard output is left to the trace mirror
//   child_helper read-media <path>
//       reads and probes the file as this process's user may, printing the
//       preload read's reason, the qualified read's reason and the probe's
//       message on one line each ("ok" for success)

#include "platform/qt-quick/audio_probe.h"
#include "platform/qt-quick/media_preload.h"
//   child_helper dropped-file <path> <extension>
//       prints the path a drop of <path> would accept with only <extension>
//       accepted (an empty line when refused): run without privileges, it
//       sees file permissions as the operator does
//   child_helper preflight <path>
//       prints the media preflight's issue for a song at <path> ("ok" for
//       none), checked as this process's user may

#include "platform/qt-quick/dropped_media.h"
#include "platform/qt-quick/media_preflight.h"
#include "platform/qt-quick/recovery_writer.h"
#include "platform/qt-quick/session_trace.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using fenk::qtquick::FenkRecoveryWriter;
using fenk::qtquick::recordSessionTrace;
using fenk::qtquick::SessionIoTrace;

void printLockOutcome(const FenkRecoveryWriter& writer)
{
    const QByteArray line = writer.ownsLock() ? QByteArray("owns=1\n") : "owns=0\t" + writer.lockError().toUtf8() + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fflush(stdout);
}

void reply(const QString& text)
{
    const QByteArray line = text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
}

QJsonObject objectOf(const std::string& text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// Commands: "path", "record <event> <json object>", "span <operation> <outcome> <json object>",
// "open-span <operation>", "threads <count> <records each>", "thread-spans <count>",
// "setenv <name> <value>", "unsetenv <name>".
int runTrace()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::size_t space = line.find(' ');
        const std::string command = line.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        const std::size_t second = rest.find(' ');
        const std::string first = rest.substr(0, second);
        const std::string tail = second == std::string::npos ? std::string() : rest.substr(second + 1);
        if (command == "path") {
            reply(fenk::qtquick::sessionTracePath());
        } else if (command == "record") {
            recordSessionTrace(QString::fromStdString(first), objectOf(tail));
            reply(QStringLiteral("ok"));
        } else if (command == "span") {
            const std::size_t third = tail.find(' ');
            SessionIoTrace span(QString::fromStdString(first));
            span.finish(QString::fromStdString(tail.substr(0, third)), objectOf(tail.substr(third + 1)));
            span.finish(QStringLiteral("again"), {});
            reply(QStringLiteral("ok"));
        } else if (command == "open-span") {
            { SessionIoTrace span(QString::fromStdString(first)); }
            reply(QStringLiteral("ok"));
        } else if (command == "threads" || command == "thread-spans") {
            const int count = std::stoi(first);
            const int each = command == "threads" ? std::stoi(tail) : 1;
            std::vector<std::thread> threads;
            for (int t = 0; t < count; ++t) {
                threads.emplace_back([t, each, spans = command == "thread-spans"] {
                    for (int i = 0; i < each; ++i) {
                        if (spans) {
                            SessionIoTrace span(QStringLiteral("thread.span"));
                        } else {
                            recordSessionTrace(QStringLiteral("thread.record"), {{QStringLiteral("thread"), t}, {QStringLiteral("i"), i}});
                        }
                    }
                });
            }
            for (std::thread& thread : threads)
                thread.join();
            reply(QStringLiteral("ok"));
        } else if (command == "setenv") {
            qputenv(first.c_str(), QByteArray::fromStdString(tail));
            reply(QStringLiteral("ok"));
        } else if (command == "unsetenv") {
            qunsetenv(first.c_str());
            reply(QStringLiteral("ok"));
        } else {
            reply(QStringLiteral("unknown command"));
        }
    }
    return 0;
}

int runReadMedia(const QString& path)
{
    using namespace fenk::qtquick;
    const auto reasonOf = [](const QVariantMap& result) {
        return result.value(QStringLiteral("ok")).toBool() ? QStringLiteral("ok")
                                                           : result.value(QStringLiteral("reason")).toString();
    };
    const AudioProbeResult probe = probeAudioFile(path, {});
    const QString lines = reasonOf(readMediaPreload(path, kMediaPreloadLimitBytes, nullptr)) + u'\n' +
                          reasonOf(readQualifiedAudioPreload(path, kMediaPreloadLimitBytes, nullptr)) + u'\n' +
                          (probe.status == AudioProbeStatus::Decoded ? QStringLiteral("ok") : probe.message) + u'\n';
    const QByteArray bytes = lines.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    return 0;
}

int runPreflight(const QString& path)
{
    const QVariantMap song{{QStringLiteral("path"), path}};
    const QVariantMap result = fenk::qtquick::buildMediaPreflightResult({song}, 1, {}, {}, {});
    const QVariantList issues = result.value(QStringLiteral("issues")).toList();
    const QString line = issues.isEmpty() ? QStringLiteral("ok") : issues.first().toMap().value(QStringLiteral("issue")).toString();
    std::printf("%s\n", line.toUtf8().constData());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && (args[1] == QLatin1String("hold-writer") || args[1] == QLatin1String("probe-writer"))) {
        const FenkRecoveryWriter writer(args[2], args[3], {});
        printLockOutcome(writer);
        if (args[1] == QLatin1String("hold-writer")) {
            std::string ignored;
            while (std::getline(std::cin, ignored)) {
            }
        }
        return 0;
    }
    if (args.size() == 2 && args[1] == QLatin1String("trace"))
        return runTrace();
    if (args.size() == 3 && args[1] == QLatin1String("read-media"))
        return runReadMedia(args[2]);
    if (args.size() == 4 && args[1] == QLatin1String("dropped-file")) {
        const QString accepted = fenk::qtquick::acceptedDroppedMediaPath(args[2], {args[3]});
        std::printf("%s\n", accepted.toUtf8().constData());
        return 0;
    }
    if (args.size() == 3 && args[1] == QLatin1String("preflight"))
        return runPreflight(args[2]);
    std::fputs("usage: child_helper hold-writer|probe-writer <recovery file> <backup file> | trace | read-media <path>"
               " | dropped-file <path> <extension> | preflight <path>\n",
               stderr);
    return 2;
}
