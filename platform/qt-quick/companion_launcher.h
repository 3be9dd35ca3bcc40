#pragma once

#include <QString>

namespace fenk::qtquick {

// The companion programs that ship in the program's own folder. The values
// are the ones the interface passes; never renumber them.
enum class CompanionApp { Resonel = 0, Tremmel = 1 };

// Starts the companion from the folder of the running program, detached,
// without arguments, in that folder. True when the process started.
// `message`, when given, receives the line to show the operator: launched,
// could not launch, or not available. GUI thread only.
bool launchCompanion(CompanionApp companion, QString* message);

} // namespace fenk::qtquick
