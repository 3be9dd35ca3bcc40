#include "platform/qt-quick/lyric_timeline_job.h"

#include "platform/qt-quick/lyric_selection_settings.h"
#include "platform/qt-quick/ultrastar_preparation.h"

#include "core/media/media_library.h"
#include "core/text/text_normalization.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QVariantList>

namespace {

struct ChoiceRows {
    QVariantList rows;
    int selected = 0;
};

ChoiceRows choiceRows(const QJsonArray& records, const FenkEmbeddedLyricSelection& saved)
{
    ChoiceRows result;
    if (records.isEmpty())
        return result;
    result.rows.append(QVariantMap{{QStringLiteral("label"), QStringLiteral("Automatic")}, {QStringLiteral("supported"), true}});
    for (const QJsonValue& value : records) {
        const QJsonObject record = value.toObject();
        const QString kind = record.value(u"kind").toString();
        const QString language = record.value(u"language").toString();
        const QString description = record.value(u"description").toString();
        const bool savable = !fenk::qtquick::fenkEncodeLyricSelection(QJsonObject{
                                  {QStringLiteral("kind"), kind},
                                  {QStringLiteral("language"), language},
                                  {QStringLiteral("description"), description}})
                                  .isEmpty();
        const bool readableKind = kind == u"plain"
                               || (kind == u"synchronized" && record.value(u"timestampFormat").toInt(0) == 2
                                   && record.value(u"contentType").toInt(0) == 1);
        const bool supported = savable && !record.value(u"readOnly").toBool(false) && readableKind;
        QString label = savable ? QString() : QStringLiteral("Identity cannot be saved · ");
        label += language + QStringLiteral(" · ") + (description.isEmpty() ? QStringLiteral("Default") : description)
               + QStringLiteral(" · ") + (kind == u"plain" ? QStringLiteral("Untimed") : QStringLiteral("Timed"));
        if (!supported)
            label += QStringLiteral(" (unsupported)");
        result.rows.append(QVariantMap{{QStringLiteral("kind"), kind},
                                       {QStringLiteral("language"), language},
                                       {QStringLiteral("description"), description},
                                       {QStringLiteral("supported"), supported},
                                       {QStringLiteral("label"), label}});
        if (saved.saved && saved.kind == kind && saved.language == language && saved.description == description)
            result.selected = static_cast<int>(result.rows.size()) - 1;
    }
    return result;
}

} // namespace

QVariantMap fenkLyricTimelineJobResult(const QString& mediaPath, const std::shared_ptr<std::atomic_bool>& cancel,
                                       const FenkEmbeddedLyricSelection& saved)
{
    const QByteArray utf8 = mediaPath.toUtf8();
    const fenk::core::MediaCapability* capability = fenk::core::mediaCapabilityForPath(
        fenk::core::pathFromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))));
    if (capability != nullptr && capability->lyricSource == fenk::core::MediaLyricSource::Picture)
        return fenkProjectPreparedLyrics({});

    FenkLyricPreparation preparation;
    if (QFileInfo(mediaPath).suffix().compare(u"txt", Qt::CaseInsensitive) == 0) {
        FenkUltraStarPreparation song = fenkPrepareUltraStar(mediaPath, cancel);
        preparation.timeline = std::move(song.timeline);
        preparation.source = std::move(song.source);
        preparation.error = std::move(song.error);
    } else {
        preparation = fenkPrepareExternalLyrics(mediaPath, cancel, {});
    }

    ChoiceRows choices;
    if (!preparation.timeline && preparation.error.isEmpty() && capability != nullptr
        && capability->lyricSource == fenk::core::MediaLyricSource::CompanionOrEmbedded) {
        const FenkEmbeddedLyricRecords records = fenkInspectEmbeddedLyrics(mediaPath, cancel, {});
        choices = choiceRows(records.records, saved);
        preparation = fenkSelectEmbeddedLyrics(records, saved);
    }
    QVariantMap result = fenkProjectPreparedLyrics(preparation);
    result.insert(QStringLiteral("embeddedChoices"), choices.rows);
    result.insert(QStringLiteral("embeddedChoice"), choices.selected);
    return result;
}
