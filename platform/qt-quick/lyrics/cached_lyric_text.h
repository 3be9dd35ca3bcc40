#pragma once

// One lyric line: bold, centred, wrapped to the item's width, with an
// underline under the highlighted range. The layout, the raster (uploaded
// once as a texture) and the underline rectangles are cached separately, so
// moving the highlight from word to word never shapes or rasterises text
// again. Setters and polish run on the GUI thread; updatePaintNode runs in
// the scene graph's synchronisation step while the GUI thread waits.

#include <QColor>
#include <QImage>
#include <QList>
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

struct FenkLyricTextTestAccess;

class FenkLyricText : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(CachedLyricText)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(double pixelSize READ pixelSize WRITE setPixelSize NOTIFY pixelSizeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(int highlightStart READ highlightStart WRITE setHighlightStart NOTIFY highlightChanged)
    Q_PROPERTY(int highlightEnd READ highlightEnd WRITE setHighlightEnd NOTIFY highlightChanged)
    Q_PROPERTY(qulonglong layoutRevision READ layoutRevision NOTIFY layoutChanged)
    Q_PROPERTY(qulonglong rasterRevision READ rasterRevision NOTIFY rasterChanged)
    Q_PROPERTY(double contentHeight READ contentHeight NOTIFY layoutChanged)

public:
    explicit FenkLyricText(QQuickItem* parent = nullptr);

    QString text() const { return m_text; }
    double pixelSize() const { return m_pixelSize; }
    QColor color() const { return m_color; }
    int highlightStart() const { return m_highlightStart; }
    int highlightEnd() const { return m_highlightEnd; }
    qulonglong layoutRevision() const { return m_layoutRevision; }
    qulonglong rasterRevision() const { return m_rasterRevision; }
    double contentHeight() const { return m_contentHeight; }

    void setText(const QString& text);
    // Values that are not finite or not above 0 are ignored.
    void setPixelSize(double pixelSize);
    void setColor(const QColor& color);
    void setHighlightStart(int start);
    void setHighlightEnd(int end);

    // Draws the cached raster at (0, 0) and fills each underline with the colour.
    void paint(QPainter* painter) const;

signals:
    void textChanged();
    void pixelSizeChanged();
    void colorChanged();
    void highlightChanged();
    void layoutChanged();
    void rasterChanged();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;
    void updatePolish() override;

private:
    friend struct FenkLyricTextTestAccess;

    void invalidateLayout();
    void relayout();
    void rasterize();
    void updateDecoration();

    QString m_text;
    double m_pixelSize = 32;
    QColor m_color = Qt::white;
    std::int32_t m_highlightStart = -1;
    std::int32_t m_highlightEnd = -1;
    QTextLayout m_textLayout;
    QList<std::int32_t> m_graphemeBoundaries;
    double m_contentHeight = 0;
    std::uint64_t m_layoutRevision = 0;
    std::uint64_t m_rasterRevision = 0;
    bool m_layoutDirty = true;
    bool m_rasterDirty = true;
    QImage m_raster;
    QList<QRectF> m_decorations;
    // Where the underline of each grapheme cluster lies (one per boundary;
    // width 0 for the end, a line feed or a cluster without a line).
    struct ClusterEdge {
        double left = 0;
        double width = 0;
        double top = 0;
    };
    QList<ClusterEdge> m_clusterEdges;
    // The layout font's underline metrics, and the unmerged pieces kept
    // between word changes so that one allocates nothing.
    double m_underlineThickness = 1;
    double m_underlinePosition = 0;
    QList<QRectF> m_decorationPieces;
};
