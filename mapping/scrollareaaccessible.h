#pragma once

#include <QAccessibleWidget>
#include <QWidgetList>

class QAbstractScrollArea;

// What an accessibility client (a screen reader) reads of a scroll area: its viewport, then the
// scroll bars and the corner widget while they are shown. A client reads the number of children
// and then asks for each by position in separate requests; when a window's layout changes in
// between (a controller panel leaves, the log panel grows and its scroll bars hide) the positions
// it asks for can lie past the end. Qt 6.4's own interface for scroll areas looks those up
// unchecked and reads past the end of its list, which ends the program; this one answers nothing
// for them, as every other widget's interface does.
class ScrollAreaAccessible : public QAccessibleWidget
{
public:
    explicit ScrollAreaAccessible(QAbstractScrollArea *area);

    // Makes every scroll area created from now on, and every one not yet read by a client, use
    // this interface; calling it again changes nothing.
    static void install();

    [[nodiscard]] QAccessibleInterface *child(int index) const override;
    [[nodiscard]] int childCount() const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override;
    [[nodiscard]] bool isValid() const override;
    [[nodiscard]] QAccessibleInterface *childAt(int x, int y) const override;

private:
    static QAccessibleInterface *create(const QString &className, QObject *object);
    [[nodiscard]] QAbstractScrollArea *area() const;
    [[nodiscard]] QWidgetList shownParts() const;
};
