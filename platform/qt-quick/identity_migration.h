#pragma once

#include <QString>

namespace fenk::qtquick::ostrand {

// Older installations kept their settings and files under the former
// organisation name; the current identity is "Ostrand Digital". Once per
// user, at start-up and before anything reads settings or data, both are
// copied over. The former program's data is never moved or changed, so it
// keeps working on its own copy.

inline constexpr const char* kCurrentOrganizationName = "Ostrand Digital";
inline constexpr const char* kCurrentOrganizationDomain = "ostrand.digital";
inline constexpr const char* kFormerOrganizationName = "Dunmere Digital Foundry";
// The receipt in the current settings store: true once the migration is done.
inline constexpr const char* kMigrationReceiptKey = "migration/ostrandIdentityV2";
// The most entries (files, folders, lock files) one former data root may hold.
inline constexpr int kMaximumLegacyEntries = 10000;

// GUI thread, before the application object exists. `isolated` runs that keep
// settings and data in folders of their own (smoke runs, manual update tests)
// only set the current identity. Otherwise, unless the receipt says it is
// done: reads the former settings, copies the three former data locations
// into the current ones that are still empty, adds the former settings keys
// the current store lacks, and writes the receipt; a second instance is kept
// out by a lock file beside the current settings file. True when the start
// may continue; otherwise `error` (when given) receives the one-sentence
// reason. On return the current identity is set.
bool migrateIdentity(const QString& formerDomain, bool isolated, QString* error);

// Copies one former data root into one new root through a staging folder
// beside the new root, published by rename: a new root that holds anything
// is left alone, every copied file is checked against the former one by
// size, modification time and SHA-256, and the former program's held ".lock"
// files keep the copy out while it runs. True also when there was nothing to
// do; otherwise `error` (when given) receives the reason and nothing is
// published.
bool copyLegacyData(const QString& legacyRoot, const QString& newRoot, QString* error);

// The option that asks for the identity migration mode.
inline constexpr const char* kMigrationModeOption = "--migrate-ostrand-identity";

// The identity migration mode, after a successful migrateIdentity: the
// profile security store in its default place, read as its own reader does
// (a regular file, not a link, at most 1 MiB), is rewritten atomically in
// the current envelope when it still has the former one; a current store is
// left untouched. Prints the current settings file on standard output and
// gives 0, or gives 2 when the store cannot be opened (no message), does not
// open as an envelope (a refusal on standard error) or cannot be rewritten.
int convertProfileSecurityStore();

} // namespace fenk::qtquick::ostrand
