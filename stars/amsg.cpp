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
        QString rest = paramText;
        while (!rest.isEmpty()) {
            QString item;
            rest = takeItem(rest, item);
            params.append(item);
        }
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
