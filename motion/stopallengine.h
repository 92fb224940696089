#pragma once

#include "motionengine.h"
#include "stopledger.h"

#include <QStringList>
#include <deque>
#include <functional>

#include "stopalltable.h"

// Sends the STOP_ALL lines when Stop all is asked (the button, Escape, an action's --StopAll),
// after the stops of the jogs and drives. They stop what moves by other lines, which the program
// cannot follow: nothing else sends them. Their answers follow the rules of StopLedger: a line
// refused is sent again, one to a node that is away goes when it is back.
class StopAllEngine : public MotionEngine
{
    Q_OBJECT

public:
    // Hands one line to a node; true when the connection took it.
    using Sender = std::function<bool(const QString &node, const QString &text)>;

    explicit StopAllEngine(QObject *parent = nullptr);

    // Follows `lines` (loaded, never changing afterwards). Call once before any other call.
    void setup(const std::deque<StopAllTable::Line> &lines, Sender sender);

    [[nodiscard]] QStringList nodes() const override;
    [[nodiscard]] const StopLedger &ledger() const override { return ledger_; }

    // Nothing moves by these lines: the controller's changes and the sets do nothing here.
    void padChanged(const PadReading &, const QString &) override { }
    void padRemoved(const std::function<bool(quint32)> &) override { }
    void usingChanged() override { }
    void loggedIn() override;
    bool nodeLeft(const QString &node) override;
    void nodeReturned(const QString &node) override;
    void takeMessage(const AMsg &msg) override;
    void haltAll() override { }
    // Sends every STOP_ALL line, in file order.
    void sendEveryStop() override;
    void stopAll() override;
    void flushed() override;
    void unflushedLost() override;

private:
    const std::deque<StopAllTable::Line> *lines_ = nullptr;
    Sender sender_;
    StopLedger ledger_;
    bool closed_ = false;
};
