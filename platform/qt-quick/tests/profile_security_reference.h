#pragma once

// The profile security store's envelope written again from its description
// with Qt's own hash and HMAC, so the program's envelopes are checked
// against a second construction, and stores of the former identity or of
// another home can be made.
#include "platform/qt-quick/profile_security.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QString>
#include <QSysInfo>

namespace fenk::qtquick::test {

inline QByteArray referenceKey(const QString& home, bool legacy)
{
    QCryptographicHash key(QCryptographicHash::Sha256);
    key.addData(QByteArrayView(kProfileSecurityKeyLabel));
    key.addData(QSysInfo::machineUniqueId());
    key.addData(QByteArrayView("\n"));
    key.addData(home.toUtf8());
    key.addData(QByteArrayView("\n"));
    key.addData(QByteArrayView(legacy ? kProfileSecurityFormerApplicationId : kProfileSecurityApplicationId));
    return key.result();
}

inline QByteArray referenceXor(const QByteArray& data, const QByteArray& key)
{
    QByteArray out = data;
    QByteArray block;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (i % 32 == 0)
            block = QCryptographicHash::hash(key + QByteArray::number(i / 32), QCryptographicHash::Sha256);
        out[i] = char(out[i] ^ block[i % 32]);
    }
    return out;
}

// An envelope of `plaintext` under `schema`, keyed for `home` and the variant.
inline QJsonObject referenceEnvelope(const QByteArray& plaintext, const char* schema, bool legacyKey,
                                     const QString& home = QDir::homePath())
{
    const QByteArray key = referenceKey(home, legacyKey);
    const QByteArray ciphertext = referenceXor(plaintext, key);
    const QByteArray mac = QMessageAuthenticationCode::hash(ciphertext, key, QCryptographicHash::Sha256);
    return QJsonObject{{QStringLiteral("schema"), QLatin1String(schema)},
                       {QStringLiteral("cipher"), QStringLiteral("xor-sha256-v1")},
                       {QStringLiteral("payload"), QString::fromLatin1(ciphertext.toBase64())},
                       {QStringLiteral("mac"), QString::fromLatin1(mac.toHex())}};
}

// The plaintext of an envelope keyed for `home`, whatever its MAC says.
inline QByteArray referencePlaintext(const QJsonObject& envelope, const QString& home, bool legacyKey)
{
    const QByteArray ciphertext =
        QByteArray::fromBase64(envelope.value(QStringLiteral("payload")).toString().toLatin1());
    return referenceXor(ciphertext, referenceKey(home, legacyKey));
}

inline QJsonObject innerDocument(const QJsonObject& profiles)
{
    return QJsonObject{{QStringLiteral("schema"), QStringLiteral("fenk-profile-security-v1")},
                       {QStringLiteral("version"), 1},
                       {QStringLiteral("profiles"), profiles}};
}

inline QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace fenk::qtquick::test
