/*
 * Checks the Stars panel from the outside: its layout and texts, its two-way link with a
 * StarsClient, and the SSVHistory.dat file it appends to when a host or port edit ends.
 * ConnectStat, which turns a state number into the look of a label and a button and turns clicks
 * into requests, is also tested alone with plain widgets. No server is involved; where a
 * connection is requested, the host is empty and the client declines. The history file is opened
 * by a relative name, so init() moves the process into a fresh temporary folder and cleanup()
 * moves it back, which keeps the tests from seeing each other's history.
 */
#include "stars/connectstat.h"
#include "stars/stars.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

// The settings strip, the connection-state looks and the history file of the client panel.
class tst_StarsForm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void panel();
    void widgets_data();
    void widgets();
    void statusLabelLook();
    void textsTranslatedInContextStars();
    void retryingLookTranslated();
    void stateLooks_data();
    void stateLooks();
    void stateWithoutWidgets();
    void buttonAsks();
    void fieldsShowTheClient();
    void stripShowsAGivenClient();
    void history_data();
    void history();
    void unwritableHistoryIsSkipped();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    // The working directory belongs to the whole process, so it is remembered here and restored
    // after each test.
    QString oldCwd_;
};

void tst_StarsForm::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    oldCwd_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_->path()));
}

void tst_StarsForm::cleanup()
{
    // Leave the folder before deleting it: some platforms refuse to remove the current directory
    // of a running process.
    QDir::setCurrent(oldCwd_);
    dir_.reset();
}

void tst_StarsForm::panel()
{
    Stars stars;
    QCOMPARE(stars.objectName(), QString("Stars"));
    QCOMPARE(stars.size(), QSize(591, 37));
    QCOMPARE(stars.frameShape(), QFrame::NoFrame);
    QCOMPARE(stars.frameShadow(), QFrame::Raised);
    QCOMPARE(stars.windowTitle(), QString("Stars Settings"));
    auto *grid = qobject_cast<QGridLayout *>(stars.layout());
    QVERIFY(grid);
    QCOMPARE(grid->objectName(), QString("gridLayout"));
    QCOMPARE(grid->spacing(), 3);
    QCOMPARE(grid->contentsMargins(), QMargins(0, 0, 0, 0));
    // One item for each row of widgets_data(). A widget added to the grid needs a new row there as
    // well as a new count here.
    QCOMPARE(grid->count(), 13);
    // A name given before the form is set up is kept, as for any custom widget in a form.
    QWidget parent;
    Stars inForm(&parent);
    QCOMPARE(inForm.parentWidget(), &parent);
}

// Describes the strip as two grid rows: captions in row 0, and below them the fields, the button
// and the status in row 1. Seven columns would give 14 cells; the one above "Stars:" at row 0,
// column 0 stays empty, which leaves 13.
void tst_StarsForm::widgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("hPolicy");
    QTest::addColumn<int>("vPolicy");
    QTest::addColumn<int>("hStretch");

    const int E = QSizePolicy::Expanding, F = QSizePolicy::Fixed, P = QSizePolicy::Preferred,
              M = QSizePolicy::Minimum;
    QTest::newRow("hostLE") << "hostLE"
                            << "QLineEdit" << 1 << 3 << "localhost" << E << F << 8;
    QTest::newRow("L03") << "L03"
                         << "QLabel" << 0 << 3 << "Host" << P << P << 0;
    QTest::newRow("L02") << "L02"
                         << "QLabel" << 0 << 2 << "Key File Name" << P << P << 0;
    // This is the text without a translator. textsTranslatedInContextStars() expects another name
    // in the same field once the catalogue is loaded.
    QTest::newRow("nameOnStarsLE") << "nameOnStarsLE"
                                   << "QLineEdit" << 1 << 1 << "Corvane" << E << F << 4;
    QTest::newRow("keyFileLE") << "keyFileLE"
                               << "QLineEdit" << 1 << 2 << "Corvane.key" << E << F << 4;
    QTest::newRow("L01") << "L01"
                         << "QLabel" << 0 << 1 << "Name on Stares" << P << P << 0;
    QTest::newRow("L06") << "L06"
                         << "QLabel" << 0 << 6 << "Status" << P << P << 0;
    QTest::newRow("connectB") << "connectB"
                              << "QPushButton" << 1 << 5 << "Connect" << M << F << 2;
    QTest::newRow("L04") << "L04"
                         << "QLabel" << 0 << 4 << "Port" << P << P << 0;
    QTest::newRow("statusL") << "statusL"
                             << "QLabel" << 1 << 6 << "Disconnected" << P << P << 2;
    QTest::newRow("portLE") << "portLE"
                            << "QLineEdit" << 1 << 4 << "6057" << E << F << 2;
    QTest::newRow("L11") << "L11"
                         << "QLabel" << 1 << 0 << "Stars:" << P << P << 1;
    QTest::newRow("L05") << "L05"
                         << "QLabel" << 0 << 5 << "Action" << P << P << 0;
}

void tst_StarsForm::widgets()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(int, hPolicy);
    QFETCH(int, vPolicy);
    QFETCH(int, hStretch);

    Stars stars;
    // Found by object name, so renaming a widget in the form breaks its row even if nothing
    // visible changes.
    auto *w = stars.findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(w->parentWidget(), &stars);
    // Compares the exact class name; a subclass would fail here, although a qobject_cast would
    // accept it.
    QCOMPARE(w->metaObject()->className(), className.toLatin1());
    auto *grid = static_cast<QGridLayout *>(stars.layout());
    const int index = grid->indexOf(w);
    QVERIFY(index >= 0);
    // The starting values are ones no real cell has, so a position that was not filled in cannot
    // pass for a match.
    int r = -1, c = -1, rs = 0, cs = 0;
    grid->getItemPosition(index, &r, &c, &rs, &cs);
    QCOMPARE(r, row);
    QCOMPARE(c, column);
    QCOMPARE(rs, 1);
    QCOMPARE(cs, 1);
    // Reading the text as a property works alike for QLabel, QLineEdit and QPushButton and spares
    // a cast for each class.
    QCOMPARE(w->property("text").toString(), text);
    QCOMPARE(int(w->sizePolicy().horizontalPolicy()), hPolicy);
    QCOMPARE(int(w->sizePolicy().verticalPolicy()), vPolicy);
    QCOMPARE(w->sizePolicy().horizontalStretch(), hStretch);
}

void tst_StarsForm::statusLabelLook()
{
    Stars stars;
    QCOMPARE(stars.statusL->frameShape(), QFrame::StyledPanel);
    QCOMPARE(stars.statusL->frameShadow(), QFrame::Raised);
    // The state object's look replaces the form's own colour at once.
    QCOMPARE(stars.statusL->styleSheet(), QString("background-color: rgb(176, 192, 192);"));
    QCOMPARE(stars.connectB->styleSheet(), QString("background-color: rgb(96, 255, 181);"));
}

void tst_StarsForm::textsTranslatedInContextStars()
{
    QTranslator translator;
    QVERIFY(translator.load(":/Vexlor_ja_JP.qm"));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    Stars stars;
    // The texts are looked up while the panel is built, so the translator must be installed before
    // the constructor runs and is no longer needed after it.
    QCoreApplication::removeTranslator(&translator);
    // fromUtf8() relies on the compiler storing these escapes as UTF-8 in the narrow string.
    QCOMPARE(stars.L04->text(), QString::fromUtf8("\u30dd\u30fc\u30c8"));
    QCOMPARE(stars.L06->text(), QString::fromUtf8("\u72b6\u614b"));
    QCOMPARE(stars.L01->text(), QString::fromUtf8("Stars\u540d"));
    // Line-edit contents go through the catalogue too.
    QCOMPARE(stars.nameOnStarsLE->text(), QString("Vexlor"));
    QCOMPARE(stars.keyFileLE->text(), QString("Vexlor.key"));
    // Untranslated entries keep the English text.
    QCOMPARE(stars.L03->text(), QString("Host"));
}

void tst_StarsForm::retryingLookTranslated()
{
    QTranslator translator;
    QVERIFY(translator.load(":/Vexlor_ja_JP.qm"));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    QLabel label;
    QPushButton button;
    ConnectStat stat;
    stat.setWidgets(&label, &button);
    // The label text is looked up when the state is set, so this call has to fall between
    // installing and removing the translator.
    stat.setState(ConnectStat::Retrying);
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(label.text(), QString::fromUtf8("\u518d\u63a5\u7d9a\u4e2d"));
}

// The states are written as plain numbers, so reordering the ConnectStat values would show up here
// as a wrong look.
void tst_StarsForm::stateLooks_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("labelText");
    QTest::addColumn<QString>("labelStyle");
    QTest::addColumn<QString>("buttonText");
    QTest::addColumn<QString>("buttonStyle");

    QTest::newRow("Disconnected") << 0 << "Disconnected"
                                  << "background-color: rgb(176, 192, 192);"
                                  << "Connect"
                                  << "background-color: rgb(96, 255, 181);";
    // While connecting, label and button carry the same word but different colours. The button
    // still works: buttonAsks() expects a click in this state to ask for a disconnect.
    QTest::newRow("Connecting") << 1 << "Connecting"
                                << "background-color: rgb(255, 243, 162);"
                                << "Connecting"
                                << "background-color: rgb(240, 240, 240);";
    QTest::newRow("Connected") << 2 << "Connected"
                               << "background-color: rgb(211, 255, 241);"
                               << "Disconnect"
                               << "background-color: rgb(255, 255, 128);";
    // Trying to connect again: the label of an attempt, the button that ends it.
    QTest::newRow("Retrying") << 3 << "Retrying"
                              << "background-color: rgb(255, 243, 162);"
                              << "Disconnect"
                              << "background-color: rgb(255, 255, 128);";
}

void tst_StarsForm::stateLooks()
{
    QFETCH(int, state);
    QFETCH(QString, labelText);
    QFETCH(QString, labelStyle);
    QFETCH(QString, buttonText);
    QFETCH(QString, buttonStyle);

    QLabel label;
    QPushButton button;
    ConnectStat stat;
    QCOMPARE(stat.state(), 0);
    stat.setWidgets(&label, &button);
    // In the Disconnected row this sets the state the object already has; the widgets must show
    // the full look all the same.
    stat.setState(state);
    QCOMPARE(stat.state(), state);
    QCOMPARE(label.text(), labelText);
    QCOMPARE(label.styleSheet(), labelStyle);
    QCOMPARE(button.text(), buttonText);
    QCOMPARE(button.styleSheet(), buttonStyle);

    // Another value is only stored.
    stat.setState(7);
    QCOMPARE(stat.state(), 7);
    QCOMPARE(label.text(), labelText);
    QCOMPARE(button.text(), buttonText);
}

// Either widget may be null; setState() must then still update the other one and store the state.
void tst_StarsForm::stateWithoutWidgets()
{
    QPushButton button;
    ConnectStat stat;
    stat.setWidgets(nullptr, &button);
    stat.setState(ConnectStat::Connected);
    QCOMPARE(button.text(), QString("Disconnect"));

    QLabel label;
    ConnectStat onlyLabel;
    onlyLabel.setWidgets(&label, nullptr);
    onlyLabel.setState(ConnectStat::Connecting);
    QCOMPARE(label.text(), QString("Connecting"));
    QCOMPARE(onlyLabel.state(), int(ConnectStat::Connecting));
}

void tst_StarsForm::buttonAsks()
{
    QPushButton button;
    ConnectStat stat;
    stat.setWidgets(nullptr, &button);
    QSignalSpy askConnect(&stat, &ConnectStat::askConnect);
    QSignalSpy askDisconnect(&stat, &ConnectStat::askDisconnect);
    // Running totals, indexed by state, since the spies are not cleared between clicks. The click
    // in state 0 asks to connect, so that count stays at 1 from then on; those in states 1, 2 and
    // 3 each add one disconnect request, giving 0, 1, 2, 3.
    const int expectedDisconnects[] = {0, 1, 2, 3};
    for (int s : {0, 1, 2, 3}) {
        stat.setState(s);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(askConnect.size(), 1);
        QCOMPARE(askDisconnect.size(), expectedDisconnects[s]);
    }
}

void tst_StarsForm::fieldsShowTheClient()
{
    Stars stars;
    StarsClient *client = stars.client();
    // The form's own texts are where the client starts.
    QCOMPARE(client->nodeName(), stars.nameOnStarsLE->text());
    QCOMPARE(client->keyFile(), stars.keyFileLE->text());
    QCOMPARE(client->host(), stars.hostLE->text());
    QCOMPARE(client->port(), stars.portLE->text());

    // What the program gives the client shows in the fields...
    client->setNodeName(QStringLiteral("Panel2"));
    client->setKeyFile(QStringLiteral("panel2.key"));
    client->setHost(QStringLiteral("stars.lab"));
    client->setPort(QStringLiteral("6100"));
    QCOMPARE(stars.nameOnStarsLE->text(), QStringLiteral("Panel2"));
    QCOMPARE(stars.keyFileLE->text(), QStringLiteral("panel2.key"));
    QCOMPARE(stars.hostLE->text(), QStringLiteral("stars.lab"));
    QCOMPARE(stars.portLE->text(), QStringLiteral("6100"));

    // ...and what the user types reaches the client, the host trimmed when editing ends.
    stars.nameOnStarsLE->clear();
    // Real key events are used because a line edit emits textEdited for typing but not for
    // setText() or clear().
    QTest::keyClicks(stars.nameOnStarsLE, QStringLiteral("Panel3"));
    QCOMPARE(client->nodeName(), QStringLiteral("Panel3"));
    stars.portLE->clear();
    // The field refuses the x, so only the two digits arrive and the port becomes 62.
    QTest::keyClicks(stars.portLE, QStringLiteral("6x2"));
    QCOMPARE(client->port(), QStringLiteral("62"));
    stars.hostLE->setText(QStringLiteral(" 10.0.0.2 "));
    // setText() does not end an edit, so the signal is emitted by hand. The trimmed host must then
    // appear in both the client and the field.
    emit stars.hostLE->editingFinished();
    QCOMPARE(client->host(), QStringLiteral("10.0.0.2"));
    QCOMPARE(stars.hostLE->text(), QStringLiteral("10.0.0.2"));

    // A request the client turns down is said by the client; the strip still shows no connection.
    QSignalSpy logs(client, qOverload<const QString &, const QColor &>(&StarsClient::log));
    // Emptying the host makes the client turn the request down at once, so the click below needs
    // no server and no waiting.
    stars.hostLE->clear();
    QTest::mouseClick(stars.connectB, Qt::LeftButton);
    QCOMPARE(logs.size(), 1);
    QCOMPARE(logs.at(0).at(0).toString(), QStringLiteral("No server host given: not connecting"));
    QCOMPARE(stars.statusL->text(), QStringLiteral("Disconnected"));
}

// Replaces the panel's own client by one the test owns. The panel deletes its own client during
// setClient(), but must not delete the given one, which the unique_ptr still holds.
void tst_StarsForm::stripShowsAGivenClient()
{
    auto given = std::make_unique<StarsClient>();
    given->setNodeName(QStringLiteral("Panel2"));
    given->setPort(QStringLiteral("6100"));
    Stars stars;
    // A QPointer becomes null when its object is destroyed, so it can be checked after the client
    // is gone; a plain pointer could not tell.
    const QPointer<StarsClient> own = stars.client();
    stars.setClient(given.get());
    QVERIFY(own.isNull());
    QCOMPARE(stars.client(), given.get());
    QCOMPARE(stars.nameOnStarsLE->text(), QStringLiteral("Panel2"));
    // The given client never had a host set, so the form's localhost must give way to an empty
    // field.
    QCOMPARE(stars.hostLE->text(), QString());
    QCOMPARE(stars.portLE->text(), QStringLiteral("6100"));

    // The clicks and the typing go to the client shown.
    QSignalSpy logs(given.get(), qOverload<const QString &, const QColor &>(&StarsClient::log));
    QTest::mouseClick(stars.connectB, Qt::LeftButton);
    QCOMPARE(logs.size(), 1);
    QCOMPARE(logs.at(0).at(0).toString(), QStringLiteral("No server host given: not connecting"));
    QTest::keyClicks(stars.hostLE, QStringLiteral("stars.lab"));
    QCOMPARE(given->host(), QStringLiteral("stars.lab"));

    // A client that goes leaves the strip as it was; what the user types or clicks goes nowhere.
    given.reset();
    QVERIFY(!stars.client());
    QTest::keyClicks(stars.hostLE, QStringLiteral("x"));
    QTest::mouseClick(stars.connectB, Qt::LeftButton);
    QCOMPARE(stars.statusL->text(), QStringLiteral("Disconnected"));
}

// Each row gives the file before, the edits made and the exact file after. A host is stored as "A:
// value" and a port as "P: value", and a line is appended only if the value differs from the last
// one read back for its key.
void tst_StarsForm::history_data()
{
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<QStringList>("hostEdits");
    QTest::addColumn<QStringList>("portEdits");
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("first host creates the file")
        << QByteArray() << QStringList {"192.168.1.5"} << QStringList {}
        << QByteArray("A: 192.168.1.5\n");
    QTest::newRow("same host again writes nothing")
        << QByteArray() << QStringList {"192.168.1.5", "192.168.1.5"} << QStringList {}
        << QByteArray("A: 192.168.1.5\n");
    // The third edit, x, is compared with y and not with the first x, so it is written again.
    QTest::newRow("only the last value is compared")
        << QByteArray() << QStringList {"x", "y", "x"} << QStringList {}
        << QByteArray("A: x\nA: y\nA: x\n");
    // The lower-case line is read as host foo, so entering foo adds nothing.
    QTest::newRow("key word in lower case counts") << QByteArray("a: foo\n") << QStringList {"foo"}
                                                   << QStringList {} << QByteArray("a: foo\n");
    // "A:foo" is one word and not the key "A:", so no earlier host is known and foo is appended.
    QTest::newRow("key word glued to the value is skipped")
        << QByteArray("A:foo\n") << QStringList {"foo"} << QStringList {}
        << QByteArray("A:foo\nA: foo\n");
    // The whole text is written, but only "my" is read back. That differs from "my host", so the
    // second, identical edit is written too.
    QTest::newRow("host with a blank is read back as its first word")
        << QByteArray() << QStringList {"my host", "my host"} << QStringList {}
        << QByteArray("A: my host\nA: my host\n");
    // The empty host is written as a key with nothing after it. Reading passes over that line and
    // still finds h1 as the last host, so the third edit adds nothing.
    QTest::newRow("empty host line is skipped when reading")
        << QByteArray() << QStringList {"h1", "", "h1"} << QStringList {}
        << QByteArray("A: h1\nA: \n");
    QTest::newRow("host and port are independent")
        << QByteArray() << QStringList {"h"} << QStringList {"6057", "6057", "7000"}
        << QByteArray("A: h\nP: 6057\nP: 7000\n");
    // 2 equals the last port and is skipped; 1 does not, and is appended although it already
    // stands at the top of the file. The host line in between plays no part.
    QTest::newRow("port compared with the last port line")
        << QByteArray("P: 1\nA: h\nP: 2\n") << QStringList {} << QStringList {"2", "1"}
        << QByteArray("P: 1\nA: h\nP: 2\nP: 1\n");
    // Words may be separated by several blanks and the line may be indented. The word after the
    // key is h, so the file must stay byte for byte as it was.
    QTest::newRow("extra words and blank lines ignored")
        << QByteArray("\n  A:   h   extra\n\n") << QStringList {"h"} << QStringList {}
        << QByteArray("\n  A:   h   extra\n\n");
}

void tst_StarsForm::history()
{
    QFETCH(QByteArray, existing);
    QFETCH(QStringList, hostEdits);
    QFETCH(QStringList, portEdits);
    QFETCH(QByteArray, file);

    // Without earlier content no file is made, so the panel itself has to create it.
    if (!existing.isEmpty()) {
        QFile f("SSVHistory.dat");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(existing);
    }
    Stars stars;
    stars.show();
    // setText() alone does not count as a finished edit; the Return key makes the line edit emit
    // editingFinished, as it would for a user.
    const auto finishEdit = [](QLineEdit *edit, const QString &text) {
        edit->setFocus();
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    // Host edits run before port edits, so in the expected files new A lines come before new P
    // lines.
    for (const QString &h : std::as_const(hostEdits))
        finishEdit(stars.hostLE, h);
    for (const QString &p : std::as_const(portEdits))
        finishEdit(stars.portLE, p);

    QFile f("SSVHistory.dat");
    if (file.isEmpty()) {
        QVERIFY(!f.exists());
        return;
    }
    // Text mode turns the line ends of the platform into a plain newline, which is what the
    // expected data uses.
    QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QCOMPARE(f.readAll(), file);
    // The panel never fills its fields from the file.
    QCOMPARE(stars.nameOnStarsLE->text(), QString("Corvane"));
}

void tst_StarsForm::unwritableHistoryIsSkipped()
{
    // A directory in the file's place: neither readable nor writable as a file.
    QVERIFY(QDir().mkdir("SSVHistory.dat"));
    Stars stars;
    stars.hostLE->setText("h");
    // Both fields are finished, the port with the text from the form, so each kind of entry meets
    // the directory in the file's place.
    emit stars.hostLE->editingFinished();
    emit stars.portLE->editingFinished();
    // The directory must still be there: the panel may not replace it with a file, and the failed
    // access must not stop the program.
    QVERIFY(QFileInfo("SSVHistory.dat").isDir());
}

// Widgets need a QApplication, which this macro creates; the guiless variant used for the client
// test would not do.
QTEST_MAIN(tst_StarsForm)
#include "tst_starsform.moc"
