#pragma once

#include "padpower.h"

#include <QColor>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class Axis;
class Button;
class Elem;
class ButtonCatalogue;
struct ButtonEntry;
struct SDL_Gamepad;

// One connected controller: who it is, its axes and buttons with their current values, which
// element changed last, and the live panel that shows all of it.
class Pad : public QObject
{
    Q_OBJECT

public:
    // `time` is the pump clock at connection; it becomes the first change time of every element.
    // The pad takes over `gamepad` and closes it when destroyed.
    explicit Pad(quint32 instanceId = quint32(-1), SDL_Gamepad *gamepad = nullptr, qint64 time = 0,
                 const QString &name = QString(), const QString &info = QString(),
                 const QString &ctrlId = QString(), const ButtonCatalogue *catalogue = nullptr,
                 QObject *parent = nullptr);
    ~Pad() override;

    // Both return whether the stored value changed; an index the pad lacks changes nothing.
    bool updateAxis(int index, double value, qint64 time);
    bool updateButton(int index, bool pressed, qint64 time);

    // The BUTTON entry of the element that changed last, or none.
    [[nodiscard]] const ButtonEntry *lastChangedElem() const;
    [[nodiscard]] double lastChangedValue() const { return lastValue_; }
    // Whether an element with the id `name` holds `threshold` by `type` (see conditionHolds);
    // axes are tried before buttons, every element with the id counts.
    [[nodiscard]] bool meets(const QString &name, int type, double threshold) const;
    // The value of the first element with the id `name`, axes tried before buttons; none when
    // the pad has no such element.
    [[nodiscard]] std::optional<double> valueOf(const QString &name) const;

    [[nodiscard]] QFrame *frame() const { return frame_; }
    [[nodiscard]] QString ctrlId() const { return ctrlId_; }
    [[nodiscard]] quint32 instanceId() const { return instanceId_; }
    [[nodiscard]] QString name() const { return name_; }
    [[nodiscard]] QString info() const { return info_; }
    [[nodiscard]] SDL_Gamepad *gamepad() const { return gamepad_; }

    // The element with the given SDL index, or none when the pad lacks it.
    [[nodiscard]] const Axis *axis(int index) const;
    [[nodiscard]] const Button *button(int index) const;
    [[nodiscard]] int axisCount() const { return int(axes_.size()); }
    [[nodiscard]] int buttonCount() const { return int(buttons_.size()); }

    // The power the controller reported last, once it is shown; none while the caption leaves
    // it out.
    [[nodiscard]] const std::optional<PadPower> &power() const { return power_; }
    // Shows `power` in the caption from now on.
    void setPower(const PadPower &power);

    // Closes the SDL handle now; for shutting SDL down while the pad still waits for deletion.
    void closeGamepad();
    // Hands the SDL handle over (to a pad that takes this one's place); the pad then has none.
    [[nodiscard]] SDL_Gamepad *takeGamepad() { return std::exchange(gamepad_, nullptr); }

    // What the controller has besides its inputs, as SDL reports it; false once it is closed.
    [[nodiscard]] bool canRumble() const;
    [[nodiscard]] bool hasLight() const;
    // Both do nothing on a controller that lacks the motor or the light, and then return false.
    // A rumble replaces the one running; it ends by itself after `duration`.
    bool rumble(quint16 low, quint16 high, std::chrono::milliseconds duration);
    bool setLight(const QColor &colour);

private:
    struct LaterDeleter
    {
        void operator()(QObject *object) const { object->deleteLater(); }
    };
    void placeElement(QGridLayout *grid, const Elem &elem, QLabel *valueLabel);

    QString name_;
    QString info_;
    // The caption as it reads without the power.
    QString captionText_;
    QString captionToolTip_;
    std::optional<PadPower> power_;
    QString ctrlId_;
    quint32 instanceId_ = quint32(-1);
    SDL_Gamepad *gamepad_ = nullptr;
    // The widgets live in the main window's layout, which may delete them first.
    QPointer<QLabel> caption_;
    std::vector<std::unique_ptr<Axis, LaterDeleter>> axes_;
    std::vector<std::unique_ptr<Button, LaterDeleter>> buttons_;
    QPointer<QFrame> frame_;
    QPointer<QFrame> axesFrame_;
    QPointer<QFrame> buttonsFrame_;
    QPointer<QGridLayout> frameGrid_;
    QPointer<QGridLayout> axesGrid_;
    QPointer<QGridLayout> buttonsGrid_;
    bool lastIsAxis_ = true;
    int lastPosition_ = 0;
    double lastValue_ = 0.0;
    const ButtonCatalogue *catalogue_ = nullptr;
};
