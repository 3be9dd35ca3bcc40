#pragma once

#include <string>
#include <vector>

// The test programs that link this file are linked with --wrap for every
// entry point of the core's flat interface that the operator state calls
// with its core handle. Each call is journaled; a call on a handle that was
// already destroyed fails the running test and never reaches the core.
namespace fenk::qtquick::test {

// Appends `entry` to the journal (any thread).
void journal(const std::string& entry);
// The entries since the last clear, in call order.
std::vector<std::string> journalEntries();
void clearJournal();
// Calls that arrived with a destroyed handle since the program started.
int coreUsesAfterDestroy();
// The times in seconds of every fenk_cdg_renderer_render call since the
// last clear, in call order (any thread); also cleared by clearJournal.
std::vector<double> cdgRenderSeconds();

} // namespace fenk::qtquick::test
