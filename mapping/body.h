#pragma once

#include "ui_body.h"

#include <QColor>
#include <QFrame>

class ConfigStore;

// The main window: it owns and wires the program's parts.
class Body : public QFrame, public Ui_Body
{
    Q_OBJECT

public:
    explicit Body(QWidget *parent = nullptr);
    // Builds the window from the given store instead of the process-wide one.
    explicit Body(const ConfigStore &store, QWidget *parent = nullptr);
    ~Body() override;

signals:
    void finishing();
    void log(const QString &msg, const QColor &c = QColor(0, 0, 0));

protected:
    void closeEvent(QCloseEvent *event) override;
};
