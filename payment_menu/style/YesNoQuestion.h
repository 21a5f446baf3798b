// A question the cashier answers before the menu goes on: the system's notice
// box (caption "確認") with "はい" and "いいえ". "いいえ" is the default and
// what Esc gives, so that a key pressed without reading does nothing.
#pragma once

#include <QString>

class QWidget;

// True when the cashier answered "はい".
bool AskYesNo(QWidget* parent, const QString& text);
