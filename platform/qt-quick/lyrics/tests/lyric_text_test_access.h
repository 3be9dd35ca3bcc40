#pragma once

#include "platform/qt-quick/lyrics/cached_lyric_text.h"

#include <QList>
#include <QRectF>
#include <QSize>

// What the tests read of the text item's caches.
struct FenkLyricTextTestAccess {
    static void polish(FenkLyricText& item) { item.updatePolish(); }
    static QList<QRectF> decorations(const FenkLyricText& item) { return item.m_decorations; }
    static QSize rasterSize(const FenkLyricText& item) { return item.m_raster.size(); }
    static double rasterRatio(const FenkLyricText& item) { return item.m_raster.devicePixelRatio(); }
    static int fontPixelSize(const FenkLyricText& item) { return item.m_textLayout.font().pixelSize(); }
    // Rasterises at a given width and content height, as if the layout had
    // produced that height.
    static QSize rasterFor(FenkLyricText& item, double width, double contentHeight)
    {
        item.setWidth(width);
        item.updatePolish();
        item.m_contentHeight = contentHeight;
        item.rasterize();
        return item.m_raster.size();
    }
};
