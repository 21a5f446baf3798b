// TShadow: the drop-shadow settings of a TBlinkLabel. Each setter stores a
// changed value and emits changed(); an unchanged value does nothing.
#pragma once

#include "ControlTypes.h"

#include <QObject>

class TShadow : public QObject {
    Q_OBJECT
public:
    explicit TShadow(QObject* parent = nullptr);

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    int OffsetLeft() const { return offsetLeft_; }
    void SetOffsetLeft(int offset);
    int OffsetTop() const { return offsetTop_; }
    void SetOffsetTop(int offset);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

signals:
    void changed();

private:
    TColor color_ = clGray;
    int offsetLeft_ = 2;
    int offsetTop_ = 2;
    bool visible_ = true;
};
