#include "platform/qt-quick/embedded_lyrics.h"
#include "platform/qt-quick/portable_settings.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/settings_store_isolation.h"
#include "platform/qt-quick/tests/settings_test_support.h"
#include "core/api/fenk_api.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/inotify.h>
#include <unistd.h>

// The portable settings document on disk (FENK_PORTABLE_SETTINGS_PATH, a
// file of each test's own store folder), written by the operator state, by
// Python as "another program", and read again by a second process.

namespace fenk::qtquick {
namespace {

using test::json;

using Access = FenkOperatorStateTestAccess;

QString documentPath()
{
    return qEnvironmentVariable("FENK_PORTABLE_SETTINGS_PATH");
}

QJsonObject fileDocument(const QString& path = documentPath())
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Runs Python with the document's path as its argument; true when it exits 0.
bool runPython(const QString& code, QString* output = nullptr)
{
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), code, documentPath()});
    const bool ok = python.waitForFinished(30000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
    if (output)
        *output = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    if (!ok)
        ADD_FAILURE() << python.readAllStandardError().toStdString();
    return ok;
}

// Another program edits the file in place: one JSON change per call.
bool editWithPython(const char* change)
{
    // The edit must land on a later file time than the state's own write.
    QTest::qWait(20);
    return runPython(QStringLiteral("import json,sys\np=sys.argv[1]\nd=json.load(open(p))\n%1\nopen(p,'w').write(json.dumps(d))\n")
                         .arg(QString::fromLatin1(change)));
}

bool waitForQuietWrites(FenkQtQuickOperatorState& state)
{
    return QTest::qWaitFor([&] { return Access::portableWritesPending(state) == 0; }, 10000);
}

// Renames into the document's folder under the document's name.
class RenameWatch {
public:
    explicit RenameWatch(const QString& path) : m_name(QFileInfo(path).fileName().toUtf8())
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(m_fd, QFile::encodeName(QFileInfo(path).absolutePath()).constData(), IN_MOVED_TO);
    }
    ~RenameWatch() { ::close(m_fd); }
    RenameWatch(const RenameWatch&) = delete;
    RenameWatch& operator=(const RenameWatch&) = delete;
    int count()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return m_count;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && QByteArray(event->name) == m_name)
                    ++m_count;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    QByteArray m_name;
    int m_fd = -1;
    int m_count = 0;
};

// ---- The merge

TEST(PortableSettingsMerge, WhatTheProgramWritesReplacesAndWhatItDoesNotSurvives)
{
    struct Case {
        const char* name;
        const char* base;
        const char* overlay;
        const char* want;
    };
    const Case kCases[] = {
        {"an unknown top-level member survives", R"({"custom":{"a":1},"version":1})", R"({"version":1})",
         R"({"custom":{"a":1},"version":1})"},
        {"another platform's folder survives and this platform's is updated",
         R"({"media":{"foldersByPlatform":{"windows":"D:/m","linux":"/old"}}})",
         R"({"media":{"foldersByPlatform":{"linux":"/new"}}})",
         R"({"media":{"foldersByPlatform":{"windows":"D:/m","linux":"/new"}}})"},
        {"a member of another version inside a section survives", R"({"playback":{"legacyMode":true,"jogSeconds":5}})",
         R"({"playback":{"jogSeconds":9}})", R"({"playback":{"legacyMode":true,"jogSeconds":9}})"},
        {"a removed playlist stays removed",
         R"({"filler":{"playlistsByPlatform":{"linux":{"Party":["/a"],"Old":["/b"]},"windows":{"W":[]}}}})",
         R"({"filler":{"playlistsByPlatform":{"linux":{"Party":["/a"]}}}})",
         R"({"filler":{"playlistsByPlatform":{"linux":{"Party":["/a"]},"windows":{"W":[]}}}})"},
        {"a removed lyric choice stays removed", R"({"lyricSelections":{"aa":{"kind":"plain"},"bb":{"kind":"plain"}}})",
         R"({"lyricSelections":{"aa":{"kind":"plain"}}})", R"({"lyricSelections":{"aa":{"kind":"plain"}}})"},
        {"a removed theme-effect group stays removed",
         R"({"appearance":{"themeEffects":{"glow":{"size":2},"grain":{"size":1}},"mode":"dark"}})",
         R"({"appearance":{"themeEffects":{"glow":{"size":3}}}})",
         R"({"appearance":{"themeEffects":{"glow":{"size":3}},"mode":"dark"}})"},
        {"an entry removed from an array is gone", R"({"media":{"folders":["/a","/b"]}})", R"({"media":{"folders":["/a"]}})",
         R"({"media":{"folders":["/a"]}})"},
        {"a member written as an empty object replaces the file's",
         R"({"application":{"startupOpenWindows":{"music":true}}})", R"({"application":{"startupOpenWindows":{}}})",
         R"({"application":{"startupOpenWindows":{}}})"},
        {"a section that is no object in the file is replaced", R"({"audio":[1,2]})", R"({"audio":{"outputDeviceId":"x"}})",
         R"({"audio":{"outputDeviceId":"x"}})"},
    };
    for (const Case& row : kCases)
        EXPECT_EQ(mergedPortableObjects(json(row.base), json(row.overlay)), json(row.want)) << row.name;
}

// ---- The file

TEST(PortableSettingsFile, OnlyARegularFileWithinTheLimitIsReadOrMerged)
{
    const qint64 limit = fenk_settings_max_portable_bytes();
    ASSERT_EQ(limit, 1048576);
    // A document padded with blanks to an exact size.
    const auto sized = [](qint64 size) {
        QByteArray bytes = R"({"custom":{"kept":true},"version":1})";
        bytes.append(QByteArray(size - bytes.size(), ' '));
        return bytes;
    };
    struct Case {
        const char* name;
        std::function<void(const QString& path)> prepare;
        bool readable;
        bool merged;
    };
    const Case kCases[] = {
        {"exactly the limit is read and merged", [&](const QString& path) { writeFile(path, sized(limit)); }, true, true},
        {"one byte more is neither read nor merged", [&](const QString& path) { writeFile(path, sized(limit + 1)); }, false,
         false},
        {"an empty file is not read", [](const QString& path) { writeFile(path, QByteArray()); }, false, false},
        {"a top-level array is read but is no document", [](const QString& path) { writeFile(path, "[1,2]"); }, true, false},
        {"broken JSON is no document", [](const QString& path) { writeFile(path, R"({"custom":)"); }, true, false},
    };
    for (const Case& row : kCases) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Fenk/fenk.json"));
        row.prepare(path);
        const std::optional<QByteArray> bytes = readPortableSettingsBytes(path);
        EXPECT_EQ(bytes.has_value(), row.readable) << row.name;
        std::lock_guard<std::mutex> lock(portableSettingsWriteMutex());
        const QVariantMap result = writePortableSettingsFile(path, json(R"({"version":1,"playback":{"jogSeconds":7}})"));
        ASSERT_TRUE(result.value(QStringLiteral("ok")).toBool()) << row.name;
        const QJsonObject written = fileDocument(path);
        EXPECT_EQ(written.contains(QStringLiteral("custom")), row.merged) << row.name;
        EXPECT_EQ(written.value(QStringLiteral("playback")).toObject().value(QStringLiteral("jogSeconds")).toInt(), 7) << row.name;
        EXPECT_EQ(result.value(QStringLiteral("modified")).toLongLong(), portableSettingsModifiedMs(path)) << row.name;
        EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1)
            << row.name << ": no temporary file is left";
    }
}

TEST(PortableSettingsFile, ASymbolicLinkAtThePathIsNeverReadOrWritten)
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("elsewhere.json"));
    const QByteArray original = R"({"version":1,"application":{"fontSize":20}})";
    writeFile(target, original);
    const QString path = folder.filePath(QStringLiteral("fenk.json"));
    ASSERT_TRUE(QFile::link(target, path));
    EXPECT_FALSE(readPortableSettingsBytes(path).has_value());
    std::lock_guard<std::mutex> lock(portableSettingsWriteMutex());
    EXPECT_FALSE(writePortableSettingsFile(path, json(R"({"version":1})")).value(QStringLiteral("ok")).toBool());
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), original);
    EXPECT_TRUE(QFileInfo(path).isSymLink());
}

TEST(PortableSettingsFile, ASaverKilledAtAnyMomentLeavesACompleteDocument)
{
    const QString path = documentPath();
    // The document the first saver finds: every kill must leave either it or
    // one of the saver's own, complete.
    QJsonObject bulk;
    for (int i = 0; i < 1000; ++i)
        bulk.insert(QStringLiteral("member%1").arg(i), QStringLiteral("initial"));
    {
        std::lock_guard<std::mutex> lock(portableSettingsWriteMutex());
        ASSERT_TRUE(writePortableSettingsFile(path, QJsonObject{{QStringLiteral("bulk"), bulk}})
                        .value(QStringLiteral("ok"))
                        .toBool());
    }
    for (int round = 0; round < 200; ++round) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--settings-child=portable-write-loop")});
        ASSERT_TRUE(child.waitForStarted(10000));
        ASSERT_TRUE(child.waitForReadyRead(30000)) << "round " << round;
        QTest::qSleep(static_cast<int>(QRandomGenerator::global()->bounded(25)));
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
        const std::optional<QByteArray> bytes = readPortableSettingsBytes(path);
        ASSERT_TRUE(bytes.has_value()) << "round " << round;
        const std::optional<QJsonObject> document = parsedPortableSettingsDocument(*bytes);
        ASSERT_TRUE(document.has_value()) << "round " << round;
        ASSERT_EQ(document->value(QStringLiteral("bulk")).toObject().size(), 1000) << "round " << round;
    }
}

// ---- The document of the operator state

TEST(PortableSettingsDocument, TheWrittenDocumentParsesWithPythonAndHoldsTheBuiltSections)
{
    FenkQtQuickOperatorState state;
    ASSERT_TRUE(waitForQuietWrites(state));
    QString output;
    ASSERT_TRUE(runPython(QStringLiteral(
        "import json,sys\nd=json.load(open(sys.argv[1]))\n"
        "allowed={'version','media','application','interface','appearance','statistics','playback','audio','search',"
        "'recording','diagnostics','remote','audience','filler','lyricSelections'}\n"
        "assert d['version']==1 and set(d)<=allowed, sorted(d)\n"
        "print(','.join(sorted(d)))"), &output));
    EXPECT_EQ(output, QStringLiteral(
                          "appearance,application,audience,audio,diagnostics,filler,interface,lyricSelections,media,playback,remote,search,statistics,version"));
    const QJsonObject document = fileDocument();
    EXPECT_EQ(document.value(QStringLiteral("appearance")).toObject().size(), 14);
    EXPECT_EQ(document.value(QStringLiteral("playback")).toObject().size(), 28);
    // The workspace joins the media and application sections.
    EXPECT_TRUE(document.value(QStringLiteral("media")).toObject().contains(QStringLiteral("skipStartupMediaIndex")));
    EXPECT_TRUE(document.value(QStringLiteral("application")).toObject().contains(QStringLiteral("showAreaLabels")));
    EXPECT_EQ(Access::portableModifiedMs(state), portableSettingsModifiedMs(documentPath()));
}

TEST(PortableSettingsDocument, UnknownMembersAndOtherPlatformsSurviveASave)
{
    writeFile(documentPath(), R"({"version":1,"custom":{"x":1},
        "media":{"folders":["/music/old"],"foldersByPlatform":{"linux":"/music/old","windows":"D:/Music"}}})");
    FenkQtQuickOperatorState state;
    ASSERT_EQ(state.mediaFolder(), QStringLiteral("/music/old"));
    Access::mediaFolders(state).mediaFolder = QStringLiteral("/music/new");
    Access::mediaFolders(state).configuredFolders = {QStringLiteral("/music/new")};
    ASSERT_TRUE(Access::savePortableSettings(state, true));
    const QJsonObject document = fileDocument();
    EXPECT_EQ(document.value(QStringLiteral("custom")).toObject(), json(R"({"x":1})"));
    EXPECT_EQ(document.value(QStringLiteral("media")).toObject().value(QStringLiteral("foldersByPlatform")).toObject(),
              json(R"({"linux":"/music/new","windows":"D:/Music"})"));
}

TEST(PortableSettingsDocument, WhatTheStartUpLoadCannotUseIsNotAppliedAndIsReplaced)
{
    struct Case {
        const char* name;
        QByteArray content;
        int fontSize;
    };
    const Case kCases[] = {
        {"a top-level array", "[{\"application\":{\"fontSize\":20}}]", 15},
        {"version 2 is read like version 1", R"({"version":2,"application":{"fontSize":20}})", 20},
        {"broken JSON", R"({"application":{"fontSize":20})", 15},
    };
    for (const Case& row : kCases) {
        FreshSettingsStore store;
        writeFile(documentPath(), row.content);
        FenkQtQuickOperatorState state;
        EXPECT_EQ(state.applicationFontSize(), row.fontSize) << row.name;
        ASSERT_TRUE(waitForQuietWrites(state)) << row.name;
        if (row.fontSize == 15) {
            const QJsonObject fresh = fileDocument();
            EXPECT_EQ(fresh.value(QStringLiteral("version")).toInt(), 1) << row.name << ": replaced by a fresh document";
            EXPECT_EQ(fresh.value(QStringLiteral("application")).toObject().value(QStringLiteral("fontSize")).toInt(), 15)
                << row.name;
        }
    }
}

TEST(PortableSettingsDocument, ASymbolicLinkAtThePathIsNeitherAppliedNorReplaced)
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("planted.json"));
    const QByteArray planted = R"({"version":1,"application":{"fontSize":22}})";
    writeFile(target, planted);
    ASSERT_TRUE(QFile::link(target, documentPath()));
    FenkQtQuickOperatorState state;
    EXPECT_EQ(state.applicationFontSize(), 15);
    ASSERT_TRUE(waitForQuietWrites(state));
    Access::pollPortableSettings(state);
    EXPECT_EQ(state.status(), QStringLiteral("Portable settings could not be reloaded"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), planted);
}

TEST(PortableSettingsDocument, OnlyTheNewestOfThreeBackgroundSavesReachesTheFile)
{
    FenkQtQuickOperatorState state;
    ASSERT_TRUE(waitForQuietWrites(state));
    RenameWatch renames(documentPath());
    {
        // Every job waits behind this lock, so all three are queued before any writes.
        std::lock_guard<std::mutex> lock(portableSettingsWriteMutex());
        for (int seconds : {11, 12, 13}) {
            state.setJogSeconds(seconds);
            state.flushControlSettings();
        }
        EXPECT_EQ(Access::portableWritesPending(state), 3);
    }
    ASSERT_TRUE(waitForQuietWrites(state));
    EXPECT_EQ(renames.count(), 1);
    EXPECT_EQ(fileDocument().value(QStringLiteral("playback")).toObject().value(QStringLiteral("jogSeconds")).toInt(), 13);
    EXPECT_EQ(Access::portableModifiedMs(state), portableSettingsModifiedMs(documentPath()));
}

TEST(PortableSettingsPoll, ADeletedFileIsWrittenAgainWithinOnePollInterval)
{
    FenkQtQuickOperatorState state;
    ASSERT_TRUE(waitForQuietWrites(state));
    ASSERT_TRUE(QFile::remove(documentPath()));
    const int interval = fenk_settings_portable_poll_interval_milliseconds();
    EXPECT_TRUE(QTest::qWaitFor([] { return QFileInfo::exists(documentPath()); }, interval + 1000));
    EXPECT_EQ(fileDocument().value(QStringLiteral("version")).toInt(), 1);
}

TEST(PortableSettingsPoll, AnOutsideFontChangeIsAppliedAndStored)
{
    FenkQtQuickOperatorState state;
    ASSERT_TRUE(waitForQuietWrites(state));
    ASSERT_TRUE(editWithPython("d['application']['fontSize']=21"));
    const int interval = fenk_settings_portable_poll_interval_milliseconds();
    EXPECT_TRUE(QTest::qWaitFor([&] { return state.applicationFontSize() == 21; }, interval + 1000));
    EXPECT_EQ(QGuiApplication::font().pixelSize(), 21);
    EXPECT_EQ(QSettings().value(QStringLiteral("application/fontSize")).toInt(), 21);
    EXPECT_EQ(state.status(), QStringLiteral("Portable settings reloaded"));
    // The store took the values while the document was being applied: the
    // document itself was not written back.
    EXPECT_EQ(Access::portableWritesPending(state), 0);
}

TEST(PortableSettingsPoll, AChangedMediaFolderAsksForARebuildInsteadOfRebuildingTheCache)
{
    struct Case {
        const char* name;
        const char* change;
        QString progress;
        bool cacheRebuilt;
    };
    const QString folderText = QStringLiteral("Folders changed. Choose Rebuild Library to update the saved cache.");
    const Case kCases[] = {
        {"folder and word limit changed",
         "d['media']['foldersByPlatform']={'linux':'/music/new'}\nd['media']['folders']=['/music/new']\n"
         "d['media']['activeFolders']=['/music/new']\nd['search']['commonFilenameWords']=30000",
         folderText, false},
        {"only the word limit changed", "d['search']['commonFilenameWords']=30000", QString(), true},
    };
    for (const Case& row : kCases) {
        FreshSettingsStore store;
        FenkQtQuickOperatorState state;
        // A library for the cache to be built from.
        fenk_core* core = Access::core(state);
        for (int i = 0; i < 20; ++i) {
            const QByteArray n = QByteArray::number(i);
            const QByteArray path = "/m/Artist " + n + " - Title " + n + ".mp3";
            ASSERT_GT(fenk_add_song(core, path.constData(), ("Title " + n).constData(), ("Artist " + n).constData(), ""),
                      0);
        }
        Access::library(state).songCount = fenk_song_count(core);
        ASSERT_TRUE(waitForQuietWrites(state)) << row.name;
        const QString before = state.mediaIndexProgressText();
        ASSERT_TRUE(editWithPython(row.change)) << row.name;
        ASSERT_TRUE(QTest::qWaitFor([&] { return Access::commonCache(state).commonSearchCacheWordLimit == 30000; },
                                    4000))
            << row.name;
        EXPECT_EQ(state.mediaIndexProgressText(), row.progress.isEmpty() ? before : row.progress) << row.name;
        if (row.cacheRebuilt) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return fenk_common_cache_configured_words(core) == 30000; }, 10000))
                << row.name;
        } else {
            QTest::qWait(300);
            EXPECT_EQ(fenk_common_cache_ready(core), 0) << row.name;
        }
    }
}

TEST(PortableSettingsPoll, AValueDraggedWhileABackgroundWriteIsPendingIsNotUndone)
{
    FenkQtQuickOperatorState state;
    ASSERT_TRUE(waitForQuietWrites(state));
    const QString path = documentPath();
    const qint64 before = portableSettingsModifiedMs(path);
    {
        const std::lock_guard<std::mutex> lock(portableSettingsWriteMutex());
        state.setJogSeconds(10);
        state.flushControlSettings();
        // A drag step inside the debounce: not saved yet.
        state.setJogSeconds(20);
    }
    // The job writes jog 10; its completion waits for this thread's event loop.
    for (int i = 0; i < 500 && portableSettingsModifiedMs(path) == before; ++i)
        QTest::qSleep(10);
    ASSERT_NE(portableSettingsModifiedMs(path), before);
    ASSERT_EQ(Access::portableWritesPending(state), 1);
    Access::pollPortableSettings(state);
    EXPECT_EQ(state.jogSeconds(), 20);
    ASSERT_TRUE(waitForQuietWrites(state));
    Access::pollPortableSettings(state);
    EXPECT_EQ(state.jogSeconds(), 20) << "the file this program wrote is no outside change";
    EXPECT_NE(state.status(), QStringLiteral("Portable settings reloaded"));
}

TEST(PortableSettingsRestart, AChangeRightBeforeTheStateGoesIsThereAfterARestart)
{
    bool ok = false;
    test::runSettingsChild("portable-change-and-quit", ok);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(fileDocument().value(QStringLiteral("playback")).toObject().value(QStringLiteral("safetyMode")).toBool(true));
    const QStringList printed = test::runSettingsChild("portable-print", ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(printed, (QStringList{QStringLiteral("safetyMode=false"), QStringLiteral("settingsPaneIndex=9")}));
}

// ---- The lyric choices in the document

namespace {

// Makes `path` the current song with one plain German lyric record besides
// the automatic choice, and picks choice `index` of it.
bool chooseLyric(FenkQtQuickOperatorState& state, const QString& path, int index)
{
    Access::transport(state).currentPath = path;
    Access::lyrics(state).embeddedLyricChoices = QVariantList{
        QVariantMap{{QStringLiteral("label"), QStringLiteral("Automatic")}, {QStringLiteral("supported"), true}},
        QVariantMap{{QStringLiteral("kind"), QStringLiteral("plain")},
                    {QStringLiteral("language"), QStringLiteral("deu")},
                    {QStringLiteral("description"), QString()},
                    {QStringLiteral("supported"), true}},
    };
    return state.selectEmbeddedLyricChoice(index);
}

QStringList storedLyricKeys()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("lyrics/records"));
    QStringList keys = settings.childKeys();
    keys.sort();
    return keys;
}

} // namespace

TEST(PortableSettingsLyricChoices, AChoiceIsWrittenToTheDocumentAndARemovedOneStaysRemovedAfterARestart)
{
    const QString first = QStringLiteral("/music/first.mp3");
    const QString second = QStringLiteral("/music/second.mp3");
    const QString firstKey = fenkEmbeddedLyricSelectionKey(first).section(QLatin1Char('/'), -1);
    const QString secondKey = fenkEmbeddedLyricSelectionKey(second).section(QLatin1Char('/'), -1);
    const QJsonObject deu = json(R"({"kind":"plain","language":"deu","description":""})");
    {
        FenkQtQuickOperatorState state;
        ASSERT_TRUE(waitForQuietWrites(state));
        ASSERT_TRUE(chooseLyric(state, first, 1));
        ASSERT_TRUE(chooseLyric(state, second, 1));
        // The choice is committed by a synchronous write: the file holds it at once.
        EXPECT_EQ(fileDocument().value(QStringLiteral("lyricSelections")).toObject(),
                  (QJsonObject{{firstKey, deu}, {secondKey, deu}}));
        ASSERT_TRUE(chooseLyric(state, first, 0));
        EXPECT_EQ(fileDocument().value(QStringLiteral("lyricSelections")).toObject(), (QJsonObject{{secondKey, deu}}))
            << "a removed choice leaves the file";
        EXPECT_EQ(storedLyricKeys(), QStringList{secondKey});
    }
    bool ok = false;
    EXPECT_EQ(test::runSettingsChild("portable-print-lyrics", ok), QStringList{secondKey})
        << "the document applied at the next start does not bring the removed choice back";
    ASSERT_TRUE(ok);
}

TEST(PortableSettingsLyricChoices, AChoiceTheDocumentCannotTakeIsNotKept)
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("planted.json"));
    writeFile(target, R"({"version":1})");
    ASSERT_TRUE(QFile::link(target, documentPath()));
    FenkQtQuickOperatorState state;
    ASSERT_TRUE(waitForQuietWrites(state));
    EXPECT_FALSE(chooseLyric(state, QStringLiteral("/music/first.mp3"), 1));
    EXPECT_TRUE(storedLyricKeys().isEmpty()) << "the store is rolled back when the document is not written";
}

// ---- The groups in the operator state

TEST(SettingsGroupsInTheState, ADamagedAuditPasswordRecordKeepsTheViewLocked)
{
    struct Case {
        const char* name;
        QString stored;
        bool passwordSet;
        bool refusedHere;
    };
    const QString upper = QStringLiteral("0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF");
    const Case kCases[] = {
        {"a valid upper-case hash", upper, true, false},
        {"a hash of 63 digits", upper.left(63), true, true},
        {"a hash with a letter beyond f", upper.left(63) + QLatin1Char('g'), true, true},
        {"no hash", QString(), false, false},
    };
    for (const Case& row : kCases) {
        FreshSettingsStore store;
        QSettings().setValue(QStringLiteral("admin/passwordHash"), row.stored);
        FenkQtQuickOperatorState state;
        EXPECT_EQ(state.auditAdminPasswordSet(), row.passwordSet) << row.name;
        // Only an empty store opens to any text.
        EXPECT_EQ(state.unlockAuditAdmin(QStringLiteral("guess")), row.stored.isEmpty()) << row.name;
        EXPECT_EQ(state.status() == QStringLiteral("Audit password record is damaged. Reset the audit administrator password to unlock."),
                  row.refusedHere)
            << row.name;
        if (row.stored == upper) {
            EXPECT_EQ(Access::audit(state).auditAdminPasswordHash, upper.toLower()) << row.name;
        }
    }
}

TEST(SettingsGroupsInTheState, PreferenceSettersStoreReportSaveAndSignal)
{
    FenkQtQuickOperatorState state;
    ASSERT_TRUE(waitForQuietWrites(state));
    QStringList signalOrder;
    QObject::connect(&state, &FenkQtQuickOperatorState::operatorWindowOpenModeChanged, &state,
                     [&] { signalOrder << QStringLiteral("operatorWindowOpenModeChanged"); });
    QObject::connect(&state, &FenkQtQuickOperatorState::changed, &state, [&] { signalOrder << QStringLiteral("changed"); });

    state.setOperatorWindowOpenMode(QStringLiteral(" fullscreen "));
    EXPECT_EQ(state.operatorWindowOpenMode(), QStringLiteral("fullscreen"));
    EXPECT_EQ(state.status(), QStringLiteral("Fenk will open fullscreen"));
    EXPECT_EQ(QSettings().value(QStringLiteral("application/windowOpenMode")).toString(), QStringLiteral("fullscreen"));
    EXPECT_EQ(signalOrder, (QStringList{QStringLiteral("operatorWindowOpenModeChanged"), QStringLiteral("changed")}));

    signalOrder.clear();
    state.setOperatorWindowOpenMode(QStringLiteral("fullscreen"));
    EXPECT_TRUE(signalOrder.isEmpty()) << "the current mode changes nothing";

    state.setSettingsPaneIndex(99);
    EXPECT_EQ(state.settingsPaneIndex(), 14);
    EXPECT_EQ(QSettings().value(QStringLiteral("application/settingsPaneIndex")).toInt(), 14);

    state.setJogSeconds(0);
    EXPECT_EQ(state.jogSeconds(), 1);
    EXPECT_EQ(state.status(), QStringLiteral("Jog interval 1 seconds"));
    state.setJogSeconds(5);
    state.setStartStopProtection(QStringLiteral("none"));
    signalOrder.clear();
    state.setJogSeconds(5);
    EXPECT_EQ(state.status(), QStringLiteral("Start/stop protection set to none")) << "an unchanged interval says nothing";
    EXPECT_TRUE(signalOrder.isEmpty());

    state.setSafetyMode(false);
    EXPECT_EQ(state.status(), QStringLiteral("Safety Mode off"));
    state.setSingerRotationInsertMode(QStringLiteral("fair"));
    state.setSingerRotationInsertMode(QStringLiteral("last"));
    EXPECT_EQ(state.singerRotationInsertMode(), QStringLiteral("half"));
    EXPECT_EQ(state.status(), QStringLiteral("New singers are added at 50% rotation"));
}

} // namespace
} // namespace fenk::qtquick
