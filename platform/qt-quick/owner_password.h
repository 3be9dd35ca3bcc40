#pragma once

#include <QString>

namespace fenk::qtquick {

// The owner password that guards the session history view. It is stored
// only as a libsodium Argon2id string; an older store may still hold the
// lower-case SHA-256 hex digest of the password, which is accepted once and
// then replaced. GUI thread only (each hash costs the interactive limits'
// memory and time).

// The Argon2id string of `password` (interactive limits, fresh salt), or an
// empty string when the password is empty or hashing failed.
QString fenkOwnerPasswordHash(const QString& password);

struct FenkOwnerPasswordCheck {
    bool matches = false;
    // The stored record is an older form and must be replaced by
    // fenkOwnerPasswordHash(password) now that the password is known.
    bool upgrade = false;
};

// Checks `password` against a non-empty stored record: an Argon2id string is
// verified by libsodium; a legacy digest is compared in constant time. An
// empty password never matches. A record of neither form matches nothing.
FenkOwnerPasswordCheck fenkCheckOwnerPassword(const QString& stored, const QString& password);

} // namespace fenk::qtquick
