#include "platform/qt-quick/recovery_writer.h"

#include "platform/qt-quick/tests/helper_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fenk::qtquick {
namespace {

using Result = FenkRecoveryWriter::Result;

QString helperProgram()
{
    return QStringLiteral(FENK_CHILD_HELPER);
}

std::optional<QByteArray> fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QJsonObject parse(const char* json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.object();
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The eighteen header keys as the save flow prepares them.
QJsonObject header(int schemaVersion = 2)
{
    QJsonObject h = parse(R"({
        "sessionName": "Friday", "sessionCustomName": "", "sessionStartedAt": "2026-12-17T19:00:00.000Z",
        "profileId": "default", "profileName": "Default", "mediaFolder": "/media",
        "musicVolume": 0.85, "playbackPositionMilliseconds": 0, "currentPerformanceCompleted": false,
        "currentArchive": {}, "selectedSingerIndex": -1, "selectedSingerId": 0,
        "fillerMode": "off", "fillerDeckMode": "single", "fillerVolume": 0.5,
        "fillerTracks": [], "fillerCurrentIndex": 0})");
    h.insert(QStringLiteral("schemaVersion"), schemaVersion);
    return h;
}

// A small valid event document: singers Ann (1) and Bob (2), one queue entry.
QJsonObject validDocument()
{
    QJsonObject d = header();
    d.insert(QStringLiteral("singers"), parse(R"({"a": [
        {"id": 1, "name": "Ann", "state": "Ready", "enteredAt": 0},
        {"id": 2, "name": "Bob", "state": "Away", "enteredAt": 5}]})").value(QStringLiteral("a")));
    d.insert(QStringLiteral("queue"), parse(R"({"a": [
        {"id": 1, "singerId": 1, "singer": "Ann", "songId": 1, "title": "One", "artist": "A",
         "path": "/media/one.mp3", "karaokeProvider": "", "cdgPath": "", "queuedAt": 0}]})").value(QStringLiteral("a")));
    d.insert(QStringLiteral("history"), QJsonArray());
    d.insert(QStringLiteral("current"), QJsonObject());
    return d;
}

QJsonObject validMembers()
{
    return parse(R"({"audio": {"name": "song.mp3", "crc32": 4294967295, "bytes": 536870912},
                     "graphics": {"name": "song.cdg", "crc32": 0, "bytes": 0}})");
}

// Edits of one entry of a list, or of the document itself.
using Edit = std::function<void(QJsonObject&)>;

Edit onList(const char* list, int index, std::function<void(QJsonObject&)> edit)
{
    return [list, index, edit](QJsonObject& d) {
        QJsonArray entries = d.value(QString::fromUtf8(list)).toArray();
        QJsonObject entry = entries.at(index).toObject();
        edit(entry);
        entries.replace(index, entry);
        d.insert(QString::fromUtf8(list), entries);
    };
}

Edit onQueue(std::function<void(QJsonObject&)> edit)
{
    return onList("queue", 0, std::move(edit));
}

// Moves the queue entry into the history (history entries differ in their rules).
Edit onHistory(std::function<void(QJsonObject&)> edit)
{
    return [edit](QJsonObject& d) {
        QJsonObject entry = d.value(QStringLiteral("queue")).toArray().at(0).toObject();
        entry.remove(QStringLiteral("queuedAt"));
        entry.insert(QStringLiteral("playedAt"), 1700000000.5);
        edit(entry);
        d.insert(QStringLiteral("queue"), QJsonArray());
        d.insert(QStringLiteral("history"), QJsonArray{entry});
    };
}

Edit set(const char* key, QJsonValue value)
{
    return [key, value](QJsonObject& o) { o.insert(QString::fromUtf8(key), value); };
}

Edit partners(const char* json)
{
    const QJsonValue value = parse((std::string(R"({"a": )") + json + "}").c_str()).value(QStringLiteral("a"));
    return set("partners", value);
}

// The current entry on a ZIP of the header's archive; `entryMembers` as the
// current entry's own, when given.
Edit currentOnArchive(const QString& currentPath, const QJsonValue& archive, std::optional<QJsonObject> entryMembers = std::nullopt)
{
    return [currentPath, archive, entryMembers](QJsonObject& d) {
        QJsonObject current{{QStringLiteral("singerId"), 2}, {QStringLiteral("songId"), 0}, {QStringLiteral("path"), currentPath}};
        if (entryMembers.has_value())
            current.insert(QStringLiteral("archiveMembers"), *entryMembers);
        d.insert(QStringLiteral("current"), current);
        d.insert(QStringLiteral("currentArchive"), archive);
    };
}

QJsonObject archiveAt(const QString& path, const QJsonObject& members)
{
    return {{QStringLiteral("path"), path}, {QStringLiteral("members"), members}};
}

QJsonObject membersWith(const char* member, const char* key, QJsonValue value)
{
    QJsonObject members = validMembers();
    QJsonObject one = members.value(QString::fromUtf8(member)).toObject();
    if (value.isUndefined())
        one.remove(QString::fromUtf8(key));
    else
        one.insert(QString::fromUtf8(key), value);
    members.insert(QString::fromUtf8(member), one);
    return members;
}

QJsonArray manySingers(int count)
{
    QJsonArray singers;
    for (int id = 1; id <= count; ++id)
        singers.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), QStringLiteral("S")}});
    return singers;
}

QJsonArray manyEntries(int count)
{
    const QJsonObject entry{{QStringLiteral("singerId"), 1}, {QStringLiteral("songId"), 1}};
    QJsonArray entries;
    for (int i = 0; i < count; ++i)
        entries.append(entry);
    return entries;
}

TEST(RecoveryDocumentValidation, EveryRule)
{
    struct Case {
        const char* name;
        Edit edit;
        bool valid;
    };
    const QString zip = QStringLiteral("/media/Song.ZIP");
    const Case kCases[] = {
        {"the small event", {}, true},
        {"an empty document (schema version reads 0)", [](QJsonObject& d) { d = {}; }, false},
        {"schema version 1", set("schemaVersion", 1), true},
        {"schema version 3 comes from a newer program", set("schemaVersion", 3), false},
        {"schema version as text", set("schemaVersion", QStringLiteral("2")), false},
        {"schema version 2.5", set("schemaVersion", 2.5), false},
        {"media folder of 131,072 bytes", set("mediaFolder", QString(131072, QLatin1Char('m'))), true},
        {"media folder of 131,073 bytes", set("mediaFolder", QString(131071, QLatin1Char('m')) + QString::fromUtf8("\xc3\xa9")), false},
        {"10,000 singers", set("singers", manySingers(10000)), true},
        {"10,001 singers", set("singers", manySingers(10001)), false},
        {"100,000 queue entries", set("queue", manyEntries(100000)), true},
        {"100,001 queue entries", set("queue", manyEntries(100001)), false},
        {"100,001 history entries", set("history", manyEntries(100001)), false},
        {"the lists missing read as empty", [](QJsonObject& d) { d = header(); }, true},

        {"current archive {}", set("currentArchive", QJsonObject()), true},
        {"current archive []", set("currentArchive", QJsonArray()), false},
        {"current archive null", set("currentArchive", QJsonValue::Null), false},
        {"current archive as text", set("currentArchive", QStringLiteral("/media/Song.zip")), false},
        {"current archive on the current ZIP (upper-case extension)", currentOnArchive(zip, archiveAt(zip, validMembers())), true},
        {"current archive with the same members on the entry", currentOnArchive(zip, archiveAt(zip, validMembers()), validMembers()), true},
        {"current archive with other members on the entry",
         currentOnArchive(zip, archiveAt(zip, validMembers()), membersWith("audio", "crc32", 1)), false},
        {"current archive of another path", currentOnArchive(QStringLiteral("/media/Other.zip"), archiveAt(zip, validMembers())), false},
        {"current archive not on a ZIP", currentOnArchive(QStringLiteral("/media/song.mp3"), archiveAt(QStringLiteral("/media/song.mp3"), validMembers())), false},
        {"current archive with invalid members", currentOnArchive(zip, archiveAt(zip, membersWith("graphics", "bytes", 536870913))), false},
        {"current archive with a numeric path", currentOnArchive(QStringLiteral("7"), QJsonObject{{QStringLiteral("path"), 7}, {QStringLiteral("members"), validMembers()}}), false},

        {"two singers with one id", onList("singers", 1, set("id", 1)), false},
        {"a singer named only spaces", onList("singers", 1, set("name", QStringLiteral("   "))), false},
        {"a singer with id 0", onList("singers", 1, set("id", 0)), false},
        {"a singer name of 1,024 bytes after trimming", onList("singers", 1, set("name", QStringLiteral("  ") + QString(1024, QLatin1Char('n')))), true},
        {"a singer name of 1,025 bytes", onList("singers", 1, set("name", QString(1025, QLatin1Char('n')))), false},
        {"a singer that is no object", [](QJsonObject& d) { d.insert(QStringLiteral("singers"), QJsonArray{1}); }, false},

        {"a queue entry for singer 0", onQueue(set("singerId", 0)), false},
        {"a history entry for singer 0", onHistory(set("singerId", 0)), true},
        {"a history entry for singer -1", onHistory(set("singerId", -1)), false},
        {"a queue entry for a singer not in the rotation", onQueue(set("singerId", 77)), true},
        {"no path and song id 0", onQueue([](QJsonObject& e) { e.insert(QStringLiteral("path"), QString()); e.insert(QStringLiteral("songId"), 0); }), false},
        {"no path and song id 7", onQueue([](QJsonObject& e) { e.insert(QStringLiteral("path"), QString()); e.insert(QStringLiteral("songId"), 7); }), true},
        {"a queue entry that is no object", [](QJsonObject& d) { d.insert(QStringLiteral("queue"), QJsonArray{QStringLiteral("x")}); }, false},
        {"current treated like a queue entry: singer 0", set("current", QJsonObject{{QStringLiteral("singerId"), 0}, {QStringLiteral("songId"), 1}}), false},
        {"current as a queue entry", set("current", QJsonObject{{QStringLiteral("singerId"), 1}, {QStringLiteral("songId"), 1}}), true},

        {"archive members on a ZIP", onQueue([](QJsonObject& e) { e.insert(QStringLiteral("path"), QStringLiteral("/m/a.zip")); e.insert(QStringLiteral("archiveMembers"), validMembers()); }), true},
        {"archive members on an MP3", onQueue(set("archiveMembers", validMembers())), false},
        {"archive members with a third member",
         onQueue([](QJsonObject& e) { QJsonObject m = validMembers(); m.insert(QStringLiteral("lyrics"), m.value(QStringLiteral("audio")));
                                      e.insert(QStringLiteral("path"), QStringLiteral("/m/a.zip")); e.insert(QStringLiteral("archiveMembers"), m); }), false},
        {"a member with a fourth key", currentOnArchive(zip, archiveAt(zip, membersWith("audio", "extra", 1))), false},
        {"a member without its size", currentOnArchive(zip, archiveAt(zip, membersWith("audio", "bytes", QJsonValue::Undefined))), false},
        {"a CRC of 4,294,967,296", currentOnArchive(zip, archiveAt(zip, membersWith("audio", "crc32", 4294967296.0))), false},
        {"a CRC given as text", currentOnArchive(zip, archiveAt(zip, membersWith("audio", "crc32", QStringLiteral("1")))), false},
        {"a size of 2.5", currentOnArchive(zip, archiveAt(zip, membersWith("audio", "bytes", 2.5))), false},
        {"a negative size", currentOnArchive(zip, archiveAt(zip, membersWith("audio", "bytes", -1))), false},
        {"an empty member name", currentOnArchive(zip, archiveAt(zip, membersWith("audio", "name", QString()))), false},
        {"a member name of 1,025 bytes", currentOnArchive(zip, archiveAt(zip, membersWith("audio", "name", QString(1025, QLatin1Char('a'))))), false},

        {"a queue partner with id 2", onQueue(partners(R"([{"singerId": 2, "singer": "Bob"}])")), true},
        {"a queue partner with id 2.5", onQueue(partners(R"([{"singerId": 2.5, "singer": "Bob"}])")), false},
        {"a queue partner no singer has", onQueue(partners(R"([{"singerId": 9, "singer": "Nine"}])")), false},
        {"a queue partner with id 0", onQueue(partners(R"([{"singerId": 0, "singer": "Zed"}])")), false},
        {"a history partner with id 0 and a name", onHistory(partners(R"([{"singerId": 0, "singer": "Zed"}])")), true},
        {"a history partner no singer has", onHistory(partners(R"([{"singerId": 9, "singer": "Nine"}])")), true},
        {"the owner as partner", onQueue(partners(R"([{"singerId": 1, "singer": "Ann"}])")), false},
        {"one partner twice", onHistory(partners(R"([{"singerId": 2, "singer": "Bob"}, {"singerId": 2, "singer": "Bob"}])")), false},
        {"two partners known only by name", onHistory(partners(R"([{"singerId": 0, "singer": "Y"}, {"singerId": 0, "singer": "Z"}])")), true},
        {"a partner named only spaces", onHistory(partners(R"([{"singerId": 0, "singer": "  "}])")), false},
        {"a partner id given as text", onHistory(partners(R"([{"singerId": "2", "singer": "Bob"}])")), false},
        {"a partner name of 1,025 bytes", onHistory(set("partners", QJsonArray{QJsonObject{{QStringLiteral("singerId"), 0}, {QStringLiteral("singer"), QString(1025, QLatin1Char('p'))}}})), false},
        {"four partners", onHistory(partners(R"([{"singerId": 0, "singer": "A"}, {"singerId": 0, "singer": "B"},
                                               {"singerId": 0, "singer": "C"}, {"singerId": 0, "singer": "D"}])")), true},
        {"five well-formed partners", onHistory(partners(R"([{"singerId": 0, "singer": "A"}, {"singerId": 0, "singer": "B"},
                                                          {"singerId": 0, "singer": "C"}, {"singerId": 0, "singer": "D"},
                                                          {"singerId": 0, "singer": "E"}])")), false},
        {"partners that are no list", onHistory(set("partners", QJsonObject())), false},

        {"provider of two letters", onQueue(set("karaokeProvider", QStringLiteral("SC"))), true},
        {"provider in lower case", onQueue(set("karaokeProvider", QStringLiteral("sc"))), true},
        {"provider with a leading space", onQueue(set("karaokeProvider", QStringLiteral(" SC"))), true},
        {"provider of three digits", onQueue(set("karaokeProvider", QStringLiteral("123"))), true},
        {"provider of four letters", onQueue(set("karaokeProvider", QStringLiteral("SCXX"))), false},
        {"provider joined by a hyphen", onQueue(set("karaokeProvider", QStringLiteral("S-C"))), false},
        {"provider as a number", onQueue(set("karaokeProvider", 12)), false},
        {"empty provider", onQueue(set("karaokeProvider", QString())), true},
    };
    for (const Case& c : kCases) {
        QJsonObject document = validDocument();
        if (c.edit)
            c.edit(document);
        EXPECT_EQ(FenkRecoveryWriter::documentIsValid(document), c.valid) << c.name;
        EXPECT_EQ(fenkRecoveryDocumentIsValid(document), c.valid) << c.name;
    }
}

// A core filled by the test, and snapshots of it as the save flow takes them.
class EventCore {
public:
    EventCore() : m_core(fenk_core_create()) {}
    ~EventCore() { fenk_core_destroy(m_core); }
    EventCore(const EventCore&) = delete;
    EventCore& operator=(const EventCore&) = delete;
    operator fenk_core*() const { return m_core; }

    std::shared_ptr<fenk_event_snapshot> snapshot() const
    {
        return std::shared_ptr<fenk_event_snapshot>(fenk_event_snapshot_create(m_core), &fenk_event_snapshot_destroy);
    }

private:
    fenk_core* m_core;
};

// A karaoke ZIP written by Python's zipfile: the audio and graphics members
// with the archive members object the core should read from it.
QJsonObject makeKaraokeZip(const QString& path)
{
    const char* script =
        "import json, sys, zipfile, zlib\n"
        "members = {'audio': ('pack.mp3', b'ID3' + bytes(range(200))), 'graphics': ('pack.cdg', bytes(96 * 3))}\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
        "    for name, data in members.values():\n"
        "        z.writestr(name, data)\n"
        "print(json.dumps({k: {'name': n, 'crc32': zlib.crc32(d), 'bytes': len(d)} for k, (n, d) in members.items()}))\n";
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

TEST(RecoveryEventDocument, NullAndEmptyEvents)
{
    const FenkRecoveryWriter::EventInput nothing{nullptr, header(), {}, {}, {}};
    const QJsonObject none = FenkRecoveryWriter::eventDocument(nothing);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(FenkRecoveryWriter::documentIsValid(none));

    struct Case {
        const char* name;
        int schemaVersion;
        bool valid;
    };
    const Case kCases[] = {
        {"schema version 2", 2, true},
        {"schema version 1", 1, true},
        {"schema version 3", 3, false},
    };
    const EventCore core;
    for (const Case& c : kCases) {
        const FenkRecoveryWriter::EventInput input{core.snapshot(), header(c.schemaVersion), {}, {}, {}};
        const QJsonObject document = FenkRecoveryWriter::eventDocument(input);
        QJsonObject want = header(c.schemaVersion);
        want.insert(QStringLiteral("singers"), QJsonArray());
        want.insert(QStringLiteral("queue"), QJsonArray());
        want.insert(QStringLiteral("history"), QJsonArray());
        want.insert(QStringLiteral("current"), QJsonObject());
        EXPECT_EQ(document, want) << c.name;
        EXPECT_EQ(document.size(), 22) << c.name;
        EXPECT_EQ(FenkRecoveryWriter::documentIsValid(document), c.valid) << c.name;
    }
}

TEST(RecoveryEventDocument, EveryRowOfTheEvent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString packPath = dir.path() + QStringLiteral("/pack.zip");
    const QJsonObject packMembers = makeKaraokeZip(packPath);
    ASSERT_EQ(packMembers.size(), 2);
    const EventCore core;
    const int one = fenk_add_song(core, "/media/one.mp3", "One", "Artist One", "mp3");
    const int pack = fenk_add_song(core, QFile::encodeName(packPath).constData(), "Pack", "Artist Pack", "zip");
    const int two = fenk_add_song(core, "/media/two.mp3", "Two", "Artist Two", "mp3");
    ASSERT_GT(one, 0);
    ASSERT_GT(pack, 0);
    ASSERT_GT(two, 0);
    ASSERT_EQ(fenk_add_singer(core, "Ann"), 1);
    ASSERT_EQ(fenk_add_singer(core, "Bob"), 2);
    ASSERT_EQ(fenk_add_singer(core, "Cy"), 3);
    const int annOne = fenk_enqueue_for_singer(core, one, 1);
    const int bobPack = fenk_enqueue_for_singer(core, pack, 2);
    ASSERT_GT(annOne, 0);
    ASSERT_GT(bobPack, 0);
    const int duet[] = {3, 2};
    ASSERT_EQ(fenk_set_queued_entry_partners(core, annOne, duet, 2), 1);
    ASSERT_EQ(fenk_restore_current(core, two, 3), 1);
    ASSERT_EQ(fenk_restore_history_entry(core, one, 2, "Bob", 1700000000.5), 1);
    const fenk_event_person byName[] = {{0, "Guest"}};
    ASSERT_EQ(fenk_restore_history_partners(core, 0, byName, 1), 1);

    FenkRecoveryWriter::EventInput input{core.snapshot(), header(), {}, {}, {}};
    input.singerStates.insert(2, QStringLiteral("Away"));
    input.singerEnteredAt.insert(1, 1765990000123);
    input.queuedAt.insert(bobPack, 1765990000999);
    const QJsonObject document = FenkRecoveryWriter::eventDocument(input);

    const QJsonObject events = parse(R"({
      "singers": [
        {"id": 1, "name": "Ann", "state": "Ready", "enteredAt": 1765990000123},
        {"id": 2, "name": "Bob", "state": "Away", "enteredAt": 0},
        {"id": 3, "name": "Cy", "state": "Ready", "enteredAt": 0}],
      "queue": [
        {"songId": 1, "title": "One", "artist": "Artist One", "path": "/media/one.mp3", "karaokeProvider": "", "cdgPath": "",
         "id": 1, "singerId": 1, "singer": "Ann", "queuedAt": 0,
         "partners": [{"singerId": 3, "singer": "Cy"}, {"singerId": 2, "singer": "Bob"}]},
        {"songId": 2, "title": "Pack", "artist": "Artist Pack", "path": "", "karaokeProvider": "", "cdgPath": "",
         "id": 2, "singerId": 2, "singer": "Bob", "queuedAt": 1765990000999}],
      "history": [
        {"songId": 1, "title": "One", "artist": "Artist One", "path": "/media/one.mp3", "karaokeProvider": "", "cdgPath": "",
         "id": 1, "singerId": 2, "singer": "Bob", "playedAt": 1700000000.5,
         "partners": [{"singerId": 0, "singer": "Guest"}]}],
      "current": {"songId": 3, "title": "Two", "artist": "Artist Two", "path": "/media/two.mp3", "karaokeProvider": "",
                  "cdgPath": "", "singerId": 3}
    })");
    QJsonObject want = header();
    for (auto it = events.begin(); it != events.end(); ++it)
        want.insert(it.key(), it.value());
    QJsonArray queue = want.value(QStringLiteral("queue")).toArray();
    QJsonObject packEntry = queue.at(1).toObject();
    packEntry.insert(QStringLiteral("path"), packPath);
    packEntry.insert(QStringLiteral("archiveMembers"), packMembers);
    queue.replace(1, packEntry);
    want.insert(QStringLiteral("queue"), queue);
    EXPECT_EQ(compact(document), compact(want));
    EXPECT_TRUE(FenkRecoveryWriter::documentIsValid(document));
}

TEST(RecoveryEventDocument, HeaderArchiveOfTheCurrentEntry)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString packPath = dir.path() + QStringLiteral("/pack.zip");
    const QJsonObject packMembers = makeKaraokeZip(packPath);
    ASSERT_EQ(packMembers.size(), 2);
    const EventCore core;
    const int pack = fenk_add_song(core, QFile::encodeName(packPath).constData(), "Pack", "", "zip");
    ASSERT_GT(pack, 0);
    ASSERT_EQ(fenk_add_singer(core, "Ann"), 1);
    ASSERT_EQ(fenk_restore_current(core, pack, 1), 1);
    const QJsonObject badMembers = membersWith("audio", "crc32", -1);

    struct Case {
        const char* name;
        QJsonObject currentArchive;
        QJsonValue want; // the current entry's "archiveMembers"
    };
    const Case kCases[] = {
        {"the header's archive is the current one: its members replace the entry's", archiveAt(packPath, validMembers()), validMembers()},
        {"another archive: the entry keeps its own", archiveAt(QStringLiteral("/media/other.zip"), validMembers()), packMembers},
        {"members that fail the check", archiveAt(packPath, badMembers), packMembers},
        {"no archive", QJsonObject(), packMembers},
    };
    for (const Case& c : kCases) {
        QJsonObject h = header();
        h.insert(QStringLiteral("currentArchive"), c.currentArchive);
        const FenkRecoveryWriter::EventInput input{core.snapshot(), h, {}, {}, {}};
        const QJsonObject document = FenkRecoveryWriter::eventDocument(input);
        const QJsonObject current = document.value(QStringLiteral("current")).toObject();
        EXPECT_EQ(current.value(QStringLiteral("archiveMembers")), c.want) << c.name;
        EXPECT_EQ(document.value(QStringLiteral("currentArchive")).toObject(), c.currentArchive) << c.name;
    }
}

// Partner names of the queue: five singers with names of `nameBytes`, and
// `entries` entries of the first with the other four as partners. The core
// itself keeps no partner or member name over 1,024 bytes, so only the total
// can be reached through a real snapshot.
TEST(RecoveryEventDocument, PartnerAndMemberNamesAreBoundedBeforeBuilding)
{
    struct Case {
        const char* name;
        int nameBytes;
        int entries;
        bool built;
    };
    const Case kCases[] = {
        {"partner names of 1,024 bytes", 1024, 1, true},
        {"names adding up to 33,554,432 bytes", 1024, 8192, true},
        {"names adding up to 33,555,456 bytes", 1024, 8193, false},
    };
    for (const Case& c : kCases) {
        const EventCore core;
        const int song = fenk_add_song(core, "/media/one.mp3", "One", "", "mp3");
        std::vector<int> singers;
        for (char letter = 'a'; letter < 'f'; ++letter)
            singers.push_back(fenk_add_singer(core, std::string(std::size_t(c.nameBytes), letter).c_str()));
        const int partnerIds[] = {singers[1], singers[2], singers[3], singers[4]};
        bool filled = true;
        for (int i = 0; i < c.entries && filled; ++i) {
            const int entry = fenk_enqueue_for_singer(core, song, singers[0]);
            filled = entry > 0 && fenk_set_queued_entry_partners(core, entry, partnerIds, 4) == 1;
        }
        ASSERT_TRUE(filled) << c.name;
        const FenkRecoveryWriter::EventInput input{core.snapshot(), header(), {}, {}, {}};
        const QJsonObject document = FenkRecoveryWriter::eventDocument(input);
        EXPECT_EQ(!document.isEmpty(), c.built) << c.name;
        if (c.built) {
            EXPECT_EQ(document.value(QStringLiteral("queue")).toArray().size(), c.entries) << c.name;
        }
    }
}

struct EventFiles {
    QString recovery;
    QString backup;
};

EventFiles eventFilesIn(const QString& folder)
{
    return {folder + QStringLiteral("/event-recovery.json"), folder + QStringLiteral("/event-recovery.backup.json")};
}

QJsonObject documentNamed(const QString& sessionName)
{
    QJsonObject d = validDocument();
    d.insert(QStringLiteral("sessionName"), sessionName);
    return d;
}

struct Saved {
    std::optional<QByteArray> recovery;
    std::optional<QByteArray> backup;
};

TEST(RecoveryWriterFiles, BackupRulesOfOneSave)
{
    const QByteArray first = compact(documentNamed(QStringLiteral("first")));
    const QByteArray newer = compact(documentNamed(QStringLiteral("newer")));
    const QByteArray corrupt = "{\"schemaVersion\": 2, \"singers\": [";
    const QByteArray invalidStored = R"({"schemaVersion":2,"singers":[{"id":0,"name":"x"}]})";
    struct Case {
        const char* name;
        Saved before;
        Saved after;
    };
    const Case kCases[] = {
        {"first save ever: both files get the new bytes", {}, {newer, newer}},
        {"the previous good document becomes the backup", {first, std::nullopt}, {newer, first}},
        {"an older backup is replaced by the previous good document", {first, "old backup"}, {newer, first}},
        {"a corrupt recovery file leaves the backup alone", {corrupt, first}, {newer, first}},
        {"a corrupt recovery file without backup: the backup is the new document", {corrupt, std::nullopt}, {newer, newer}},
        {"an invalid stored document is not backed up", {invalidStored, first}, {newer, first}},
        {"an empty recovery file", {QByteArray(), first}, {newer, first}},
        {"no recovery file, a backup kept", {std::nullopt, first}, {newer, first}},
    };
    for (const Case& c : kCases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const EventFiles files = eventFilesIn(dir.path());
        if (c.before.recovery)
            writeFile(files.recovery, *c.before.recovery);
        if (c.before.backup)
            writeFile(files.backup, *c.before.backup);
        std::vector<Result> callbacks;
        {
            FenkRecoveryWriter writer(files.recovery, files.backup, [&callbacks](const Result& r) { callbacks.push_back(r); });
            ASSERT_TRUE(writer.ownsLock()) << c.name;
            const qint64 generation = writer.submit(documentNamed(QStringLiteral("newer")), true);
            EXPECT_EQ(generation, 1) << c.name;
            const Result result = writer.flush();
            EXPECT_EQ(result.generation, 1) << c.name;
            EXPECT_TRUE(result.ok) << c.name;
            EXPECT_TRUE(result.automatic) << c.name;
            EXPECT_FALSE(result.protectedEvent) << c.name;
            EXPECT_EQ(result.singers, 2) << c.name;
            EXPECT_EQ(result.queue, 1) << c.name;
            EXPECT_EQ(result.error, QString()) << c.name;
            EXPECT_GT(result.elapsedMilliseconds, 0.0) << c.name;
        }
        ASSERT_EQ(callbacks.size(), 1u) << c.name;
        EXPECT_EQ(callbacks[0].generation, 1) << c.name;
        EXPECT_TRUE(callbacks[0].ok) << c.name;
        EXPECT_EQ(fileBytes(files.recovery), c.after.recovery) << c.name;
        EXPECT_EQ(fileBytes(files.backup), c.after.backup) << c.name;
        // Only the two files: no temporary is left beside them, the lock is gone.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2) << c.name;
    }
}

TEST(RecoveryWriterFiles, RequestsThatWriteNothing)
{
    QJsonObject invalid = validDocument();
    invalid.insert(QStringLiteral("singers"), manySingers(3));
    invalid.insert(QStringLiteral("queue"), manyEntries(4));
    invalid.insert(QStringLiteral("schemaVersion"), 0);
    QJsonObject oversized = validDocument();
    QJsonArray queue = oversized.value(QStringLiteral("queue")).toArray();
    QJsonObject entry = queue.at(0).toObject();
    entry.insert(QStringLiteral("title"), QString(33554432, QLatin1Char('t')));
    queue.replace(0, entry);
    oversized.insert(QStringLiteral("queue"), queue);
    const QByteArray newerSchema = R"({"schemaVersion":3,"singers":[],"from":"a newer program"})";

    struct Case {
        const char* name;
        QJsonObject document;
        std::optional<QByteArray> stored;
        bool protectedEvent;
        int singers;
        int queue;
        QString error;
    };
    const Case kCases[] = {
        {"a document that does not validate", invalid, std::nullopt, false, 3, 4, QStringLiteral("Event recovery snapshot did not validate")},
        {"an empty document", QJsonObject(), std::nullopt, false, 0, 0, QStringLiteral("Event recovery snapshot did not validate")},
        {"a document over 32 MiB", oversized, std::nullopt, false, 2, 1, QStringLiteral("Event recovery snapshot is too large")},
        {"a stored file of a newer schema", validDocument(), newerSchema, true, 2, 1,
         QStringLiteral("Saved event uses a newer recovery schema and is protected")},
    };
    for (const Case& c : kCases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const EventFiles files = eventFilesIn(dir.path());
        if (c.stored)
            writeFile(files.recovery, *c.stored);
        {
            FenkRecoveryWriter writer(files.recovery, files.backup, {});
            // Every request answers the same: nothing is retried or changed.
            for (int i = 1; i <= 2; ++i) {
                EXPECT_EQ(writer.submit(c.document, false), i) << c.name;
                const Result result = writer.flush();
                EXPECT_EQ(result.generation, i) << c.name;
                EXPECT_FALSE(result.ok) << c.name;
                EXPECT_FALSE(result.automatic) << c.name;
                EXPECT_EQ(result.protectedEvent, c.protectedEvent) << c.name;
                EXPECT_EQ(result.singers, c.singers) << c.name;
                EXPECT_EQ(result.queue, c.queue) << c.name;
                EXPECT_EQ(result.error, c.error) << c.name;
            }
        }
        EXPECT_EQ(fileBytes(files.recovery), c.stored) << c.name;
        EXPECT_FALSE(QFileInfo::exists(files.backup)) << c.name;
    }
}

TEST(RecoveryWriterFiles, ABackupThatCannotBeWrittenStopsTheSave)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString blocker = dir.path() + QStringLiteral("/blocker");
    writeFile(blocker, "not a folder");
    const QString recovery = dir.path() + QStringLiteral("/event-recovery.json");
    const QByteArray stored = compact(documentNamed(QStringLiteral("stored")));
    writeFile(recovery, stored);
    {
        FenkRecoveryWriter writer(recovery, blocker + QStringLiteral("/event-recovery.backup.json"), {});
        writer.submit(documentNamed(QStringLiteral("newer")), false);
        const Result result = writer.flush();
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, QStringLiteral("could not create recovery folder"));
    }
    EXPECT_EQ(fileBytes(recovery), stored);
}

TEST(RecoveryWriterFiles, AFifoInPlaceOfTheRecoveryFileIsNotWaitedFor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const EventFiles files = eventFilesIn(dir.path());
    ASSERT_EQ(::mkfifo(QFile::encodeName(files.recovery).constData(), 0644), 0);
    const QByteArray bytes = compact(validDocument());
    {
        FenkRecoveryWriter writer(files.recovery, files.backup, {});
        writer.submit(validDocument(), false);
        EXPECT_TRUE(writer.flush().ok);
    }
    EXPECT_TRUE(QFileInfo(files.recovery).isFile());
    EXPECT_EQ(fileBytes(files.recovery), bytes);
    EXPECT_EQ(fileBytes(files.backup), bytes);
}

// Holds the writer thread inside the callback of one request until opened.
class CallbackGate {
public:
    void enterAndWait()
    {
        std::unique_lock lock(m_mutex);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    void waitUntilEntered()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_entered; });
    }
    void open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_open = false;
};

TEST(RecoveryWriterRequests, TheLatestPendingRequestWins)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const EventFiles files = eventFilesIn(dir.path());
    CallbackGate gate;
    std::mutex seenMutex;
    std::vector<qint64> seen;
    FenkRecoveryWriter writer(files.recovery, files.backup, [&](const Result& r) {
        {
            const std::lock_guard lock(seenMutex);
            seen.push_back(r.generation);
        }
        if (r.generation == 1)
            gate.enterAndWait();
    });
    EXPECT_EQ(writer.flush().generation, 0) << "nothing finished yet";
    ASSERT_EQ(writer.submit(documentNamed(QStringLiteral("one")), true), 1);
    gate.waitUntilEntered();
    // The thread is busy with the first; three more arrive.
    EXPECT_EQ(writer.submit(documentNamed(QStringLiteral("two")), true), 2);
    EXPECT_EQ(writer.submit(documentNamed(QStringLiteral("three")), true), 3);
    EXPECT_EQ(writer.submit(documentNamed(QStringLiteral("four")), false), 4);
    gate.open();
    const Result last = writer.flush();
    EXPECT_EQ(last.generation, 4);
    EXPECT_FALSE(last.automatic);
    EXPECT_TRUE(last.ok);
    {
        const std::lock_guard lock(seenMutex);
        EXPECT_EQ(seen, (std::vector<qint64>{1, 4}));
    }
    EXPECT_EQ(fileBytes(files.recovery), compact(documentNamed(QStringLiteral("four"))));
    EXPECT_EQ(fileBytes(files.backup), compact(documentNamed(QStringLiteral("one"))));
}

TEST(RecoveryWriterRequests, DestroyingRightAfterASubmitWritesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const EventFiles files = eventFilesIn(dir.path());
    const EventCore core;
    ASSERT_EQ(fenk_add_singer(core, "Ann"), 1);
    std::vector<Result> results;
    {
        FenkRecoveryWriter writer(files.recovery, files.backup, [&results](const Result& r) { results.push_back(r); });
        EXPECT_EQ(writer.submitEvent({core.snapshot(), header(), {}, {}, {}}, true), 1);
    }
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].ok);
    EXPECT_EQ(results[0].singers, 1);
    const std::optional<QByteArray> saved = fileBytes(files.recovery);
    ASSERT_TRUE(saved.has_value());
    const QJsonObject document = QJsonDocument::fromJson(*saved).object();
    EXPECT_EQ(document.value(QStringLiteral("singers")).toArray().at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Ann"));
    EXPECT_TRUE(FenkRecoveryWriter::documentIsValid(document));
}

TEST(RecoveryWriterRequests, AnotherProcessHoldingTheLockWritesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const EventFiles files = eventFilesIn(dir.path());
    const QByteArray saved = compact(documentNamed(QStringLiteral("saved")));
    writeFile(files.recovery, saved);
    HelperProcess holder(helperProgram(), {QStringLiteral("hold-writer"), files.recovery, files.backup});
    ASSERT_TRUE(holder.started());
    ASSERT_EQ(holder.readLine(QProcess::StandardOutput), "owns=1");
    const EventCore core;
    bool called = false;
    {
        FenkRecoveryWriter writer(files.recovery, files.backup, [&called](const Result&) { called = true; });
        ASSERT_FALSE(writer.ownsLock());
        EXPECT_EQ(writer.submit(validDocument(), true), 0);
        EXPECT_EQ(writer.submitEvent({core.snapshot(), header(), {}, {}, {}}, false), 0);
        const Result result = writer.flush();
        EXPECT_EQ(result.generation, 0);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.automatic);
        EXPECT_TRUE(result.protectedEvent);
        EXPECT_EQ(result.singers, 0);
        EXPECT_EQ(result.queue, 0);
        EXPECT_EQ(result.elapsedMilliseconds, 0.0);
        EXPECT_EQ(result.error, QStringLiteral("Another Fenk process owns this event; close it before editing or saving"));
    }
    EXPECT_FALSE(called);
    EXPECT_EQ(fileBytes(files.recovery), saved);
    EXPECT_FALSE(QFileInfo::exists(files.backup));
    EXPECT_TRUE(holder.finish());
}

TEST(RecoveryAtomicWrite, WholeFileOrNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString blocker = dir.path() + QStringLiteral("/blocker");
    writeFile(blocker, "not a folder");
    const QString linkTarget = dir.path() + QStringLiteral("/elsewhere.json");
    struct Case {
        const char* name;
        QString path;
        QByteArray bytes;
        bool ok;
        QString error;
    };
    const Case kCases[] = {
        {"a new file in a new folder", dir.path() + QStringLiteral("/new/folder/doc.json"), "{}", true, QString()},
        {"empty bytes", dir.path() + QStringLiteral("/empty/doc.json"), QByteArray(), false, QStringLiteral("snapshot is empty")},
        {"33,554,433 bytes", dir.path() + QStringLiteral("/large/doc.json"), QByteArray(33554433, 'x'), false, QStringLiteral("snapshot is too large")},
        {"33,554,432 bytes", dir.path() + QStringLiteral("/cap/doc.json"), QByteArray(33554432, 'x'), true, QString()},
        {"a folder that cannot be created", blocker + QStringLiteral("/sub/doc.json"), "{}", false, QStringLiteral("could not create recovery folder")},
    };
    for (const Case& c : kCases) {
        QString error = QStringLiteral("earlier error");
        EXPECT_EQ(FenkRecoveryWriter::writeAtomically(c.path, c.bytes, &error), c.ok) << c.name;
        EXPECT_EQ(error, c.ok ? QString() : c.error) << c.name;
        EXPECT_EQ(fileBytes(c.path), c.ok ? std::optional<QByteArray>(c.bytes) : std::nullopt) << c.name;
        if (!c.ok) {
            EXPECT_FALSE(QFileInfo::exists(c.path)) << c.name << ": nothing is created";
        }
    }
    EXPECT_FALSE(FenkRecoveryWriter::writeAtomically(dir.path() + QStringLiteral("/x/doc.json"), QByteArray())) << "no error text asked for";

    // A link in the file's place is replaced, never written through.
    writeFile(linkTarget, "kept");
    const QString linked = dir.path() + QStringLiteral("/linked.json");
    ASSERT_TRUE(QFile::link(linkTarget, linked));
    EXPECT_TRUE(FenkRecoveryWriter::writeAtomically(linked, "new"));
    EXPECT_FALSE(QFileInfo(linked).isSymLink());
    EXPECT_EQ(fileBytes(linked), QByteArray("new"));
    EXPECT_EQ(fileBytes(linkTarget), QByteArray("kept"));

    // An existing file is replaced whole.
    const QString replaced = dir.path() + QStringLiteral("/replaced.json");
    writeFile(replaced, "a longer old document");
    EXPECT_TRUE(FenkRecoveryWriter::writeAtomically(replaced, "short"));
    EXPECT_EQ(fileBytes(replaced), QByteArray("short"));
}

} // namespace
} // namespace fenk::qtquick
