#pragma once

// Scalar admissions with no failure path: equalizer controls and gain step,
// the one reason an update restart must wait, and the directory and entry
// budgets of a media-folder walk. Every input has an answer; NaN and
// infinities map to fixed defaults. Pure; any thread, the audio thread too.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// kind 0 band gain, 1 gain to slider fraction, 2 fraction to gain, 3 sample
// rate, 4 filter band frequency, 5 meter band frequency; other kinds give 0.
double fenk_core_eq_control(uint32_t kind, double value, double sampleRate);
// The gain step clamped to -12..12.
int32_t fenk_core_eq_gain(int32_t step);
// 0 when nothing blocks a restart, else the code 1..6 of the first blocking flag.
uint32_t fenk_core_restart(uint16_t flags);
// 0 admitted, 1 too deep, 3 too many directories.
uint32_t fenk_core_directory(uint64_t depth, uint64_t maximumDepth, uint64_t directories,
                             uint64_t maximumDirectories);
// True when one more entry may be charged.
bool fenk_core_tree_charge(uint64_t entries, uint64_t budget);

#ifdef __cplusplus
}
#endif
