#pragma once

#include <QString>

class QLabel;

// One accepted BUTTON line: a controller element as SDL names it, under the id that assignment
// conditions use.
struct ButtonEntry
{
    QString id;
    QString elementName;
    QString displayName;
    QLabel *elementLabel = nullptr;
    QLabel *displayLabel = nullptr;
    // AXIS_DEADZONE: an axis reading of smaller magnitude reads 0; 0 keeps every reading.
    double deadzone = 0.0;
};
