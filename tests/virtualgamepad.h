#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QString>

class Pad;
class QObject;
class SDL3c;

// A game controller simulated by SDL3 itself (a virtual joystick of gamepad type), so that tests
// run the real SDL gamepad layer without udev, /dev/input or a display.
//
// Typical use:
//     VirtualGamepad::setHeadlessHints();   // once, before SDL_Init (before building SDL3c)
//     SDL3c pump;
//     VirtualGamepad pad;                   // attached; SDL reports it at the next poll
//     VirtualGamepad::pump(pump);           // or let the pump's own timer run
//     pad.setButton(0, true);               // needs the controller opened (by the pump)
//     VirtualGamepad::pump(pump);           // the change reaches the pump at the next poll
//
// Controllers attached at the same time with the same name, vendor and product share one SDL
// mapping, the shape of the latest; give differently shaped ones different names.
//
// SDL applies a new state only at its next poll, and drops states that did not change from one
// poll to the next: a press and a release set between two polls produce no events.
class VirtualGamepad
{
public:
    // What the simulated controller has. Axes and buttons are SDL gamepad indices (axes 0..5:
    // leftx, lefty, rightx, righty, lefttrigger, righttrigger; buttons 0..25: a, b, x, y, back,
    // guide, start, leftstick, rightstick, leftshoulder, rightshoulder, dpup, ...).
    struct Shape
    {
        QString name = QStringLiteral("Virtual Pad");
        QList<int> axes = {0, 1, 2, 3, 4, 5};
        QList<int> buttons = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                              13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
        quint16 vendor = 0;
        quint16 product = 0;
        // Whether it has a rumble motor and a light; SDL reports them as the gamepad's
        // capabilities, and the calls that reach them are recorded.
        bool rumble = false;
        bool light = false;
    };

    // A call that reached the rumble motor: both strengths 0 end a rumble.
    struct Rumble
    {
        quint16 low = 0;
        quint16 high = 0;
        // Milliseconds since the controller was attached.
        qint64 at = 0;
    };

    // Attaches a controller of the given shape (a full one by default); check isAttached().
    VirtualGamepad();
    explicit VirtualGamepad(const Shape &shape);
    explicit VirtualGamepad(const QString &name);
    // Detaches the controller if it is still attached.
    ~VirtualGamepad();
    VirtualGamepad(const VirtualGamepad &) = delete;
    VirtualGamepad &operator=(const VirtualGamepad &) = delete;

    // SDL's instance id of the controller, 0 when attaching failed.
    [[nodiscard]] quint32 instanceId() const { return instanceId_; }
    [[nodiscard]] bool isAttached() const { return instanceId_ != 0; }

    // Sets the raw reading of a gamepad axis. Sticks report it as given; triggers map the raw
    // range -32768..32767 onto 0..32767. False when the controller is not open or lacks the axis.
    bool setAxis(int axis, qint16 value);
    // Presses or releases a gamepad button; false when the controller is not open or lacks it.
    bool setButton(int button, bool down);
    // Unplugs the controller; SDL reports the removal at the next poll.
    bool detach();

    // What reached the motor and the light so far, in order; SDL may call them from the thread
    // that pumps its events.
    [[nodiscard]] QList<Rumble> rumbles() const;
    // The calls that started a rumble, those that end one left out.
    [[nodiscard]] QList<Rumble> startedRumbles() const;
    [[nodiscard]] QList<QColor> lights() const;

    // SDL hints for machines without udev, /dev/input, HID access or a display. Call before
    // SDL_Init.
    static void setHeadlessHints();
    // Runs one poll of an SDL3c pump: pumps SDL's events and drains the queue (its procSDLEvents
    // slot), whether or not the pump polls by itself.
    static void pump(QObject &sdl3c);
    // Polls `pump` until it has opened this controller; its Pad, or null when it never did.
    [[nodiscard]] Pad *openedBy(SDL3c &pump) const;

private:
    void replaceMapping(const QString &name) const;
    static bool takeRumble(void *userdata, quint16 low, quint16 high);
    static bool takeLight(void *userdata, quint8 red, quint8 green, quint8 blue);

    QList<int> axes_;
    QList<int> buttons_;
    quint32 instanceId_ = 0;
    mutable QMutex callsMutex_;
    QElapsedTimer clock_;
    QList<Rumble> rumbles_;
    QList<QColor> lights_;
};
