// Who may lock and unlock the panel, what each request is answered and what the log says, on the
// lock alone: no window, no server.
#include "lock/remotelock.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

const QColor orange(204, 102, 0);

} // namespace

class tst_LockRules : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void requests_data();
    void requests();
    void remoteTextIsCut_data();
    void remoteTextIsCut();

private:
    // Runs "NODE Lock [reason]", "NODE Unlock" or "here" (the operator's unlock); the reply, or
    // nothing for the operator.
    [[nodiscard]] QString run(const QString &step);
    [[nodiscard]] QStringList logLines() const;

    std::unique_ptr<RemoteLock> lock_;
    std::unique_ptr<QSignalSpy> logs_;
};

void tst_LockRules::init()
{
    lock_ = std::make_unique<RemoteLock>();
    lock_->setAllowedNodes({QStringLiteral("Scan1"), QStringLiteral("Scan2")});
    logs_ = std::make_unique<QSignalSpy>(lock_.get(), &RemoteLock::log);
}

QString tst_LockRules::run(const QString &step)
{
    if (step == QLatin1String("here")) {
        lock_->unlockHere();
        return QString();
    }
    const QString node = step.section(u' ', 0, 0);
    const QString command = step.section(u' ', 1, 1);
    if (command == QLatin1String("Lock"))
        return lock_->lock(node, step.section(u' ', 2));
    return lock_->unlock(node);
}

QStringList tst_LockRules::logLines() const
{
    QStringList lines;
    for (const QList<QVariant> &arguments : std::as_const(*logs_)) {
        // Every line of the lock, granted or refused, stands out in the same colour.
        if (arguments.at(1).value<QColor>() != orange)
            return {QStringLiteral("not orange: ") + arguments.at(0).toString()};
        lines.append(arguments.at(0).toString());
    }
    return lines;
}

// Once locked, only the holder lifts the lock (or the operator at the panel); another listed node
// is told who holds it. Every refusal is logged with the node that asked.
void tst_LockRules::requests_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<QString>("holder"); // empty: not locked at the end
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QStringList>("logs");
    QTest::addColumn<int>("changes"); // of the lock the window shows

    QTest::newRow("holder unlocks")
        << QStringList {"Scan1 Lock scan 42", "Scan1 Unlock"} << QStringList {"Ok:", "Ok:"}
        << QString() << QString() << QStringList {"Locked by Scan1: scan 42", "Unlocked by Scan1"}
        << 2;
    QTest::newRow("another listed node's unlock is refused")
        << QStringList {"Scan1 Lock scan 42", "Scan2 Unlock"}
        << QStringList {"Ok:", "Er: locked by Scan1."} << QString("Scan1") << QString("scan 42")
        << QStringList {"Locked by Scan1: scan 42", "Refused Unlock from Scan2: locked by Scan1."}
        << 1;
    QTest::newRow("another listed node's lock is told the holder")
        << QStringList {"Scan1 Lock scan 42", "Scan2 Lock scan 43"}
        << QStringList {"Ok:", "Er: locked by Scan1."} << QString("Scan1") << QString("scan 42")
        << QStringList {"Locked by Scan1: scan 42", "Refused Lock from Scan2: locked by Scan1."}
        << 1;
    QTest::newRow("holder locks again with a new reason")
        << QStringList {"Scan1 Lock scan 42", "Scan1 Lock scan 43"} << QStringList {"Ok:", "Ok:"}
        << QString("Scan1") << QString("scan 43")
        << QStringList {"Locked by Scan1: scan 42", "Locked by Scan1: scan 43"} << 2;
    QTest::newRow("unlisted node locks")
        << QStringList {"Term1 Lock mine"} << QStringList {"Er: Term1 may not lock this panel."}
        << QString() << QString()
        << QStringList {"Refused Lock from Term1: Term1 may not lock this panel."} << 0;
    QTest::newRow("unlisted node unlocks a lock")
        << QStringList {"Scan2 Lock", "Term1 Unlock"}
        << QStringList {"Ok:", "Er: Term1 may not unlock this panel."} << QString("Scan2")
        << QString()
        << QStringList {"Locked by Scan2",
                        "Refused Unlock from Term1: Term1 may not unlock this "
                        "panel."}
        << 1;
    QTest::newRow("operator unlocks, then another node may lock")
        << QStringList {"Scan1 Lock scan 42", "here", "Scan2 Lock night"}
        << QStringList {"Ok:", "", "Ok:"} << QString("Scan2") << QString("night")
        << QStringList {"Locked by Scan1: scan 42", "Unlocked here; the lock was held by Scan1",
                        "Locked by Scan2: night"}
        << 3;
    QTest::newRow("holder unlocks, then another node may lock")
        << QStringList {"Scan1 Lock", "Scan1 Unlock", "Scan2 Lock"}
        << QStringList {"Ok:", "Ok:", "Ok:"} << QString("Scan2") << QString()
        << QStringList {"Locked by Scan1", "Unlocked by Scan1", "Locked by Scan2"} << 3;
    QTest::newRow("unlock of an unlocked panel")
        << QStringList {"Scan2 Unlock"} << QStringList {"Ok:"} << QString() << QString()
        << QStringList {} << 0;
}

void tst_LockRules::requests()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, replies);
    QFETCH(QString, holder);
    QFETCH(QString, reason);
    QFETCH(QStringList, logs);
    QFETCH(int, changes);

    QSignalSpy changed(lock_.get(), &RemoteLock::lockedChanged);
    QStringList answered;
    for (const QString &step : std::as_const(steps))
        answered.append(run(step));
    QCOMPARE(answered, replies);
    QCOMPARE(lock_->isLocked(), !holder.isEmpty());
    if (lock_->isLocked()) {
        QCOMPARE(lock_->holder(), holder);
        QCOMPARE(lock_->reason(), reason);
    }
    QCOMPARE(logLines(), logs);
    // A refused request changes nothing the window shows.
    QCOMPARE(changed.size(), changes);
}

// What a remote node writes reaches the banner and the log at most 200 characters long.
void tst_LockRules::remoteTextIsCut_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("kept");

    const QString a199(199, u'a');
    QTest::newRow("short reason kept") << "Scan1"
                                       << "scan 42"
                                       << "scan 42";
    QTest::newRow("200 characters kept") << "Scan1" << (a199 + u'b') << (a199 + u'b');
    QTest::newRow("a 60000-character reason")
        << "Scan1" << (a199 + "b" + QString(59800, u'c')) << (a199 + u'b');
    QTest::newRow("blanks around the reason do not count")
        << "Scan1" << ("   " + a199 + "b   ") << (a199 + u'b');
    // U+1F600 is two UTF-16 units: cut in the middle it would leave half a character.
    QTest::newRow("a character across the cut is left out")
        << "Scan1" << (a199 + QString::fromUtf8("\xF0\x9F\x98\x80") + "dd") << a199;
    QTest::newRow("a character before the cut is kept")
        << "Scan1" << (QString(198, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80") + "dd")
        << (QString(198, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80"));
    QTest::newRow("an unlisted node of 60000 characters")
        << QString(60000, u'T') << "scan" << QString();
}

void tst_LockRules::remoteTextIsCut()
{
    QFETCH(QString, node);
    QFETCH(QString, reason);
    QFETCH(QString, kept);

    const QString reply = lock_->lock(node, reason);
    QCOMPARE(logs_->size(), 1);
    const QString line = logs_->at(0).at(0).toString();
    if (reply == QLatin1String("Ok:")) {
        QCOMPARE(lock_->reason(), kept);
        QCOMPARE(line, "Locked by " + node + ": " + kept);
        return;
    }
    // The reply goes back to the node as it is; the log line stays short.
    QCOMPARE(reply, "Er: " + node + " may not lock this panel.");
    QVERIFY(!lock_->isLocked());
    QVERIFY2(line.startsWith("Refused Lock from " + node.left(200) + ": " + node.left(10)),
             qPrintable(line.left(300)));
    QVERIFY2(line.size() <= 450, qPrintable(QString::number(line.size())));
}

QTEST_GUILESS_MAIN(tst_LockRules)
#include "tst_lockrules.moc"
