// The update transaction record and the retained data snapshot it names,
// against real files in a temporary data root: what a record must be to be
// read, and what a snapshot must be to be trusted by a repair.
#include "platform/qt-quick/update_data_snapshot.h"
#include "platform/qt-quick/update_transaction.h"

#include "platform/qt-quick/tests/update_repair_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include <sys/stat.h>

// Failure messages show texts as text.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::compact;
using test::writeBytes;

const QString kUnbounded = u"The update transaction must be a regular unlinked bounded file; preserve it for repair"_s;
const QString kInvalid = u"The update transaction record is invalid; preserve it for repair"_s;
const QString kNothingPending = u"No interrupted update is pending repair"_s;
const QString kUnbound = u"Update recovery data lacks a verified transaction binding"_s;
const QString kReceiptUnavailable = u"Update recovery receipt is unavailable"_s;
const QString kReceiptDiffers = u"Update recovery receipt differs from the recorded transaction"_s;

// A data root with one retained snapshot and a pending record bound to it.
struct RetainedUpdate {
    QTemporaryDir folder;
    QString root = QFileInfo(folder.path()).canonicalFilePath();
    QJsonObject locations = test::sourceLocations(root, root + u"/fenk.json"_s, root + u"/profile-security.fenk"_s,
                                                  {u"Ostrand Digital"_s, u"Fenk Karaoke"_s, u"/c/f.conf"_s, 0, 0});
    QMap<QString, QByteArray> components = test::retainedComponents(locations);
    QString snapshot;
    QJsonObject record;

    QString recordPath() const { return QDir(root).filePath(u"update-transaction.json"_s); }
    QString inSnapshot(const QString& name) const { return QDir(snapshot).filePath(name); }
    // Writes the snapshot, then the record bound to its receipt as written.
    void retain(const QString& version = u"1.3.5"_s)
    {
        snapshot = test::writeSnapshot(root, components, version);
        record = test::pendingRecord(snapshot);
    }
    void writeRecord() const { ASSERT_TRUE(test::writeRecord(root, record)); }
};

// `record` as compact JSON padded with spaces to exactly `size` bytes.
QByteArray padded(const QJsonObject& record, qsizetype size)
{
    QByteArray bytes = compact(record);
    bytes.insert(1, QByteArray(size - bytes.size(), ' '));
    return bytes;
}

TEST(UpdateTransaction, ARecordIsReadOnlyWhenItIsABoundedAdmittedFile)
{
    struct Case {
        const char* name;
        std::function<void(RetainedUpdate&)> arrange;
        bool read;
        QString message;
    };
    const auto withMember = [](const char* key, QJsonValue value) {
        return [key, value](RetainedUpdate& u) {
            u.record.insert(QString::fromLatin1(key), value);
            u.writeRecord();
        };
    };
    const Case kCases[] = {
        {"no record: nothing and no message", [](RetainedUpdate&) {}, false, QString()},
        {"a pending record is read whole", [](RetainedUpdate& u) { u.writeRecord(); }, true, QString()},
        {"a directory", [](RetainedUpdate& u) { QDir().mkpath(u.recordPath()); }, false, kUnbounded},
        {"a dangling link", [](RetainedUpdate& u) { QFile::link(u.root + u"/gone.json"_s, u.recordPath()); }, false,
         kUnbounded},
        {"a link to a good record",
         [](RetainedUpdate& u) {
             ASSERT_TRUE(writeBytes(u.root + u"/elsewhere.json"_s, compact(u.record)));
             QFile::link(u.root + u"/elsewhere.json"_s, u.recordPath());
         },
         false, kUnbounded},
        {"an empty file", [](RetainedUpdate& u) { ASSERT_TRUE(writeBytes(u.recordPath(), {})); }, false, kUnbounded},
        {"a named pipe does not stall the reader",
         [](RetainedUpdate& u) { ASSERT_EQ(::mkfifo(QFile::encodeName(u.recordPath()).constData(), 0600), 0); }, false,
         kUnbounded},
        {"8,192 bytes is read",
         [](RetainedUpdate& u) { ASSERT_TRUE(writeBytes(u.recordPath(), padded(u.record, 8192))); }, true, QString()},
        {"8,193 bytes is refused",
         [](RetainedUpdate& u) { ASSERT_TRUE(writeBytes(u.recordPath(), padded(u.record, 8193))); }, false, kUnbounded},
        {"not JSON", [](RetainedUpdate& u) { ASSERT_TRUE(writeBytes(u.recordPath(), "handoff-pending")); }, false,
         kInvalid},
        {"schema version as text", withMember("schemaVersion", u"1"_s), false, kInvalid},
        {"schema version 2", withMember("schemaVersion", 2), false, kInvalid},
        {"an upper-case digest", withMember("sha256", QString(64, u'C')), false, kInvalid},
        {"installed version 2.0.0", withMember("installedVersion", u"2.0.0"_s), false, kInvalid},
        {"installed version 1.3", withMember("installedVersion", u"1.3"_s), false, kInvalid},
        {"leading zeros are a version of the record", withMember("installedVersion", u"1.03.5"_s), true, QString()},
        {"a nil UUID", withMember("id", u"00000000-0000-0000-0000-000000000000"_s), false, kInvalid},
        {"an id with braces", withMember("id", u"{0f8fad5b-d9cb-469f-a165-70867728950e}"_s), true, QString()},
        {"an unknown state", withMember("state", u"installing"_s), false, kInvalid},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RetainedUpdate u;
        u.retain();
        c.arrange(u);
        QString message = u"stale"_s;
        const QJsonObject read = FenkUpdateTransaction(u.root).read(&message);
        EXPECT_EQ(message, c.message);
        if (c.read) {
            EXPECT_EQ(read, u.record);
        } else {
            EXPECT_TRUE(read.isEmpty());
        }
    }
}

TEST(UpdateTransaction, RetainedDataIsTrustedOnlyWhenBoundToTheRecordedReceipt)
{
    struct Case {
        const char* name;
        std::function<void(RetainedUpdate&)> arrange;
        QString message; // empty: verified
    };
    const auto inRecord = [](const char* key, QJsonValue value) {
        return [key, value](RetainedUpdate& u) { u.record.insert(QString::fromLatin1(key), value); };
    };
    const Case kCases[] = {
        {"the recorded snapshot verifies", [](RetainedUpdate&) {}, QString()},
        {"a cancelled hand-off", inRecord("state", u"cancelled"_s), kNothingPending},
        {"a confirmed start", inRecord("state", u"startup-confirmed"_s), kNothingPending},
        {"an unreadable record passes its reason on",
         [](RetainedUpdate& u) { u.record.insert(u"schemaVersion"_s, 2); }, kInvalid},
        {"no snapshot path", inRecord("previousDataPath", QString()), kUnbound},
        {"the path with a trailing separator",
         [](RetainedUpdate& u) { u.record.insert(u"previousDataPath"_s, u.snapshot + u'/'); }, kUnbound},
        {"the path with a dot component",
         [](RetainedUpdate& u) {
             u.record.insert(u"previousDataPath"_s, u.root + u"/update-data-snapshots/./prepared-a1B2c3"_s);
         },
         kUnbound},
        {"a snapshot outside the snapshots folder",
         [](RetainedUpdate& u) {
             const QString moved = u.root + u"/prepared-a1B2c3"_s;
             ASSERT_TRUE(QDir().rename(u.snapshot, moved));
             u.record.insert(u"previousDataPath"_s, moved);
         },
         kUnbound},
        {"the snapshot named through a link",
         [](RetainedUpdate& u) {
             const QString link = u.root + u"/update-data-snapshots/prepared-link00"_s;
             ASSERT_TRUE(QFile::link(u.snapshot, link));
             u.record.insert(u"previousDataPath"_s, link);
         },
         kUnbound},
        {"an upper-case receipt digest",
         [](RetainedUpdate& u) {
             u.record.insert(u"previousDataReceiptSha256"_s,
                             u.record.value(u"previousDataReceiptSha256"_s).toString().toUpper());
         },
         kUnbound},
        {"no receipt", [](RetainedUpdate& u) { QFile::remove(u.inSnapshot(u"receipt.json"_s)); },
         kReceiptUnavailable},
        {"an empty receipt", [](RetainedUpdate& u) { ASSERT_TRUE(writeBytes(u.inSnapshot(u"receipt.json"_s), {})); },
         kReceiptUnavailable},
        {"a receipt that is a link",
         [](RetainedUpdate& u) {
             const QString receipt = u.inSnapshot(u"receipt.json"_s);
             ASSERT_TRUE(QFile::rename(receipt, u.root + u"/receipt.json"_s));
             ASSERT_TRUE(QFile::link(u.root + u"/receipt.json"_s, receipt));
         },
         kReceiptUnavailable},
        {"one byte of the receipt changed",
         [](RetainedUpdate& u) {
             QFile receipt(u.inSnapshot(u"receipt.json"_s));
             ASSERT_TRUE(receipt.open(QIODevice::ReadWrite));
             QByteArray bytes = receipt.readAll();
             bytes.replace("2026-10-13", "2026-10-14");
             ASSERT_TRUE(receipt.seek(0));
             ASSERT_EQ(receipt.write(bytes), bytes.size());
         },
         kReceiptDiffers},
        {"a receipt written by another version", [](RetainedUpdate& u) { u.retain(u"1.3.4"_s); },
         u"Update data receipt identity is invalid"_s},
        {"a component changed after the receipt",
         [](RetainedUpdate& u) {
             ASSERT_TRUE(writeBytes(u.inSnapshot(u"profile-security.fenk"_s), "sealed envelope byteZ"));
         },
         u"Update snapshot component hash differs"_s},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RetainedUpdate u;
        u.retain();
        c.arrange(u);
        u.writeRecord();
        QString message = u"stale"_s;
        EXPECT_EQ(FenkUpdateTransaction(u.root).validateRetainedData(&message), c.message.isEmpty());
        EXPECT_EQ(message, c.message);
    }
}

TEST(UpdateTransaction, ARootReachedThroughALinkValidatesTheCanonicalRecord)
{
    RetainedUpdate u;
    u.retain();
    u.writeRecord();
    QTemporaryDir other;
    const QString link = other.filePath(u"root-link"_s);
    ASSERT_TRUE(QFile::link(u.root, link));
    QString message;
    EXPECT_TRUE(FenkUpdateTransaction(link).validateRetainedData(&message)) << message.toStdString();
    // The same snapshot recorded by the linked spelling is not bound.
    u.record.insert(u"previousDataPath"_s, link + u"/update-data-snapshots/prepared-a1B2c3"_s);
    u.writeRecord();
    EXPECT_FALSE(FenkUpdateTransaction(link).validateRetainedData(&message));
    EXPECT_EQ(message, kUnbound);
}

TEST(UpdateTransaction, ReadingAndValidatingLeaveTheRecordAsItWas)
{
    RetainedUpdate u;
    u.retain();
    u.record.insert(u"schemaVersion"_s, 2);
    u.writeRecord();
    QFile before(u.recordPath());
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    const QStringList entries = QDir(u.root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    FenkUpdateTransaction(u.root).read();
    FenkUpdateTransaction(u.root).validateRetainedData();
    QFile after(u.recordPath());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
    EXPECT_EQ(QDir(u.root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);
}

// A snapshot of small components, written fresh for each row.
struct Snapshot {
    QTemporaryDir folder;
    QString root = QFileInfo(folder.path()).canonicalFilePath();
    QJsonObject locations = test::sourceLocations(root, root + u"/fenk.json"_s, root + u"/profile-security.fenk"_s,
                                                  {u"Ostrand Digital"_s, u"Fenk Karaoke"_s, u"/c/f.conf"_s, 0, 0});
    QMap<QString, QByteArray> components = test::retainedComponents(locations);
    QString path;

    QString file(const QString& name) const { return QDir(path).filePath(name); }
    // Rewrites the receipt with `change` applied to it.
    void editReceipt(const std::function<void(QJsonObject&)>& change) const
    {
        QJsonObject receipt = test::receiptOf(components, u"1.3.5"_s);
        change(receipt);
        ASSERT_TRUE(writeBytes(file(u"receipt.json"_s), compact(receipt)));
    }
    // Replaces the source locations and the receipt entry that lists them.
    void editLocations(const std::function<void(QJsonObject&)>& change)
    {
        change(locations);
        components.insert(u"source-locations.json"_s, compact(locations));
        ASSERT_TRUE(writeBytes(file(u"source-locations.json"_s), compact(locations)));
        editReceipt([](QJsonObject&) {});
    }
};

void setComponent(QJsonObject& receipt, const QString& name, const QJsonValue& value)
{
    QJsonObject entries = receipt.value(u"components"_s).toObject();
    entries.insert(name, value);
    receipt.insert(u"components"_s, entries);
}

TEST(UpdateDataSnapshot, ASnapshotIsValidOnlyWhenItsReceiptAndFilesAgree)
{
    struct Case {
        const char* name;
        std::function<void(Snapshot&)> arrange;
        QString message; // empty: valid
    };
    const auto componentLimit = [](QJsonValue size, QJsonValue digest) {
        return [size, digest](Snapshot& s) {
            s.editReceipt([&](QJsonObject& r) {
                setComponent(r, u"qt-settings.bin"_s, QJsonObject{{u"size"_s, size}, {u"sha256"_s, digest}});
            });
        };
    };
    const QString goodDigest = test::sha256Hex(QByteArray::fromHex("000000010000000000"));
    const Case kCases[] = {
        {"a sound snapshot", [](Snapshot&) {}, QString()},
        {"a zero-length component",
         [](Snapshot& s) {
             s.components.insert(u"empty.bin"_s, {});
             ASSERT_TRUE(writeBytes(s.file(u"empty.bin"_s), {}));
             s.editReceipt([](QJsonObject&) {});
         },
         QString()},
        {"no receipt", [](Snapshot& s) { QFile::remove(s.file(u"receipt.json"_s)); },
         u"Update data receipt is unavailable"_s},
        {"a receipt of 16,385 bytes",
         [](Snapshot& s) {
             QByteArray bytes = compact(test::receiptOf(s.components, u"1.3.5"_s));
             bytes.insert(1, QByteArray(16385 - bytes.size(), ' '));
             ASSERT_TRUE(writeBytes(s.file(u"receipt.json"_s), bytes));
         },
         u"Update data receipt is unavailable"_s},
        {"a receipt of another version",
         [](Snapshot& s) { s.editReceipt([](QJsonObject& r) { r.insert(u"installedVersion"_s, u"1.3.4"_s); }); },
         u"Update data receipt identity is invalid"_s},
        {"schema version as text",
         [](Snapshot& s) { s.editReceipt([](QJsonObject& r) { r.insert(u"schemaVersion"_s, u"1"_s); }); },
         u"Update data receipt identity is invalid"_s},
        {"no components",
         [](Snapshot& s) { s.editReceipt([](QJsonObject& r) { r.insert(u"components"_s, QJsonObject()); }); },
         u"Update data receipt identity is invalid"_s},
        {"33 components",
         [](Snapshot& s) {
             s.editReceipt([](QJsonObject& r) {
                 for (int i = 0; i < 28; ++i)
                     setComponent(r, u"extra-%1"_s.arg(i), QJsonObject());
             });
         },
         u"Update data receipt identity is invalid"_s},
        {"a hidden extra file", [](Snapshot& s) { ASSERT_TRUE(writeBytes(s.file(u".extra"_s), "x")); },
         u"Update snapshot contains unexpected files"_s},
        {"an extra folder", [](Snapshot& s) { QDir().mkpath(s.file(u"more"_s)); },
         u"Update snapshot contains unexpected files"_s},
        {"a listed file that is missing",
         [](Snapshot& s) { ASSERT_TRUE(QFile::rename(s.file(u"qt-settings.bin"_s), s.file(u"zz-other.bin"_s))); },
         u"Update snapshot component is unavailable or changed"_s},
        {"an upper-case component name",
         [](Snapshot& s) {
             ASSERT_TRUE(QFile::rename(s.file(u"qt-settings.bin"_s), s.file(u"Qt-settings.bin"_s)));
             s.components.insert(u"Qt-settings.bin"_s, s.components.take(u"qt-settings.bin"_s));
             s.editReceipt([](QJsonObject&) {});
         },
         u"Update snapshot component is invalid"_s},
        {"a component entry that is not an object",
         [](Snapshot& s) { s.editReceipt([](QJsonObject& r) { setComponent(r, u"qt-settings.bin"_s, 9); }); },
         u"Update snapshot component is invalid"_s},
        {"a fractional size", componentLimit(8.5, goodDigest), u"Update snapshot component limits are invalid"_s},
        {"a negative size", componentLimit(-1, goodDigest), u"Update snapshot component limits are invalid"_s},
        {"a size above 64 MiB", componentLimit(67108865.0, goodDigest),
         u"Update snapshot component limits are invalid"_s},
        {"a digest with a line feed", componentLimit(9, goodDigest + u'\n'),
         u"Update snapshot component limits are invalid"_s},
        {"sizes adding up past 64 MiB", componentLimit(67108864.0, goodDigest),
         u"Update snapshot exceeds its data limit"_s},
        {"one byte appended",
         [](Snapshot& s) {
             ASSERT_TRUE(writeBytes(s.file(u"qt-settings.bin"_s), QByteArray::fromHex("00000001000000000000")));
         },
         u"Update snapshot component is unavailable or changed"_s},
        {"a component replaced by a link",
         [](Snapshot& s) {
             ASSERT_TRUE(QFile::rename(s.file(u"qt-settings.bin"_s), s.root + u"/qt-settings.bin"_s));
             ASSERT_TRUE(QFile::link(s.root + u"/qt-settings.bin"_s, s.file(u"qt-settings.bin"_s)));
         },
         u"Update snapshot component is unavailable or changed"_s},
        {"one byte changed, same length",
         [](Snapshot& s) {
             ASSERT_TRUE(writeBytes(s.file(u"qt-settings.bin"_s), QByteArray::fromHex("000000010000000001")));
         },
         u"Update snapshot component hash differs"_s},
        {"source locations with a relative event file",
         [](Snapshot& s) { s.editLocations([](QJsonObject& l) { l.insert(u"eventRecovery"_s, u"event.json"_s); }); },
         u"Update source location is invalid"_s},
        {"source locations with a dot component",
         [](Snapshot& s) {
             s.editLocations([](QJsonObject& l) { l.insert(u"sessionHistory"_s, u"/a/./session-history"_s); });
         },
         u"Update source location is invalid"_s},
        {"source locations of schema 2",
         [](Snapshot& s) { s.editLocations([](QJsonObject& l) { l.insert(u"schemaVersion"_s, 2); }); },
         u"Update source locations schema is invalid"_s},
        {"source locations without a settings identity",
         [](Snapshot& s) { s.editLocations([](QJsonObject& l) { l.remove(u"qtSettings"_s); }); },
         u"Update settings backend identity is invalid"_s},
        {"a settings format of 2",
         [](Snapshot& s) {
             s.editLocations([](QJsonObject& l) {
                 QJsonObject backend = l.value(u"qtSettings"_s).toObject();
                 backend.insert(u"format"_s, 2);
                 l.insert(u"qtSettings"_s, backend);
             });
         },
         u"Update settings backend type is unsupported"_s},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Snapshot s;
        s.path = test::writeSnapshot(s.root, s.components, u"1.3.5"_s);
        ASSERT_FALSE(s.path.isEmpty());
        c.arrange(s);
        QString message = u"stale"_s;
        EXPECT_EQ(fenkValidateUpdateDataSnapshot(s.path, u"1.3.5"_s, &message), c.message.isEmpty());
        EXPECT_EQ(message, c.message);
    }
}

TEST(UpdateDataSnapshot, TheFolderMustBeNamedAsItIs)
{
    Snapshot s;
    s.path = test::writeSnapshot(s.root, s.components, u"1.3.5"_s);
    const QString link = s.root + u"/snapshot-link"_s;
    ASSERT_TRUE(QFile::link(s.path, link));
    for (const QString& path : {s.path + u'/', link, QString(), s.root + u"/update-data-snapshots/prepared-none"_s}) {
        QString message;
        EXPECT_FALSE(fenkValidateUpdateDataSnapshot(path, u"1.3.5"_s, &message)) << path.toStdString();
        EXPECT_EQ(message, u"Update data snapshot path is invalid"_s) << path.toStdString();
    }
    EXPECT_TRUE(fenkValidateUpdateDataSnapshot(s.path, u"1.3.5"_s));
}

} // namespace
} // namespace fenk::qtquick
