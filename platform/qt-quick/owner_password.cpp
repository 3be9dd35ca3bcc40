#include "platform/qt-quick/owner_password.h"

#include "platform/qt-quick/workspace_settings.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <sodium.h>

#include <array>

namespace fenk::qtquick {

namespace {

static_assert(crypto_pwhash_STRBYTES == 128, "the stored-record check in workspace_settings.cpp assumes 128 bytes");

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Wipes the UTF-8 copy of the password when it goes out of scope.
struct PasswordBytes {
    QByteArray bytes;
    explicit PasswordBytes(const QString& password) : bytes(password.toUtf8()) {}
    ~PasswordBytes() { sodium_memzero(bytes.data(), static_cast<std::size_t>(bytes.size())); }
    PasswordBytes(const PasswordBytes&) = delete;
    PasswordBytes& operator=(const PasswordBytes&) = delete;
};

} // namespace

QString fenkOwnerPasswordHash(const QString& password)
{
    if (password.isEmpty() || !sodiumReady())
        return QString();
    const PasswordBytes typed(password);
    std::array<char, crypto_pwhash_STRBYTES> out{};
    if (crypto_pwhash_str(out.data(), typed.bytes.constData(), static_cast<unsigned long long>(typed.bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return QString();
    return QString::fromLatin1(out.data());
}

FenkOwnerPasswordCheck fenkCheckOwnerPassword(const QString& stored, const QString& password)
{
    if (password.isEmpty() || !sodiumReady() || !fenkAuditAdminPasswordHashIsValid(stored))
        return {};
    const PasswordBytes typed(password);
    if (fenkOwnerPasswordRecordIsArgon2id(stored)) {
        const QByteArray record = stored.toLatin1();
        const bool ok = crypto_pwhash_str_verify(record.constData(), typed.bytes.constData(),
                                                 static_cast<unsigned long long>(typed.bytes.size())) == 0;
        return {ok, false};
    }
    QByteArray digest = QCryptographicHash::hash(typed.bytes, QCryptographicHash::Sha256).toHex();
    const QByteArray record = stored.toLatin1();
    const bool ok = digest.size() == record.size() &&
                    sodium_memcmp(digest.constData(), record.constData(), static_cast<std::size_t>(record.size())) == 0;
    sodium_memzero(digest.data(), static_cast<std::size_t>(digest.size()));
    return {ok, ok};
}

} // namespace fenk::qtquick
