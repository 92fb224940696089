/*
 * Asks the server for node events at each log-in and turns the messages that come back into
 * signals. setup() fills three lists that the rest relies on: the names whose events are heard,
 * those without a channel, and those to request. Answers to the requests and the events themselves
 * come in by separate slots, and both check the name against these lists before they signal
 * anything.
 */
#include "nodefollower.h"

#include "stars/amsg.h"

#include <QRegularExpression>

NodeFollower::NodeFollower(QObject *parent)
    : QObject(parent)
{
}

void NodeFollower::setup(const QStringList &nodes, const QStringList &followedElsewhere,
                         Sender sender)
{
    sender_ = std::move(sender);
    nodes_.clear();
    bareNodes_.clear();
    asked_.clear();
    for (const QString &node : nodes) {
        const QString bare = AMsg::bareNode(node);
        // "Stage1.X1" gives Stage1.X1 and Stage1; a node written without a channel gives the same
        // name twice, and the checks below drop the second.
        for (const QString &name : {node, bare}) {
            if (!nodes_.contains(name))
                nodes_.append(name);
            // A name followed elsewhere is not requested here but stays in nodes_, so its events
            // are still handled.
            if (!followedElsewhere.contains(name) && !asked_.contains(name))
                asked_.append(name);
        }
        if (!bareNodes_.contains(bare))
            bareNodes_.append(bare);
    }
}

void NodeFollower::loggedIn()
{
    for (const QString &node : std::as_const(asked_))
        sender_(QStringLiteral("System"), QStringLiteral("flgon ") + node);
}

void NodeFollower::takeAnswer(const AMsg &msg)
{
    if (msg.fromFull != QLatin1String("System") || msg.command != QLatin1String("flgon"))
        return;
    // "Node Stage1 has been registered." or, asked before, "Er: Node Stage1 is already in the
    // list.": either way the server follows it now.
    static const QRegularExpression followed(QStringLiteral(
        "^(?:Er: )?Node (\\S+) (?:has been registered|is already in the list)\\.?$"));
    const QRegularExpressionMatch match = followed.match(msg.paramText.trimmed());
    // An answer for a name with a channel is passed over: coming and going is told only for the
    // bare name.
    if (match.hasMatch() && bareNodes_.contains(match.captured(1)))
        emit nodeFollowed(match.captured(1));
}

void NodeFollower::takeEvent(const AMsg &msg)
{
    if (!nodes_.contains(msg.fromFull))
        return;
    if (msg.command.startsWith(QLatin1String("Error"))) {
        // The node's own words, as the node sent them: nothing here to translate.
        emit log(QStringLiteral("%1: _%2 %3")
                     .arg(msg.fromFull, msg.command, msg.paramText.trimmed())
                     .trimmed(),
                 QColor(255, 0, 0));
    } else if (bareNodes_.contains(msg.fromFull)) {
        if (msg.command == QLatin1String("Disconnected"))
            emit nodeLeft(msg.fromFull);
        else if (msg.command == QLatin1String("Connected"))
            emit nodeReturned(msg.fromFull);
    }
}
