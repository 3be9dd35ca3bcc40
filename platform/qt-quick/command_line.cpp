#include "platform/qt-quick/command_line.h"

#include "core/api/fenk_api.h"

#include <QDir>

#include <algorithm>

namespace fenk::qtquick {
namespace {

enum class Kind { Path, Text, Raw, Word, BoundedInteger, Switch };

// Parsed as a base-10 integer; text that is not one, or does not fit in 32
// bits, counts as 0 before the clamp.
int boundedInteger(const QString& value, int lowest, int highest)
{
    bool ok = false;
    const int parsed = value.toInt(&ok, 10);
    return std::clamp(ok ? parsed : 0, lowest, highest);
}

QString absolutePath(const QString& value, const QString& workingFolder)
{
    if (value.isEmpty())
        return value;
    return QDir::cleanPath(QDir(workingFolder).absoluteFilePath(value));
}

struct Option {
    const char* text;
    Kind kind;
    // Where the value goes; null for the options whose effect is not a value.
    QString FenkStartupOptions::*textValue = nullptr;
    bool FenkStartupOptions::*switchValue = nullptr;
};

// The scan order. No option text here is a prefix of a later one, so the
// order never changes which option takes an argument.
const Option kOptions[] = {
    {"--theme-smoke-mode=", Kind::Raw, &FenkStartupOptions::themeSmokeMode},
    {"--theme-smoke=", Kind::Raw, &FenkStartupOptions::themeSmoke},
    {"--window-mode-smoke=", Kind::Raw, &FenkStartupOptions::windowModeSmoke},
    {"--command-label-smoke=", Kind::Text, &FenkStartupOptions::commandLabelSmoke},
    {"--workflow-smoke=", Kind::Path, &FenkStartupOptions::workflowSmoke},
    {"--workflow-scenario=", Kind::Raw, &FenkStartupOptions::workflowScenario},
    {"--media-smoke=", Kind::Path, &FenkStartupOptions::mediaSmoke},
    {"--media-smoke-cdg=", Kind::Path, &FenkStartupOptions::mediaSmokeCdg},
    {"--media-smoke-audio=", Kind::Path, &FenkStartupOptions::mediaSmokeAudio},
    {"--media-smoke-secondary-audio=", Kind::Path, &FenkStartupOptions::mediaSmokeSecondaryAudio},
    {"--media-smoke-sync-stress=", Kind::Text, &FenkStartupOptions::mediaSmokeSyncStress},
    {"--media-smoke-rotation-count=", Kind::Text, &FenkStartupOptions::mediaSmokeRotationCount},
    {"--media-smoke-duration-seconds=", Kind::Text, &FenkStartupOptions::mediaSmokeDurationSeconds},
    {"--media-smoke-singer-count=", Kind::Text, &FenkStartupOptions::mediaSmokeSingerCount},
    {"--media-smoke-adjustment-stress", Kind::Switch, nullptr, &FenkStartupOptions::mediaSmokeAdjustmentStress},
    {"--media-smoke-filler-folder=", Kind::Path, &FenkStartupOptions::mediaSmokeFillerFolder},
    {"--media-smoke-filler-count=", Kind::Text, &FenkStartupOptions::mediaSmokeFillerCount},
    {"--media-smoke-filler-between-seconds=", Kind::Text, &FenkStartupOptions::mediaSmokeFillerBetweenSeconds},
    {"--media-smoke-singer=", Kind::Text, &FenkStartupOptions::mediaSmokeSinger},
    {"--media-smoke-full-performance", Kind::Switch, nullptr, &FenkStartupOptions::mediaSmokeFullPerformance},
    {"--media-smoke-resume-existing", Kind::Switch, nullptr, &FenkStartupOptions::mediaSmokeResumeExisting},
    {"--ui-smoke=", Kind::Path, &FenkStartupOptions::uiSmoke},
    {"--audience-smoke=", Kind::Path, &FenkStartupOptions::audienceSmoke},
    {"--ui-smoke-delay=", Kind::BoundedInteger},
    {"--settings-smoke-set=", Kind::Text, &FenkStartupOptions::settingsSmokeSet},
    {"--settings-smoke-expect=", Kind::Text, &FenkStartupOptions::settingsSmokeExpect},
    {"--settings-search-smoke=", Kind::Text, &FenkStartupOptions::settingsSearchSmoke},
    {"--settings-search-expected-pane=", Kind::Text, &FenkStartupOptions::settingsSearchExpectedPane},
    {"--settings-search-expected-anchor=", Kind::Text, &FenkStartupOptions::settingsSearchExpectedAnchor},
    {"--show-surface=", Kind::Word, &FenkStartupOptions::showSurface},
    {"--recording-smoke=", Kind::Path, &FenkStartupOptions::recordingSmoke},
    {"--recording-smoke-duration-seconds=", Kind::BoundedInteger},
    {"--update-canary-smoke=", Kind::Path, &FenkStartupOptions::updateCanarySmoke},
    {"--remote-loopback", Kind::Switch},
    {"--remote-lan", Kind::Switch},
    {"--diagnostic-stream", Kind::Switch, nullptr, &FenkStartupOptions::diagnosticStream},
    {"--diagnostics-stdout", Kind::Switch, nullptr, &FenkStartupOptions::diagnosticStream},
    {"--diagnostic-stream-only", Kind::Switch, nullptr, &FenkStartupOptions::diagnosticStreamOnly},
    {"--diagnostics-stdout-only", Kind::Switch, nullptr, &FenkStartupOptions::diagnosticStreamOnly},
    {"--show-theme-editor", Kind::Switch, nullptr, &FenkStartupOptions::showThemeEditor},
};

bool matches(const Option& option, const QString& argument)
{
    const QString text = QString::fromLatin1(option.text);
    return text.endsWith(u'=') ? argument.startsWith(text) : argument == text;
}

QString converted(Kind kind, const QString& value, const QString& workingFolder)
{
    switch (kind) {
    case Kind::Path:
        return absolutePath(value, workingFolder);
    case Kind::Text:
        return value.trimmed();
    case Kind::Word:
        return value.trimmed().toLower();
    case Kind::Raw:
    case Kind::BoundedInteger:
    case Kind::Switch:
        break;
    }
    return value;
}

void apply(const Option& option, const QString& argument, const QString& workingFolder, FenkStartupOptions& options)
{
    const QString name = QString::fromLatin1(option.text);
    const QString value = argument.mid(name.size());
    if (option.kind == Kind::Switch) {
        if (option.switchValue != nullptr)
            options.*option.switchValue = true;
        if (name == u"--remote-loopback") {
            options.environmentChanges.append({"FENK_REMOTE_LOOPBACK", QByteArray("1")});
        } else if (name == u"--remote-lan") {
            options.environmentChanges.append({"FENK_REMOTE_LOOPBACK", std::nullopt});
            options.environmentChanges.append({"FENK_REMOTE_LAN", QByteArray("1")});
        } else if (name == u"--diagnostic-stream-only" || name == u"--diagnostics-stdout-only") {
            options.diagnosticStream = true;
        } else if (name == u"--show-theme-editor") {
            options.showSurface = QStringLiteral("theme-editor");
        }
        return;
    }
    // An empty value counts as not given.
    if (value.isEmpty())
        return;
    if (name == u"--ui-smoke-delay=") {
        options.uiSmokeDelayMs = boundedInteger(value, 250, 15000);
    } else if (name == u"--recording-smoke-duration-seconds=") {
        options.recordingSmokeDurationSeconds = boundedInteger(value, 1, 3600);
    } else {
        const QString stored = converted(option.kind, value, workingFolder);
        if (!stored.isEmpty())
            options.*option.textValue = stored;
    }
}

} // namespace

bool toolModeSelected(const QStringList& rawArguments)
{
    return rawArguments.size() > 1 && (rawArguments.at(1) == u"capabilities" || rawArguments.at(1) == u"data");
}

bool sessionVaultCommandSelected(const QStringList& arguments)
{
    return arguments.size() > 1 && arguments.at(1) == u"--session-vault";
}

std::optional<QString> updateRepairInspectionFolder(const QStringList& arguments, const QString& workingFolder)
{
    const QString option = QStringLiteral("--inspect-update-repair=");
    for (const QString& argument : arguments) {
        if (argument.startsWith(option))
            return absolutePath(argument.mid(option.size()), workingFolder);
    }
    return std::nullopt;
}

FenkStartupOptions scannedStartupOptions(const QStringList& arguments, const QString& workingFolder,
                                         bool updateTestReadyOnly)
{
    FenkStartupOptions options;
    if (updateTestReadyOnly)
        options.showSurface = QStringLiteral("updates");
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        const auto option = std::find_if(std::begin(kOptions), std::end(kOptions),
                                         [&](const Option& o) { return matches(o, argument); });
        if (option != std::end(kOptions))
            apply(*option, argument, workingFolder, options);
    }
    return options;
}

QList<FenkEnvironmentChange> sessionTraceEnvironment(const FenkStartupOptions& options)
{
    QList<FenkEnvironmentChange> changes;
    if (options.diagnosticStream)
        changes.append({"FENK_SESSION_TRACE_STDOUT", QByteArray("1")});
    if (options.diagnosticStreamOnly)
        changes.append({"FENK_SESSION_TRACE_STDOUT_ONLY", QByteArray("1")});
    return changes;
}

FenkServerWords scannedServerWords(const QStringList& arguments)
{
    const QString portOption = QStringLiteral("--remote-port=");
    FenkServerWords words;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == u"--remote-queue") {
            words.startRemoteQueue = true;
            continue;
        }
        if (!argument.startsWith(portOption))
            continue;
        const QString value = argument.mid(portOption.size());
        if (value.isEmpty())
            continue;
        bool ok = false;
        const int port = value.toInt(&ok, 10);
        // Saving 0 or a negative number would clamp the stored port to 1, a
        // privileged port the server can never listen on, for every later
        // start as well.
        if (!ok || port <= 0) {
            words.warnings.append(QStringLiteral("Ignoring \"%1\": the song-request port must be a whole number "
                                                 "from %2 to %3; the stored port is kept")
                                      .arg(argument)
                                      .arg(fenk_settings_minimum_remote_port())
                                      .arg(fenk_settings_maximum_remote_port()));
            continue;
        }
        words.port = std::clamp(port, fenk_settings_minimum_remote_port(), fenk_settings_maximum_remote_port());
    }
    return words;
}

} // namespace fenk::qtquick
