// A question the cashier answers before the menu goes on: the system's notice
// box (caption "確認") with one button per answer. The safe answer (the one
// that does nothing) is the default and what Esc gives, so that a key pressed
// without reading does nothing.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The index in `answers` of the button pressed; `safeAnswer` when the box was
// closed any other way.
int AskChoice(QWidget* parent, const QString& text, const QStringList& answers, int safeAnswer);
