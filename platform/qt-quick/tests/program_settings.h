#pragma once

#include <QCoreApplication>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

// What the tests that start the application object share: the names the
// program entry sets, under which the tests keep their own settings groups,
// the test's own portable settings document, and a passed profile gate.

namespace fenk::qtquick::testing {

[[maybe_unused]] inline const bool kNamedLikeTheProgram = [] {
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrand Digital"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("ostrand.digital"));
    QCoreApplication::setApplicationName(QStringLiteral("Fenk Karaoke"));
    return true;
}();

// The portable settings document of this test alone: by default it lies in a
// folder every run of this user shares, it is merged over the store, and its
// poll would carry another test's settings into this one.
struct PortableDocument {
    QTemporaryDir folder;
    PortableDocument() { qputenv("FENK_PORTABLE_SETTINGS_PATH", folder.filePath(QStringLiteral("fenk.json")).toUtf8()); }
    ~PortableDocument() { qunsetenv("FENK_PORTABLE_SETTINGS_PATH"); }
};

// A store whose operator passed the start-up profile gate before: the gate
// stays down in this run. Written before the operator state reads the store.
inline void skipProfileGate()
{
    QSettings().setValue(QStringLiteral("application/showProfileChooserAtStartup"), false);
}

} // namespace fenk::qtquick::testing
