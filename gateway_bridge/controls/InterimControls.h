// Minimal stand-ins until the library's own controls are built.
#pragma once

#include <QLabel>
#include <QPushButton>

class TplButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
};

class TBlinkLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};
