#include "platform/qt-quick/lyrics/lyric_projection.h"

#include <QHash>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kOpenEnd = std::numeric_limits<double>::infinity();

QString escaped(const QString& text)
{
    QString html = text.toHtmlEscaped();
    html.replace(u'\n', QStringLiteral("<br>"));
    return html;
}

} // namespace

FenkLyricProjection::FenkLyricProjection(QObject* parent)
    : QObject(parent)
{
}

void FenkLyricProjection::setCues(const QVariantList& cues)
{
    if (cues.size() == m_cues.size() && (cues.isSharedWith(m_cues) || cues == m_cues))
        return;
    m_cues = cues;
    m_cueList.clear();
    m_voiceNames.clear();
    m_cueList.reserve(static_cast<std::size_t>(cues.size()));
    std::vector<bool> ownEnd;
    ownEnd.reserve(static_cast<std::size_t>(cues.size()));

    for (const QVariant& element : cues) {
        const QVariantMap map = element.toMap();
        Cue cue;
        cue.text = map.value(QStringLiteral("text")).toString();
        cue.voice = map.value(QStringLiteral("voice")).toString();
        cue.startMs = map.value(QStringLiteral("startMs")).toDouble();
        const bool hasEnd = map.value(QStringLiteral("hasEnd")).toBool();
        cue.endMs = hasEnd ? map.value(QStringLiteral("endMs")).toDouble() : kOpenEnd;
        if (!cue.voice.isEmpty() && !m_voiceNames.contains(cue.voice))
            m_voiceNames.append(cue.voice);

        const QVariantList words = map.value(QStringLiteral("words")).toList();
        cue.words.reserve(static_cast<std::size_t>(words.size()));
        std::int32_t offset = 0;
        for (qsizetype k = 0; k < words.size(); ++k) {
            const QVariantMap wordMap = words.at(k).toMap();
            const auto length = static_cast<std::int32_t>(wordMap.value(QStringLiteral("text")).toString().size());
            Word word;
            word.startMs = wordMap.value(QStringLiteral("startMs")).toDouble();
            if (wordMap.value(QStringLiteral("hasEnd")).toBool())
                word.endMs = wordMap.value(QStringLiteral("endMs")).toDouble();
            else if (k + 1 < words.size())
                word.endMs = words.at(k + 1).toMap().value(QStringLiteral("startMs")).toDouble();
            else
                word.endMs = kOpenEnd;
            const auto start = wordMap.constFind(QStringLiteral("displayStart"));
            const auto end = wordMap.constFind(QStringLiteral("displayEnd"));
            word.displayStart = start != wordMap.constEnd() ? start->toInt() : offset;
            word.displayEnd = end != wordMap.constEnd() ? end->toInt() : offset + length;
            offset += length;
            cue.words.push_back(word);
        }
        ownEnd.push_back(hasEnd);
        m_cueList.push_back(std::move(cue));
    }

    // A line without its own end lasts until the next later line of its
    // voice starts; other voices never end it.
    struct Later {
        double startMs;
        double inferredEndMs;
    };
    QHash<QString, Later> nextOfVoice;
    for (std::size_t i = m_cueList.size(); i-- > 0;) {
        Cue& cue = m_cueList[i];
        double inferred = kOpenEnd;
        const auto found = nextOfVoice.constFind(cue.voice);
        if (found != nextOfVoice.constEnd())
            inferred = found->startMs == cue.startMs ? found->inferredEndMs : found->startMs;
        if (!ownEnd[i])
            cue.endMs = inferred;
        nextOfVoice.insert(cue.voice, Later{cue.startMs, inferred});
    }

    const int count = static_cast<int>(m_cueList.size());
    m_maxEndTree.assign(4 * (static_cast<std::size_t>(count) + 1), -kOpenEnd);
    if (count > 0)
        build(1, 0, count);
    m_rowsDirty = true;
    emit cuesChanged();
    refresh();
}

double FenkLyricProjection::build(int node, int lo, int hi)
{
    if (hi - lo == 1)
        return m_maxEndTree[static_cast<std::size_t>(node)] = m_cueList[static_cast<std::size_t>(lo)].endMs;
    const int mid = lo + (hi - lo) / 2;
    const double left = build(2 * node, lo, mid);
    const double right = build(2 * node + 1, mid, hi);
    return m_maxEndTree[static_cast<std::size_t>(node)] = std::max(left, right);
}

void FenkLyricProjection::setSourceTime(double sourceTime)
{
    if (!std::isfinite(sourceTime) || sourceTime == m_sourceTime)
        return;
    m_sourceTime = sourceTime;
    refresh();
    emit sourceTimeChanged();
}

void FenkLyricProjection::setSynchronizedLyrics(bool synchronizedLyrics)
{
    if (synchronizedLyrics == m_synchronizedLyrics)
        return;
    m_synchronizedLyrics = synchronizedLyrics;
    m_rowsDirty = true;
    refresh();
    emit synchronizedLyricsChanged();
}

void FenkLyricProjection::active(int node, int lo, int hi, int limit, std::vector<int>& out)
{
    ++m_visitedNodes;
    if (lo >= limit || m_sourceTime >= m_maxEndTree[static_cast<std::size_t>(node)])
        return;
    if (hi - lo == 1) {
        out.push_back(lo);
        return;
    }
    const int mid = lo + (hi - lo) / 2;
    active(2 * node, lo, mid, limit, out);
    active(2 * node + 1, mid, hi, limit, out);
}

void FenkLyricProjection::refresh()
{
    m_visitedNodes = 0;
    Selection& next = m_nextSelection;
    next.clear();
    if (m_synchronizedLyrics) {
        const double t = m_sourceTime;
        const int count = static_cast<int>(m_cueList.size());
        if (count > 0) {
            const auto firstLater = std::upper_bound(m_cueList.begin(), m_cueList.end(), t,
                                                     [](double time, const Cue& cue) { return time < cue.startMs; });
            const int onset = static_cast<int>(firstLater - m_cueList.begin());
            m_activeScratch.clear();
            active(1, 0, count, onset, m_activeScratch);
            for (const int i : m_activeScratch) {
                const std::vector<Word>& words = m_cueList[static_cast<std::size_t>(i)].words;
                std::int32_t wordIndex = -1;
                if (!words.empty()) {
                    const auto later = std::upper_bound(words.begin(), words.end(), t,
                                                        [](double time, const Word& word) { return time < word.startMs; });
                    if (later != words.begin() && t < std::prev(later)->endMs)
                        wordIndex = static_cast<std::int32_t>(std::prev(later) - words.begin());
                }
                next.emplace_back(i, wordIndex);
            }
            for (int i = onset; i < count && m_cueList[static_cast<std::size_t>(i)].startMs
                                                 == m_cueList[static_cast<std::size_t>(onset)].startMs;
                 ++i)
                next.emplace_back(i, -2);
        }
    } else {
        if (!m_rowsDirty)
            return;
        for (std::size_t i = 0; i < m_cueList.size(); ++i)
            next.emplace_back(static_cast<std::int32_t>(i), -1);
    }
    if (!m_rowsDirty && next == m_selection)
        return;

    std::swap(m_selection, next);
    m_rowsDirty = false;
    m_rows.clear();
    m_selectionKey.clear();
    m_rows.reserve(static_cast<qsizetype>(m_selection.size()));
    for (const auto& [cue, word] : m_selection) {
        m_rows.append(row(cue, word));
        m_selectionKey += QString::number(cue) + u':' + QString::number(word) + u',';
    }
    ++m_selectionRevision;
    emit rowsChanged();
}

QVariantMap FenkLyricProjection::row(std::int32_t cueIndex, std::int32_t wordIndex) const
{
    const Cue& cue = m_cueList[static_cast<std::size_t>(cueIndex)];
    int start = -1;
    int end = -1;
    if (m_synchronizedLyrics && wordIndex != -2) {
        if (cue.words.empty()) {
            start = 0;
            end = static_cast<int>(cue.text.size());
        } else if (wordIndex >= 0) {
            start = cue.words[static_cast<std::size_t>(wordIndex)].displayStart;
            end = cue.words[static_cast<std::size_t>(wordIndex)].displayEnd;
        }
    }
    QString rich;
    if (start >= 0) {
        rich = escaped(cue.text.left(start)) + QStringLiteral("<u>") + escaped(cue.text.mid(start, end - start))
             + QStringLiteral("</u>") + escaped(cue.text.mid(end));
    } else {
        rich = escaped(cue.text);
    }
    return QVariantMap{
        {QStringLiteral("voice"), cue.voice},
        {QStringLiteral("text"), cue.text},
        {QStringLiteral("upcoming"), wordIndex == -2},
        {QStringLiteral("highlight"), QVariantMap{{QStringLiteral("start"), start}, {QStringLiteral("end"), end}}},
        {QStringLiteral("rich"), rich},
    };
}
