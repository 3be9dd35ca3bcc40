// Read by LeakSanitizer when a program built with AddressSanitizer starts;
// unused otherwise.
//
// Qt 6.4's FFmpeg media back end allocates an AVIOContext (and FFmpeg its
// probe buffer) for every player source given as a QIODevice and never frees
// it; the queue-duration probe hands its player such a source for each file,
// and the window's soundboard player one for each clip.
// Only that library's allocations are suppressed. Naming a library needs the
// whole stack of each allocation, which the fast unwinder does not give
// through FFmpeg's frames.

extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libffmpegmediaplugin.so\n";
}
