#include "platform/qt-quick/embedded_lyrics.h"

#include "core/api/fenk_api.h"
#include "core/lyrics/lyric_timeline.h"
#include "tools/fenk-tagloom/src/lib.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// A tag announces its own length; the bound keeps a forged header from making
// the worker buffer more than a real tag could hold.
constexpr qint64 kMinTagBytes = 10;
constexpr qint64 kMaxTagBytes = 16777236;
constexpr qint64 kTagReadChunkBytes = 65536;
constexpr std::size_t kMaxInspectionDocumentBytes = 33554432;
constexpr qsizetype kMaxLyricRecords = 64;
constexpr qsizetype kMaxSyltSegments = 4096;
constexpr qsizetype kMaxStoredSelectionBytes = 8192;

bool isCancelled(const std::shared_ptr<std::atomic_bool>& cancel, const std::function<bool()>& cancelled)
{
    return (cancel && cancel->load()) || (cancelled && cancelled());
}

FenkEmbeddedLyricRecords failed(const QString& error)
{
    FenkEmbeddedLyricRecords result;
    result.error = error;
    return result;
}

void keepInspection(const char* document, std::size_t length, const unsigned char*, std::size_t, void* user)
{
    auto* object = static_cast<QJsonObject*>(user);
    if (document == nullptr || length > kMaxInspectionDocumentBytes)
        return;
    const QJsonDocument parsed =
        QJsonDocument::fromJson(QByteArray::fromRawData(document, static_cast<qsizetype>(length)));
    if (parsed.isObject())
        *object = parsed.object();
}

std::int32_t kindCode(const QString& kind)
{
    if (kind == u"plain")
        return 0;
    if (kind == u"synchronized")
        return 1;
    return 2;
}

std::string_view viewOf(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

FenkLyricPreparation withError(const QString& error)
{
    FenkLyricPreparation result;
    result.error = error;
    return result;
}

QString outcomeText(std::int32_t outcome, const QJsonObject& record)
{
    switch (outcome) {
    case 2:
        return QStringLiteral("Selected embedded lyric record is missing");
    case 3:
        return QStringLiteral("Select an embedded lyric language and description; records are ambiguous");
    case 4: {
        const QJsonValue reason = record.value(u"reason");
        return reason.isString() ? reason.toString() : QStringLiteral("Embedded lyric record is unsupported");
    }
    case 5:
        return QStringLiteral("MPEG-frame SYLT timing requires explicit conversion");
    case 6:
        return QStringLiteral("Unsupported SYLT timestamp format");
    case 7:
        return QStringLiteral("Only SYLT lyric content is supported");
    case 8:
        return QStringLiteral("Embedded lyric record kind is unsupported");
    default:
        return QStringLiteral("Embedded lyric identity exceeds record or text limits");
    }
}

// A SYLT time must be a whole number of milliseconds that fits 32 bits.
bool validSegmentTime(const QJsonValue& time)
{
    if (!time.isDouble())
        return false;
    const double value = time.toDouble();
    return std::isfinite(value) && value >= 0 && value <= 4294967295.0 && std::floor(value) == value;
}

FenkLyricPreparation timelineOf(fenk_lyric_timeline* handle)
{
    FenkLyricPreparation result;
    std::shared_ptr<fenk_lyric_timeline> timeline = fenkOwnedLyricTimeline(handle);
    if (fenk_lyric_timeline_ok(timeline.get()))
        result.timeline = std::move(timeline);
    else
        result.error = QString::fromUtf8(fenk_lyric_timeline_error(timeline.get()));
    return result;
}

FenkLyricPreparation synchronizedTimeline(const QJsonObject& record)
{
    const QJsonArray cues = record.value(u"cues").toArray();
    if (cues.size() > kMaxSyltSegments)
        return withError(QStringLiteral("Too many embedded lyric segments"));
    std::vector<QByteArray> texts;
    texts.reserve(static_cast<std::size_t>(cues.size()));
    std::vector<fenk_lyric_sylt_segment> segments;
    segments.reserve(static_cast<std::size_t>(cues.size()));
    for (const QJsonValue& entry : cues) {
        const QJsonObject segment = entry.toObject();
        const QJsonValue time = segment.value(u"time");
        const QJsonValue text = segment.value(u"text");
        if (!validSegmentTime(time) || !text.isString())
            return withError(QStringLiteral("Invalid embedded lyric segment"));
        texts.push_back(text.toString().toUtf8());
        segments.push_back({static_cast<std::uint32_t>(time.toDouble()), texts.back().constData(),
                            static_cast<std::size_t>(texts.back().size())});
    }
    return timelineOf(fenk_lyric_timeline_import_sylt(segments.data(), static_cast<int>(segments.size()),
                                                      record.value(u"timestampFormat").toInt(0),
                                                      record.value(u"contentType").toInt(-1)));
}

} // namespace

FenkEmbeddedLyricRecords fenkInspectEmbeddedLyrics(const QString& mediaPath,
                                                   const std::shared_ptr<std::atomic_bool>& cancel,
                                                   const std::function<bool()>& cancelled)
{
    if (isCancelled(cancel, cancelled))
        return {};
    QFile file(mediaPath);
    if (!file.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("Unable to read embedded lyrics"));
    QByteArray tag = file.read(kMinTagBytes);
    if (!tag.startsWith("ID3"))
        return {};
    const std::int64_t length =
        fenk_tagloom_extent(reinterpret_cast<const unsigned char*>(tag.constData()), static_cast<std::size_t>(tag.size()));
    if (length < kMinTagBytes || length > kMaxTagBytes || length > file.size())
        return failed(QStringLiteral("Invalid or over-limit leading ID3 tag"));
    tag.reserve(static_cast<qsizetype>(length));
    while (tag.size() < length) {
        if (isCancelled(cancel, cancelled))
            return {};
        const QByteArray chunk = file.read(std::min<qint64>(length - tag.size(), kTagReadChunkBytes));
        if (chunk.isEmpty() || file.error() != QFileDevice::NoError)
            return failed(QStringLiteral("Unable to read complete ID3 tag"));
        tag.append(chunk);
    }
    if (isCancelled(cancel, cancelled))
        return {};
    QJsonObject inspection;
    fenk_tagloom_rich(reinterpret_cast<const unsigned char*>(tag.constData()), static_cast<std::size_t>(tag.size()),
                      nullptr, 0, keepInspection, &inspection);
    if (isCancelled(cancel, cancelled))
        return {};
    if (inspection.value(u"ok").toBool(false)) {
        if (inspection.value(u"lyricsLimited").toBool(false))
            return failed(QStringLiteral("Embedded lyrics exceed the 64-record limit"));
        FenkEmbeddedLyricRecords result;
        result.records = inspection.value(u"lyrics").toArray();
        return result;
    }
    const QJsonValue error = inspection.value(u"error");
    return failed(error.isString() ? error.toString() : QStringLiteral("Unable to inspect ID3 lyrics"));
}

FenkLyricPreparation fenkSelectEmbeddedLyrics(const FenkEmbeddedLyricRecords& records,
                                              const FenkEmbeddedLyricSelection& selection)
{
    if (!records.error.isEmpty())
        return withError(records.error);
    if (records.records.size() > kMaxLyricRecords)
        return withError(QStringLiteral("Embedded lyrics exceed the 64-record limit"));

    // The core's records view these bytes, so they live until the choice is made.
    std::vector<QByteArray> texts;
    texts.reserve(static_cast<std::size_t>(records.records.size()) * 2 + 2);
    std::vector<fenk::core::EmbeddedLyricRecord> candidates;
    candidates.reserve(static_cast<std::size_t>(records.records.size()));
    for (const QJsonValue& value : records.records) {
        const QJsonObject record = value.toObject();
        fenk::core::EmbeddedLyricRecord converted;
        converted.kind = kindCode(record.value(u"kind").toString());
        texts.push_back(record.value(u"language").toString().toUtf8());
        converted.language = viewOf(texts.back());
        texts.push_back(record.value(u"description").toString().toUtf8());
        converted.description = viewOf(texts.back());
        converted.readOnly = record.value(u"readOnly").toBool(false);
        converted.timestampFormat = record.value(u"timestampFormat").toInt(0);
        converted.contentType = record.value(u"contentType").toInt(-1);
        candidates.push_back(converted);
    }
    std::optional<fenk::core::EmbeddedLyricKey> key;
    if (selection.saved) {
        texts.push_back(selection.language.toUtf8());
        const std::string_view language = viewOf(texts.back());
        texts.push_back(selection.description.toUtf8());
        key = fenk::core::EmbeddedLyricKey{kindCode(selection.kind), language, viewOf(texts.back())};
    }

    const auto [outcome, index] = fenk::core::selectEmbeddedLyricRecord(candidates, key);
    if (outcome == 0)
        return {};
    const QJsonObject record =
        index < static_cast<std::size_t>(records.records.size()) ? records.records.at(static_cast<qsizetype>(index)).toObject()
                                                                 : QJsonObject();
    if (outcome != 1)
        return withError(outcomeText(outcome, record));
    if (record.value(u"kind").toString() == u"plain") {
        const QByteArray text = record.value(u"text").toString().toUtf8();
        return timelineOf(fenk_lyric_timeline_parse(6, text.constData(), static_cast<std::size_t>(text.size())));
    }
    return synchronizedTimeline(record);
}

QString fenkEmbeddedLyricSelectionKey(const QString& mediaPath)
{
    const QByteArray path = QDir::cleanPath(QFileInfo(mediaPath).absoluteFilePath()).toUtf8();
    return QStringLiteral("lyrics/records/")
         + QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex());
}

FenkEmbeddedLyricSelection fenkSavedEmbeddedLyricSelection(const QString& mediaPath)
{
    const QByteArray stored = QSettings().value(fenkEmbeddedLyricSelectionKey(mediaPath)).toByteArray();
    const QJsonObject object =
        stored.size() <= kMaxStoredSelectionBytes ? QJsonDocument::fromJson(stored).object() : QJsonObject();
    FenkEmbeddedLyricSelection selection;
    selection.saved = !stored.isEmpty();
    selection.kind = object.value(u"kind").toString();
    selection.language = object.value(u"language").toString();
    selection.description = object.value(u"description").toString();
    return selection;
}
