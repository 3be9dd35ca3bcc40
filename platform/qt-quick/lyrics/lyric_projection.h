#pragma once

// The timed lyric lines of the current song projected onto the source time:
// the lines being sung with their current word, and the lines of the next
// onset, as display rows. Rows are rebuilt only when that selection changes,
// so the per-frame time updates cost a binary search and a pruned walk of an
// interval tree over line ends. GUI thread only.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <utility>
#include <vector>

class FenkLyricProjection : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(LyricProjection)
    Q_PROPERTY(QVariantList cues READ cues WRITE setCues NOTIFY cuesChanged)
    Q_PROPERTY(double sourceTime READ sourceTime WRITE setSourceTime NOTIFY sourceTimeChanged)
    Q_PROPERTY(bool synchronizedLyrics READ synchronizedLyrics WRITE setSynchronizedLyrics NOTIFY synchronizedLyricsChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(QStringList voiceNames READ voiceNames NOTIFY cuesChanged)
    Q_PROPERTY(QString selectionKey READ selectionKey NOTIFY rowsChanged)
    Q_PROPERTY(qulonglong selectionRevision READ selectionRevision NOTIFY rowsChanged)
    Q_PROPERTY(int visitedNodes READ visitedNodes NOTIFY sourceTimeChanged)

public:
    struct Word {
        double startMs = 0;
        double endMs = 0; // +inf when open
        std::int32_t displayStart = 0;
        std::int32_t displayEnd = 0; // UTF-16 code units of the line, end exclusive
    };

    struct Cue {
        QString text;
        QString voice;
        double startMs = 0;
        double endMs = 0; // +inf when open
        std::vector<Word> words;
    };

    explicit FenkLyricProjection(QObject* parent = nullptr);

    QVariantList cues() const { return m_cues; }
    double sourceTime() const { return m_sourceTime; }
    bool synchronizedLyrics() const { return m_synchronizedLyrics; }
    QVariantList rows() const { return m_rows; }
    QStringList voiceNames() const { return m_voiceNames; }
    QString selectionKey() const { return m_selectionKey; }
    qulonglong selectionRevision() const { return m_selectionRevision; }
    int visitedNodes() const { return m_visitedNodes; }

    // Lyric cue maps in non-decreasing start order; kept as given, never sorted.
    void setCues(const QVariantList& cues);
    void setSourceTime(double sourceTime);
    void setSynchronizedLyrics(bool synchronizedLyrics);
    void refresh();

signals:
    void cuesChanged();
    void sourceTimeChanged();
    void synchronizedLyricsChanged();
    void rowsChanged();

private:
    using Selection = std::vector<std::pair<std::int32_t, std::int32_t>>;

    // Fills the subtree at `node` covering cues [lo, hi) with their latest end.
    double build(int node, int lo, int hi);
    // Appends, in ascending order, every cue below `limit` whose end is after
    // the source time, entering only subtrees that can hold one.
    void active(int node, int lo, int hi, int limit, std::vector<int>& out);
    QVariantMap row(std::int32_t cue, std::int32_t word) const;

    QVariantList m_cues;
    QVariantList m_rows;
    QStringList m_voiceNames;
    std::vector<Cue> m_cueList;
    std::vector<double> m_maxEndTree;
    Selection m_selection;
    Selection m_nextSelection;      // reused by every refresh, so a frame allocates nothing
    std::vector<int> m_activeScratch;
    double m_sourceTime = 0;
    bool m_synchronizedLyrics = true;
    bool m_rowsDirty = true;
    QString m_selectionKey;
    std::uint64_t m_selectionRevision = 0;
    std::int32_t m_visitedNodes = 0;
};
