// Enter or Return on a focused button presses it, as Space does. Qt gives
// Enter to buttons only inside dialogs; the menu's screens are plain windows
// and are also worked with the keyboard alone.
#pragma once

class QWidget;

// Applies to every button the form holds when it is called.
void EnterPressesButtons(QWidget* form);
