#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstddef>

namespace fenk::qtquick {

// DJ profile passwords and the protected store that keeps their records,
// "profile-security.fenk". The store is an envelope around an inner document
// {"schema": "fenk-profile-security-v1", "version": 1, "profiles": {id ->
// password record}}; it is enciphered and authenticated with a key derived
// from the machine id and the home folder, so a store copied to another
// machine or account does not open and a copied settings store carries no
// password material. Every function here runs on the GUI thread; none logs.

// The fixed texts mixed into the store key. Changing any of them makes
// every existing store unreadable; the former identifier is needed only to
// open stores written before the current identity.
inline constexpr char kProfileSecurityKeyLabel[] = "fenk profile security store v2\n";
inline constexpr char kProfileSecurityApplicationId[] = "digital.ostrand.fenkqt";
inline constexpr char kProfileSecurityFormerApplicationId[] = "foundry.dunmere.fenk.operator";
static_assert(sizeof(kProfileSecurityKeyLabel) - 1 == 31, "the key label is 31 bytes");
static_assert(sizeof(kProfileSecurityApplicationId) - 1 == 22, "the current identifier is 22 bytes");
static_assert(sizeof(kProfileSecurityFormerApplicationId) - 1 == 29, "the former identifier is 29 bytes");

inline constexpr char kProfileSecuritySchema[] = "fenk-profile-security-v1";
inline constexpr char kProfileSecurityEnvelopeSchema[] = "fenk-profile-security-envelope-v2";
inline constexpr char kProfileSecurityFormerEnvelopeSchema[] = "fenk-profile-security-envelope-v1";
inline constexpr char kProfileSecurityCipher[] = "xor-sha256-v1";

// Larger files are not read at all: the store holds a few records.
inline constexpr std::size_t kProfileSecurityStoreMaximumBytes = 1048576;

// Record algorithms. New records are Argon2id strings; the two SHA-256 forms
// are only ever verified, never written.
inline constexpr char kProfilePasswordArgon2id[] = "argon2id";
inline constexpr char kProfilePasswordSaltedSha256[] = "salted-sha256-v1";
inline constexpr char kProfilePasswordLegacySha256[] = "legacy-sha256";
// The record of a profile whose stored password hash could not be read: the
// profile stays protected and no password opens it until one is set again.
inline constexpr char kProfilePasswordUnusable[] = "unusable-legacy-hash";

// A new record for `password`: {"algorithm": "argon2id", "hash": the libsodium
// Argon2id string (interactive limits, fresh salt)}; an empty object for an
// empty password (no protection) or when hashing fails.
QJsonObject profilePasswordRecord(const QString& password);

// Whether `profiles`[id] of the store document is a non-empty object.
bool profilePasswordProtected(const QJsonObject& store, const QString& profileId);

// Whether `password` opens the profile object's record in the store. A
// profile without a record accepts any password; a record accepts nothing
// when the password is empty or its algorithm is unknown. The salted form's
// iteration count is clamped to 1..250000 (missing: 50000). Comparisons of
// digests take constant time.
bool profilePasswordMatches(const QJsonObject& store, const QJsonObject& profile, const QString& password);

// The version 2 envelope of an inner document, with the current key.
QJsonObject profileSecurityEnvelope(const QJsonObject& inner);

// Verifies and opens an envelope of either version; the empty object and
// `opened` false on any failure (`opened` may be null).
QJsonObject profileSecurityPayloadFromEnvelope(const QJsonObject& envelope, bool* opened);

// A store file as its readers see it: nothing (no regular file at the path,
// or a symbolic link there, counts as none), a file that cannot be opened,
// one that is not an envelope that opens (larger than the cap, not a JSON
// object, any envelope check failing), or the opened inner document.
struct FenkProfileSecurityFile {
    enum class State { Missing, CannotOpen, Unreadable, Opened };
    State state = State::Missing;
    // The file's own JSON object (Unreadable after parsing, Opened).
    QJsonObject envelope;
    // The inner document (Opened).
    QJsonObject inner;
    // The envelope is of the former identity and must be written again.
    bool formerEnvelope = false;
};

// Reads the file at `path` without following a link, without waiting on a
// FIFO put in its place, and never more than the cap.
FenkProfileSecurityFile readProfileSecurityStoreFile(const QString& path);

// Writes `envelope` in `format` to `path` through an atomic save file in the
// path's folder (which must exist). False when any step fails; the old file
// then stays as it was.
bool writeProfileSecurityStoreFile(const QString& path, const QJsonObject& envelope, QJsonDocument::JsonFormat format);

} // namespace fenk::qtquick
