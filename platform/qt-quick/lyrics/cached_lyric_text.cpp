#include "platform/qt-quick/lyrics/cached_lyric_text.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QQuickWindow>
#include <QSGNode>
#include <QSGRectangleNode>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <QTextBoundaryFinder>
#include <QTextLine>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A raster side above this is refused by some GPU drivers as a texture.
constexpr double kMaxRasterSide = 8192;
// 32 MiB of ARGB32: a whole screen of text at full resolution fits, and a
// huge item cannot exhaust memory.
constexpr double kMaxRasterBytes = 33554432;

// The node owns its two children: the text texture first, so the underline
// rectangles are drawn over it.
class LyricNode : public QSGNode {
public:
    LyricNode()
    {
        texture->setOwnsTexture(true);
        appendChildNode(texture);
        appendChildNode(decoration);
    }

    QSGSimpleTextureNode* texture = new QSGSimpleTextureNode;
    QSGNode* decoration = new QSGNode;
    std::uint64_t uploadedRevision = std::numeric_limits<std::uint64_t>::max();
};

} // namespace

FenkLyricText::FenkLyricText(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    m_textLayout.setCacheEnabled(true);
    QCoreApplication::instance()->installEventFilter(this);
    polish();
}

void FenkLyricText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    invalidateLayout();
    emit textChanged();
}

void FenkLyricText::setPixelSize(double pixelSize)
{
    if (!std::isfinite(pixelSize) || !(pixelSize > 0) || pixelSize == m_pixelSize)
        return;
    m_pixelSize = pixelSize;
    invalidateLayout();
    emit pixelSizeChanged();
}

void FenkLyricText::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    m_rasterDirty = true;
    polish();
    emit colorChanged();
}

void FenkLyricText::setHighlightStart(int start)
{
    if (start == m_highlightStart)
        return;
    m_highlightStart = start;
    updateDecoration();
    emit highlightChanged();
}

void FenkLyricText::setHighlightEnd(int end)
{
    if (end == m_highlightEnd)
        return;
    m_highlightEnd = end;
    updateDecoration();
    emit highlightChanged();
}

void FenkLyricText::invalidateLayout()
{
    m_layoutDirty = true;
    polish();
}

void FenkLyricText::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        invalidateLayout();
}

bool FenkLyricText::eventFilter(QObject* object, QEvent* event)
{
    if (object == QCoreApplication::instance() && event->type() == QEvent::ApplicationFontChange)
        invalidateLayout();
    return QQuickItem::eventFilter(object, event);
}

void FenkLyricText::itemChange(ItemChange change, const ItemChangeData& data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) {
        m_rasterDirty = true;
        polish();
    }
}

void FenkLyricText::updatePolish()
{
    if (m_layoutDirty)
        relayout();
    if (m_rasterDirty)
        rasterize();
    updateDecoration();
}

void FenkLyricText::relayout()
{
    m_layoutDirty = false;
    // U+2028 forces the break and keeps every offset of the text.
    QString laidOut = m_text;
    laidOut.replace(u'\n', QChar(QChar::LineSeparator));
    m_textLayout.setText(laidOut);

    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, static_cast<int>(std::round(m_pixelSize))));
    font.setWeight(QFont::Bold);
    m_textLayout.setFont(font);
    QTextOption option;
    option.setAlignment(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_textLayout.setTextOption(option);

    const double lineWidth = std::max(1.0, width());
    double y = 0;
    m_textLayout.beginLayout();
    for (QTextLine line = m_textLayout.createLine(); line.isValid(); line = m_textLayout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    m_textLayout.endLayout();

    m_graphemeBoundaries.clear();
    m_graphemeBoundaries.append(0);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_text);
    for (qsizetype position = finder.toNextBoundary(); position > 0; position = finder.toNextBoundary())
        m_graphemeBoundaries.append(static_cast<std::int32_t>(position));

    // Read once per layout: a word change must not look up the font again.
    const QFontMetricsF metrics(font);
    m_underlineThickness = std::max(1.0, metrics.lineWidth());
    m_underlinePosition = metrics.underlinePos();

    // The two sides of every cluster, taken from the cached shaping once per
    // layout, so that a word change only looks them up.
    m_clusterEdges.clear();
    m_clusterEdges.reserve(m_graphemeBoundaries.size());
    const auto length = static_cast<std::int32_t>(m_text.size());
    for (const std::int32_t b : std::as_const(m_graphemeBoundaries)) {
        ClusterEdge edge;
        const QTextLine line = b < length && m_text.at(b) != u'\n' ? m_textLayout.lineForTextPosition(b) : QTextLine();
        if (line.isValid()) {
            const double x1 = line.cursorToX(b, QTextLine::Leading);
            const double x2 = line.cursorToX(b, QTextLine::Trailing);
            edge.left = std::min(x1, x2);
            edge.width = std::abs(x2 - x1);
            edge.top = line.y() + line.ascent() + m_underlinePosition;
        }
        m_clusterEdges.append(edge);
    }

    ++m_layoutRevision;
    m_contentHeight = y;
    setImplicitHeight(y);
    emit layoutChanged();
    m_rasterDirty = true;
}

void FenkLyricText::rasterize()
{
    m_rasterDirty = false;
    const double w = std::max(1.0, width());
    const double h = std::max(1.0, m_contentHeight);
    const double ratio = window() != nullptr ? window()->effectiveDevicePixelRatio() : 1.0;
    const double scale = std::min({ratio, kMaxRasterSide / w, kMaxRasterSide / h, std::sqrt(kMaxRasterBytes / (4 * w * h))});
    const int pixelWidth = std::max(1, static_cast<int>(std::floor(w * scale)));
    const int pixelHeight = std::max(1, static_cast<int>(std::floor(h * scale)));
    m_raster = QImage(pixelWidth, pixelHeight, QImage::Format_ARGB32_Premultiplied);
    m_raster.setDevicePixelRatio(scale);
    m_raster.fill(Qt::transparent);
    {
        QPainter painter(&m_raster);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setPen(m_color);
        m_textLayout.draw(&painter, QPointF(0, 0));
    }
    ++m_rasterRevision;
    emit rasterChanged();
}

void FenkLyricText::updateDecoration()
{
    m_decorations.clear();
    if (!m_layoutDirty && m_highlightStart >= 0 && m_highlightStart < m_highlightEnd && !m_graphemeBoundaries.isEmpty()) {
        const auto length = static_cast<std::int32_t>(m_text.size());
        const std::int32_t s = std::min(m_highlightStart, length);
        const std::int32_t e = std::min(m_highlightEnd, length);
        // Start at the cluster holding s, so a range beginning inside a base
        // letter with its accents underlines the whole cluster.
        auto first = std::upper_bound(m_graphemeBoundaries.cbegin(), m_graphemeBoundaries.cend(), s);
        if (first != m_graphemeBoundaries.cbegin())
            --first;
        const auto last = std::lower_bound(m_graphemeBoundaries.cbegin(), m_graphemeBoundaries.cend(), e);
        QList<QRectF>& pieces = m_decorationPieces;
        pieces.clear();
        for (auto it = first; it < last; ++it) {
            const ClusterEdge& edge = m_clusterEdges[it - m_graphemeBoundaries.cbegin()];
            if (edge.width >= 0.01)
                pieces.append(QRectF(edge.left, edge.top, edge.width, m_underlineThickness));
        }
        std::sort(pieces.begin(), pieces.end(), [](const QRectF& a, const QRectF& b) {
            return a.top() != b.top() ? a.top() < b.top() : a.x() < b.x();
        });
        for (const QRectF& piece : pieces) {
            if (!m_decorations.isEmpty()) {
                QRectF& previous = m_decorations.last();
                if (previous.top() == piece.top() && piece.x() <= previous.x() + previous.width() + 0.1) {
                    previous.setRight(std::max(previous.right(), piece.right()));
                    continue;
                }
            }
            m_decorations.append(piece);
        }
    }
    update();
}

QSGNode* FenkLyricText::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    auto* node = static_cast<LyricNode*>(oldNode);
    if (node == nullptr)
        node = new LyricNode;
    if (m_rasterRevision != node->uploadedRevision && !m_raster.isNull()) {
        node->texture->setTexture(window()->createTextureFromImage(m_raster));
        node->texture->setFiltering(QSGTexture::Linear);
        node->texture->setRect(QRectF(0, 0, width(), m_contentHeight));
        node->uploadedRevision = m_rasterRevision;
    }
    while (node->decoration->childCount() > m_decorations.size()) {
        QSGNode* extra = node->decoration->lastChild();
        node->decoration->removeChildNode(extra);
        delete extra;
    }
    while (node->decoration->childCount() < m_decorations.size())
        node->decoration->appendChildNode(window()->createRectangleNode());
    QSGNode* child = node->decoration->firstChild();
    for (const QRectF& rectangle : std::as_const(m_decorations)) {
        auto* rectangleNode = static_cast<QSGRectangleNode*>(child);
        rectangleNode->setRect(rectangle);
        rectangleNode->setColor(m_color);
        child = child->nextSibling();
    }
    return node;
}

void FenkLyricText::paint(QPainter* painter) const
{
    painter->drawImage(QPointF(0, 0), m_raster);
    for (const QRectF& rectangle : m_decorations)
        painter->fillRect(rectangle, m_color);
}
