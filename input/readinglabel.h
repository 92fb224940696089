#pragma once

#include <QLabel>

#include <array>

// A label for a text that changes with every reading (an element's value, the time since its
// previous change). A label whose size may change asks its panel to lay out again at every new
// text, which with sticks moving is every element on every poll. This one is held at a fixed
// size, wide enough for the widest text it has shown: it grows when a text needs more room, which
// lays the panel out once, and never shrinks. Place it aligned left and centred vertically, where
// a label filling its cell shows its text. A new text is shown at the next frame: a reading that
// changes many times between two frames sets the label once, to the last one.
class ReadingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ReadingLabel(QWidget *parent = nullptr);

    void showText(const QString &text);
    // Shows the text given last now instead of at the next frame.
    void flush();

protected:
    void changeEvent(QEvent *event) override;

private:
    [[nodiscard]] int estimate(const QString &text);
    void hold(const QString &text, int estimated);

    // Rounded-up advances of the ASCII characters in the current font, -1 until measured.
    std::array<int, 128> advances_ {};
    // The estimated width of the widest text shown.
    int widest_ = -1;
    QString pending_;
    bool hasPending_ = false;
};
