#pragma once

#include <QLabel>

// A one-line label of plain text that may be narrower than its text: it then shows the text cut
// with "…" at the end and gives the whole text as its tooltip. Its text() stays the whole text,
// so a screen reader reads all of it.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr);

    [[nodiscard]] QSize minimumSizeHint() const override;
    // The text as it is drawn at the label's present width.
    [[nodiscard]] QString shownText() const;
    [[nodiscard]] bool isElided() const { return shownText() != text(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Narrower than this a label that needs more room does not get.
    static constexpr int leastCharacters = 12;
    void updateToolTip();
};
