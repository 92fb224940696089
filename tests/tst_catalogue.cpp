// The Japanese catalogue against the code: lupdate builds a catalogue from the library's sources
// and forms into a temporary file, and every message found there must be in the committed
// catalogue with a translation, unless it is one of the first catalogue's entries that stay
// untranslated; and the committed catalogue holds nothing the sources no longer have.

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QXmlStreamReader>

namespace {

// One catalogue entry as readMessage fills it. The same type serves both catalogues, though from
// the fresh one the tests use only the key parts and the numerus flag.
struct Message
{
    QString context;
    QString source;
    QString comment;
    bool numerus = false;
    // Derived by readMessage from type and translations; it is not an attribute of the file.
    bool finished = false;
    QString type; // "unfinished", "vanished", "obsolete" or empty
    QStringList translations; // one, or one per numerus form
};

using MessageKey = QString;

// Joins the three parts with the control character U+001F, which keeps their borders distinct:
// "ab" + "c" and "a" + "bc" give different keys. The default comment lets firstEntries look up
// messages that carry no disambiguation.
MessageKey keyOf(const QString &context, const QString &source, const QString &comment = {})
{
    return context + QChar(u'\x1f') + source + QChar(u'\x1f') + comment;
}

QString describe(const Message &m)
{
    return QStringLiteral("%1 \"%2\"").arg(m.context, m.source);
}

// Expects the reader to stand on a message's start tag and leaves it on the matching end tag, so
// that the caller's loop goes on with the next sibling. The context is passed in because it stands
// outside the message element.
Message readMessage(QXmlStreamReader &xml, const QString &context)
{
    Message m;
    m.context = context;
    m.numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
    while (xml.readNextStartElement()) {
        const auto part = xml.name();
        if (part == QLatin1String("source")) {
            m.source = xml.readElementText();
        } else if (part == QLatin1String("comment")) {
            m.comment = xml.readElementText();
        } else if (part == QLatin1String("translation")) {
            // The attribute has to be taken before the text: readElementText moves the reader to
            // the end tag, where no attributes are left.
            m.type = xml.attributes().value(QLatin1String("type")).toString();
            // A plural message holds one child element per form, and readElementText raises an
            // error by default when it meets a child element, so the forms are read one at a time.
            if (m.numerus) {
                while (xml.readNextStartElement())
                    m.translations << xml.readElementText();
            } else {
                m.translations << xml.readElementText();
            }
        } else {
            // Without the skip, the loop would step into the unknown element's children and then
            // stop at its end tag, losing the rest of the message.
            xml.skipCurrentElement();
        }
    }
    // Every form must have text: a plural entry with the forms "a" and "" is not finished. The
    // test for an empty list is needed because none_of is true for a list without elements, which
    // is what a message without a translation element leaves.
    m.finished = m.type.isEmpty() && !m.translations.isEmpty()
        && std::none_of(m.translations.cbegin(), m.translations.cend(),
                        [](const QString &t) { return t.isEmpty(); });
    return m;
}

// A later message with the same key replaces the earlier one, so duplicates within a file collapse
// to the last.
void add(QHash<MessageKey, Message> &messages, const Message &m)
{
    messages.insert(keyOf(m.context, m.source, m.comment), m);
}

// Reads a .ts file into messages keyed by context, source and disambiguation.
bool readCatalogue(const QString &path, QHash<MessageKey, Message> &messages, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    QXmlStreamReader xml(&file);
    // The read loops also end when the parser fails, since readNextStartElement then returns
    // false. That is why errors are looked at once, after all the loops.
    if (xml.readNextStartElement() && xml.name() == QLatin1String("TS")) {
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("context")) {
                xml.skipCurrentElement();
                continue;
            }
            // Each message gets the name read so far, so the name element has to come before the
            // messages of its context.
            QString context;
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("name"))
                    context = xml.readElementText();
                else if (xml.name() == QLatin1String("message"))
                    add(messages, readMessage(xml, context));
                else
                    xml.skipCurrentElement();
            }
        }
    } else if (!xml.hasError()) {
        // A well-formed file with another root element is turned into a reader error, so that the
        // check below reports both kinds of failure. The guard keeps the parser's own message when
        // there already is one.
        xml.raiseError(QStringLiteral("not a catalogue"));
    }
    // On failure the messages read up to that point stay in the hash; the caller must go by the
    // return value.
    if (xml.hasError()) {
        error = QStringLiteral("%1: %2 at line %3")
                    .arg(path, xml.errorString())
                    .arg(xml.lineNumber());
        return false;
    }
    return true;
}

// %1..%99 and %n, as a sorted list (a placeholder may stand twice).
QStringList placeholders(const QString &text)
{
    // The digits match greedily, so "%10" is found as "%10" and not as "%1" followed by a zero.
    static const QRegularExpression marker(QStringLiteral("%(\\d{1,2}|n)"));
    QStringList found;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found << it.next().captured(0);
    // The order is that of strings ("%10" before "%2"), which is enough because both sides of the
    // comparison are sorted alike. Sorting lets a translation move its placeholders around, as
    // Japanese word order often needs.
    found.sort();
    return found;
}

} // namespace

// Qt Test runs initTestCase first, and if it fails the other tests are not run. It fills both
// hashes; the tests after it only read them, so they do not depend on each other's order.
class tst_Catalogue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyMessageTranslated();
    void nothingStale();
    void translationsKeepPlaceholders();
    void firstEntries_data();
    void firstEntries();

private:
    [[nodiscard]] static bool keptUntranslated(const Message &m);

    // Holds the source list and the fresh catalogue; the folder is removed when the test object is
    // destroyed.
    QTemporaryDir dir_;
    QHash<MessageKey, Message> fromSources_;
    QHash<MessageKey, Message> committed_;
};

struct TranslatedEntry
{
    QString context;
    QString source;
    QString translation;
};

// The translations of the program's first catalogue, kept as they were.
static const QList<TranslatedEntry> translatedEntries = {
    {"Body", "Do Nothin", QStringLiteral("何もしない")},
    {"Stars", "Action", QStringLiteral("動作")},
    {"Stars", "Key File Name", QStringLiteral("keyファイル名")},
    {"Stars", "Name on Stares", QStringLiteral("Stars名")},
    {"Stars", "Port", QStringLiteral("ポート")},
    {"Stars", "Status", QStringLiteral("状態")},
    {"Stars", "Corvane", QStringLiteral("Vexlor")},
    {"Stars", "Corvane.key", QStringLiteral("Vexlor.key")},
};

// The entries of the program's first catalogue that stay untranslated on purpose: the window
// shows their English text in the Japanese interface too.
static const QList<QPair<QString, QString>> untranslatedEntries = {
    {"Body", "Vexlor"},
    {"ConnectStat", "Connect"},
    {"ConnectStat", "Connected"},
    {"ConnectStat", "Connecting"},
    {"ConnectStat", "Disconnect"},
    {"ConnectStat", "Disconnected"},
    {"LogArea", "Keep at End"},
    {"LogArea", "Log Area"},
    {"LogArea", "Verbose"},
    {"LogArea", "Write To"},
    {"SDL3c", "[%1] : Axis [%2] = [%3]"},
    {"SDL3c", "[%1] : Button [%2] = [%3]"},
    {"SDL3c", "[%1] : Controller Disconnected"},
    {"SDL3c", "[%1] : Controller [%2] Connected"},
    {"Stars", "6057"},
    {"Stars", "Connect"},
    {"Stars", "Disconnected"},
    {"Stars", "Host"},
    {"Stars", "Stars Settings"},
    {"Stars", "Stars:"},
    {"Stars", "localhost"},
};

// The window's own texts that the first catalogue did not carry (the table windows' titles and
// columns, the table buttons, the dispatch's and the log-in's log lines): they show as written in
// the Japanese interface too, as they always did, so that the log reads the same in both.
static const QList<QPair<QString, QString>> asWrittenEntries = {
    {"ActionSetTable", "Action Sets"},
    {"ActionSetTable", "Set Name"},
    {"ActionSetTable", "Status"},
    {"ActionTable", "Actions"},
    {"ActionTable", "Name"},
    {"ActionTable", "Command"},
    {"ActionTable", "Parameter"},
    {"ActionTable", "Using"},
    {"AssignTable", "Assigns"},
    {"AssignTable", "Controller ID"},
    {"AssignTable", "Events"},
    {"AssignTable", "ActionIds"},
    {"AssignTable", "Actions"},
    {"Body", "Actions"},
    {"Body", "Buttons"},
    {"Body", "Action Sets"},
    {"Body", "Controllers"},
    {"Body", "Assigns"},
    {"ButtonCatalogue", "Buttons"},
    {"ButtonCatalogue", "ID of Button"},
    {"ButtonCatalogue", "Name of Button"},
    {"ControllerCatalogue", "Controllers"},
    {"ControllerCatalogue", "Type Id"},
    {"ControllerCatalogue", "Other Info"},
    {"Dispatcher", "Stars: %1 %2"},
    {"Dispatcher", "Activate %1"},
    {"Dispatcher", "Deactivate %1"},
    {"Dispatcher", "Select %1"},
    {"StarsClient", "---- Snd %1"},
    {"StarsLink", "msg from stars[%1]"},
    {"StarsLink", "Connected To Stars"},
    {"StarsLink", "I have no key to exchange with Stars."},
    {"StarsLink", "sending key [%1][%2]"},
    {"StarsLink", "opening key file [%1]"},
    {"StarsLink", "Can't open key file [%1]"},
};

// A message with a disambiguation is never excused, even if its context and source are listed.
// everyMessageTranslated asks this only about a missing translation, so a listed entry must still
// be in the catalogue with matching plural use.
bool tst_Catalogue::keptUntranslated(const Message &m)
{
    return m.comment.isEmpty()
        && (untranslatedEntries.contains({m.context, m.source})
            || asWrittenEntries.contains({m.context, m.source}));
}

void tst_Catalogue::initTestCase()
{
    QVERIFY(dir_.isValid());

    // The library's sources as the build lists them, relative ones taken from the top folder;
    // generated files that are not there (yet) are left out, as the update target leaves them out.
    const QDir top(QStringLiteral(VEXLOR_SOURCE_DIR));
    QFile list(QStringLiteral(VEXLOR_CATALOGUE_SOURCES));
    QVERIFY2(list.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(list.fileName()));
    QStringList sources;
    QTextStream in(&list);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // An absolute line comes back unchanged. A blank line has to be kept from
        // absoluteFilePath, which would answer with the top folder itself; that exists and would
        // land in the list.
        const QString path = line.isEmpty() ? QString() : top.absoluteFilePath(line);
        if (!path.isEmpty() && QFile::exists(path))
            sources << path;
    }
    // A list whose paths do not resolve stops here, instead of showing up later as a long row of
    // stale entries.
    QVERIFY2(sources.size() > 10, qPrintable(sources.join(u'\n')));

    QFile existing(dir_.filePath(QStringLiteral("sources.lst")));
    QVERIFY(existing.open(QIODevice::WriteOnly | QIODevice::Text));
    existing.write(sources.join(u'\n').toUtf8() + '\n');
    // Closing flushes the list to disk before lupdate opens it.
    existing.close();

    const QString fresh = dir_.filePath(QStringLiteral("Vexlor_ja_JP.ts"));
    QProcess lupdate;
    // Error output joins the normal output, so the failure messages below can show both.
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    // The target file does not exist yet, so what lupdate writes comes from the sources alone. The
    // "@" makes it read the source paths from the list file.
    lupdate.start(QStringLiteral(VEXLOR_LUPDATE),
                  {QStringLiteral("-no-obsolete"), QStringLiteral("-locations"),
                   QStringLiteral("none"), QLatin1Char('@') + existing.fileName(),
                   QStringLiteral("-ts"), fresh});
    QVERIFY2(lupdate.waitForStarted(), qPrintable(lupdate.errorString()));
    // The limit is in milliseconds, so two minutes.
    QVERIFY(lupdate.waitForFinished(120000));
    const QByteArray output = lupdate.readAll();
    // The exit code means something only after a normal exit, hence both checks.
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0,
             output.constData());

    QString error;
    QVERIFY2(readCatalogue(fresh, fromSources_, error), qPrintable(error));
    QVERIFY2(readCatalogue(QStringLiteral(VEXLOR_CATALOGUE), committed_, error), qPrintable(error));
    // With no messages from the sources, everyMessageTranslated would have nothing to loop over
    // and would pass.
    QVERIFY2(!fromSources_.isEmpty(), output.constData());
}

// Walks the source messages and looks each up in the committed catalogue. Problems are gathered
// and reported together, one reason per message, the first that applies.
void tst_Catalogue::everyMessageTranslated()
{
    QStringList missing;
    for (const Message &m : std::as_const(fromSources_)) {
        const auto it = committed_.constFind(keyOf(m.context, m.source, m.comment));
        if (it == committed_.cend())
            missing << describe(m) + QStringLiteral(": not in the catalogue");
        else if (it->numerus != m.numerus)
            missing << describe(m) + QStringLiteral(": plural forms in one catalogue only");
        else if (!it->finished && !keptUntranslated(m))
            missing << describe(m) + QStringLiteral(": no translation");
    }
    // QHash has no fixed order, so sorting keeps the report the same from run to run.
    missing.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
}

// The opposite direction to everyMessageTranslated: walks the committed entries and looks each up
// among the source messages.
void tst_Catalogue::nothingStale()
{
    QStringList stale;
    for (const Message &m : std::as_const(committed_)) {
        if (!fromSources_.contains(keyOf(m.context, m.source, m.comment)))
            stale << describe(m) + QStringLiteral(": the sources no longer have it");
        else if (m.type == QLatin1String("vanished") || m.type == QLatin1String("obsolete"))
            stale << describe(m) + QStringLiteral(": marked ") + m.type;
    }
    stale.sort();
    QVERIFY2(stale.isEmpty(), qPrintable(stale.join(u'\n')));
}

void tst_Catalogue::translationsKeepPlaceholders()
{
    QStringList wrong;
    for (const Message &m : std::as_const(committed_)) {
        // An unfinished entry may have empty text, which would differ from any source that has
        // placeholders.
        if (!m.finished)
            continue;
        const QStringList wanted = placeholders(m.source);
        const auto named = [](const QStringList &list) {
            return list.isEmpty() ? QStringLiteral("none") : list.join(u' ');
        };
        for (const QString &t : m.translations) {
            // Repeats count too: a source with "%1" twice needs it twice in the translation. For
            // "[%1] : Button [%2] = [%3]", a text with only %1 and %2 is reported. In a plural
            // entry each form is checked on its own.
            if (placeholders(t) != wanted) {
                wrong << describe(m)
                        + QStringLiteral(": translation \"%1\" has placeholders %2, not %3")
                              .arg(t, named(placeholders(t)), named(wanted));
            }
        }
    }
    wrong.sort();
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
}

void tst_Catalogue::firstEntries_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translation"); // empty: stays untranslated

    for (const auto &[context, source, translation] : translatedEntries)
        QTest::newRow(qPrintable(context + u' ' + source)) << context << source << translation;
    // The null translation is the mark by which firstEntries tells these rows from the translated
    // ones.
    for (const auto &[context, source] : untranslatedEntries + asWrittenEntries) {
        QTest::newRow(qPrintable(QStringLiteral("%1 %2 untranslated").arg(context, source)))
            << context << source << QString();
    }
}

void tst_Catalogue::firstEntries()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, translation);

    QVERIFY2(fromSources_.contains(keyOf(context, source)), "the sources no longer have it");
    const auto it = committed_.constFind(keyOf(context, source));
    QVERIFY2(it != committed_.cend(), "not in the catalogue");
    QVERIFY(!it->numerus);
    if (translation.isEmpty()) {
        // Not being finished is not enough, as an entry marked unfinished can still carry text;
        // the next check rules that out. There value(0) gives an empty string for an empty list,
        // so an entry without a translation element passes.
        QVERIFY2(!it->finished, qPrintable(it->translations.join(u'|')));
        QVERIFY(it->translations.value(0).isEmpty());
    } else {
        QVERIFY(it->finished);
        // Comparing whole lists also demands that there is exactly one translation.
        QCOMPARE(it->translations, QStringList {translation});
    }
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_Catalogue)
#include "tst_catalogue.moc"
