#pragma once

#include <QColor>
#include <QLabel>

// A state shown beside a reading ("moving", "at limit"): a dot in the state's colour followed by
// the state's name in that colour, so that neither the colour nor the word is needed alone. Off,
// it shows nothing and is hidden from screen readers, but keeps its room, so that the rest of the
// row stays put. Greyed, dot and word alike, while the reading is stale.
class StatusMark : public QLabel
{
    Q_OBJECT

public:
    StatusMark(const QString &text, const QColor &colour, QWidget *parent = nullptr);

    void setOn(bool on);
    [[nodiscard]] bool isOn() const { return !text().isEmpty(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    [[nodiscard]] int dotSize() const;
    void fitRoom();

    QString text_;
};
