#pragma once

#include <QStringList>

// The names SDL gives gamepad buttons and axes ("a", "dpup", "leftx", ...), which are the names
// controller elements carry and BUTTON lines refer to. Needs no initialised SDL.
[[nodiscard]] QStringList gamepadElementNames();
// Only the axes' names ("leftx" ... "righttrigger").
[[nodiscard]] QStringList gamepadAxisNames();
