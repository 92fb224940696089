#pragma once

#include <QGroupBox>
#include <vector>

class QLabel;
class ReadingLabel;
class Watcher;

// The "Readings" panel: one row per watch with its label, the value as shown (with its unit, or
// the node's error in red) and a mark while the node moves. Values are greyed, with a tooltip and
// an accessible description saying so, while they are stale. Changes are gathered and shown once
// per frame of the screen, however many values arrive in between.
class ReadingsPanel : public QGroupBox
{
    Q_OBJECT

public:
    // The watcher must have been set up and outlive the panel.
    explicit ReadingsPanel(const Watcher &watcher, QWidget *parent = nullptr);

    // The value label of a row: its text is exactly what is shown.
    [[nodiscard]] QLabel *valueLabel(int row) const;
    [[nodiscard]] QLabel *nameLabel(int row) const;
    [[nodiscard]] QLabel *markLabel(int row) const;
    // How many frames have shown a change so far.
    [[nodiscard]] long long updates() const { return updates_; }

    // Shows what changed now instead of at the next frame.
    void flush();

private:
    struct Row
    {
        QLabel *name = nullptr;
        ReadingLabel *value = nullptr;
        QLabel *mark = nullptr;
        bool dirty = true;
        // As shown, to touch only what changes.
        bool error = false;
        QString staleText;
    };

    void rowChanged(int row);
    void linkChanged();
    void showRow(std::size_t i);

    const Watcher &watcher_;
    std::vector<Row> rows_;
    bool dirty_ = false;
    long long updates_ = 0;
};
