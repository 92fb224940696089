#include "stopallbutton.h"

#include <QShortcut>

StopAllButton::StopAllButton(QWidget *parent)
    : QPushButton(parent)
    , shortcut_(new QShortcut(shortcutKey(), this))
{
    setObjectName(QStringLiteral("StopAll"));
    setText(tr("Stop all"));
    const QString key = shortcutKey().toString(QKeySequence::NativeText);
    setToolTip(
        tr("Send the stop command of every jog and every drive now, whether the panel is locked "
           "or not (%1)")
            .arg(key));
    setAccessibleDescription(tr("Sends the stop command of every jog and every drive now, "
                                "whether the panel is locked or not. Shortcut: %1, wherever the "
                                "focus is in this window.")
                                 .arg(key));
    setFocusPolicy(Qt::StrongFocus);
    // Red whatever the style; the focus shows as a thick dark ring.
    setStyleSheet(
        QStringLiteral("QPushButton { background-color: #c62828; color: white; font-weight: bold;"
                       " border: 2px solid #7f0000; border-radius: 4px; padding: 3px 14px; }"
                       "QPushButton:focus { border: 3px solid #101010; }"
                       "QPushButton:pressed { background-color: #8e0000; }"));
    // The shortcut lives with the button: it works while the button is shown, in the button's
    // window, wherever the focus is there.
    shortcut_->setContext(Qt::WindowShortcut);
    connect(shortcut_, &QShortcut::activated, this, &StopAllButton::stopRequested);
    connect(this, &QPushButton::clicked, this, &StopAllButton::stopRequested);
}

QKeySequence StopAllButton::shortcutKey()
{
    return QKeySequence(Qt::Key_Escape);
}
