#include "platform/qt-quick/archive_recovery_identity.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdint>
#include <utility>

namespace {

constexpr qsizetype kMaxMemberNameBytes = 1'024;
constexpr double kMaxCrc32 = 4'294'967'295.0;
// The core refuses larger members of a karaoke archive.
constexpr double kMaxMemberBytes = 536'870'912.0;

const QString kAudioKey = QStringLiteral("audio");
const QString kGraphicsKey = QStringLiteral("graphics");
const QString kNameKey = QStringLiteral("name");
const QString kCrc32Key = QStringLiteral("crc32");
const QString kBytesKey = QStringLiteral("bytes");

// A member as the core takes it; the name bytes are owned here and lent to
// the record for the one restore call.
struct Member {
    QByteArray name;
    std::uint32_t crc32 = 0;
    std::uint32_t bytes = 0;
};

bool wholeNumberIn(const QJsonValue& value, double maximum, std::uint32_t& out)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::floor(number) != number || number < 0.0 || number > maximum)
        return false;
    out = static_cast<std::uint32_t>(number);
    return true;
}

bool readMember(const QJsonValue& value, Member& member)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    if (object.size() != 3)
        return false;
    const QJsonValue name = object.value(kNameKey);
    if (!name.isString())
        return false;
    member.name = name.toString().toUtf8();
    if (member.name.isEmpty() || member.name.size() > kMaxMemberNameBytes || member.name.contains('\0'))
        return false;
    return wholeNumberIn(object.value(kCrc32Key), kMaxCrc32, member.crc32) &&
           wholeNumberIn(object.value(kBytesKey), kMaxMemberBytes, member.bytes);
}

fenk_event_archive_member record(const Member& member)
{
    return {member.name.constData(), member.crc32, member.bytes};
}

} // namespace

QJsonObject fenkCurrentArchiveMembers(fenk_core* core)
{
    fenk_archive_identity* const identity = fenk_current_archive_identity_create(core);
    QJsonObject document;
    if (identity == nullptr)
        return document;
    for (const auto& [member, key] : {std::pair{0, kAudioKey}, std::pair{1, kGraphicsKey}}) {
        fenk_event_archive_member out{};
        if (fenk_archive_identity_member(identity, member, &out) == 0)
            continue;
        document.insert(key, QJsonObject{
                                 {kNameKey, out.name == nullptr ? QString() : QString::fromUtf8(out.name)},
                                 {kCrc32Key, static_cast<double>(out.crc32)},
                                 {kBytesKey, static_cast<double>(out.bytes)},
                             });
    }
    fenk_archive_identity_destroy(identity);
    return document;
}

bool fenkRestoreArchiveMembers(fenk_core* core, int kind, int index, const QJsonValue& value)
{
    if (value.isUndefined())
        return true;
    if (!value.isObject() || value.toObject().size() != 2)
        return false;
    const QJsonObject document = value.toObject();
    Member audio;
    Member graphics;
    if (!readMember(document.value(kAudioKey), audio) || !readMember(document.value(kGraphicsKey), graphics))
        return false;
    const fenk_event_archive_member audioRecord = record(audio);
    const fenk_event_archive_member graphicsRecord = record(graphics);
    switch (kind) {
    case FenkArchiveQueuedEntry:
        return fenk_restore_queued_archive_identity(core, index, &audioRecord, &graphicsRecord) != 0;
    case FenkArchiveCurrentEntry:
        return fenk_restore_current_archive_identity(core, &audioRecord, &graphicsRecord) != 0;
    case FenkArchiveHistoryEntry:
        return fenk_restore_history_archive_identity(core, index, &audioRecord, &graphicsRecord) != 0;
    default:
        return false;
    }
}
