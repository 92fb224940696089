#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One message received from the STARS server, taken apart into its header, command and
// parameters. A plain value: it is copied into the signals that hand it on.
struct AMsg
{
    enum Kind { Ans = 0, Event = 1, Ask = 2, Unset = 3 };

    bool valid = false;
    QString line;
    QString header;
    QString body;
    QString from;
    QString to;
    QString fromNode;
    QString fromChild;
    QString fromFull;
    QString toNode;
    QString toChild;
    QString toFull;
    QString command;
    QString firstParam;
    QStringList params;
    QString paramText;
    int kind = Unset;

    // Fills the record from one received line (with or without its line end); returns `valid`.
    bool parse(const QString &line);

    // A reply that says the command was not done: the node's "Er: ..." or the server's word
    // that the node is down.
    [[nodiscard]] bool isRefusal() const;
    // The node the server names in "Er: NODE is down." (without its channel), or empty.
    [[nodiscard]] QString downNode() const;
    // The server's words "Er: NODE is down." as it sent them, or empty.
    [[nodiscard]] QString downReply() const;
    // A node name without its channel: "Stage1" of "Stage1.X1".
    [[nodiscard]] static QString bareNode(const QString &node);
};

Q_DECLARE_METATYPE(AMsg)

// sender ">" receiver " " text, the parts joined literally.
[[nodiscard]] QString composeLine(const QString &sender, const QString &receiver,
                                  const QString &text);
// The node name, or node "." channel when a channel is given.
[[nodiscard]] QString senderName(const QString &nodeName, const QString &fromCh);
// The bytes of one outgoing line: Latin-1 text and a single LF.
[[nodiscard]] QByteArray encodeLine(const QString &text);
