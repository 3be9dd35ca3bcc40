#pragma once

#include "platform/qt-quick/command_line.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace fenk::qtquick {

class FenkQtQuickOperatorState;

// The built-in smoke modes share one selection and one isolation: a smoke run
// works in a throw-away settings and data directory beside its report, under
// its own application name, so it never touches the operator's real store.

// The directory every smoke run works in, beside its report or image.
inline constexpr const char* kSmokeSettingsDirectoryName = ".fenk-ui-smoke-settings";
// Written by the run that creates the directory. Only a directory that holds
// it is ever wiped: a directory of the same name made by anyone else (or a
// link to one) would otherwise lose everything in it.
inline constexpr const char* kSmokeSettingsMarkerName = ".fenk-ui-smoke-owner";
inline constexpr const char* kSmokeApplicationName = "Fenk Karaoke UI Smoke";

// What the entry does to isolate a run. Pure data: `plannedSmokeIsolation`
// builds it, `applySmokeIsolation` carries it out.
struct FenkSmokeIsolationPlan {
    // A UI, media, workflow or update canary report path was given.
    bool smokeRun = false;
    // The run decodes and plays real media: the interface then attaches media
    // sources as in a show.
    bool realMedia = false;
    // Earlier state of the directory is kept instead of wiped.
    bool preserved = false;
    // The smoke settings directory; empty outside a smoke run.
    QString settingsDirectory;
    // Set once the directory is ready, in this order.
    QList<FenkEnvironmentChange> environment;
};

// Whether the workflow scenario or the media smoke plays real media.
bool smokeRunPlaysRealMedia(const FenkStartupOptions& options);
// Whether the run keeps the smoke settings directory of an earlier run.
bool smokeStatePreserved(const FenkStartupOptions& options);
FenkSmokeIsolationPlan plannedSmokeIsolation(const FenkStartupOptions& options);

// The interface's `uiSmokeMode`: a smoke run that must not decode real
// media. Follows the smoke selection alone, not the data root, which other
// runs (a manual update test, a caller's own root) move as well.
bool uiSmokeModeFor(const FenkSmokeIsolationPlan& plan);

// GUI thread, before anything reads settings or data. Prepares the directory
// (wiping it only when it is this user's real directory carrying the marker),
// sets the application name, points every later settings store at an INI
// file inside the directory, sets the environment and Qt's own text
// rendering. Empty on success, else the reason; the run must then end with 2,
// since it would run on left-over or foreign state. Does nothing outside a
// smoke run.
QString applySmokeIsolation(const FenkSmokeIsolationPlan& plan);

// GUI thread. Lets pending events run in slices of at most 20 ms while the
// operator state has media work in progress, for at most 9999 ms; true when
// none is left.
bool waitForMediaWork(FenkQtQuickOperatorState& operatorState);

// One self-test's failure list: each check that does not hold appends its
// label. The list outlives the collector.
class FenkSmokeFailureCollector {
public:
    explicit FenkSmokeFailureCollector(QStringList& failures) : m_failures(failures) {}
    void check(bool passed, const QString& label)
    {
        if (!passed)
            m_failures.append(label);
    }

private:
    QStringList& m_failures;
};

// Writes `document` as indented JSON to `path` through an atomic save. True
// only when bytes were written and the rename committed them.
bool writeSmokeFixture(const QString& path, const QJsonObject& document);

// A filler deck status that counts as playing.
bool fillerDeckPlaying(const QString& status);

} // namespace fenk::qtquick
