#pragma once

// The items of a loaded scene, found by object name in the tests.
#include <QPoint>
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

namespace fenk::qtquick::testing {

// Searched in the visual tree: items a Repeater makes have no object parent.
inline QQuickItem* findItem(QQuickItem* from, const QString& name)
{
    if (from->objectName() == name)
        return from;
    for (QQuickItem* child : from->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// An object child of the window first, else anywhere in its visual tree.
inline QQuickItem* item(QQuickWindow* window, const QString& name)
{
    if (QQuickItem* found = window->findChild<QQuickItem*>(name))
        return found;
    return findItem(window->contentItem(), name);
}

inline QQuickItem* item(QQuickWindow* window, const char* name)
{
    return item(window, QString::fromLatin1(name));
}

// Where a click lands on `target`, in scene coordinates.
inline QPoint centreOf(QQuickItem* target)
{
    return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
}

} // namespace fenk::qtquick::testing
