#pragma once

#include <QList>
#include <QObject>
#include <memory>
#include <vector>

class ButtonCatalogue;
class ControllerCatalogue;
class Pad;

// The connected controllers in order of connection, and the catalogues they are matched against.
class Pads : public QObject
{
    Q_OBJECT

public:
    explicit Pads(QObject *parent = nullptr);
    ~Pads() override;

    // Both catalogues must outlive every controller opened after this call.
    void setCatalogues(const ControllerCatalogue *controllers, const ButtonCatalogue *buttons);

    // Whether the controllers' captions show their power (read at connection and kept up to
    // date by updatePower()); set before controllers connect.
    void setPowerShown(bool shown) { powerShown_ = shown; }
    [[nodiscard]] bool powerShown() const { return powerShown_; }

    // Opens the controller and gives it the first free controller id whose patterns match; false
    // when SDL cannot open it or when a controller with that instance id is already connected.
    bool addPad(quint32 instanceId, qint64 time);
    // Destroys the controller with that instance id; false when there is none.
    bool removePad(quint32 instanceId);

    [[nodiscard]] Pad *find(quint32 instanceId) const;
    // False when no controller has that instance id, otherwise whether the value changed.
    bool updateAxis(quint32 instanceId, int index, double value, qint64 time);
    bool updateButton(quint32 instanceId, int index, bool pressed, qint64 time);
    // SDL's power state and charge for the controller; true when its caption shows the power
    // and what it shows changed (then powerChanged() was emitted).
    bool updatePower(quint32 instanceId, int sdlPowerState, int percent);
    // The same with what SDL holds for the controller now, as at its connection.
    bool readPower(quint32 instanceId);

    [[nodiscard]] int count() const { return int(pads_.size()); }
    // The instance ids of the connected controllers, in the order they connected.
    [[nodiscard]] QList<quint32> instanceIds() const;
    // Builds every controller anew against the catalogues now set (its controller id, its
    // elements and panel), on the SDL handle it has and with the values it reads: SDL's changes
    // go on from there. The old pads are destroyed.
    void rebuild(qint64 time);
    [[nodiscard]] Pad *at(int position) const { return pads_.at(std::size_t(position)).get(); }

    // Closes every SDL handle now, before SDL shuts down; the controllers stay listed.
    void closeGamepads();

signals:
    // While the captions show the power: the power of a controller changed, or was read for the
    // first time.
    void powerChanged(const Pad *pad);

private:
    [[nodiscard]] QString chooseCtrlId(const QString &name, const QString &info) const;

    std::vector<std::unique_ptr<Pad>> pads_;
    const ControllerCatalogue *controllers_ = nullptr;
    const ButtonCatalogue *buttons_ = nullptr;
    bool powerShown_ = false;
};
