#include "amsg.h"

#include "app/lineitems.h"

namespace {

// Splits at the first '.': what follows is the channel, dots included.
void splitNode(const QString &name, QString &node, QString &child)
{
    const qsizetype dot = name.indexOf(u'.');
    if (dot < 0) {
        node = name;
        child.clear();
    } else {
        node = name.left(dot);
        child = name.mid(dot + 1);
    }
}

// The item separators of takeItem.
bool isItemSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// The items that repeated takeItem calls take off `text` until nothing is left, found by walking
// an index: taking the remainder as a new string at every step costs time quadratic in the
// number of items, which freezes the program on a long line of many items. The two malformed
// cases are handed to takeItem itself, which reports them with the remainder as it stands.
QStringList splitItems(const QString &text)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        qsizetype i = pos;
        while (i < n && isItemSpace(text.at(i)))
            ++i;
        if (i == n) {
            items.append(QString());
            break;
        }
        if (text.at(i) == u'"') {
            const qsizetype j = text.indexOf(u'"', i + 1);
            if (j < 0) {
                QString item;
                takeItem(text.mid(pos), item);
                items.append(item);
                break;
            }
            items.append(text.mid(i + 1, j - i - 1));
            pos = j + 1;
            continue;
        }
        qsizetype k = i + 1;
        while (k < n && !isItemSpace(text.at(k)))
            ++k;
        if (text.at(k - 1) == u'"') {
            QString item;
            takeItem(text.mid(pos), item);
            items.append(item);
        } else {
            items.append(text.mid(i, k - i));
        }
        pos = k;
    }
    return items;
}

QString fullName(const QString &node, const QString &child)
{
    return child.isEmpty() ? node : node + u'.' + child;
}

} // namespace

bool AMsg::parse(const QString &text)
{
    *this = AMsg();
    line = text;
    line.remove(u'\r');
    line.remove(u'\n');

    body = takeItem(line, header);
    const qsizetype gt = header.indexOf(u'>');
    if (!body.isEmpty() && !header.isEmpty() && gt >= 0) {
        from = header.left(gt);
        to = header.mid(gt + 1);
        splitNode(from, fromNode, fromChild);
        splitNode(to, toNode, toChild);

        paramText = takeItem(body, command);
        params = splitItems(paramText);
        if (!params.isEmpty())
            firstParam = params.first();

        if (command.startsWith(u'@')) {
            command.remove(0, 1);
            kind = Ans;
        } else if (command.startsWith(u'_')) {
            command.remove(0, 1);
            kind = Event;
        } else {
            kind = Ask;
        }
        valid = true;
    }
    fromFull = fullName(fromNode, fromChild);
    toFull = fullName(toNode, toChild);
    return valid;
}

QString composeLine(const QString &sender, const QString &receiver, const QString &text)
{
    // Plain concatenation, not arg(): a part holding "%1" must reach the wire unchanged.
    return sender + u'>' + receiver + u' ' + text;
}

QString senderName(const QString &nodeName, const QString &fromCh)
{
    return fromCh.isEmpty() ? nodeName : nodeName + u'.' + fromCh;
}

QByteArray encodeLine(const QString &text)
{
    return text.toLatin1() + '\n';
}
