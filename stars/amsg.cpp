#include "amsg.h"

#include "app/itemwalker.h"

#include <QRegularExpression>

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

// The server's "Er: NODE is down." after a reply's own parameters: the words (1) and the node (2).
QRegularExpressionMatch matchDown(const AMsg &msg)
{
    if (msg.kind != AMsg::Ans || msg.fromFull != QLatin1String("System"))
        return {};
    static const QRegularExpression down(QStringLiteral("(?:^|\\s)(Er: (\\S+) is down\\.?)$"));
    return down.match(msg.paramText.trimmed());
}

} // namespace

bool AMsg::parse(const QString &text)
{
    *this = AMsg();
    line = text;
    line.remove(u'\r');
    line.remove(u'\n');

    // Quiet: a peer's malformed quoting is not worth a line on the debug output, and printing
    // the rest of a long line per item would let a peer flood it.
    ItemWalker lineWalker(line, ItemWalker::Quiet);
    header = lineWalker.next();
    body = lineWalker.rest().toString();
    const qsizetype gt = header.indexOf(u'>');
    if (!body.isEmpty() && !header.isEmpty() && gt >= 0) {
        from = header.left(gt);
        to = header.mid(gt + 1);
        splitNode(from, fromNode, fromChild);
        splitNode(to, toNode, toChild);

        ItemWalker bodyWalker(body, ItemWalker::Quiet);
        command = bodyWalker.next();
        paramText = bodyWalker.rest().toString();
        ItemWalker paramWalker(paramText, ItemWalker::Quiet);
        while (!paramWalker.atEnd())
            params.append(paramWalker.next());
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

bool AMsg::isRefusal() const
{
    return kind == Ans
        && (paramText.trimmed().startsWith(QLatin1String("Er:")) || !downNode().isEmpty());
}

QString AMsg::downNode() const
{
    const QRegularExpressionMatch match = matchDown(*this);
    return match.hasMatch() ? bareNode(match.captured(2)) : QString();
}

QString AMsg::downReply() const
{
    return matchDown(*this).captured(1);
}

QString AMsg::bareNode(const QString &node)
{
    return node.section(u'.', 0, 0);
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
