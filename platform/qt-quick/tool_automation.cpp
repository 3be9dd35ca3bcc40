#include "platform/qt-quick/tool_automation.h"

#include "platform/qt-quick/local_control.h"

#include "core/primitives/file_handles.h"

#include "tools/fenk-tagloom/src/lib.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fenk::qtquick {
namespace {

// The transcoder's own bound; one byte more is read, so a longer input is
// seen as oversized instead of silently cut.
constexpr qint64 kMaximumBytes = 67'108'864;
constexpr std::size_t kReadLimit = static_cast<std::size_t>(kMaximumBytes) + 1;
// Growth step for inputs of unknown size (standard input, pipes).
constexpr std::size_t kReadChunk = 1 << 20;

constexpr const char* kFormatUsage = "--format requires json, gcf or auto";
constexpr const char* kCapabilitiesUsage = "capabilities accepts only --format";
constexpr const char* kDataUsage = "Usage: data encode|decode|stats FILE|- [--format json|gcf|auto]";
constexpr const char* kCannotRead = "Cannot read structured input";
constexpr const char* kInvalidInput = "Invalid or oversized JSON/generic GCF input";
constexpr const char* kNoRoundTrip = "Input cannot round-trip as GCF";
constexpr const char* kCannotEncode = "Cannot encode selected format";
constexpr const char* kCannotWrite = "Cannot write stdout";

enum : uint32_t { kJson = 0, kGcf = 1, kAuto = 2 };

struct Failure {
    int code;
    const char* message;
};

void collect(const unsigned char* bytes, size_t length, void* user)
{
    static_cast<std::string*>(user)->assign(reinterpret_cast<const char*>(bytes), length);
}

// The transcoder's result, or nothing when it refused.
std::optional<std::string> transcoded(const std::string& input, uint32_t format)
{
    std::string output;
    if (!fenk_tagloom_transcode(reinterpret_cast<const unsigned char*>(input.data()), input.size(), format, collect,
                                &output))
        return std::nullopt;
    return output;
}

bool readAll(int fd, std::string& input)
{
    struct stat status {};
    // A regular file is read into a buffer of its own size, so the input is
    // held once without growth copies.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0)
        input.reserve(std::min(static_cast<std::size_t>(status.st_size) + 1, kReadLimit));
    std::size_t used = 0;
    while (used < kReadLimit) {
        if (input.size() == used)
            input.resize(std::min(kReadLimit, used + std::max(kReadChunk, input.capacity() - used)));
        const ssize_t got = ::read(fd, input.data() + used, input.size() - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    input.resize(used);
    return true;
}

std::optional<Failure> readInput(const QString& name, std::string& input)
{
    if (name == u"-") {
        // Standard input stays open: it belongs to the process, not the tool.
        return readAll(STDIN_FILENO, input) ? std::nullopt : std::optional<Failure>({1, kCannotRead});
    }
    const QByteArray path = name.toUtf8();
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Failure{1, kCannotRead};
    const bool ok = readAll(fd, input);
    ::close(fd);
    return ok ? std::nullopt : std::optional<Failure>({1, kCannotRead});
}

int fail(const Failure& failure)
{
    const QJsonObject document{
        {QStringLiteral("message"), QString::fromLatin1(failure.message)},
        {QStringLiteral("schemaVersion"), 1},
        {QStringLiteral("status"), QStringLiteral("error")},
    };
    const QByteArray text = QJsonDocument(document).toJson(QJsonDocument::Compact) + '\n';
    core::detail::writeAll(STDERR_FILENO, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    return failure.code;
}

QJsonObject capabilities(const QString& productName, const QString& productVersion)
{
    return QJsonObject{
        {QStringLiteral("commands"), QJsonArray{QStringLiteral("capabilities"), QStringLiteral("data encode"),
                                                QStringLiteral("data decode"), QStringLiteral("data stats")}},
        {QStringLiteral("dataCommandsReadOnly"), true},
        {QStringLiteral("fileMutationPolicy"),
         QStringLiteral("Media changes require the existing reviewed, verified publication flow")},
        {QStringLiteral("formats"), QJsonArray{QStringLiteral("json"), QStringLiteral("gcf"), QStringLiteral("auto")}},
        {QStringLiteral("maximumBytes"), kMaximumBytes},
        {QStringLiteral("runtimeControl"),
         QStringLiteral("Authenticated local-user socket; scripts/fenk-local-control capabilities lists availability")},
        {QStringLiteral("runtimeControlCommands"), localControlCommandNames()},
        {QStringLiteral("schemaVersion"), 1},
        {QStringLiteral("tool"), productName},
        {QStringLiteral("version"), productVersion},
    };
}

std::optional<std::string> rendered(const QJsonObject& document, uint32_t format)
{
    const QByteArray json = QJsonDocument(document).toJson(QJsonDocument::Compact);
    auto output = transcoded(json.toStdString(), format);
    if (output && output->empty())
        return std::nullopt;
    return output;
}

std::optional<uint32_t> formatNumber(const QString& word)
{
    if (word == u"json")
        return kJson;
    if (word == u"gcf")
        return kGcf;
    if (word == u"auto")
        return kAuto;
    return std::nullopt;
}

int run(QStringList arguments, const QString& productName, const QString& productVersion)
{
    const QString command = arguments.takeFirst();
    QString subcommand;
    if (command == u"data" && !arguments.isEmpty())
        subcommand = arguments.takeFirst();
    QString formatWord = subcommand == u"encode" ? QStringLiteral("gcf") : QStringLiteral("json");
    const qsizetype formatAt = arguments.indexOf(QStringLiteral("--format"));
    if (formatAt >= 0) {
        if (formatAt + 1 >= arguments.size())
            return fail({2, kFormatUsage});
        formatWord = arguments.at(formatAt + 1);
        arguments.remove(formatAt, 2);
    }
    const std::optional<uint32_t> format = formatNumber(formatWord);
    if (!format)
        return fail({2, kFormatUsage});

    std::optional<std::string> output;
    if (command == u"capabilities") {
        if (!arguments.isEmpty())
            return fail({2, kCapabilitiesUsage});
        output = rendered(capabilities(productName, productVersion), *format);
        if (!output)
            return fail({1, kCannotEncode});
    } else {
        const bool known = subcommand == u"encode" || subcommand == u"decode" || subcommand == u"stats";
        if (!known || arguments.size() != 1)
            return fail({2, kDataUsage});
        std::string input;
        if (const auto failure = readInput(arguments.first(), input))
            return fail(*failure);
        output = transcoded(input, *format);
        if (!output)
            return fail({1, kInvalidInput});
        if (subcommand == u"stats") {
            const auto gcf = transcoded(input, kGcf);
            if (!gcf || gcf->empty())
                return fail({1, kNoRoundTrip});
            const auto json = transcoded(input, kJson);
            const qint64 gcfBytes = static_cast<qint64>(gcf->size());
            const qint64 jsonBytes = json ? static_cast<qint64>(json->size()) : 0;
            const QJsonObject stats{
                {QStringLiteral("gcfBytes"), gcfBytes},
                {QStringLiteral("jsonBytes"), jsonBytes},
                {QStringLiteral("schemaVersion"), 1},
                {QStringLiteral("selected"), gcfBytes < jsonBytes ? QStringLiteral("gcf") : QStringLiteral("json")},
            };
            output = rendered(stats, *format);
            if (!output)
                return fail({1, kCannotEncode});
        }
    }

    // A reader that went away is a write failure to report, not a signal
    // that ends the process without a word.
    std::signal(SIGPIPE, SIG_IGN);
    if (!core::detail::writeAll(STDOUT_FILENO, *output))
        return fail({1, kCannotWrite});
    if (!output->empty() && output->back() != '\n' && !core::detail::writeAll(STDOUT_FILENO, "\n"))
        return fail({1, kCannotWrite});
    return 0;
}

} // namespace

std::optional<int> toolAutomation(int argc, char** argv, const QString& productName, const QString& productVersion)
{
    if (argc < 2 || (std::strcmp(argv[1], "data") != 0 && std::strcmp(argv[1], "capabilities") != 0))
        return std::nullopt;
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromUtf8(argv[i]));
    return run(std::move(arguments), productName, productVersion);
}

} // namespace fenk::qtquick
