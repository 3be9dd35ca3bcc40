#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Points the default settings store at `folder`: XDG_CONFIG_HOME for child
// processes, the store's user path for this one (which reads the variable
// only once). The portable settings document moves into the same folder.
inline void pointSettingsStoreAt(const QByteArray& folder)
{
    qputenv("XDG_CONFIG_HOME", folder);
    if (folder.isEmpty())
        qunsetenv("FENK_PORTABLE_SETTINGS_PATH");
    else
        qputenv("FENK_PORTABLE_SETTINGS_PATH", folder + "/fenk.json");
    const QString path = QString::fromUtf8(folder);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
}

// Gives every test a settings store of its own, so no test reads what
// another saved and none touches the desk's own store.
class SettingsStorePerTest : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override
    {
        m_folder = std::make_unique<QTemporaryDir>();
        pointSettingsStoreAt(m_folder->path().toUtf8());
    }
    void OnTestEnd(const testing::TestInfo&) override { m_folder.reset(); }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

// The same for one scope inside a test, such as one row of a table whose
// rows each start the state afresh: what a row saves never reaches the next.
class FreshSettingsStore {
public:
    FreshSettingsStore() : m_previous(qgetenv("XDG_CONFIG_HOME")) { pointSettingsStoreAt(m_folder.path().toUtf8()); }
    ~FreshSettingsStore() { pointSettingsStoreAt(m_previous); }
    FreshSettingsStore(const FreshSettingsStore&) = delete;
    FreshSettingsStore& operator=(const FreshSettingsStore&) = delete;

private:
    QByteArray m_previous;
    QTemporaryDir m_folder;
};
