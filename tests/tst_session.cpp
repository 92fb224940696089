// One log-in as the program's parts hear it: in the order they were added, only while the
// connection holds, and never "logged in" after "logged out". The connection is a flag the test
// turns off from inside a part, the way a failing first line (an owed stop) ends a real one.
#include "readings/watcher.h"
#include "readings/watchtable.h"
#include "stars/session.h"

#include "messagecapture.h"
#include "tablefixture.h"

#include <QSignalSpy>
#include <QTest>

class tst_Session : public QObject
{
    Q_OBJECT

private slots:
    void partsHearTheLogInInOrder();
    void aFirstLineThatEndsTheLinkStopsTheHandOut_data();
    void aFirstLineThatEndsTheLinkStopsTheHandOut();
    void readingsStayOutAfterAFailedFirstLine();
};

void tst_Session::partsHearTheLogInInOrder()
{
    bool up = true;
    Session session([&up] { return up; });
    QStringList heard;
    for (const QString &name : {QStringLiteral("jogs"), QStringLiteral("readings")}) {
        session.addPart([&heard, name] { heard.append(name + QStringLiteral(" in")); },
                        [&heard, name] { heard.append(name + QStringLiteral(" out")); });
    }
    QSignalSpy in(&session, &Session::loggedIn);
    QSignalSpy out(&session, &Session::loggedOut);

    session.linkLoggedIn();
    // The connection says it again: nobody hears it twice.
    session.linkLoggedIn();
    QCOMPARE(heard, (QStringList {"jogs in", "readings in"}));
    QCOMPARE(in.count(), 1);
    QVERIFY(session.isLoggedIn());

    up = false;
    session.linkEnded();
    session.linkEnded();
    QCOMPARE(heard, (QStringList {"jogs in", "readings in", "jogs out", "readings out"}));
    QCOMPARE(out.count(), 1);
    QVERIFY(!session.isLoggedIn());

    // The next log-in is heard again.
    up = true;
    session.linkLoggedIn();
    QCOMPARE(heard.mid(4), (QStringList {"jogs in", "readings in"}));
    QCOMPARE(in.count(), 2);
}

void tst_Session::aFirstLineThatEndsTheLinkStopsTheHandOut_data()
{
    QTest::addColumn<int>("ending");
    QTest::addColumn<bool>("endSaidAtOnce");
    QTest::addColumn<QStringList>("heard");

    // The connection may report its end from inside the failing write, or later from the event
    // loop; either way the parts after the failing one are never logged in, and the session
    // never says it is logged in.
    const QStringList first {"jogs in", "jogs out"};
    const QStringList last {"jogs in", "readings in", "jogs out", "readings out"};
    QTest::newRow("first part, the end said inside it") << 0 << true << first;
    QTest::newRow("first part, the end said after the hand-out") << 0 << false << first;
    QTest::newRow("last part, the end said inside it") << 1 << true << last;
    QTest::newRow("last part, the end said after the hand-out") << 1 << false << last;
}

void tst_Session::aFirstLineThatEndsTheLinkStopsTheHandOut()
{
    QFETCH(int, ending);
    QFETCH(bool, endSaidAtOnce);
    QFETCH(QStringList, heard);

    bool up = true;
    Session session([&up] { return up; });
    QStringList told;
    const QStringList names {"jogs", "readings"};
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        session.addPart(
            [&, i, name] {
                told.append(name + QStringLiteral(" in"));
                if (i != ending)
                    return;
                up = false;
                if (endSaidAtOnce)
                    session.linkEnded();
            },
            [&told, name] { told.append(name + QStringLiteral(" out")); });
    }
    QSignalSpy in(&session, &Session::loggedIn);
    QSignalSpy out(&session, &Session::loggedOut);

    session.linkLoggedIn();
    if (!endSaidAtOnce)
        session.linkEnded();
    QCOMPARE(told, heard);
    QCOMPARE(in.count(), 0);
    QCOMPARE(out.count(), 1);
    QVERIFY(!session.isLoggedIn());
}

void tst_Session::readingsStayOutAfterAFailedFirstLine()
{
    ConfigStore store;
    {
        MessageCapture silenced;
        QVERIFY(readConfigText(store,
                               QStringLiteral("WATCH X \"Stage X\" Stage2X.X1 ask=GetValue "
                                              "every=0.2\n")));
    }
    WatchTable watches;
    watches.load(store);
    QStringList sent;
    bool up = true;
    Watcher watcher;
    watcher.setup(watches, [&](const QString &node, const QString &text) {
        if (!up)
            return false;
        sent.append(node + u' ' + text);
        return true;
    });
    QStringList logged;
    connect(&watcher, &Watcher::log, this, [&logged](const QString &msg) { logged.append(msg); });

    Session session([&up] { return up; });
    // The owed stop fails and the connection ends at once; the next time it goes out.
    bool stopFails = true;
    session.addPart(
        [&] {
            if (!std::exchange(stopFails, false))
                return;
            up = false;
            session.linkEnded();
        },
        [] {});
    session.addPart([&watcher] { watcher.loggedIn(); }, [&watcher] { watcher.loggedOut(); });

    session.linkLoggedIn();
    QCOMPARE(watcher.link(), Watcher::Link::LoggedOut);
    QCOMPARE(sent, QStringList());
    QCOMPARE(logged, QStringList());
    // Its every= timer is not running: nothing is asked later either.
    up = true;
    QTest::qWait(500);
    QCOMPARE(sent, QStringList());

    // The next log-in that holds follows the node and asks.
    session.linkLoggedIn();
    QCOMPARE(watcher.link(), Watcher::Link::LoggedIn);
    QVERIFY(sent.contains(QStringLiteral("System flgon Stage2X.X1")));
    QVERIFY(sent.contains(QStringLiteral("Stage2X.X1 GetValue")));
}

// The watch table keeps its rows in a table window: it needs an application with widgets.
QTEST_MAIN(tst_Session)
#include "tst_session.moc"
