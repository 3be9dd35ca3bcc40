#include "platform/qt-quick/profile_security.h"

#include "core/primitives/file_handles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonParseError>
#include <QSysInfo>

#include <sodium.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace fenk::qtquick {

namespace {

using Digest = std::array<unsigned char, crypto_hash_sha256_BYTES>;

constexpr int kDefaultSaltedIterations = 50000;
constexpr int kMaximumSaltedIterations = 250000;

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Wipes its bytes when it goes out of scope: passwords and keys.
struct SecretBytes {
    QByteArray bytes;
    explicit SecretBytes(QByteArray value) : bytes(std::move(value)) {}
    ~SecretBytes() { sodium_memzero(bytes.data(), static_cast<std::size_t>(bytes.size())); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
};

struct SecretDigest {
    Digest bytes{};
    ~SecretDigest() { sodium_memzero(bytes.data(), bytes.size()); }
};

void addBytes(crypto_hash_sha256_state& state, const QByteArray& bytes)
{
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(bytes.constData()),
                              static_cast<unsigned long long>(bytes.size()));
}

void addBytes(crypto_hash_sha256_state& state, const unsigned char* bytes, std::size_t length)
{
    crypto_hash_sha256_update(&state, bytes, static_cast<unsigned long long>(length));
}

QByteArray lowerHex(const unsigned char* bytes, std::size_t length)
{
    QByteArray hex(static_cast<qsizetype>(length * 2 + 1), '\0');
    sodium_bin2hex(hex.data(), static_cast<std::size_t>(hex.size()), bytes, length);
    hex.chop(1);
    return hex;
}

// Equal length and equal bytes, in time that depends only on the length.
bool sameSecret(const QByteArray& a, const QByteArray& b)
{
    return !a.isEmpty() && a.size() == b.size() &&
           sodium_memcmp(a.constData(), b.constData(), static_cast<std::size_t>(a.size())) == 0;
}

// The digest of a salted record: SHA-256(salt ‖ P), then n − 1 times
// SHA-256(d ‖ salt ‖ P); empty when the password or the salt is.
QByteArray profilePasswordDigest(const QByteArray& password, const QByteArray& salt, int iterations)
{
    if (password.isEmpty() || salt.isEmpty())
        return QByteArray();
    const int rounds = std::clamp(iterations, 1, kMaximumSaltedIterations);
    SecretDigest d;
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    addBytes(state, salt);
    addBytes(state, password);
    crypto_hash_sha256_final(&state, d.bytes.data());
    for (int round = 1; round < rounds; ++round) {
        crypto_hash_sha256_init(&state);
        addBytes(state, d.bytes.data(), d.bytes.size());
        addBytes(state, salt);
        addBytes(state, password);
        crypto_hash_sha256_final(&state, d.bytes.data());
    }
    sodium_memzero(&state, sizeof state);
    return lowerHex(d.bytes.data(), d.bytes.size());
}

// The unsalted digest of the oldest records; kept only to verify them.
QByteArray legacyProfilePasswordHash(const QByteArray& password)
{
    if (password.isEmpty())
        return QByteArray();
    SecretDigest d;
    crypto_hash_sha256(d.bytes.data(), reinterpret_cast<const unsigned char*>(password.constData()),
                       static_cast<unsigned long long>(password.size()));
    return lowerHex(d.bytes.data(), d.bytes.size());
}

// SHA-256 of the label, the machine id, the home folder and the variant's
// identifier; rebuilt for every use and never kept.
void profileSecurityKey(bool legacyVariant, SecretDigest& key)
{
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    addBytes(state, QByteArray(kProfileSecurityKeyLabel));
    addBytes(state, QSysInfo::machineUniqueId());
    addBytes(state, QByteArray("\n"));
    addBytes(state, QDir::homePath().toUtf8());
    addBytes(state, QByteArray("\n"));
    addBytes(state, QByteArray(legacyVariant ? kProfileSecurityFormerApplicationId : kProfileSecurityApplicationId));
    crypto_hash_sha256_final(&state, key.bytes.data());
    sodium_memzero(&state, sizeof state);
}

// Byte i XOR byte (i mod 32) of SHA-256(K ‖ decimal(i div 32)); the same
// call enciphers and deciphers.
QByteArray profileSecurityXor(const QByteArray& data, const SecretDigest& key)
{
    QByteArray out(data);
    SecretDigest block;
    for (qsizetype start = 0, counter = 0; start < out.size(); start += qsizetype(block.bytes.size()), ++counter) {
        crypto_hash_sha256_state state;
        crypto_hash_sha256_init(&state);
        addBytes(state, key.bytes.data(), key.bytes.size());
        addBytes(state, QByteArray::number(counter));
        crypto_hash_sha256_final(&state, block.bytes.data());
        sodium_memzero(&state, sizeof state);
        const qsizetype end = std::min(out.size(), start + qsizetype(block.bytes.size()));
        for (qsizetype i = start; i < end; ++i)
            out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) ^ block.bytes[std::size_t(i - start)]);
    }
    return out;
}

QByteArray profileSecurityMac(const QByteArray& ciphertext, const SecretDigest& key)
{
    static_assert(crypto_auth_hmacsha256_KEYBYTES == crypto_hash_sha256_BYTES, "the store key is the HMAC key");
    std::array<unsigned char, crypto_auth_hmacsha256_BYTES> mac{};
    crypto_auth_hmacsha256(mac.data(), reinterpret_cast<const unsigned char*>(ciphertext.constData()),
                           static_cast<unsigned long long>(ciphertext.size()), key.bytes.data());
    return QByteArray(reinterpret_cast<const char*>(mac.data()), qsizetype(mac.size()));
}

// Hexadecimal of either letter case, every character a digit; nothing otherwise.
std::optional<QByteArray> strictHex(const QByteArray& hex)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    QByteArray bytes(hex.size() / 2, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_hex2bin(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<std::size_t>(bytes.size()),
                       hex.constData(), static_cast<std::size_t>(hex.size()), nullptr, &length, &end) != 0 ||
        end != hex.constData() + hex.size())
        return std::nullopt;
    bytes.truncate(static_cast<qsizetype>(length));
    return bytes;
}

bool argon2idMatches(const QByteArray& record, const QByteArray& password)
{
    // libsodium reads the record as a C string of bounded length.
    if (record.isEmpty() || record.size() >= crypto_pwhash_STRBYTES || record.contains('\0'))
        return false;
    return crypto_pwhash_str_verify(record.constData(), password.constData(),
                                    static_cast<unsigned long long>(password.size())) == 0;
}

} // namespace

QJsonObject profilePasswordRecord(const QString& password)
{
    if (password.isEmpty() || !sodiumReady())
        return QJsonObject();
    const SecretBytes typed(password.toUtf8());
    std::array<char, crypto_pwhash_STRBYTES> out{};
    if (crypto_pwhash_str(out.data(), typed.bytes.constData(), static_cast<unsigned long long>(typed.bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return QJsonObject();
    return QJsonObject{{QStringLiteral("algorithm"), QLatin1String(kProfilePasswordArgon2id)},
                       {QStringLiteral("hash"), QString::fromLatin1(out.data())}};
}

bool profilePasswordProtected(const QJsonObject& store, const QString& profileId)
{
    if (profileId.isEmpty())
        return false;
    return !store.value(QStringLiteral("profiles")).toObject().value(profileId).toObject().isEmpty();
}

bool profilePasswordMatches(const QJsonObject& store, const QJsonObject& profile, const QString& password)
{
    const QString id = profile.value(QStringLiteral("id")).toString();
    const QJsonObject record = store.value(QStringLiteral("profiles")).toObject().value(id).toObject();
    if (record.isEmpty())
        return true;
    if (password.isEmpty() || !sodiumReady())
        return false;
    const SecretBytes typed(password.toUtf8());
    const QString algorithm = record.value(QStringLiteral("algorithm")).toString();
    const QByteArray hash = record.value(QStringLiteral("hash")).toString().toLatin1();
    if (algorithm == QLatin1String(kProfilePasswordArgon2id))
        return argon2idMatches(hash, typed.bytes);
    if (algorithm == QLatin1String(kProfilePasswordLegacySha256)) {
        const SecretBytes digest(legacyProfilePasswordHash(typed.bytes));
        return sameSecret(hash.toLower(), digest.bytes);
    }
    if (algorithm == QLatin1String(kProfilePasswordSaltedSha256)) {
        const QByteArray salt = QByteArray::fromBase64(record.value(QStringLiteral("salt")).toString().toLatin1());
        const int iterations = record.value(QStringLiteral("iterations")).toInt(kDefaultSaltedIterations);
        const SecretBytes digest(profilePasswordDigest(typed.bytes, salt, iterations));
        return sameSecret(hash.toLower(), digest.bytes);
    }
    return false;
}

QJsonObject profileSecurityEnvelope(const QJsonObject& inner)
{
    if (!sodiumReady())
        return QJsonObject();
    SecretDigest key;
    profileSecurityKey(false, key);
    const QByteArray ciphertext = profileSecurityXor(QJsonDocument(inner).toJson(QJsonDocument::Compact), key);
    const QByteArray mac = profileSecurityMac(ciphertext, key);
    return QJsonObject{
        {QStringLiteral("schema"), QLatin1String(kProfileSecurityEnvelopeSchema)},
        {QStringLiteral("cipher"), QLatin1String(kProfileSecurityCipher)},
        {QStringLiteral("payload"), QString::fromLatin1(ciphertext.toBase64())},
        {QStringLiteral("mac"), QString::fromLatin1(mac.toHex())},
    };
}

QJsonObject profileSecurityPayloadFromEnvelope(const QJsonObject& envelope, bool* opened)
{
    if (opened != nullptr)
        *opened = false;
    const QString schema = envelope.value(QStringLiteral("schema")).toString();
    const bool legacy = schema == QLatin1String(kProfileSecurityFormerEnvelopeSchema);
    if ((!legacy && schema != QLatin1String(kProfileSecurityEnvelopeSchema)) ||
        envelope.value(QStringLiteral("cipher")).toString() != QLatin1String(kProfileSecurityCipher) || !sodiumReady())
        return QJsonObject();
    const QByteArray payloadText = envelope.value(QStringLiteral("payload")).toString().toLatin1();
    const QByteArray::FromBase64Result payload =
        QByteArray::fromBase64Encoding(payloadText, QByteArray::AbortOnBase64DecodingErrors);
    const std::optional<QByteArray> mac = strictHex(envelope.value(QStringLiteral("mac")).toString().toLatin1());
    if (!payload || payload.decoded.isEmpty() || !mac || mac->isEmpty())
        return QJsonObject();
    SecretDigest key;
    profileSecurityKey(legacy, key);
    if (!sameSecret(profileSecurityMac(payload.decoded, key), *mac))
        return QJsonObject();
    SecretBytes plaintext(profileSecurityXor(payload.decoded, key));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(plaintext.bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QJsonObject();
    QJsonObject inner = document.object();
    if (inner.value(QStringLiteral("schema")).toString() != QLatin1String(kProfileSecuritySchema))
        return QJsonObject();
    if (opened != nullptr)
        *opened = true;
    return inner;
}

FenkProfileSecurityFile readProfileSecurityStoreFile(const QString& path)
{
    using State = FenkProfileSecurityFile::State;
    FenkProfileSecurityFile file;
    const QByteArray encoded = QFile::encodeName(path);
    struct stat own {};
    if (::lstat(encoded.constData(), &own) != 0 || !S_ISREG(own.st_mode))
        return file;
    file.state = State::CannotOpen;
    const core::detail::UniqueFd fd = core::detail::openRegularFile(AT_FDCWD, encoded.constData());
    if (fd.get() < 0)
        return file;
    file.state = State::Unreadable;
    const std::optional<std::string> bytes = core::detail::readAllBounded(fd.get(), kProfileSecurityStoreMaximumBytes);
    if (!bytes)
        return file;
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(bytes->data(), qsizetype(bytes->size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return file;
    file.envelope = document.object();
    bool opened = false;
    file.inner = profileSecurityPayloadFromEnvelope(file.envelope, &opened);
    if (!opened)
        return file;
    file.state = State::Opened;
    file.formerEnvelope =
        file.envelope.value(QStringLiteral("schema")).toString() == QLatin1String(kProfileSecurityFormerEnvelopeSchema);
    return file;
}

bool writeProfileSecurityStoreFile(const QString& path, const QJsonObject& envelope, QJsonDocument::JsonFormat format)
{
    const QFileInfo target(path);
    const core::detail::UniqueFd folder(
        ::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return false;
    const QByteArray bytes = QJsonDocument(envelope).toJson(format);
    const QByteArray name = QFile::encodeName(target.fileName());
    // Every settings save saves the store, and the same records give the
    // same bytes: a file that already holds them is left as it is, which
    // spares the synced rewrite on each save. A link or anything else in its
    // place is replaced.
    struct stat status {};
    if (const core::detail::UniqueFd current = core::detail::openRegularFile(folder.get(), name.constData(), &status);
        current.get() >= 0 && status.st_size == bytes.size()) {
        const std::optional<std::string> held = core::detail::readAllBounded(current.get(), kProfileSecurityStoreMaximumBytes);
        if (held && held->size() == std::size_t(bytes.size()) && std::equal(held->begin(), held->end(), bytes.begin()))
            return true;
    }
    return !core::detail::writeFileAtomically(folder.get(), {name.constData(), std::size_t(name.size())},
                                              {bytes.constData(), std::size_t(bytes.size())});
}

} // namespace fenk::qtquick
