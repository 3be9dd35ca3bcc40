#include "platform/qt-quick/lyric_selection_settings.h"

#include "platform/qt-quick/settings_store.h"
#include "core/documents/document_projections.h"

#include <QJsonDocument>
#include <QStringList>
#include <QVariant>

#include <span>
#include <string_view>
#include <vector>

namespace fenk::qtquick {

namespace {

const QString kRecordPrefix = QStringLiteral("lyrics/records/");
const QString kRecordGroup = QStringLiteral("lyrics/records");
// Every song ever chosen keeps an entry; the cap keeps the store and the
// portable document from growing without bound.
constexpr qsizetype kMaxStoredRecords = 4096;

bool validLyricSelectionKey(QStringView key)
{
    if (key.size() != 64)
        return false;
    for (const QChar c : key) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

// The texts one admission fact points into; they must outlive the fact.
struct FactTexts {
    QByteArray key;
    QByteArray kind;
    QByteArray compact;
};

fenk::core::LyricSelectionFact selectionFact(const QJsonObject& selection, FactTexts& texts)
{
    texts.compact = QJsonDocument(selection).toJson(QJsonDocument::Compact);
    const QJsonValue kind = selection.value(u"kind");
    const QJsonValue language = selection.value(u"language");
    const QJsonValue description = selection.value(u"description");
    texts.kind = kind.isString() ? kind.toString().toUtf8() : QByteArray();
    fenk::core::LyricSelectionFact fact;
    fact.digest = std::string_view(texts.key.constData(), static_cast<std::size_t>(texts.key.size()));
    fact.kind = std::string_view(texts.kind.constData(), static_cast<std::size_t>(texts.kind.size()));
    fact.languageLength = static_cast<std::uint64_t>(language.toString().size());
    fact.documentBytes = static_cast<std::uint64_t>(texts.compact.size());
    fact.memberCount = static_cast<std::int32_t>(selection.size());
    fact.stringMembers = (kind.isString() ? 1u : 0u) | (language.isString() ? 2u : 0u) | (description.isString() ? 4u : 0u);
    return fact;
}

} // namespace

QByteArray fenkEncodeLyricSelection(const QJsonObject& selection)
{
    FactTexts texts;
    const fenk::core::LyricSelectionFact fact = selectionFact(selection, texts);
    if (!fenk::core::admitLyricSelectionRecords(std::span(&fact, 1), false))
        return {};
    return texts.compact;
}

QJsonObject fenkCaptureLyricSelections(QSettings& settings)
{
    QJsonObject captured;
    settings.beginGroup(kRecordGroup);
    const QStringList keys = settings.childKeys();
    if (keys.size() <= kMaxStoredRecords) {
        for (const QString& key : keys) {
            const QJsonObject selection = QJsonDocument::fromJson(settings.value(key).toByteArray()).object();
            if (validLyricSelectionKey(key) && !fenkEncodeLyricSelection(selection).isEmpty())
                captured.insert(key, selection);
        }
    }
    settings.endGroup();
    return captured;
}

bool fenkApplyLyricSelections(QSettings& settings, const QJsonValue& selections)
{
    if (selections.isUndefined())
        return true;
    if (!selections.isObject())
        return false;
    const QJsonObject records = selections.toObject();
    if (records.size() > kMaxStoredRecords)
        return false;
    // One admission over every member: a single bad one changes nothing.
    std::vector<FactTexts> texts(static_cast<std::size_t>(records.size()));
    std::vector<fenk::core::LyricSelectionFact> facts;
    facts.reserve(texts.size());
    std::size_t index = 0;
    for (auto it = records.constBegin(); it != records.constEnd(); ++it, ++index) {
        texts[index].key = it.key().toUtf8();
        facts.push_back(selectionFact(it.value().toObject(), texts[index]));
    }
    if (!fenk::core::admitLyricSelectionRecords(std::span(facts), true))
        return false;

    settings.beginGroup(kRecordGroup);
    for (const QString& key : settings.childKeys()) {
        if (!records.contains(key))
            settings.remove(key);
    }
    index = 0;
    for (auto it = records.constBegin(); it != records.constEnd(); ++it, ++index)
        fenkSetChangedSettingValue(settings, it.key(), texts[index].compact);
    settings.endGroup();
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool fenkSaveLyricSelection(QSettings& settings, const QString& key, const std::optional<QJsonObject>& selection,
                            const std::function<bool()>& commit)
{
    if (!key.startsWith(kRecordPrefix) || !commit)
        return false;
    if (!validLyricSelectionKey(QStringView(key).mid(kRecordPrefix.size())))
        return false;
    QByteArray encoded;
    if (selection) {
        encoded = fenkEncodeLyricSelection(*selection);
        if (encoded.isEmpty())
            return false;
        settings.beginGroup(kRecordGroup);
        const QStringList stored = settings.childKeys();
        settings.endGroup();
        if (stored.size() >= kMaxStoredRecords && !stored.contains(key.mid(kRecordPrefix.size())))
            return false;
    }

    const bool existed = settings.contains(key);
    const QVariant previous = settings.value(key);
    if (selection)
        fenkSetChangedSettingValue(settings, key, encoded);
    else
        settings.remove(key);
    settings.sync();
    if (settings.status() == QSettings::NoError) {
        bool kept = false;
        try {
            kept = commit();
        } catch (...) {
            kept = false;
        }
        if (kept)
            return true;
    }
    if (existed)
        fenkSetChangedSettingValue(settings, key, previous);
    else
        settings.remove(key);
    settings.sync();
    return false;
}

} // namespace fenk::qtquick
