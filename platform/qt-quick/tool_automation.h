#pragma once

#include <QString>

#include <optional>

namespace fenk::qtquick {

// The command-line tool mode of FenkQtQuick: "capabilities" and
// "data encode|decode|stats FILE|-", with "--format json|gcf|auto" anywhere
// after the command. Runs before any Qt application object exists and needs
// no display; it only reads its input and never changes a file.
//
// `argv` is the raw process argument vector. Nothing when the first argument
// is not exactly "capabilities" or "data": the normal program starts then.
// Otherwise the exit code: 0 done; 1 the input, an encoding or standard
// output failed; 2 the command line is wrong. A failure is written to
// standard error as one compact JSON document. Main thread only.
std::optional<int> toolAutomation(int argc, char** argv, const QString& productName, const QString& productVersion);

} // namespace fenk::qtquick
