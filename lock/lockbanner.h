#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
class QPushButton;

// The strip the main window shows while the panel is locked: who holds the lock and why, and a
// button for the operator to take it off.
class LockBanner : public QFrame
{
    Q_OBJECT

public:
    explicit LockBanner(QWidget *parent = nullptr);

    // Shows "Locked by NODE: REASON" (without the reason when there is none). Called while the
    // strip is hidden, it also notes where the keyboard focus is, to give it back at the unlock.
    void showLock(const QString &holder, const QString &reason);

    [[nodiscard]] QString text() const;

signals:
    void unlockClicked();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QLabel *label_ = nullptr;
    QPushButton *unlockB_ = nullptr;
    QPointer<QWidget> focusBefore_;
};
