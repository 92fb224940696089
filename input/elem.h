#pragma once

#include "readinglabel.h"
#include <QElapsedTimer>

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>

class ButtonCatalogue;
struct ButtonEntry;

// One input element of a connected controller: its SDL index, the BUTTON entry that names it, and
// the labels that show it in the controller's panel.
class Elem : public QObject
{
    Q_OBJECT

public:
    explicit Elem(int index = -1, const QString &name = QString(), qint64 time = 0,
                  const ButtonCatalogue *catalogue = nullptr);
    ~Elem() override;

    // Records a change at `t` (pump clock, ms) and shows the time since the previous change.
    void setTime(qint64 t);

    [[nodiscard]] int index() const { return index_; }
    [[nodiscard]] const ButtonEntry *entry() const { return entry_; }
    // The id of the BUTTON entry, empty when the element has none.
    [[nodiscard]] QString id() const;
    [[nodiscard]] qint64 lastTime() const { return lastTime_; }
    [[nodiscard]] qint64 previousTime() const { return previousTime_; }

    [[nodiscard]] QLabel *nameLabel() const { return nameLabel_; }
    [[nodiscard]] QLabel *displayLabel() const { return displayLabel_; }
    [[nodiscard]] QLabel *intervalLabel() const { return intervalLabel_; }

private:
    int index_ = -1;
    const ButtonEntry *entry_ = nullptr;
    // The labels end up in the panel's grid, whose frame may be deleted before the element.
    QPointer<QLabel> nameLabel_;
    QPointer<QLabel> displayLabel_;
    qint64 lastTime_ = 0;
    qint64 previousTime_ = 0;
    QElapsedTimer timer_;
    QPointer<ReadingLabel> intervalLabel_;
};
