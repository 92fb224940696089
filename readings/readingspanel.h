#pragma once

#include <QFont>
#include <QGroupBox>
#include <vector>

class QLabel;
class ReadingLabel;
class StatusMark;
class Watcher;

// The "Readings" panel: one row per watch with its label, the value as shown (with its unit, or
// the node's error in red), larger than the label and in digits of one width, right-aligned in
// its column so that the digits of the rows line up; then marks with a word each: "(stale)",
// "moving", "at limit". A stale value is greyed and struck through, and the tooltips and the
// accessible description of the value and of its "(stale)" say why; a screen reader reads the
// value as stale too. Changes are gathered and shown once per frame of the screen, however many
// values arrive in between.
class ReadingsPanel : public QGroupBox
{
    Q_OBJECT

public:
    // The watcher must have been set up and outlive the panel.
    explicit ReadingsPanel(const Watcher &watcher, QWidget *parent = nullptr);

    // The value label of a row: its text is exactly what is shown.
    [[nodiscard]] QLabel *valueLabel(int row) const;
    [[nodiscard]] QLabel *nameLabel(int row) const;
    // The "moving" mark: its text is "moving" while shown, empty otherwise.
    [[nodiscard]] QLabel *markLabel(int row) const;
    [[nodiscard]] QLabel *limitLabel(int row) const;
    [[nodiscard]] QLabel *staleLabel(int row) const;
    // How many frames have shown a change so far.
    [[nodiscard]] long long updates() const { return updates_; }

    // Shows what changed now instead of at the next frame.
    void flush();

private:
    struct Row
    {
        QLabel *name = nullptr;
        ReadingLabel *value = nullptr;
        QLabel *stale = nullptr;
        StatusMark *moving = nullptr;
        StatusMark *limit = nullptr;
        bool dirty = true;
        // As shown, to touch only what changes.
        bool error = false;
        QString staleText;
    };

    void rowChanged(int row);
    void linkChanged();
    void showRow(std::size_t i);
    void showStale(Row &row, const QString &staleText);
    void showFont(Row &row) const;
    void requestFrame();

    const Watcher &watcher_;
    std::vector<Row> rows_;
    QFont valueFont_;
    bool dirty_ = false;
    long long updates_ = 0;
};
