#include "lockbanner.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>

LockBanner::LockBanner(QWidget *parent)
    : QFrame(parent)
    , label_(new QLabel(this))
    , unlockB_(new QPushButton(tr("Unlock here"), this))
{
    setObjectName(QStringLiteral("lockBanner"));
    setFrameShape(QFrame::StyledPanel);
    // The selector matches the object name set above, so the rule does not apply to the label and
    // button inside.
    setStyleSheet(QStringLiteral("#lockBanner { background-color: rgb(255, 214, 153); }"));
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(label_, 1);
    layout->addWidget(unlockB_);
    connect(unlockB_, &QPushButton::clicked, this, &LockBanner::unlockClicked);
    hide();
}

void LockBanner::showLock(const QString &holder, const QString &reason)
{
    if (isHidden()) {
        QWidget *focused = window()->focusWidget();
        focusBefore_ = isAncestorOf(focused) ? nullptr : focused;
    }
    const QString text = reason.isEmpty() ? tr("Locked by %1").arg(holder)
                                          : tr("Locked by %1: %2").arg(holder, reason);
    label_->setText(text);
    // The text is what a screen reader says when it reaches the strip.
    setAccessibleName(text);
}

QString LockBanner::text() const
{
    return label_->text();
}

void LockBanner::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // A focused button that hides hands the focus on along the chain, to the server's host field
    // where a stray key edits the address: it goes back where it was before the lock, or nowhere.
    // Only when the strip itself goes, not the window with it.
    QWidget *focused = window()->focusWidget();
    if (!isHidden() || !isAncestorOf(focused))
        return;
    if (focusBefore_ && focusBefore_->isVisible() && focusBefore_->isEnabled())
        focusBefore_->setFocus(Qt::OtherFocusReason);
    else
        focused->clearFocus();
}
