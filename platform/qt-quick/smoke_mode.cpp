#include "platform/qt-quick/smoke_mode.h"

#include "platform/qt-quick/operator_state.h"

#include "core/primitives/file_handles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QQuickWindow>
#include <QSettings>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fenk::qtquick {
namespace {

// The media work wait, and the slice in which pending events run meanwhile.
constexpr qint64 kMediaWorkWaitMs = 9999;
constexpr int kMediaWorkSliceMs = 20;

const char* const kRealMediaScenarios[] = {
    "mock-show", "lyrics-video-precedence", "lyrics-pacing", "music-eq-isolation", "soundboard-editor", "ad-tracking",
};
const char* const kRealMediaScenarioPrefixes[] = {
    "audio-cdg", "zip-", "lyrics-ultrastar", "lyrics-external", "lyrics-embedded", "restart-", "crash-",
};
const char* const kPreservingScenarioPrefixes[] = {"restart-", "crash-", "startup-window-verify-"};
const char* const kPreservingScenarios[] = {
    "zip-changed-verify", "zip-recovery-verify", "partners-verify", "lyrics-embedded-verify",
};

template <std::size_t N>
bool equalsOne(const QString& text, const char* const (&words)[N])
{
    return std::any_of(std::begin(words), std::end(words), [&](const char* word) { return text == QLatin1String(word); });
}

template <std::size_t N>
bool startsWithOne(const QString& text, const char* const (&words)[N])
{
    return std::any_of(std::begin(words), std::end(words),
                       [&](const char* word) { return text.startsWith(QLatin1String(word)); });
}

// The first non-empty of the report paths: its folder holds the run's state.
QString anchorPath(const FenkStartupOptions& options)
{
    for (const QString* path : {&options.workflowSmoke, &options.mediaSmoke, &options.uiSmoke, &options.updateCanarySmoke}) {
        if (!path->isEmpty())
            return *path;
    }
    return QString();
}

void forward(QList<FenkEnvironmentChange>& environment, const char* name, const QString& value)
{
    if (!value.isEmpty())
        environment.append({name, value.toUtf8()});
}

void forward(QList<FenkEnvironmentChange>& environment, const char* name, bool on)
{
    if (on)
        environment.append({name, QByteArray("1")});
}

bool isRegularFileNoFollow(const QByteArray& path)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 && S_ISREG(status.st_mode);
}

// Only the directory a smoke run of this user made: a real directory (not a
// link), owned by this user, holding the marker as a regular file.
bool isOwnSmokeDirectory(const QByteArray& directory, const struct stat& status)
{
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
        && isRegularFileNoFollow(directory + '/' + kSmokeSettingsMarkerName);
}

QString createDirectory(const QString& directory)
{
    const QString failure = QStringLiteral("Cannot create the smoke settings directory %1").arg(directory);
    const QByteArray native = QFile::encodeName(directory);
    if (!QDir().mkpath(QFileInfo(directory).absolutePath()) || ::mkdir(native.constData(), 0777) != 0)
        return failure;
    const QByteArray marker = native + '/' + kSmokeSettingsMarkerName;
    const core::detail::UniqueFd fd(::open(marker.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0 || !core::detail::writeAll(fd.get(), "Made by a Fenk smoke run; the next one may wipe it.\n"))
        return failure;
    return QString();
}

QString prepareDirectory(const QString& directory, bool preserved)
{
    const QByteArray native = QFile::encodeName(directory);
    struct stat status {};
    if (::lstat(native.constData(), &status) != 0) {
        if (errno != ENOENT)
            return QStringLiteral("Cannot inspect the smoke settings directory %1").arg(directory);
        return createDirectory(directory);
    }
    if (!isOwnSmokeDirectory(native, status))
        return QStringLiteral("Refusing %1: it is not a smoke settings directory made by this user's smoke runs")
            .arg(directory);
    if (preserved)
        return QString();
    if (!QDir(directory).removeRecursively())
        return QStringLiteral("Cannot remove the smoke settings directory %1").arg(directory);
    return createDirectory(directory);
}

} // namespace

bool smokeRunPlaysRealMedia(const FenkStartupOptions& options)
{
    const QString& scenario = options.workflowScenario;
    return !options.mediaSmoke.isEmpty() || equalsOne(scenario, kRealMediaScenarios)
        || startsWithOne(scenario, kRealMediaScenarioPrefixes);
}

bool smokeStatePreserved(const FenkStartupOptions& options)
{
    const QString& scenario = options.workflowScenario;
    return options.mediaSmokeResumeExisting || startsWithOne(scenario, kPreservingScenarioPrefixes)
        || equalsOne(scenario, kPreservingScenarios) || scenario.endsWith(u"-recovery-verify")
        || (!options.settingsSmokeExpect.isEmpty() && options.settingsSmokeSet.isEmpty())
        || (!options.windowModeSmoke.isEmpty() && QFileInfo(options.uiSmoke).completeBaseName() == u"restart");
}

FenkSmokeIsolationPlan plannedSmokeIsolation(const FenkStartupOptions& options)
{
    FenkSmokeIsolationPlan plan;
    const QString anchor = anchorPath(options);
    if (anchor.isEmpty())
        return plan;
    plan.smokeRun = true;
    plan.realMedia = smokeRunPlaysRealMedia(options);
    plan.preserved = smokeStatePreserved(options);
    plan.settingsDirectory = QDir(QFileInfo(anchor).absolutePath()).filePath(QLatin1String(kSmokeSettingsDirectoryName));

    QList<FenkEnvironmentChange>& environment = plan.environment;
    environment.append({"FENK_SMOKE_AUDIO_MUTED", QByteArray("1")});
    forward(environment, "FENK_WORKFLOW_SMOKE", !options.workflowSmoke.isEmpty());
    forward(environment, "FENK_REAL_MEDIA_SMOKE", plan.realMedia);
    environment.append({"FENK_PORTABLE_SETTINGS_PATH", (plan.settingsDirectory + QStringLiteral("/fenk.json")).toUtf8()});
    environment.append({"FENK_UI_SMOKE_DATA_ROOT", (plan.settingsDirectory + QStringLiteral("/data")).toUtf8()});
    environment.append({"FENK_REMOTE_LOOPBACK", QByteArray("1")});
    forward(environment, "FENK_MEDIA_SMOKE_AUDIO", options.mediaSmokeAudio);
    forward(environment, "FENK_MEDIA_SMOKE_SECONDARY_AUDIO", options.mediaSmokeSecondaryAudio);
    forward(environment, "FENK_MEDIA_SMOKE_SYNC_STRESS_ROUNDS", options.mediaSmokeSyncStress);
    forward(environment, "FENK_MEDIA_SMOKE_ROTATION_COUNT", options.mediaSmokeRotationCount);
    forward(environment, "FENK_MEDIA_SMOKE_DURATION_SECONDS", options.mediaSmokeDurationSeconds);
    forward(environment, "FENK_MEDIA_SMOKE_SINGER_COUNT", options.mediaSmokeSingerCount);
    forward(environment, "FENK_MEDIA_SMOKE_ADJUSTMENT_STRESS", options.mediaSmokeAdjustmentStress);
    forward(environment, "FENK_MEDIA_SMOKE_FILLER_FOLDER", options.mediaSmokeFillerFolder);
    forward(environment, "FENK_MEDIA_SMOKE_FILLER_COUNT", options.mediaSmokeFillerCount);
    forward(environment, "FENK_MEDIA_SMOKE_FILLER_BETWEEN_SECONDS", options.mediaSmokeFillerBetweenSeconds);
    forward(environment, "FENK_MEDIA_SMOKE_SINGER", options.mediaSmokeSinger);
    forward(environment, "FENK_MEDIA_SMOKE_FULL_PERFORMANCE", options.mediaSmokeFullPerformance);
    forward(environment, "FENK_MEDIA_SMOKE_RESUME_EXISTING", options.mediaSmokeResumeExisting);
    return plan;
}

bool uiSmokeModeFor(const FenkSmokeIsolationPlan& plan)
{
    return plan.smokeRun && !plan.realMedia;
}

QString applySmokeIsolation(const FenkSmokeIsolationPlan& plan)
{
    if (!plan.smokeRun)
        return QString();
    if (const QString failure = prepareDirectory(plan.settingsDirectory, plan.preserved); !failure.isEmpty())
        return failure;
    QCoreApplication::setApplicationName(QString::fromLatin1(kSmokeApplicationName));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, plan.settingsDirectory);
    for (const FenkEnvironmentChange& change : plan.environment)
        qputenv(change.name.constData(), *change.value);
    QQuickWindow::setTextRenderType(QQuickWindow::QtTextRendering);
    return QString();
}

bool waitForMediaWork(FenkQtQuickOperatorState& operatorState)
{
    QElapsedTimer waited;
    waited.start();
    while (operatorState.mediaWorkInProgress() && waited.elapsed() <= kMediaWorkWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, kMediaWorkSliceMs);
    return !operatorState.mediaWorkInProgress();
}

bool writeSmokeFixture(const QString& path, const QJsonObject& document)
{
    const QFileInfo target(path);
    const core::detail::UniqueFd folder(
        ::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return false;
    const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Indented);
    core::detail::AtomicFileWriter file;
    return file.open(folder.get(), QFile::encodeName(target.fileName()).toStdString())
        && file.write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))
        && file.sizeBytes() > 0 && file.commit();
}

bool fillerDeckPlaying(const QString& status)
{
    return status == u"playing" || status == u"fadingIn";
}

} // namespace fenk::qtquick
