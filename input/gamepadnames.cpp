/*
 * Collects SDL's names by walking each enum from 0 to its count. An index for which SDL returns
 * null is skipped, so a position in the result need not equal the SDL index.
 */
#include "gamepadnames.h"

#include <SDL3/SDL_gamepad.h>

QStringList gamepadElementNames()
{
    QStringList names;
    for (int i = 0; i < SDL_GAMEPAD_BUTTON_COUNT; ++i) {
        if (const char *name = SDL_GetGamepadStringForButton(SDL_GamepadButton(i)))
            names.append(QString::fromUtf8(name));
    }
    // Buttons come first, then axes, each group in SDL's order.
    return names + gamepadAxisNames();
}

QStringList gamepadAxisNames()
{
    QStringList names;
    for (int i = 0; i < SDL_GAMEPAD_AXIS_COUNT; ++i) {
        if (const char *name = SDL_GetGamepadStringForAxis(SDL_GamepadAxis(i)))
            names.append(QString::fromUtf8(name));
    }
    return names;
}
