#include "platform/qt-quick/profile_items_settings.h"
#include "platform/qt-quick/profile_security.h"
#include "platform/qt-quick/startup_diagnostics.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/profile_security_reference.h"
#include "platform/qt-quick/tests/settings_store_isolation.h"
#include "platform/qt-quick/tests/settings_test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Profile passwords and the profile security store: envelopes checked
// against a second construction written here with Qt's own hash and HMAC,
// password records against digests computed here, and the start-up load,
// the lock and the saves against real store files and settings stores.

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::json;
using test::store;
using test::Stored;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

using test::compact;
using test::innerDocument;
using test::referenceEnvelope;
using test::referenceKey;
using test::referencePlaintext;
using test::referenceXor;

QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// SHA-256(salt ‖ P), then n − 1 rounds of SHA-256(d ‖ salt ‖ P).
QString referenceSaltedDigest(const QByteArray& password, const QByteArray& salt, int rounds)
{
    QByteArray d = QCryptographicHash::hash(salt + password, QCryptographicHash::Sha256);
    for (int i = 1; i < rounds; ++i)
        d = QCryptographicHash::hash(d + salt + password, QCryptographicHash::Sha256);
    return QString::fromLatin1(d.toHex());
}

// Never opens a FIFO, which would wait for a writer.
QByteArray readAll(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return QByteArray();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QString storePath()
{
    return fenkProfileSecurityStorePath(QString());
}

// ---- Envelopes

TEST(ProfileSecurityEnvelope, WhatIsWrittenIsTheDescribedConstruction)
{
    const QJsonObject inner = innerDocument(json(R"({"p1":{"algorithm":"legacy-sha256","hash":"ab"}})"));
    const QJsonObject envelope = profileSecurityEnvelope(inner);
    ASSERT_EQ(envelope.keys(), (QStringList{u"cipher"_s, u"mac"_s, u"payload"_s, u"schema"_s}));
    EXPECT_EQ(envelope.value(u"schema"_s), u"fenk-profile-security-envelope-v2"_s);
    const QByteArray ciphertext = QByteArray::fromBase64(envelope.value(u"payload"_s).toString().toLatin1());
    const QByteArray key = referenceKey(QDir::homePath(), false);
    EXPECT_EQ(referenceXor(ciphertext, key), compact(inner)) << "the plaintext is the compact inner document";
    EXPECT_EQ(envelope.value(u"mac"_s).toString().toLatin1(),
              QMessageAuthenticationCode::hash(ciphertext, key, QCryptographicHash::Sha256).toHex())
        << "the MAC is over the ciphertext, in lower-case hex";
    EXPECT_EQ(envelope, referenceEnvelope(compact(inner), "fenk-profile-security-envelope-v2", false));
}

TEST(ProfileSecurityEnvelope, OnlyAnIntactEnvelopeOfEitherVersionOpens)
{
    const QJsonObject inner = innerDocument(json(R"({"p1":{"algorithm":"legacy-sha256","hash":"ab"}})"));
    const QJsonObject good = profileSecurityEnvelope(inner);
    const auto with = [&](const char* member, const QJsonValue& value) {
        QJsonObject changed = good;
        changed.insert(QLatin1String(member), value);
        return changed;
    };
    QByteArray flipped = QByteArray::fromBase64(good.value(u"payload"_s).toString().toLatin1());
    flipped[5] = char(flipped[5] ^ 0x01);
    const QString mac = good.value(u"mac"_s).toString();
    struct Case {
        const char* name;
        QJsonObject envelope;
        bool opens;
    };
    const Case kCases[] = {
        {"the written envelope opens", good, true},
        {"a MAC in upper-case hex opens", with("mac", mac.toUpper()), true},
        {"a former envelope opens with the former key",
         referenceEnvelope(compact(inner), "fenk-profile-security-envelope-v1", true), true},
        {"another cipher", with("cipher", u"xor-sha256-v2"_s), false},
        {"an empty payload", with("payload", u""_s), false},
        {"an empty MAC", with("mac", u""_s), false},
        {"a MAC one byte short", with("mac", mac.left(mac.size() - 2)), false},
        {"a MAC one byte long", with("mac", mac + u"00"_s), false},
        {"a MAC that is not hex", with("mac", mac.left(mac.size() - 1) + u"g"_s), false},
        {"one payload byte flipped", with("payload", QString::fromLatin1(flipped.toBase64())), false},
        {"a payload that is not Base64", with("payload", u"@@@@"_s), false},
        {"another schema", with("schema", u"fenk-profile-security-envelope-v3"_s), false},
        {"the current envelope named as the former one", with("schema", u"fenk-profile-security-envelope-v1"_s),
         false},
        {"the former key under the current name",
         referenceEnvelope(compact(inner), "fenk-profile-security-envelope-v2", true), false},
        {"a store of another home",
         referenceEnvelope(compact(inner), "fenk-profile-security-envelope-v2", false, u"/home/elsewhere"_s), false},
        {"a plaintext that is not JSON", referenceEnvelope("{not json", "fenk-profile-security-envelope-v2", false),
         false},
        {"a plaintext of another schema",
         referenceEnvelope(R"({"schema":"fenk-profile-security-v2","profiles":{}})",
                           "fenk-profile-security-envelope-v2", false),
         false},
        {"a plaintext that is an array", referenceEnvelope("[1]", "fenk-profile-security-envelope-v2", false), false},
    };
    for (const Case& row : kCases) {
        bool opened = !row.opens;
        const QJsonObject payload = profileSecurityPayloadFromEnvelope(row.envelope, &opened);
        EXPECT_EQ(opened, row.opens) << row.name;
        EXPECT_EQ(payload, row.opens ? inner : QJsonObject()) << row.name;
    }
}

// ---- Password records

TEST(ProfilePasswords, ARecordOpensForItsPasswordOnly)
{
    const QByteArray salt = "0123456789abcdef";
    const QString salt64 = QString::fromLatin1(salt.toBase64());
    const auto salted = [&](const QJsonValue& iterations, int rounds, bool upper = false) {
        QJsonObject record{{u"algorithm"_s, u"salted-sha256-v1"_s},
                           {u"salt"_s, salt64},
                           {u"hash"_s, upper ? referenceSaltedDigest("secret", salt, rounds).toUpper()
                                             : referenceSaltedDigest("secret", salt, rounds)}};
        if (!iterations.isUndefined())
            record.insert(u"iterations"_s, iterations);
        return record;
    };
    const QJsonObject argon = profilePasswordRecord(u"secret"_s);
    ASSERT_EQ(argon.value(u"algorithm"_s), u"argon2id"_s);
    ASSERT_TRUE(argon.value(u"hash"_s).toString().startsWith(u"$argon2id$"_s));
    const QString legacy = QString::fromLatin1(sha256Hex("secret"));
    struct Case {
        const char* name;
        QJsonValue record;
        const char* password;
        bool matches;
    };
    const Case kCases[] = {
        {"no record accepts any password", QJsonValue(), "anything", true},
        {"no record accepts the empty password", QJsonValue(), "", true},
        {"a record that is no object protects nothing", u"text"_s, "", true},
        {"a new record opens for its password", argon, "secret", true},
        {"a new record refuses another", argon, "Secret", false},
        {"a new record refuses the empty password", argon, "", false},
        {"a legacy record opens", QJsonObject{{u"algorithm"_s, u"legacy-sha256"_s}, {u"hash"_s, legacy}}, "secret", true},
        {"a legacy record in upper-case hex opens",
         QJsonObject{{u"algorithm"_s, u"legacy-sha256"_s}, {u"hash"_s, legacy.toUpper()}}, "secret", true},
        {"a legacy record refuses another", QJsonObject{{u"algorithm"_s, u"legacy-sha256"_s}, {u"hash"_s, legacy}},
         "secrets", false},
        {"a legacy record with an empty hash never opens",
         QJsonObject{{u"algorithm"_s, u"legacy-sha256"_s}, {u"hash"_s, u""_s}}, "", false},
        {"a salted record without a count uses 50000", salted(QJsonValue(QJsonValue::Undefined), 50000), "secret",
         true},
        {"a salted record of 3 rounds", salted(3, 3), "secret", true},
        {"a count of 0 uses one digest", salted(0, 1), "secret", true},
        {"a negative count uses one digest", salted(-7, 1), "secret", true},
        {"a count over 250000 uses 250000", salted(900000, 250000), "secret", true},
        {"a count that is no integer uses 50000", salted(2.5, 50000), "secret", true},
        {"a salted hash in upper-case hex opens", salted(3, 3, true), "secret", true},
        {"a salted record refuses another", salted(3, 3), "secreT", false},
        {"a salted record refuses the empty password", salted(3, 3), "", false},
        {"a salted record without salt never opens",
         QJsonObject{{u"algorithm"_s, u"salted-sha256-v1"_s}, {u"iterations"_s, 1}, {u"hash"_s, legacy}}, "secret",
         false},
        {"an unknown algorithm never opens", QJsonObject{{u"algorithm"_s, u"md5"_s}, {u"hash"_s, legacy}}, "secret",
         false},
        {"a record of an unreadable stored hash never opens",
         QJsonObject{{u"algorithm"_s, u"unusable-legacy-hash"_s}}, "secret", false},
        {"an Argon2id text that is cut never opens",
         QJsonObject{{u"algorithm"_s, u"argon2id"_s}, {u"hash"_s, argon.value(u"hash"_s).toString().left(40)}},
         "secret", false},
    };
    const QJsonObject profile{{u"id"_s, u"p1"_s}, {u"name"_s, u"Mine"_s}};
    for (const Case& row : kCases) {
        QJsonObject profiles{{u"other"_s, argon}};
        if (!row.record.isUndefined())
            profiles.insert(u"p1"_s, row.record);
        const QJsonObject storeDocument = innerDocument(profiles);
        EXPECT_EQ(profilePasswordMatches(storeDocument, profile, QString::fromUtf8(row.password)), row.matches)
            << row.name;
        EXPECT_EQ(profilePasswordProtected(storeDocument, u"p1"_s), row.record.isObject()) << row.name;
    }
    EXPECT_FALSE(profilePasswordProtected(innerDocument(QJsonObject{{u""_s, argon}}), QString()))
        << "an empty id is never protected";
}

TEST(ProfilePasswords, NewRecordsAreSaltedAnewAndTheEmptyPasswordHasNone)
{
    const QJsonObject first = profilePasswordRecord(u"secret"_s);
    const QJsonObject second = profilePasswordRecord(u"secret"_s);
    EXPECT_NE(first.value(u"hash"_s), second.value(u"hash"_s));
    EXPECT_EQ(first.keys(), (QStringList{u"algorithm"_s, u"hash"_s}));
    EXPECT_TRUE(profilePasswordRecord(QString()).isEmpty());
    const QJsonObject storeDocument = innerDocument(QJsonObject{{u"a"_s, first}, {u"b"_s, second}});
    EXPECT_TRUE(profilePasswordMatches(storeDocument, QJsonObject{{u"id"_s, u"b"_s}}, u"secret"_s));
}

// ---- The start-up load, against real files

struct LoadCase {
    const char* name;
    Stored stored;
    // Puts files at the store path before the start.
    std::function<void(const QString& path)> prepare;
    const char* lockMessage; // nullptr: not locked
    // The profiles of the store file while the state runs; null when the
    // file must be what `prepare` left, byte for byte.
    std::optional<QJsonObject> written;
};

QByteArray itemsWith(const QByteArray& extra)
{
    return QByteArray(R"([{"id":"p1","name":"One","settings":{})") + extra + "}]";
}

TEST(ProfileSecurityStore, TheStartUpLoadOpensCreatesOrLocks)
{
    const char* missing =
        "Profile security store is missing. Fenk cannot load profiles until profile-security.fenk is restored.";
    const char* unreadable =
        "Profile security store is unreadable. Fenk cannot load profiles until profile-security.fenk is restored.";
    const QJsonObject recordA{{u"algorithm"_s, u"legacy-sha256"_s}, {u"hash"_s, QString(64, u'a')}};
    const QString upperHash = QString::fromLatin1(sha256Hex("pw")).toUpper();
    const QJsonObject legacyPw{{u"algorithm"_s, u"legacy-sha256"_s}, {u"hash"_s, upperHash.toLower()}};
    const auto envelopeFile = [](const QJsonObject& envelope, qsizetype padTo = 0) {
        return [envelope, padTo](const QString& path) {
            QByteArray bytes = QJsonDocument(envelope).toJson();
            if (padTo > 0)
                bytes.append(QByteArray(padTo - bytes.size(), ' '));
            writeAll(path, bytes);
        };
    };
    const auto current = [&](const QJsonObject& profiles) { return profileSecurityEnvelope(innerDocument(profiles)); };
    const Stored initialisedWithProfiles{{"profiles/securityStoreInitialized", true},
                                         {"profiles/items", itemsWith("")}};
    const LoadCase kCases[] = {
        {"a first start creates the store", {}, nullptr, nullptr, QJsonObject()},
        {"no store while marked initialised but no profiles: created silently",
         {{"profiles/securityStoreInitialized", true}}, nullptr, nullptr, QJsonObject()},
        {"no store after initialisation with stored profiles locks", initialisedWithProfiles, nullptr, missing,
         std::nullopt},
        {"a first start hands the stored list's hash to the new store",
         {{"profiles/items", itemsWith(R"(,"passwordHash":")" + upperHash.toLatin1() + "\"")}}, nullptr, nullptr,
         QJsonObject{{u"p1"_s, legacyPw}}},
        {"a link at the path counts as missing", initialisedWithProfiles,
         [&](const QString& path) {
             envelopeFile(current({}))(path + u".real"_s);
             ASSERT_TRUE(QFile::link(path + u".real"_s, path));
         },
         missing, std::nullopt},
        {"a FIFO at the path counts as missing and is not waited on", initialisedWithProfiles,
         [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, missing,
         std::nullopt},
        {"a damaged store is unreadable", initialisedWithProfiles,
         [](const QString& path) { writeAll(path, "{\"schema\":\"fenk-profile-security-envelope-v2\",\"cip"); },
         unreadable, std::nullopt},
        {"a store that is no JSON object is unreadable", {}, [](const QString& path) { writeAll(path, "[1,2]"); },
         unreadable, std::nullopt},
        {"a store of exactly 1 MiB is read whole", {}, envelopeFile(current({{u"p1"_s, recordA}}), 1048576), nullptr,
         std::nullopt},
        {"a store one byte over 1 MiB is unreadable", {}, envelopeFile(current({{u"p1"_s, recordA}}), 1048577),
         unreadable, std::nullopt},
        {"a store moved from another account is unreadable", {},
         envelopeFile(referenceEnvelope(compact(innerDocument({})), "fenk-profile-security-envelope-v2", false,
                                        u"/home/elsewhere"_s)),
         unreadable, std::nullopt},
        {"a former envelope is rewritten as the current one", {},
         envelopeFile(referenceEnvelope(compact(innerDocument({{u"p1"_s, recordA}})),
                                        "fenk-profile-security-envelope-v1", true)),
         nullptr, QJsonObject{{u"p1"_s, recordA}}},
        {"a stored hash for a profile the store protects is ignored",
         {{"profiles/items", itemsWith(R"(,"passwordHash":")" + upperHash.toLatin1() + "\"")}},
         envelopeFile(current({{u"p1"_s, recordA}})), nullptr, std::nullopt},
        {"a stored hash for a new profile is added and the store rewritten",
         {{"profiles/items", itemsWith(R"(,"passwordHash":")" + upperHash.toLatin1() + "\"")}},
         envelopeFile(current({{u"p9"_s, recordA}})), nullptr, QJsonObject{{u"p9"_s, recordA}, {u"p1"_s, legacyPw}}},
    };
    for (const LoadCase& row : kCases) {
        FreshSettingsStore fresh;
        store(row.stored);
        const QString path = storePath();
        if (row.prepare)
            row.prepare(path);
        const QByteArray before = readAll(path);
        const QFileInfo beforeInfo(path);
        const QByteArray itemsBefore = QSettings().value(u"profiles/items"_s).toByteArray();
        auto state = std::make_unique<State>();
        const bool locked = row.lockMessage != nullptr;
        EXPECT_EQ(state->profileSecurityLocked(), locked) << row.name;
        EXPECT_EQ(state->profileSecurityStatus(), locked ? QString::fromLatin1(row.lockMessage) : QString())
            << row.name;
        EXPECT_EQ(state->startupProfileSelectionRequired(), locked || state->showProfileChooserAtStartup())
            << row.name;
        if (locked) {
            EXPECT_EQ(Access::status(*state).status, QString::fromLatin1(row.lockMessage)) << row.name;
            EXPECT_TRUE(Access::profiles(*state).storedDJProfiles.isEmpty()) << row.name;
            EXPECT_EQ(state->selectedDJProfileId(), u"default"_s) << row.name;
        }
        if (row.written) {
            const FenkProfileSecurityFile file = readProfileSecurityStoreFile(path);
            ASSERT_EQ(file.state, FenkProfileSecurityFile::State::Opened) << row.name;
            EXPECT_FALSE(file.formerEnvelope) << row.name;
            EXPECT_EQ(file.inner, innerDocument(*row.written)) << row.name;
        } else {
            EXPECT_EQ(readAll(path), before) << row.name;
            EXPECT_EQ(QFileInfo(path).isSymLink(), beforeInfo.isSymLink()) << row.name;
            EXPECT_EQ(QFileInfo::exists(path), beforeInfo.exists() || beforeInfo.isSymLink()) << row.name;
        }
        state.reset();
        if (locked) {
            // The closing save wrote every other group but none of this.
            EXPECT_EQ(readAll(path), before) << row.name;
            EXPECT_EQ(QFileInfo::exists(path), beforeInfo.exists() || beforeInfo.isSymLink()) << row.name;
            QSettings settings;
            EXPECT_EQ(settings.value(u"profiles/items"_s).toByteArray(), itemsBefore) << row.name;
            EXPECT_FALSE(settings.contains(u"profiles/selectedId"_s)) << row.name;
            EXPECT_TRUE(settings.contains(u"remote/port"_s)) << row.name << ": the save ran";
        }
    }
}

TEST(ProfileSecurityStore, AStoreThatCannotBeCreatedLocks)
{
    // The store lives beside the portable document, whose folder here is a file.
    QTemporaryDir folder;
    writeAll(folder.filePath(u"not-a-folder"_s), "x");
    const QByteArray previous = qgetenv("FENK_PORTABLE_SETTINGS_PATH");
    qputenv("FENK_PORTABLE_SETTINGS_PATH", QFile::encodeName(folder.filePath(u"not-a-folder/fenk.json"_s)));
    {
        State state;
        EXPECT_TRUE(state.profileSecurityLocked());
        EXPECT_EQ(state.profileSecurityStatus(),
                  u"Profile security store could not be created. Fenk cannot load profiles."_s);
        EXPECT_TRUE(state.startupProfileSelectionRequired());
        EXPECT_FALSE(state.saveProfileSecurityStore());
    }
    qputenv("FENK_PORTABLE_SETTINGS_PATH", previous);
    EXPECT_FALSE(QSettings().contains(u"profiles/securityStoreInitialized"_s)) << "no marker without a store";
}

// ---- Stored hashes leave the settings store for the security store

// grep's exit code for the stored list's member over the whole settings
// file: the INI form escapes the JSON quotes. (The session history's own
// "admin/passwordHash" key is another setting, matched by neither form.)
int grepMember()
{
    QProcess grep;
    grep.start(u"grep"_s, {u"-c"_s, u"-F"_s, u"\\\"passwordHash\\\""_s, test::storeFileName()});
    return grep.waitForFinished(10000) ? grep.exitCode() : -1;
}

TEST(ProfileSecurityStore, AStoredHashBecomesARecordAndLeavesTheSettingsFile)
{
    const QString upperHash = QString::fromLatin1(sha256Hex("pw")).toUpper();
    struct Case {
        const char* name;
        QByteArray hashMember;
        const char* opensWith; // nullptr: nothing opens it
        QJsonObject record;
    };
    const Case kCases[] = {
        {"64 upper-case digits become a legacy record", R"(,"passwordHash":")" + upperHash.toLatin1() + "\"", "pw",
         QJsonObject{{u"algorithm"_s, u"legacy-sha256"_s}, {u"hash"_s, upperHash.toLower()}}},
        {"a hash of another form keeps the profile locked", R"(,"passwordHash":"5f4dcc3b5aa765d61d83")", nullptr,
         QJsonObject{{u"algorithm"_s, u"unusable-legacy-hash"_s}}},
        {"a hash that is no text keeps the profile locked", R"(,"passwordHash":12345)", nullptr,
         QJsonObject{{u"algorithm"_s, u"unusable-legacy-hash"_s}}},
    };
    const QJsonObject profile{{u"id"_s, u"p1"_s}};
    for (const Case& row : kCases) {
        FreshSettingsStore fresh;
        store({{"profiles/securityStoreInitialized", true}, {"profiles/items", itemsWith(row.hashMember)}});
        ASSERT_EQ(grepMember(), 0) << row.name << ": grep finds the member as the list holds it";
        writeAll(storePath(), QJsonDocument(profileSecurityEnvelope(innerDocument({}))).toJson());
        for (int start = 1; start <= 2; ++start) {
            State state;
            ASSERT_FALSE(state.profileSecurityLocked()) << row.name;
            EXPECT_TRUE(state.profilePasswordProtected(u"p1"_s)) << row.name << ", start " << start;
            EXPECT_FALSE(state.profilePasswordMatches(profile, QString())) << row.name;
            EXPECT_FALSE(state.profilePasswordMatches(profile, u"5f4dcc3b5aa765d61d83"_s)) << row.name;
            if (row.opensWith != nullptr) {
                EXPECT_TRUE(state.profilePasswordMatches(profile, QString::fromLatin1(row.opensWith))) << row.name;
            }
            ASSERT_EQ(Access::profiles(state).storedDJProfiles.size(), 1) << row.name;
            EXPECT_FALSE(Access::profiles(state).storedDJProfiles.at(0).toObject().contains(u"passwordHash"_s))
                << row.name;
        }
        const FenkProfileSecurityFile file = readProfileSecurityStoreFile(storePath());
        ASSERT_EQ(file.state, FenkProfileSecurityFile::State::Opened) << row.name;
        EXPECT_EQ(file.inner.value(u"profiles"_s).toObject().value(u"p1"_s).toObject(), row.record) << row.name;
        EXPECT_TRUE(readAll(test::storeFileName()).contains("p1")) << row.name << ": the profile is still stored";
        EXPECT_EQ(grepMember(), 1) << row.name << ": grep finds the member no more";
    }
}

TEST(ProfileSecurityStore, TheListTheSelectionAndTheRecordsComeBackAtTheNextStart)
{
    const QJsonArray profiles{QJsonObject{{u"id"_s, u"p1"_s}, {u"name"_s, u"Friday"_s}, {u"settings"_s, QJsonObject{}}},
                              QJsonObject{{u"id"_s, u"p2"_s}, {u"name"_s, u"Sunday"_s}, {u"settings"_s, QJsonObject{}}}};
    const QJsonObject repositories{{u"main-room"_s, QJsonObject{{u"singers"_s, QJsonArray{}}}}};
    const QJsonObject record = profilePasswordRecord(u"pw"_s);
    {
        State state;
        ASSERT_FALSE(state.profileSecurityLocked());
        Access::profiles(state).storedDJProfiles = profiles;
        Access::profiles(state).securityStore.insert(u"profiles"_s, QJsonObject{{u"p2"_s, record}});
        FenkProfileState& written = Access::profiles(state);
        written.selectedDJProfileId = u"p2"_s;
        written.selectedDJVenueId = u"v7"_s;
        written.activeDJVenueName = u"Main Room"_s;
        written.sharedDJVenueRepositories = repositories;
        ASSERT_TRUE(state.persistQtSettings(true));
    }
    State state;
    EXPECT_FALSE(state.profileSecurityLocked());
    EXPECT_EQ(Access::profiles(state).storedDJProfiles, profiles);
    const FenkProfileState& read = Access::profiles(state);
    EXPECT_EQ(read.selectedDJProfileId, u"p2"_s);
    EXPECT_EQ(read.selectedDJVenueId, u"v7"_s);
    EXPECT_EQ(read.activeDJVenueName, u"Main Room"_s);
    EXPECT_EQ(read.sharedDJVenueRepositories, repositories);
    EXPECT_FALSE(state.profilePasswordProtected(u"p1"_s));
    EXPECT_TRUE(state.profilePasswordProtected(u"p2"_s));
    EXPECT_TRUE(state.profilePasswordMatches(profiles.at(1).toObject(), u"pw"_s));
    EXPECT_FALSE(state.profilePasswordMatches(profiles.at(1).toObject(), u"pW"_s));
}

// Each settings save saves the store: the same records leave the file as it
// is, and anything that differs, is gone or stands in its place as a link
// is written anew, so the file always holds the records in memory.
TEST(ProfileSecurityStore, ASaveRewritesTheFileOnlyWhenItDoesNotHoldTheRecords)
{
    State state;
    ASSERT_FALSE(state.profileSecurityLocked());
    const QString path = storePath();
    ASSERT_TRUE(state.saveProfileSecurityStore());
    const auto inode = [&] {
        struct stat status {};
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode) ? status.st_ino : 0;
    };
    const auto opens = [&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QJsonObject();
        bool opened = false;
        const QJsonObject inner = profileSecurityPayloadFromEnvelope(QJsonDocument::fromJson(file.readAll()).object(), &opened);
        return opened ? inner : QJsonObject();
    };
    struct Case {
        const char* name;
        std::function<void()> before;
        bool rewritten;
    };
    QTemporaryDir elsewhere;
    const Case cases[] = {
        {"the same records", [] {}, false},
        {"a new record", [&] {
             Access::profiles(state).securityStore.insert(u"profiles"_s,
                                                          QJsonObject{{u"p1"_s, profilePasswordRecord(u"pw"_s)}});
         }, true},
        {"the file deleted", [&] { QFile::remove(path); }, true},
        {"an equal file behind a link", [&] {
             const QString copy = elsewhere.filePath(u"copy.fenk"_s);
             ASSERT_TRUE(QFile::copy(path, copy));
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QFile::link(copy, path));
         }, true},
        {"a damaged file of the same size", [&] {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             const qint64 size = file.size();
             ASSERT_TRUE(file.seek(size / 2));
             ASSERT_TRUE(file.write("#"));
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ino_t before = inode();
        // Held open, the old file keeps its inode number, so a file written
        // anew cannot be handed the same number by the file system.
        const int oldFile = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        ASSERT_GE(oldFile, 0);
        c.before();
        ASSERT_TRUE(state.saveProfileSecurityStore());
        EXPECT_NE(inode(), 0u) << "a regular file stands at the path";
        EXPECT_EQ(inode() != before, c.rewritten);
        ::close(oldFile);
        const QJsonObject held = opens();
        EXPECT_FALSE(held.isEmpty()) << "the file opens";
        EXPECT_EQ(held.value(u"profiles"_s).toObject(),
                  Access::profiles(state).securityStore.value(u"profiles"_s).toObject());
    }
}

// ---- The lock and the saves of another user's process

QStringList profileChild(const QString& config, const QString& home, bool asNobody, bool& ok)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, config);
    environment.insert(u"FENK_PORTABLE_SETTINGS_PATH"_s, config + u"/fenk.json"_s);
    environment.insert(u"HOME"_s, home);
    environment.insert(u"TMPDIR"_s, home);
    QStringList wrapper;
    if (asNobody)
        wrapper = {u"setpriv"_s, u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s};
    return test::runSettingsChild("profiles-save", ok, environment, wrapper);
}

bool canRunAsNobody()
{
    return geteuid() == 0 && !QStandardPaths::findExecutable(u"setpriv"_s).isEmpty();
}

TEST(ProfileSecurityStore, BlockedProfilesAreNotOverwrittenByTheStartUpSave)
{
    struct Case {
        const char* name;
        bool asNobody;
        // Makes the store unusable for the next start.
        std::function<void(const QString& path)> spoil;
        const char* status;
    };
    const Case kCases[] = {
        {"a damaged store", false,
         [](const QString& path) { writeAll(path, readAll(path).replace("\"mac\"", "\"mak\"")); },
         "Profile security store is unreadable. Fenk cannot load profiles until profile-security.fenk is restored."},
        {"a store only root may read, the program run as nobody", true,
         [](const QString& path) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0); },
         "Profile security store is unreadable. Fenk cannot load profiles until profile-security.fenk is restored."},
    };
    for (const Case& row : kCases) {
        if (row.asNobody && !canRunAsNobody()) {
            GTEST_SKIP() << "the row runs the program as nobody with setpriv, which needs root and setpriv";
        }
        QTemporaryDir root;
        const QString config = root.filePath(u"config"_s);
        const QString home = root.filePath(u"home"_s);
        ASSERT_TRUE(QDir().mkpath(config) && QDir().mkpath(home));
        const QString ini = config + u"/Ostrand Digital/Fenk Karaoke.conf"_s;
        const QString path = config + u"/profile-security.fenk"_s;
        {
            QSettings settings(ini, QSettings::IniFormat);
            settings.setValue(u"profiles/items"_s, itemsWith(""));
            settings.setValue(u"profiles/selectedId"_s, u"p1"_s);
            settings.setValue(u"profiles/activeVenueName"_s, u"Bar 9"_s);
        }
        bool ok = false;
        // A first start of the same user creates the store and the portable document.
        QStringList lines = profileChild(config, home, false, ok);
        ASSERT_TRUE(ok) << row.name;
        ASSERT_EQ(lines.value(0), u"locked=false"_s) << row.name;
        ASSERT_TRUE(QFileInfo::exists(config + u"/fenk.json"_s)) << row.name;
        if (row.asNobody)
            QProcess::execute(u"chmod"_s, {u"-R"_s, u"a+rwX"_s, root.path()});
        row.spoil(path);
        QSettings(ini, QSettings::IniFormat).remove(u"shortcuts/openSearch"_s);
        const QByteArray items = QSettings(ini, QSettings::IniFormat).value(u"profiles/items"_s).toByteArray();
        const QByteArray storeBytes = readAll(path);
        ASSERT_FALSE(storeBytes.isEmpty()) << row.name;
        ASSERT_TRUE(items.contains("p1")) << row.name;

        lines = profileChild(config, home, row.asNobody, ok);
        ASSERT_TRUE(ok) << row.name;
        EXPECT_EQ(lines, (QStringList{u"locked=true"_s, u"status="_s + QString::fromLatin1(row.status), u"stored=false"_s}))
            << row.name;
        QSettings after(ini, QSettings::IniFormat);
        EXPECT_EQ(after.value(u"shortcuts/openSearch"_s).toString(), u"Ctrl+Shift+K"_s) << row.name << ": the save ran";
        EXPECT_EQ(after.value(u"profiles/items"_s).toByteArray(), items) << row.name;
        EXPECT_EQ(after.value(u"profiles/selectedId"_s).toString(), u"p1"_s) << row.name;
        EXPECT_EQ(after.value(u"profiles/activeVenueName"_s).toString(), u"Bar 9"_s) << row.name;
        EXPECT_EQ(readAll(path), storeBytes) << row.name;
    }
}

TEST(ProfileSecurityStore, TheListLosesItsHashesOnlyOnceTheStoreHoldsTheirRecords)
{
    if (!canRunAsNobody())
        GTEST_SKIP() << "the test runs the program as nobody with setpriv, which needs root and setpriv";
    // The settings file may be written by anyone; the store's folder only by root.
    QTemporaryDir root;
    const QString config = root.filePath(u"config"_s);
    const QString secure = root.filePath(u"secure"_s);
    const QString home = root.filePath(u"home"_s);
    ASSERT_TRUE(QDir().mkpath(config + u"/Ostrand Digital"_s) && QDir().mkpath(secure) && QDir().mkpath(home));
    const QString ini = config + u"/Ostrand Digital/Fenk Karaoke.conf"_s;
    const QString path = secure + u"/profile-security.fenk"_s;
    writeAll(path, QJsonDocument(referenceEnvelope(compact(innerDocument({})), "fenk-profile-security-envelope-v2",
                                                   false, home))
                       .toJson());
    const QByteArray items = itemsWith(R"(,"passwordHash":")" + sha256Hex("pw") + "\"");
    {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(u"profiles/securityStoreInitialized"_s, true);
        settings.setValue(u"profiles/items"_s, items);
    }
    QProcess::execute(u"chmod"_s, {u"-R"_s, u"a+rwX"_s, config, home});
    ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(secure).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, config);
    environment.insert(u"FENK_PORTABLE_SETTINGS_PATH"_s, secure + u"/fenk.json"_s);
    environment.insert(u"HOME"_s, home);
    environment.insert(u"TMPDIR"_s, home);
    bool ok = false;
    const QStringList lines = test::runSettingsChild(
        "profiles-save", ok, environment, {u"setpriv"_s, u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s});
    ASSERT_TRUE(ok);
    EXPECT_EQ(lines.value(0), u"locked=false"_s) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.value(2), u"stored=false"_s) << "the store's folder cannot be written";
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value(u"shortcuts/openSearch"_s).toString(), u"Ctrl+Shift+K"_s);
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value(u"profiles/items"_s).toByteArray(), items)
        << "the hash stays where it was until its record is stored";

    // Once the store can be written, the record moves and the hash goes.
    const QStringList again = test::runSettingsChild("profiles-save", ok, environment);
    ASSERT_TRUE(ok);
    EXPECT_EQ(again.value(2), u"stored=true"_s);
    EXPECT_FALSE(QSettings(ini, QSettings::IniFormat).value(u"profiles/items"_s).toByteArray().contains("passwordHash"));
    const QJsonObject envelope = QJsonDocument::fromJson(readAll(path)).object();
    const QJsonObject inner = QJsonDocument::fromJson(referencePlaintext(envelope, home, false)).object();
    ASSERT_EQ(inner.value(u"schema"_s), u"fenk-profile-security-v1"_s);
    EXPECT_EQ(inner.value(u"profiles"_s).toObject().value(u"p1"_s).toObject(),
              (QJsonObject{{u"algorithm"_s, u"legacy-sha256"_s}, {u"hash"_s, QString::fromLatin1(sha256Hex("pw"))}}));
}

} // namespace
} // namespace fenk::qtquick
