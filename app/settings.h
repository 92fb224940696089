#pragma once

#include <QString>

// The single-valued settings of the configuration, each read the one way the program uses it:
// the value it takes, and, when the text is not what the setting means, what is wrong with it
// (empty when nothing is). The start-up, the client panel and the configuration check all read
// them here, so that a value is never taken one way and checked another.
namespace Settings {

struct Port
{
    quint16 port = 0;
    QString problem;
};
// STARS_Port, and the port field: a decimal number; anything else is port 0, and a number is
// taken modulo 65536. Only 1 to 65535 name a port: the panel connects to no other.
[[nodiscard]] Port port(const QString &text);

struct Reconnect
{
    // 0: never retry.
    int seconds = 0;
    QString problem;
};
// STARS_Reconnect: whole seconds from 0 to a day; anything else leaves reconnecting off.
[[nodiscard]] Reconnect reconnect(const QString &text);

struct Language
{
    bool english = false;
    QString problem;
};
// lang: "English" in any case; every other text, an empty one too, selects Japanese, and only
// "Japanese" (in any case) means to.
[[nodiscard]] Language language(const QString &text);

// A setting whose text is used as it stands (a name, a file name, a host): only an empty one is
// wrong, since it is not the default but nothing.
[[nodiscard]] QString textProblem(const QString &key, const QString &text);

} // namespace Settings
