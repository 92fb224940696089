#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class Body;
class QLabel;

// Helpers for programs that drive the real main window outside QtTest (benchmarks, the picture
// tool).

// Runs the event loop until `done` holds or `timeoutMs` has passed; returns whether it held. The
// main window's 10 ms polling timer wakes the loop at least that often.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000);

// The label that shows the value of the element named `name` ("x", "leftx", ...) in the
// controller panel at position `panel` of the main window, or null.
[[nodiscard]] QLabel *panelValueLabel(const Body &body, int panel, const QString &name);

// The text last given to a controller panel's value label: a reading label shows it at the next
// frame, this brings it to the screen first.
[[nodiscard]] QString latestText(QLabel *label);

// The log panel's lines as shown, each without its time stamp; what was logged but not yet shown
// at a frame is shown first.
[[nodiscard]] QStringList logMessages(const Body &body);
