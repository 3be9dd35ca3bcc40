// The start-up gate of an unfinished update repair against real records in
// a temporary data root: every kind of record that blocks, with its notice.
// The repair lease on an event's lock, and the check that a snapshot's
// source locations are the places a repair would restore into.
#include "platform/qt-quick/update_repair_gate.h"

#include "platform/qt-quick/recovery_writer.h"
#include "platform/qt-quick/tests/update_repair_fixture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLockFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>

#include <sys/stat.h>

// Failure messages show texts as text.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using namespace fenk::qtquick;

const QString kUnreadable = QStringLiteral("The update repair record cannot be read. Preserve the saved recovery data "
                                           "and review the repair before opening the show.");
const QString kInvalid =
    QStringLiteral("The update repair record is invalid. Preserve it and the saved recovery data for repair.");
const QString kRestoring = QStringLiteral("An update repair was interrupted. Complete the repair before opening the "
                                          "show. Your previous and current recovery snapshots remain saved.");
const QString kDataRestored = QStringLiteral("The saved checkpoint has been restored. Application repair and "
                                             "confirmation must finish before opening the show.");
const QString kNeedsReview = QStringLiteral("An update repair needs review before opening the show. Your current "
                                            "recovery data has been preserved.");

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray record(const char* state)
{
    return QByteArray(R"({"schemaVersion": 1, "state": ")") + state + R"("})";
}

// A JSON object padded with spaces to exactly `size` bytes.
QByteArray paddedRecord(qsizetype size)
{
    QByteArray bytes = record("restoring");
    bytes.insert(1, QByteArray(size - bytes.size(), ' '));
    return bytes;
}

TEST(UpdateRepairGate, EachRecordBlocksWithItsNotice)
{
    struct Case {
        const char* name;
        std::function<void(const QString& root, const QString& path)> make;
        bool blocks;
        QString message;
    };
    const Case kCases[] = {
        {"no record starts normally", [](const QString&, const QString&) {}, false, QString()},
        {"state restoring", [](const QString&, const QString& p) { write(p, record("restoring")); }, true, kRestoring},
        {"state data-restored", [](const QString&, const QString& p) { write(p, record("data-restored")); }, true,
         kDataRestored},
        {"another state", [](const QString&, const QString& p) { write(p, record("installing")); }, true,
         kNeedsReview},
        {"no state", [](const QString&, const QString& p) { write(p, R"({"schemaVersion": 1})"); }, true,
         kNeedsReview},
        {"schema version 2", [](const QString&, const QString& p) {
             write(p, R"({"schemaVersion": 2, "state": "restoring"})"); }, true, kInvalid},
        {"schema version as text", [](const QString&, const QString& p) {
             write(p, R"({"schemaVersion": "1", "state": "restoring"})"); }, true, kInvalid},
        {"not a JSON object", [](const QString&, const QString& p) { write(p, R"([1, 2])"); }, true, kInvalid},
        {"not JSON", [](const QString&, const QString& p) { write(p, "restoring"); }, true, kInvalid},
        {"empty file", [](const QString&, const QString& p) { write(p, ""); }, true, kInvalid},
        {"16,384 bytes is read", [](const QString&, const QString& p) { write(p, paddedRecord(16384)); }, true,
         kRestoring},
        {"16,385 bytes is refused", [](const QString&, const QString& p) { write(p, paddedRecord(16385)); }, true,
         kUnreadable},
        {"a folder", [](const QString&, const QString& p) { QDir().mkpath(p); }, true, kUnreadable},
        {"a symbolic link to a good record", [](const QString& root, const QString& p) {
             write(root + QStringLiteral("/elsewhere.json"), record("restoring"));
             QFile::link(root + QStringLiteral("/elsewhere.json"), p); }, true, kUnreadable},
        {"a dangling symbolic link", [](const QString& root, const QString& p) {
             QFile::link(root + QStringLiteral("/missing.json"), p); }, true, kUnreadable},
        {"a named pipe", [](const QString&, const QString& p) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }, true, kUnreadable},
    };
    for (const Case& c : kCases) {
        QTemporaryDir root;
        const QString path = root.filePath(QString::fromLatin1(kUpdateRepairRecordName));
        c.make(root.path(), path);
        QString message = QStringLiteral("stale");
        EXPECT_EQ(fenkUpdateRepairBlocksStartup(root.path(), &message), c.blocks) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_EQ(fenkUpdateRepairBlocksStartup(root.path()), c.blocks) << c.name << " without a message";
    }
}

TEST(UpdateRepairGate, AMissingDataRootStartsNormally)
{
    QTemporaryDir root;
    EXPECT_FALSE(fenkUpdateRepairBlocksStartup(root.filePath(QStringLiteral("not-made-yet"))));
}

const QString kRootInvalid = QStringLiteral("Update repair root is invalid");
const QString kEventOwned = QStringLiteral("Close the Fenk process that owns this event before repair");

TEST(UpdateRepairLease, OnlyACanonicalFolderIsLeased)
{
    QTemporaryDir desk;
    const QString root = QFileInfo(desk.path()).canonicalFilePath();
    QDir(root).mkpath(QStringLiteral("event/inner"));
    const QString event = root + QStringLiteral("/event");
    QFile::link(event, root + QStringLiteral("/event-link"));
    test::writeBytes(root + QStringLiteral("/file"), "x");
    struct Case {
        const char* name;
        QString root;
        QString message; // empty: leased
    };
    const Case kCases[] = {
        {"the canonical folder", event, QString()},
        {"empty", QString(), kRootInvalid},
        {"relative", QStringLiteral("event"), kRootInvalid},
        {"a trailing separator", event + QStringLiteral("/"), kRootInvalid},
        {"a dot-dot component", event + QStringLiteral("/inner/.."), kRootInvalid},
        {"a doubled separator", root + QStringLiteral("//event"), kRootInvalid},
        {"a link to the folder", root + QStringLiteral("/event-link"), kRootInvalid},
        {"a file", root + QStringLiteral("/file"), kRootInvalid},
        {"a folder that does not exist", root + QStringLiteral("/missing"), kRootInvalid},
    };
    for (const Case& c : kCases) {
        QString message = QStringLiteral("stale");
        const std::unique_ptr<QLockFile> lease = fenkAcquireUpdateRepairLease(c.root, &message);
        EXPECT_EQ(lease != nullptr, c.message.isEmpty()) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
        if (lease) {
            EXPECT_TRUE(QFileInfo::exists(event + QStringLiteral("/event-recovery.json.lock"))) << c.name;
        }
    }
    // A refused root gets no lock file.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/missing")));
}

TEST(UpdateRepairLease, ALeaseAndARunningEventExcludeEachOther)
{
    QTemporaryDir desk;
    const QString root = QFileInfo(desk.path()).canonicalFilePath();
    const QString recovery = root + QStringLiteral("/event-recovery.json");
    {
        // A running program's recovery writer owns the event.
        const FenkRecoveryWriter writer(recovery, root + QStringLiteral("/event-recovery.backup.json"), {});
        ASSERT_TRUE(writer.ownsLock()) << writer.lockError().toStdString();
        QString message;
        EXPECT_EQ(fenkAcquireUpdateRepairLease(root, &message), nullptr);
        EXPECT_EQ(message, kEventOwned);
    }
    QString message = QStringLiteral("stale");
    std::unique_ptr<QLockFile> lease = fenkAcquireUpdateRepairLease(root, &message);
    ASSERT_NE(lease, nullptr) << "free once the writer has gone";
    EXPECT_TRUE(message.isEmpty());
    {
        // A program started during the repair finds its event protected.
        const FenkRecoveryWriter writer(recovery, root + QStringLiteral("/event-recovery.backup.json"), {});
        EXPECT_FALSE(writer.ownsLock());
        EXPECT_EQ(fenkAcquireUpdateRepairLease(root, &message), nullptr) << "a second repair";
        EXPECT_EQ(message, kEventOwned);
    }
    lease.reset();
    EXPECT_NE(fenkAcquireUpdateRepairLease(root), nullptr) << "free once the lease is let go";
}

// An event folder, the live files a repair would restore into, and a
// snapshot whose source locations name exactly those.
struct Destinations {
    QTemporaryDir desk;
    QString root = QFileInfo(desk.path()).canonicalFilePath();
    QString event = root + QStringLiteral("/data");
    QString settingsFolder = root + QStringLiteral("/settings");
    QString snapshot = root + QStringLiteral("/snapshot");
    QSettings settings{root + QStringLiteral("/config/fenk.ini"), QSettings::IniFormat};
    QMap<QString, QString> destinations{
        {QStringLiteral("eventRecovery"), event + QStringLiteral("/event-recovery.json")},
        {QStringLiteral("portableSettings"), settingsFolder + QStringLiteral("/fenk.json")},
        {QStringLiteral("profileSecurity"), settingsFolder + QStringLiteral("/profile-security.fenk")},
    };
    QJsonObject locations = test::sourceLocations(
        event, settingsFolder + QStringLiteral("/fenk.json"), settingsFolder + QStringLiteral("/profile-security.fenk"),
        {settings.organizationName(), settings.applicationName(), settings.fileName(), 1, 0});

    Destinations()
    {
        QDir().mkpath(event);
        QDir().mkpath(settingsFolder);
        QDir().mkpath(snapshot);
        // The live event exists; the settings files need not.
        test::writeBytes(destinations.value(QStringLiteral("eventRecovery")), "{}");
    }
    void setLocation(const char* key, const QJsonValue& value) { locations.insert(QString::fromLatin1(key), value); }
    void setBackend(const char* key, const QJsonValue& value)
    {
        QJsonObject backend = locations.value(QStringLiteral("qtSettings")).toObject();
        if (value.isUndefined())
            backend.remove(QString::fromLatin1(key));
        else
            backend.insert(QString::fromLatin1(key), value);
        locations.insert(QStringLiteral("qtSettings"), backend);
    }
};

TEST(UpdateRepairDestinations, ARepairRestoresOnlyIntoThePlacesTheDataCameFrom)
{
    const auto mismatch = [](const char* key) {
        return QStringLiteral("Retained %1 location does not match the current repair destination")
            .arg(QString::fromLatin1(key));
    };
    const QString required = QStringLiteral("Retained source locations are required for repair");
    const QString invalid = QStringLiteral("Retained source locations are invalid");
    const QString history = QStringLiteral("Retained history location does not belong to this event");
    const QString backend = QStringLiteral("Retained settings backend does not match this Fenk configuration");
    struct Case {
        const char* name;
        std::function<void(Destinations&)> arrange;
        bool write;     // write the locations as "source-locations.json"
        QString message; // empty: verified
    };
    const Case kCases[] = {
        {"the same places", [](Destinations&) {}, true, QString()},
        {"the event reached through a linked folder",
         [](Destinations& d) {
             QFile::link(d.event, d.root + QStringLiteral("/data-link"));
             d.setLocation("eventRecovery", d.root + QStringLiteral("/data-link/event-recovery.json"));
         },
         true, QString()},
        {"history folders that exist",
         [](Destinations& d) {
             QDir().mkpath(d.event + QStringLiteral("/session-history"));
             QDir().mkpath(d.event + QStringLiteral("/recovery-archives"));
         },
         true, QString()},
        {"no source locations", [](Destinations&) {}, false, required},
        {"source locations that are a link",
         [](Destinations& d) {
             test::writeBytes(d.root + QStringLiteral("/elsewhere.json"), test::compact(d.locations));
             QFile::link(d.root + QStringLiteral("/elsewhere.json"),
                         d.snapshot + QStringLiteral("/source-locations.json"));
         },
         false, required},
        {"source locations of 16,385 bytes",
         [](Destinations& d) {
             QByteArray bytes = test::compact(d.locations);
             bytes.insert(1, QByteArray(16385 - bytes.size(), ' '));
             test::writeBytes(d.snapshot + QStringLiteral("/source-locations.json"), bytes);
         },
         false, required},
        {"not JSON",
         [](Destinations& d) { test::writeBytes(d.snapshot + QStringLiteral("/source-locations.json"), "{"); }, false,
         invalid},
        {"schema version 2", [](Destinations& d) { d.setLocation("schemaVersion", 2); }, true, invalid},
        {"the event in another folder",
         [](Destinations& d) {
             QDir().mkpath(d.root + QStringLiteral("/other"));
             d.setLocation("eventRecovery", d.root + QStringLiteral("/other/event-recovery.json"));
         },
         true, mismatch("eventRecovery")},
        {"a retained event that is not a string", [](Destinations& d) { d.setLocation("eventRecovery", 7); }, true,
         mismatch("eventRecovery")},
        {"a live event that is a folder",
         [](Destinations& d) {
             QFile::remove(d.destinations.value(QStringLiteral("eventRecovery")));
             QDir().mkpath(d.destinations.value(QStringLiteral("eventRecovery")));
         },
         true, mismatch("eventRecovery")},
        {"settings in a folder that does not exist, the same text on both sides",
         [](Destinations& d) {
             const QString gone = d.root + QStringLiteral("/gone/fenk.json");
             d.destinations.insert(QStringLiteral("portableSettings"), gone);
             d.setLocation("portableSettings", gone);
         },
         true, mismatch("portableSettings")},
        {"no profile security destination",
         [](Destinations& d) { d.destinations.remove(QStringLiteral("profileSecurity")); }, true,
         mismatch("profileSecurity")},
        {"a live profile security store that is a link",
         [](Destinations& d) {
             test::writeBytes(d.root + QStringLiteral("/store"), "x");
             QFile::link(d.root + QStringLiteral("/store"),
                         d.settingsFolder + QStringLiteral("/profile-security.fenk"));
         },
         true, mismatch("profileSecurity")},
        {"session history that is a regular file",
         [](Destinations& d) { test::writeBytes(d.event + QStringLiteral("/session-history"), "x"); }, true, history},
        {"recovery archives beside another event",
         [](Destinations& d) { d.setLocation("recoveryArchives", d.root + QStringLiteral("/recovery-archives")); },
         true, history},
        {"session history under another name",
         [](Destinations& d) { d.setLocation("sessionHistory", d.event + QStringLiteral("/history")); }, true,
         history},
        {"session history through a link",
         [](Destinations& d) {
             QDir().mkpath(d.root + QStringLiteral("/real-history"));
             QFile::link(d.root + QStringLiteral("/real-history"), d.event + QStringLiteral("/session-history"));
         },
         true, history},
        {"a settings format written as text", [](Destinations& d) { d.setBackend("format", QStringLiteral("1")); },
         true, backend},
        {"the native format instead of INI", [](Destinations& d) { d.setBackend("format", 0); }, true, backend},
        {"the system scope", [](Destinations& d) { d.setBackend("scope", 1); }, true, backend},
        {"another application", [](Destinations& d) { d.setBackend("application", QStringLiteral("Other")); }, true,
         backend},
        {"another settings file",
         [](Destinations& d) { d.setBackend("fileName", d.root + QStringLiteral("/config/other.ini")); }, true,
         backend},
        {"no settings file name", [](Destinations& d) { d.setBackend("fileName", QJsonValue::Undefined); }, true,
         backend},
    };
    for (const Case& c : kCases) {
        Destinations d;
        c.arrange(d);
        if (c.write) {
            ASSERT_TRUE(test::writeBytes(d.snapshot + QStringLiteral("/source-locations.json"),
                                         test::compact(d.locations)))
                << c.name;
        }
        QString message = QStringLiteral("stale");
        EXPECT_EQ(fenkValidateUpdateRepairDestinations(d.snapshot, d.destinations, d.settings, &message),
                  c.message.isEmpty())
            << c.name;
        EXPECT_EQ(message, c.message) << c.name;
    }
}

} // namespace
