#include "platform/qt-quick/hotkeys.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/settings_test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

QHash<int, QString> awayFrom(int first, int count)
{
    QHash<int, QString> states;
    for (int id = first; id < first + count; ++id)
        states.insert(id, u"Away"_s);
    return states;
}

bool storeHoldsSinger(int id)
{
    return QSettings().value(u"event/singerStates"_s).toMap().contains(QString::number(id));
}

TEST(SettingsLifecycle, AFirstStartOnAnEmptyStoreKeepsTheDefaultsAndWritesNothing)
{
    auto state = std::make_unique<State>();
    EXPECT_EQ(QSettings().allKeys(), QStringList{u"profiles/securityStoreInitialized"_s})
        << "nothing but the mark of the new profile security store is written until the first save";
    EXPECT_EQ(Access::hotkeys(*state).hotkeys, defaultHotkeys());
    EXPECT_TRUE(Access::singerShell(*state).singerStates.isEmpty());
    EXPECT_EQ(state->actionKeyAliasCount(), 0);
    EXPECT_EQ(state->hotkeyRows().size(), 45);
    EXPECT_FALSE(state->recoveryAvailable());
    EXPECT_EQ(state->recoveryStatus(), u"Event recovery not saved"_s);
    state.reset();
    EXPECT_TRUE(QSettings().contains(u"remote/port"_s)) << "the final save writes the store";
}

TEST(SettingsLifecycle, ARestartLoadsEveryStoreGroupAndSavesNothingNew)
{
    {
        State state;
        Access::singerShell(state).singerStates = {{3, u"Skipped"_s}, {4, u"Ready"_s}};
        state.setHotkeySequence(u"openSearch"_s, u"Ctrl+Shift+K"_s);
        Access::hotkeys(state).rememberedActionKeyAliases.insert(u"Launch (7)"_s, u"F7"_s);
    }
    const test::StoreFile before = test::storeFile();
    ASSERT_TRUE(before.bytes.contains("openSearch=Ctrl+Shift+K"));
    QThread::msleep(20);
    bool ok = false;
    test::runSettingsChild("restart", ok);
    ASSERT_TRUE(ok);
    const test::StoreFile after = test::storeFile();
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.modified, before.modified);

    State state;
    EXPECT_EQ(Access::singerShell(state).singerStates, (QHash<int, QString>{{3, u"Skipped"_s}, {4, u"Ready"_s}}));
    EXPECT_EQ(state.hotkeySequence(u"openSearch"_s), u"Ctrl+Shift+K"_s);
    EXPECT_EQ(state.shortcutSequences(QVariant(u"F7"_s), true), QStringList{u"Launch (7)"_s});
}

TEST(SettingsLifecycle, DebouncedChangesSaveOnce350MsAfterTheLast)
{
    State state;
    test::RecordingSeam seam(state);
    QElapsedTimer clock;
    qint64 lastChangeMs = 0;
    for (int step = 1; step <= 10; ++step) {
        Access::singerShell(state).singerStates = awayFrom(1, step);
        Access::scheduleFillerSettingsSave(state);
        lastChangeMs = QDateTime::currentMSecsSinceEpoch();
        if (step < 10)
            QTest::qWait(100);
    }
    EXPECT_EQ(seam.saves, 0) << "no save while the changes keep coming";
    QTest::qWait(250);
    EXPECT_EQ(seam.saves, 0);
    EXPECT_FALSE(storeHoldsSinger(10)) << "the file gains the value only with the save";
    QTRY_COMPARE_WITH_TIMEOUT(seam.saves, 1, 2000);
    // A coarse timer may fire up to 5 % early; a busy machine makes it late.
    EXPECT_GE(seam.lastSaveMs - lastChangeMs, 330);
    EXPECT_LT(seam.lastSaveMs - lastChangeMs, 1000);
    EXPECT_TRUE(storeHoldsSinger(10));
    QTest::qWait(400);
    EXPECT_EQ(seam.saves, 1);
}

TEST(SettingsLifecycle, FlushingSavesAtOnceAndTheTimerStaysQuiet)
{
    State state;
    test::RecordingSeam seam(state);
    Access::singerShell(state).singerStates = awayFrom(1, 2);
    Access::scheduleFillerSettingsSave(state);
    state.flushControlSettings();
    EXPECT_EQ(seam.saves, 1);
    EXPECT_TRUE(storeHoldsSinger(2));
    QTest::qWait(500);
    EXPECT_EQ(seam.saves, 1);
}

TEST(SettingsLifecycle, FlushingWithNothingPendingWritesNothing)
{
    State state;
    test::RecordingSeam seam(state);
    struct PlaybackSeam : FenkFeatureSeam {
        explicit PlaybackSeam(State& state) : state(state) { state.setFeatureSeam(FenkOperatorFeature::Playback, this); }
        ~PlaybackSeam() override { state.setFeatureSeam(FenkOperatorFeature::Playback, nullptr); }
        QVariant invoke(std::string_view, const QVariantList&) override
        {
            ++calls;
            return {};
        }
        State& state;
        int calls = 0;
    } playback(state);
    state.flushControlSettings();
    EXPECT_EQ(seam.saves, 0);
    EXPECT_EQ(playback.calls, 0);
    EXPECT_EQ(QSettings().allKeys(), QStringList{u"profiles/securityStoreInitialized"_s});
}

TEST(SettingsLifecycle, ASynchronousSaveReportsAStoreThatCannotBeWritten)
{
    ASSERT_EQ(geteuid(), 0u) << "the test drops to nobody, which needs root";
    // The settings folder belongs to root; the program runs as nobody.
    QTemporaryDir config;
    QTemporaryDir dataRoot;
    ASSERT_TRUE(config.isValid() && dataRoot.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(config.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dataRoot.path()).constData(), 0777), 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, config.path());
    // The portable document is part of the synchronous save and sits with the store.
    environment.insert(u"FENK_PORTABLE_SETTINGS_PATH"_s, config.filePath(u"fenk.json"_s));
    environment.insert(u"FENK_UI_SMOKE_DATA_ROOT"_s, dataRoot.path());
    environment.insert(u"HOME"_s, dataRoot.path());
    environment.insert(u"TMPDIR"_s, dataRoot.path());
    bool ok = false;
    const QStringList lines = test::runSettingsChild(
        "unwritable-save", ok, environment,
        {u"setpriv"_s, u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s});
    ASSERT_TRUE(ok);
    EXPECT_EQ(lines, (QStringList{u"stored=false"_s, u"openSearch=Ctrl+Shift+K"_s}));

    // The same save where the folder can be written.
    ASSERT_EQ(::chmod(QFile::encodeName(config.path()).constData(), 0777), 0);
    const QStringList written = test::runSettingsChild(
        "unwritable-save", ok, environment,
        {u"setpriv"_s, u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s});
    ASSERT_TRUE(ok);
    EXPECT_EQ(written, (QStringList{u"stored=true"_s, u"openSearch=Ctrl+Shift+K"_s}));
}

TEST(SettingsLifecycle, RecoveryFilesMakeRecoveryAvailable)
{
    const QString root = qEnvironmentVariable("FENK_UI_SMOKE_DATA_ROOT");
    ASSERT_FALSE(root.isEmpty());
    QFile backup(QDir(root).filePath(u"event-recovery.backup.json"_s));
    ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
    backup.close();
    {
        State state;
        EXPECT_TRUE(state.recoveryAvailable());
        EXPECT_EQ(state.recoveryStatus(), u"Event recovery available"_s);
    }
    backup.remove();
}

} // namespace
} // namespace fenk::qtquick
