// The equalizer on the operator state: bands, routing to the three deck
// processors, and the profile files under a data root of each test's own.

#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/audio_processor.h"
#include "platform/qt-quick/tests/audio_processor_test_access.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"

#include "core/api/fenk_api.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <mutex>

// Gains print as numbers when a comparison fails.
inline void PrintTo(const QVariantList& list, std::ostream* out)
{
    *out << '{';
    for (const QVariant& value : list)
        *out << ' ' << value.toDouble();
    *out << " }";
}

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

QVariantList flat()
{
    return QVariantList(15, 0.0);
}

QVariantList withBand(QVariantList gains, int index, double gain)
{
    gains[index] = gain;
    return gains;
}

// What a deck processor was last told: its gains, tempo and key.
struct RoutedControls {
    QVariantList gains;
    double tempo = 0;
    int key = 0;
};

RoutedControls routed(FenkQtQuickAudioProcessor* processor)
{
    const auto handoff = AudioProcessorTestAccess::handoff(*processor);
    std::lock_guard lock(handoff->mutex);
    RoutedControls controls;
    for (int band = 0; band < 15; ++band)
        controls.gains.append(handoff->controls.gains[static_cast<std::size_t>(band)]);
    controls.tempo = handoff->controls.tempo;
    controls.key = handoff->controls.keySemitones;
    return controls;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QVariantList profileGains(const QString& path)
{
    return QJsonDocument::fromJson(fileBytes(path)).object().value(u"gains"_s).toArray().toVariantList();
}

void writeProfile(const QString& path, const QVariantList& gains)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{u"gains"_s, QJsonArray::fromVariantList(gains)}}).toJson());
}

QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Each test keeps the state's files in a folder of its own.
class EqualizerState : public testing::Test {
protected:
    void SetUp() override
    {
        m_previousRoot = qgetenv("FENK_UI_SMOKE_DATA_ROOT");
        qputenv("FENK_UI_SMOKE_DATA_ROOT", m_root.path().toUtf8());
    }
    void TearDown() override { qputenv("FENK_UI_SMOKE_DATA_ROOT", m_previousRoot); }

    QString root() const { return m_root.path(); }
    QString equalizerRoot() const { return QDir(root()).filePath(u"equalizer"_s); }

    static int addSinger(State& state, const char* name) { return fenk_add_singer(Access::core(state), name); }

    // Makes the singer the core's current performer, as a started
    // performance does, and runs the full refresh that follows core changes.
    static void makeCurrent(State& state, int singerId)
    {
        fenk_core* core = Access::core(state);
        static int songs = 0;
        const QByteArray path = "/nonexistent/eq-song-" + QByteArray::number(++songs) + ".mp3";
        const int song = fenk_add_song(core, path.constData(), "Song", "Artist", "");
        const int entry = fenk_enqueue_for_singer(core, song, singerId);
        ASSERT_GT(entry, 0);
        ASSERT_EQ(fenk_activate_queued_entry(core, entry), 1);
        state.refresh();
    }

private:
    QTemporaryDir m_root;
    QByteArray m_previousRoot;
};

TEST_F(EqualizerState, BandsLockAndResetReachTheMainDeck)
{
    State state;
    FenkQtQuickAudioProcessor* main = Access::mainAudioProcessor(state);
    QSignalSpy equalizerChanged(&state, &State::equalizerChanged);
    struct Case {
        const char* name;
        std::function<void()> act;
        QVariantList gains;
        QString status;
        int notifications;
        bool routeEnabled;
    };
    const Case kCases[] = {
        {"index 15 changes nothing", [&] { state.setEqualizerBandGain(15, 6); }, flat(), QString(), 0, false},
        {"index -1 changes nothing", [&] { state.setEqualizerBandGain(-1, 6); }, flat(), QString(), 0, false},
        {"index 0 and 20 dB is band 1 at 12 dB", [&] { state.setEqualizerBandGain(0, 20); },
         withBand(flat(), 0, 12), u"Equalizer band 1 set to 12.0 dB"_s, 1, true},
        {"locked, band 5 to -3 dB sets all 15", [&] {
             state.setEqualizerBandsLocked(true);
             equalizerChanged.clear();
             state.setEqualizerBandGain(4, -3);
         }, QVariantList(15, -3.0), u"Equalizer band 5 set to -3.0 dB"_s, 1, true},
        {"the same again changes nothing", [&] {
             Access::status(state).status = u"before"_s;
             state.setEqualizerBandGain(4, -3);
         }, QVariantList(15, -3.0), u"before"_s, 0, true},
        {"reset is flat and not routed", [&] { state.resetEqualizer(); }, flat(), u"Equalizer reset to flat"_s, 1,
         false},
        {"a band at 0.005 dB still counts as flat", [&] {
             state.setEqualizerBandsLocked(false);
             equalizerChanged.clear();
             state.setEqualizerBandGain(2, 0.005);
         }, withBand(flat(), 2, 0.005), u"Equalizer band 3 set to 0.0 dB"_s, 1, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Access::status(state).status.clear();
        equalizerChanged.clear();
        c.act();
        EXPECT_EQ(state.equalizerGains(), c.gains);
        EXPECT_EQ(routed(main).gains, c.gains);
        if (!c.status.isNull()) {
            EXPECT_EQ(state.status(), c.status);
        }
        EXPECT_EQ(equalizerChanged.count(), c.notifications);
        EXPECT_EQ(state.mainEqualizerRouteEnabled(), c.routeEnabled);
    }
}

TEST_F(EqualizerState, FillerDecksHearTheirOwnGainsAtHalfStrength)
{
    State state;
    state.setEqualizerBandGain(8, 6);
    state.setFillerDeckEqualizerBandGain(false, 8, 10);
    EXPECT_EQ(state.status(), u"Deck A EQ band 9 set to 10.0 dB"_s);
    EXPECT_EQ(state.fillerDeckAEqualizerGains(), withBand(flat(), 8, 10));
    EXPECT_EQ(routed(Access::fillerAudioProcessorA(state)).gains, withBand(flat(), 8, 5));
    // The main equalizer never reaches a filler deck, nor deck A's deck B.
    EXPECT_EQ(routed(Access::fillerAudioProcessorB(state)).gains, flat());
    EXPECT_TRUE(state.fillerEqualizerRouteEnabled());

    state.setFillerDeckEqualizerBandGain(true, 0, -24);
    EXPECT_EQ(routed(Access::fillerAudioProcessorB(state)).gains, withBand(flat(), 0, -6));
    state.setFillerDeckEqualizerBandGain(true, 15, 3);
    EXPECT_EQ(state.fillerDeckBEqualizerGains(), withBand(flat(), 0, -12));

    // The whole route again, with the tempo and key of the playback adjustments.
    state.setPlaybackTempo(1.25);
    state.setPlaybackKeySemitones(-2);
    state.applyEqualizerRouting();
    const RoutedControls main = routed(Access::mainAudioProcessor(state));
    EXPECT_EQ(main.gains, withBand(flat(), 8, 6));
    EXPECT_DOUBLE_EQ(main.tempo, 1.25);
    EXPECT_EQ(main.key, -2);
    EXPECT_EQ(routed(Access::fillerAudioProcessorA(state)).gains, withBand(flat(), 8, 5));

    state.resetFillerDeckEqualizer(false);
    EXPECT_EQ(state.status(), u"Deck A EQ reset to flat"_s);
    EXPECT_EQ(routed(Access::fillerAudioProcessorA(state)).gains, flat());
    state.resetFillerDeckEqualizer(true);
    EXPECT_FALSE(state.fillerEqualizerRouteEnabled());
}

TEST_F(EqualizerState, VisibilityAndTheFillerRouteFlag)
{
    State state;
    QSignalSpy changed(&state, &State::changed);
    Access::remoteRequests(state).remoteRequestsVisible = true;
    state.showEqualizer();
    EXPECT_TRUE(state.equalizerVisible());
    EXPECT_FALSE(state.remoteRequestsVisible());
    EXPECT_EQ(state.status(), u"15 band EQ visible"_s);
    EXPECT_EQ(changed.count(), 1);
    state.showEqualizer();
    EXPECT_EQ(changed.count(), 1);

    // With the stored flag clear the write does nothing at all.
    changed.clear();
    Access::status(state).status = u"before"_s;
    state.setEqualizerAppliesToFiller(true);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(state.status(), u"before"_s);
    EXPECT_FALSE(state.equalizerAppliesToFiller());

    // Set by a profile, any write clears it and routes to singer playback.
    Access::equalizer(state).fillerRouteEnabled = true;
    state.setEqualizerAppliesToFiller(true);
    EXPECT_FALSE(Access::equalizer(state).fillerRouteEnabled);
    EXPECT_EQ(state.status(), u"Equalizer routed to singer playback"_s);
    EXPECT_FALSE(state.equalizerAppliesToFiller());

    state.setShowFillerDeckEqualizer(false);
    EXPECT_EQ(state.status(), u"Music deck EQ hidden"_s);
    EXPECT_FALSE(state.showFillerDeckEqualizer());
    // Deck B's view starts shown; hiding it twice announces one change.
    EXPECT_TRUE(state.fillerDeckBEqualizerVisible());
    changed.clear();
    state.setFillerDeckBEqualizerVisible(false);
    state.setFillerDeckBEqualizerVisible(false);
    EXPECT_FALSE(state.fillerDeckBEqualizerVisible());
    EXPECT_EQ(changed.count(), 1);
    state.setEqualizerBandsLocked(true);
    EXPECT_EQ(state.status(), u"Equalizer bands locked"_s);
}

TEST_F(EqualizerState, RouteVolumesAndTheBufferSnapshot)
{
    State state;
    state.setMainAudioRouteVolume(0.4);
    state.setFillerAudioRouteVolume(true, 0.3);
    state.setFillerAudioRouteVolume(false, 2.0);
    const auto volume = [](FenkQtQuickAudioProcessor* processor) {
        const auto handoff = AudioProcessorTestAccess::handoff(*processor);
        std::lock_guard lock(handoff->mutex);
        return handoff->controls.volume;
    };
    EXPECT_DOUBLE_EQ(volume(Access::mainAudioProcessor(state)), 0.4);
    EXPECT_DOUBLE_EQ(volume(Access::fillerAudioProcessorA(state)), 0.3);
    EXPECT_DOUBLE_EQ(volume(Access::fillerAudioProcessorB(state)), 1.0);
    const FenkAudioBufferDiagnosticsSnapshot snapshot = state.audioBufferDiagnosticsSnapshot();
    EXPECT_EQ(snapshot.main, Access::mainAudioProcessor(state)->bufferSnapshot());
    EXPECT_EQ(snapshot.deckB, Access::fillerAudioProcessorB(state)->bufferSnapshot());
}

TEST_F(EqualizerState, ProfilePathsLieUnderTheDataRoot)
{
    State state;
    const QString singers = QDir(equalizerRoot()).filePath(u"singers"_s);
    EXPECT_EQ(state.equalizerSettingsRootPath(), equalizerRoot());
    EXPECT_EQ(state.singerDefaultEqualizerPath(), QDir(singers).filePath(u"default.json"_s));
    struct Case {
        const char* name;
        QString singer;
        QString file;
    };
    const Case kCases[] = {
        {"trimmed and replaced", u"  Dot-Ann Q'Vell!  "_s, u"12-Dot-Ann_Q_Vell_.json"_s},
        {"only spaces", u"   "_s, u"12-singer.json"_s},
        {"only symbols", u"!?"_s, u"12-_.json"_s},
        {"60 characters", QString(48, u'x') + QString(12, u'y'), u"12-"_s + QString(48, u'x') + u".json"_s},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(state.singerEqualizerPath(12, c.singer), QDir(singers).filePath(c.file)) << c.name;

    const QString a = state.fillerEqualizerPath(u"/music/a.mp3"_s);
    EXPECT_EQ(a, QDir(equalizerRoot()).filePath(u"fillertunes/355d896ab5c9f0bb353e.json"_s));
    EXPECT_EQ(a, state.fillerEqualizerPath(u"/music/a.mp3"_s));
    EXPECT_NE(a, state.fillerEqualizerPath(u"/music/b.mp3"_s));
}

TEST_F(EqualizerState, WrittenProfilesGoThroughATemporaryFileAndARename)
{
    State state;
    const QString path = state.singerEqualizerPath(7, u"Ann"_s);
    // A second name for the old file: a write in place would change it too.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString witness = QDir(root()).filePath(u"witness.json"_s);
    {
        QFile old(witness);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ASSERT_EQ(::link(QFile::encodeName(witness).constData(), QFile::encodeName(path).constData()), 0);

    ASSERT_TRUE(state.saveEqualizerGains(path, withBand(QVariantList(14, 1.0), 3, 40), u"singer"_s));
    EXPECT_EQ(fileBytes(witness), QByteArray("old"));
    const QByteArray written = fileBytes(path);
    const qsizetype gains = written.indexOf("\"gains\"");
    const qsizetype kind = written.indexOf("\"kind\"");
    const qsizetype version = written.indexOf("\"version\"");
    EXPECT_TRUE(gains >= 0 && gains < kind && kind < version) << written.toStdString();
    EXPECT_EQ(profileGains(path), withBand(withBand(QVariantList(15, 1.0), 3, 12), 14, 0));
    // No temporary file is left beside it.
    EXPECT_EQ(filesUnder(QFileInfo(path).absolutePath()), QStringList{u"7-Ann.json"_s});

    QVariantList loaded = flat();
    EXPECT_TRUE(state.loadEqualizerGains(path, loaded));
    EXPECT_EQ(loaded, profileGains(path));
    QVariantList untouched = withBand(flat(), 1, 3);
    EXPECT_FALSE(state.loadEqualizerGains(QDir(root()).filePath(u"missing.json"_s), untouched));
    EXPECT_EQ(untouched, withBand(flat(), 1, 3));
}

TEST_F(EqualizerState, ProfilesFollowTheSingerAtTheMicrophone)
{
    State state;
    state.setEqualizerProfilesPersist(true);
    state.setEqualizerResetOnProfileChange(true);

    const int ann = addSinger(state, "Ann");
    const int bob = addSinger(state, "Bob");
    makeCurrent(state, ann);
    const QString annFile = state.singerEqualizerPath(ann, u"Ann"_s);
    EXPECT_EQ(Access::equalizer(state).activeEqualizerProfilePath, annFile);
    state.setEqualizerBandGain(8, 6);
    // A band edit and a singer change within 350 ms: the edit is Ann's.
    ASSERT_TRUE(Access::equalizerProfileSaveTimer(state)->isActive());
    makeCurrent(state, bob);
    EXPECT_EQ(profileGains(annFile), withBand(flat(), 8, 6));
    // Bob has no profile and no default: reset on change makes him flat.
    EXPECT_EQ(state.equalizerGains(), flat());
    EXPECT_EQ(routed(Access::mainAudioProcessor(state)).gains, flat());
    state.setEqualizerBandGain(0, -5);
    // Back to Ann: her gains again, and Bob's written as he left.
    makeCurrent(state, ann);
    EXPECT_EQ(state.equalizerGains(), withBand(flat(), 8, 6));
    EXPECT_EQ(routed(Access::mainAudioProcessor(state)).gains, withBand(flat(), 8, 6));
    EXPECT_EQ(profileGains(state.singerEqualizerPath(bob, u"Bob"_s)), withBand(flat(), 0, -5));

    // Ann's edit reaches her file 350 ms after the last change.
    state.setEqualizerBandGain(8, 3);
    QTest::qWait(600);
    EXPECT_EQ(profileGains(annFile), withBand(flat(), 8, 3));
}

TEST_F(EqualizerState, ProfilesThatAreNotUsableLeaveTheDefaultOrTheReset)
{
    struct Case {
        const char* name;
        int bands;
        bool withDefault;
        bool resetOnChange;
        QVariantList want;
    };
    const Case kCases[] = {
        {"14 gains, a singer default", 14, true, true, QVariantList(15, 2.0)},
        {"14 gains, no default, reset on change", 14, false, true, flat()},
        {"14 gains, no default, no reset: the gains stay", 14, false, false, withBand(flat(), 4, -7)},
        {"20 gains: the first 15", 20, true, true, QVariantList(15, 4.0)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseRoot;
        qputenv("FENK_UI_SMOKE_DATA_ROOT", caseRoot.path().toUtf8());
        State state;
        state.setEqualizerProfilesPersist(true);
        state.setEqualizerResetOnProfileChange(c.resetOnChange);
        state.setEqualizerBandGain(4, -7);
        if (c.withDefault)
            writeProfile(state.singerDefaultEqualizerPath(), QVariantList(15, 2.0));
        const int cy = addSinger(state, "Cy");
        QVariantList bands;
        for (int i = 0; i < c.bands; ++i)
            bands.append(i < 15 ? 4.0 : 11.0);
        writeProfile(state.singerEqualizerPath(cy, u"Cy"_s), bands);
        makeCurrent(state, cy);
        EXPECT_EQ(state.equalizerGains(), c.want);
        EXPECT_EQ(routed(Access::mainAudioProcessor(state)).gains, c.want);
    }
}

TEST_F(EqualizerState, WithoutPersistenceNothingIsWritten)
{
    struct Case {
        const char* name;
        bool resetOnChange;
        QVariantList want;
    };
    const Case kCases[] = {
        {"the gains are kept", false, withBand(flat(), 2, 4)},
        {"reset on change flattens them", true, flat()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseRoot;
        qputenv("FENK_UI_SMOKE_DATA_ROOT", caseRoot.path().toUtf8());
        State state;
        state.setEqualizerProfilesPersist(false);
        state.setEqualizerResetOnProfileChange(c.resetOnChange);
        state.setEqualizerBandGain(2, 4);
        makeCurrent(state, addSinger(state, "Ann"));
        makeCurrent(state, addSinger(state, "Bob"));
        EXPECT_EQ(state.equalizerGains(), c.want);
        state.setEqualizerBandGain(3, 1);
        QTest::qWait(400);
        EXPECT_FALSE(QFileInfo::exists(QDir(caseRoot.path()).filePath(u"equalizer"_s)));
    }
}

TEST_F(EqualizerState, TheSingerDefaultCommands)
{
    State state;
    state.setEqualizerBandGain(1, 5);
    state.loadSingerDefaultEqualizer();
    EXPECT_EQ(state.status(), u"No singer default EQ was saved; loaded flat EQ"_s);
    EXPECT_EQ(state.equalizerGains(), flat());

    state.setEqualizerBandGain(1, 5);
    state.saveCurrentEqualizerAsSingerDefault();
    EXPECT_EQ(state.status(), u"Saved current EQ as the singer default"_s);
    const QJsonObject saved = QJsonDocument::fromJson(fileBytes(state.singerDefaultEqualizerPath())).object();
    EXPECT_EQ(saved.value(u"kind"_s).toString(), u"singerDefault"_s);
    state.resetEqualizer();
    state.loadSingerDefaultEqualizer();
    EXPECT_EQ(state.status(), u"Loaded singer default EQ"_s);
    EXPECT_EQ(state.equalizerGains(), withBand(flat(), 1, 5));

    state.resetSingerDefaultEqualizer();
    EXPECT_EQ(state.status(), u"Singer default EQ reset"_s);
    EXPECT_EQ(profileGains(state.singerDefaultEqualizerPath()), flat());
    EXPECT_EQ(state.equalizerGains(), withBand(flat(), 1, 5));

    // A folder in place of the file cannot be replaced.
    QFile::remove(state.singerDefaultEqualizerPath());
    QDir().mkpath(state.singerDefaultEqualizerPath() + u"/x"_s);
    state.saveCurrentEqualizerAsSingerDefault();
    EXPECT_EQ(state.status(), u"Could not save the singer default EQ"_s);
    state.resetSingerDefaultEqualizer();
    EXPECT_EQ(state.status(), u"Could not reset the singer default EQ"_s);
}

// Run as `nobody` by the test below, in a data root whose equalizer folder
// only the test may open for writing (nobody owns it, mode 0555).
TEST_F(EqualizerState, UnwritableProfileFolderChild)
{
    const QString childRoot = qEnvironmentVariable("FENK_EQUALIZER_CHILD_ROOT");
    if (childRoot.isEmpty())
        GTEST_SKIP() << "runs only as the unprivileged child of UnwritableProfileFolderIsReportedOnce";
    qputenv("FENK_UI_SMOKE_DATA_ROOT", childRoot.toUtf8());
    const QByteArray folder = QFile::encodeName(QDir(childRoot).filePath(u"equalizer"_s));
    State state;
    state.setEqualizerProfilesPersist(true);
    makeCurrent(state, addSinger(state, "Ann"));
    const auto report = [&](const char* step) {
        std::printf("%s\t%s\t%s\n", step, qPrintable(state.status()),
                    qPrintable(QString::number(state.equalizerGains().at(8).toDouble())));
        std::fflush(stdout);
    };
    state.setEqualizerBandGain(8, 6);
    state.saveActiveEqualizerProfile();
    report("first");
    state.setEqualizerBandGain(8, 5);
    state.saveActiveEqualizerProfile();
    report("second");
    ::chmod(folder.constData(), 0755);
    state.setEqualizerBandGain(8, 4);
    state.saveActiveEqualizerProfile();
    report("writable");
    ::chmod(QFile::encodeName(QDir(childRoot).filePath(u"equalizer/singers"_s)).constData(), 0555);
    state.setEqualizerBandGain(8, 3);
    state.saveActiveEqualizerProfile();
    report("again");
}

TEST_F(EqualizerState, UnwritableProfileFolderIsReportedOnce)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "handing the folder to nobody needs root";
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0777), 0);
    ASSERT_TRUE(QDir().mkpath(equalizerRoot()));
    const QByteArray folder = QFile::encodeName(equalizerRoot());
    ASSERT_EQ(::chown(folder.constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(folder.constData(), 0555), 0);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"FENK_EQUALIZER_CHILD_ROOT"_s, root());
    environment.insert(u"HOME"_s, root());
    environment.insert(u"TMPDIR"_s, root());
    environment.insert(u"XDG_RUNTIME_DIR"_s, root());
    child.setProcessEnvironment(environment);
    child.start(u"setpriv"_s, {u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s,
                               QCoreApplication::applicationFilePath(),
                               u"--gtest_filter=EqualizerState.UnwritableProfileFolderChild"_s});
    ASSERT_TRUE(child.waitForFinished(60'000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    ASSERT_EQ(child.exitCode(), 0) << out.toStdString() << child.readAllStandardError().toStdString();
    const auto line = [&](const QString& step) {
        for (const QString& l : out.split(u'\n')) {
            if (l.startsWith(step + u'\t'))
                return l.mid(step.size() + 1);
        }
        return QString();
    };
    // The first failure says so; the second, with nothing saved in between,
    // leaves the band's own text; once a save succeeded a failure is new.
    // The gains in use are never touched by a failed save.
    EXPECT_EQ(line(u"first"_s), u"Could not save the equalizer profile\t6"_s);
    EXPECT_EQ(line(u"second"_s), u"Equalizer band 9 set to 5.0 dB\t5"_s);
    EXPECT_EQ(line(u"writable"_s), u"Equalizer band 9 set to 4.0 dB\t4"_s);
    EXPECT_EQ(line(u"again"_s), u"Could not save the equalizer profile\t3"_s);
    QStringList files = filesUnder(equalizerRoot());
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(profileGains(QDir(equalizerRoot()).filePath(files.front())), withBand(flat(), 8, 4));

    int reports = 0;
    for (const QString& log : filesUnder(QDir(root()).filePath(u"logs"_s)))
        reports += int(fileBytes(QDir(root()).filePath(u"logs/"_s + log)).count("\"equalizer.profile.saveFailed\""));
    EXPECT_EQ(reports, 2);
}

} // namespace
} // namespace fenk::qtquick
