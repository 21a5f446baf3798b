// An on/off switch: a rounded track with a knob, toggled by a click or by
// Space while it has the focus. Screen readers see a checkable button.
#pragma once

#include <QAbstractButton>

class SwitchButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
