#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/embedded_lyrics.h"
#include "platform/qt-quick/lyric_selection_settings.h"
#include "platform/qt-quick/lyric_timeline_job.h"

#include <QJsonObject>
#include <QSettings>

#include <optional>

namespace fenk::qtquick {

void FenkQtQuickOperatorState::cancelLyricPreparation()
{
    if (m_lyricPreparationCancel)
        m_lyricPreparationCancel->store(true);
    ++m_lyricGeneration;
}

void FenkQtQuickOperatorState::prepareLyricTimeline()
{
    if (m_lyricPreparationCancel)
        m_lyricPreparationCancel->store(true);
    m_lyricPreparationCancel = std::make_shared<std::atomic<bool>>(false);
    const QString path = m_transport.currentPath;
    const qint64 generation = ++m_lyricGeneration;
    const FenkEmbeddedLyricSelection saved = fenkSavedEmbeddedLyricSelection(path);

    FenkLyricsState& lyrics = m_lyrics;
    const bool published = !lyrics.lyricCues.isEmpty() || !lyrics.lyricProfile.isEmpty() || !lyrics.lyricLoadError.isEmpty()
                        || !lyrics.embeddedLyricChoices.isEmpty() || lyrics.embeddedLyricChoice != 0;
    lyrics.lyricCues.clear();
    lyrics.lyricProfile.clear();
    lyrics.lyricLoadError.clear();
    lyrics.embeddedLyricChoices.clear();
    lyrics.embeddedLyricChoice = 0;
    if (published)
        emit lyricTimelineChanged();

    if (m_shutdownPrepared->load() || !lyrics.mediaPreparationError.isEmpty() || path.isEmpty()
        || !m_transport.loadedCdgPath.isEmpty())
        return;

    const FenkMediaWorkQueue::CancelFlag cancel = m_lyricPreparationCancel;
    // A refusal only because lane 0 is momentarily full is submitted again
    // rather than shown as the song's lyric error.
    runActiveMediaWork(
        [path, cancel, saved] { return fenkLyricTimelineJobResult(path, cancel, saved); },
        [this, generation, path](const QVariantMap& result) {
            if (generation != m_lyricGeneration || path != m_transport.currentPath || m_shutdownPrepared->load())
                return;
            m_lyrics.lyricLoadError = result.value(QStringLiteral("error")).toString();
            m_lyrics.lyricProfile = result.value(QStringLiteral("profile")).toString();
            m_lyrics.lyricCues = result.value(QStringLiteral("cues")).toList();
            m_lyrics.embeddedLyricChoices = result.value(QStringLiteral("embeddedChoices")).toList();
            m_lyrics.embeddedLyricChoice = result.value(QStringLiteral("embeddedChoice")).toInt();
            emit lyricTimelineChanged();
        },
        cancel);
}

bool FenkQtQuickOperatorState::selectEmbeddedLyricChoice(int index)
{
    const QString path = m_transport.currentPath;
    if (m_shutdownPrepared->load() || path.isEmpty() || index < 0 || index >= m_lyrics.embeddedLyricChoices.size())
        return false;
    std::optional<QJsonObject> selection;
    if (index > 0) {
        const QVariantMap row = m_lyrics.embeddedLyricChoices.at(index).toMap();
        if (!row.value(QStringLiteral("supported")).toBool())
            return false;
        selection = QJsonObject{{QStringLiteral("kind"), row.value(QStringLiteral("kind")).toString()},
                                {QStringLiteral("language"), row.value(QStringLiteral("language")).toString()},
                                {QStringLiteral("description"), row.value(QStringLiteral("description")).toString()}};
    }
    QSettings settings;
    // The choice stays only when the portable settings document holds it too.
    const bool saved = fenkSaveLyricSelection(settings, fenkEmbeddedLyricSelectionKey(path), selection,
                                              [this] { return savePortableSettings(true); });
    if (!saved)
        return false;
    prepareLyricTimeline();
    return true;
}

} // namespace fenk::qtquick
