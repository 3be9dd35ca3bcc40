// The start-up gate of an unfinished update repair against real records in
// a temporary data root: every kind of record that blocks, with its notice.
#include "platform/qt-quick/update_repair_gate.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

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

} // namespace
