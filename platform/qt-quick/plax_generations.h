#pragma once

#include <QJsonObject>
#include <QString>

struct fenk_core;

namespace fenk::qtquick {

// Imports the tracks of the index root's current generation into the core,
// but only when that generation is complete, was built under the current
// media policies and for `mediaRoot`. The core's song count afterwards, or 0
// when nothing was imported (refusals are silent; a failure inside the core
// is traced). Any thread that may use the core.
int loadMatchingPlaxGeneration(fenk_core* core, const QString& indexRoot, const QString& mediaRoot);

// Deletes the root's obsolete generations through the index library, which
// gives way at once when the indexer holds the root's writer lease. True
// when they were removed; nothing is retried. Any thread.
bool prunePlaxIndexGenerations(const QString& indexRoot);

// The core's admission report, held under `primitiveDiagnostics`, as trace
// details: the eight counts and `byTarget` of a report that rejected
// something, or an empty object when anything in it is malformed.
QJsonObject primitiveDiagnosticTraceDetails(const QJsonObject& report);

} // namespace fenk::qtquick
