#pragma once

#include <QPushButton>

class QShortcut;

// The window's own stop: a red button that asks for every moving thing's stop, by click, by
// Space or Enter when it has the focus, and by its shortcut wherever the focus is in its window.
class StopAllButton : public QPushButton
{
    Q_OBJECT

public:
    explicit StopAllButton(QWidget *parent = nullptr);

    // Escape: one key, at the same place on every keyboard, that no field of the main window
    // takes for itself (a line edit passes it on), and the key that means "stop it" elsewhere.
    [[nodiscard]] static QKeySequence shortcutKey();

signals:
    void stopRequested();

private:
    QShortcut *shortcut_ = nullptr;
};
