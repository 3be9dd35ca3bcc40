.pragma library

// Arrow, page, Home/End and Shift-range keys of the operator's lists and
// grids. Keeps no state: the selection anchor belongs to the calling screen.

// ListView.Contain and GridView.Contain: scroll the least that shows the item.
const kContainMode = 4;
const kDefaultRowHeight = 36;

function countOf(view) {
    if (!view)
        return 0;
    if (typeof view.count === "number")
        return view.count;
    if (view.model && typeof view.model.length === "number")
        return view.model.length;
    return 0;
}

function columnCount(view) {
    if (!view || !(view.cellWidth > 0))
        return 1;
    return Math.max(1, Math.floor(view.width / view.cellWidth));
}

function pageStep(view) {
    if (!view)
        return 1;
    if (view.cellHeight > 0) {
        const columns = columnCount(view);
        return Math.max(columns, Math.floor(view.height / view.cellHeight) * columns);
    }
    const item = view.currentItem;
    const itemHeight = item && item.height > 0 ? item.height : kDefaultRowHeight;
    const spacing = typeof view.spacing === "number" ? view.spacing : 0;
    // One row fewer than fit, so the row that was last stays in sight.
    return Math.max(1, Math.floor(view.height / Math.max(1, itemHeight + spacing)) - 1);
}

function range(anchor, current) {
    const indexes = [];
    for (let i = Math.min(anchor, current); i <= Math.max(anchor, current); ++i)
        indexes.push(i);
    return indexes;
}

function moveTarget(view, key) {
    const count = countOf(view);
    if (count <= 0)
        return -1;
    const columns = columnCount(view);
    const current = view.currentIndex >= 0 ? view.currentIndex : 0;
    switch (key) {
    case Qt.Key_Home: return 0;
    case Qt.Key_End: return count - 1;
    case Qt.Key_PageUp: return Math.max(0, current - pageStep(view));
    case Qt.Key_PageDown: return Math.min(count - 1, current + pageStep(view));
    case Qt.Key_Up: return Math.max(0, current - columns);
    case Qt.Key_Down: return Math.min(count - 1, current + columns);
    case Qt.Key_Left: return Math.max(0, current - 1);
    case Qt.Key_Right: return Math.min(count - 1, current + 1);
    default: return -1;
    }
}

// A key that is not a navigation key leaves the event untouched, so the
// list's other handlers can take it.
function handleNavigation(view, event, callbacks) {
    const target = moveTarget(view, event.key);
    if (target < 0)
        return false;
    const extend = (event.modifiers & Qt.ShiftModifier) !== 0;
    view.currentIndex = target;
    view.positionViewAtIndex(target, kContainMode);
    if (callbacks) {
        if (extend && typeof callbacks.extend === "function")
            callbacks.extend(target);
        else if (!extend && typeof callbacks.select === "function")
            callbacks.select(target);
    }
    event.accepted = true;
    return true;
}
