#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace fenk::qtquick {

// The command line of FenkQtQuick is read in several passes, each at the
// point of the start-up where its answer is needed. Words match
// case-sensitively; an option ending in "=" takes the rest of the argument as
// its value, and an empty value counts as not given. Every argument list here
// is the application's, program path first. All functions are pure.

// One change of the process environment made at the moment its word is met.
struct FenkEnvironmentChange {
    QByteArray name;
    // Nothing removes the variable.
    std::optional<QByteArray> value;

    friend bool operator==(const FenkEnvironmentChange&, const FenkEnvironmentChange&) = default;
};

// The values of the main option scan, with their defaults.
struct FenkStartupOptions {
    QString themeSmokeMode;
    QString themeSmoke;
    QString windowModeSmoke;
    QString commandLabelSmoke = QStringLiteral("text");
    QString workflowSmoke;
    QString workflowScenario;
    QString mediaSmoke;
    QString mediaSmokeCdg;
    QString mediaSmokeAudio;
    QString mediaSmokeSecondaryAudio;
    QString mediaSmokeSyncStress;
    QString mediaSmokeRotationCount;
    QString mediaSmokeDurationSeconds;
    QString mediaSmokeSingerCount;
    bool mediaSmokeAdjustmentStress = false;
    QString mediaSmokeFillerFolder;
    QString mediaSmokeFillerCount;
    QString mediaSmokeFillerBetweenSeconds;
    QString mediaSmokeSinger;
    bool mediaSmokeFullPerformance = false;
    bool mediaSmokeResumeExisting = false;
    QString uiSmoke;
    QString audienceSmoke;
    int uiSmokeDelayMs = 1200;
    QString settingsSmokeSet;
    QString settingsSmokeExpect;
    QString settingsSearchSmoke;
    QString settingsSearchExpectedPane;
    QString settingsSearchExpectedAnchor;
    QString showSurface = QStringLiteral("main");
    QString recordingSmoke;
    int recordingSmokeDurationSeconds = 10;
    QString updateCanarySmoke;
    bool diagnosticStream = false;
    bool diagnosticStreamOnly = false;
    bool showThemeEditor = false;
    // "--remote-loopback" and "--remote-lan" in the order they were met, so
    // that the later one wins.
    QList<FenkEnvironmentChange> environmentChanges;
};

// True when the first raw argument after the program path is exactly
// "capabilities" or "data": the tool mode takes the run before the GUI
// application object exists.
bool toolModeSelected(const QStringList& rawArguments);

// True when the first argument after the program path is exactly
// "--session-vault".
bool sessionVaultCommandSelected(const QStringList& arguments);

// The folder of the first "--inspect-update-repair=" argument, made absolute
// against `workingFolder`; later ones are never looked at. Nothing when no
// argument carries the option.
std::optional<QString> updateRepairInspectionFolder(const QStringList& arguments, const QString& workingFolder);

// The main option scan: every argument is tested against the options in a
// fixed order and the first that matches takes it; unknown words are ignored.
// A later value replaces an earlier one; a switch stays on once given.
// `updateTestReadyOnly` is whether FENK_UPDATE_TEST_READY_ONLY is exactly
// "1", which makes "updates" the default surface. Paths are made absolute
// against `workingFolder`.
FenkStartupOptions scannedStartupOptions(const QStringList& arguments, const QString& workingFolder,
                                         bool updateTestReadyOnly);

// The session trace variables the stream switches ask for.
QList<FenkEnvironmentChange> sessionTraceEnvironment(const FenkStartupOptions& options);

// The song-request server words, read once the operator state exists.
struct FenkServerWords {
    bool startRemoteQueue = false;
    // The port of the last usable "--remote-port=", clamped to the port range.
    std::optional<int> port;
    // One line per "--remote-port=" value that is no port: text that is not
    // an integer, or 0 or below. Such a value leaves the stored port alone.
    QStringList warnings;
};
FenkServerWords scannedServerWords(const QStringList& arguments);

} // namespace fenk::qtquick
