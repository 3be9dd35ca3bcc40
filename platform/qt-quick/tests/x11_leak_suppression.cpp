// Read by LeakSanitizer when a program built with AddressSanitizer starts;
// unused otherwise. Linked only into the test programs that open windows on
// an X server.
//
// Qt's X platform opens D-Bus connections (accessibility, the desktop theme)
// whose buffers libdbus releases only in dbus_shutdown, which nothing calls,
// and probes GLX, whose per-display data Mesa keeps until the display is
// closed after the leak check ran. Only those two system libraries are
// suppressed; what they allocate indirectly is then not reported either.

extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:libGLX_mesa.so\n";
}
