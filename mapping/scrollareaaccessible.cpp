#include "scrollareaaccessible.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

ScrollAreaAccessible::ScrollAreaAccessible(QAbstractScrollArea *area)
    : QAccessibleWidget(area, QAccessible::Client)
{
}

void ScrollAreaAccessible::install()
{
    // Factories installed by the program are asked before Qt's own ones.
    QAccessible::installFactory(&ScrollAreaAccessible::create);
}

QAccessibleInterface *ScrollAreaAccessible::create(const QString &className, QObject *object)
{
    // Classes derived from these with an interface of their own (text edits, item views) are
    // matched by Qt under their own class name before the lookup comes up to these two.
    if (className != QLatin1String("QScrollArea")
        && className != QLatin1String("QAbstractScrollArea"))
        return nullptr;
    auto *area = qobject_cast<QAbstractScrollArea *>(object);
    return area ? new ScrollAreaAccessible(area) : nullptr;
}

QAbstractScrollArea *ScrollAreaAccessible::area() const
{
    return qobject_cast<QAbstractScrollArea *>(object());
}

QWidgetList ScrollAreaAccessible::shownParts() const
{
    QWidgetList parts;
    const QAbstractScrollArea *scrollArea = area();
    if (!scrollArea)
        return parts;
    if (QWidget *viewport = scrollArea->viewport())
        parts.append(viewport);
    // A scroll bar sits in a container of its own, which is the area's child.
    for (const QScrollBar *bar :
         {scrollArea->horizontalScrollBar(), scrollArea->verticalScrollBar()}) {
        if (bar && bar->isVisible() && bar->parentWidget())
            parts.append(bar->parentWidget());
    }
    QWidget *corner = scrollArea->cornerWidget();
    if (corner && corner->isVisible())
        parts.append(corner);
    return parts;
}

QAccessibleInterface *ScrollAreaAccessible::child(int index) const
{
    const QWidgetList parts = shownParts();
    if (index < 0 || index >= parts.size())
        return nullptr;
    return QAccessible::queryAccessibleInterface(parts.at(index));
}

int ScrollAreaAccessible::childCount() const
{
    return int(shownParts().size());
}

int ScrollAreaAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    return int(shownParts().indexOf(qobject_cast<QWidget *>(child->object())));
}

bool ScrollAreaAccessible::isValid() const
{
    return QAccessibleWidget::isValid() && area() && area()->viewport();
}

QAccessibleInterface *ScrollAreaAccessible::childAt(int x, int y) const
{
    const QAbstractScrollArea *scrollArea = area();
    if (!scrollArea || !scrollArea->isVisible())
        return nullptr;
    const QPoint point(x, y);
    for (QWidget *part : shownParts()) {
        if (QRect(part->mapToGlobal(QPoint(0, 0)), part->size()).contains(point))
            return QAccessible::queryAccessibleInterface(part);
    }
    return nullptr;
}
