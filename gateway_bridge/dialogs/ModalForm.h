// Modal results of the library's small dialogs, and their placement.
//
// Qt closes a dialog with any result, 0 included, while a result of 0 here
// means "no answer yet": a button without a result must leave its dialog
// open, and a dialog that closes itself uses the cancel result, as its close
// box would. So no dialog of ours ever ends with done(0).
#pragma once

class QDialog;
class QWidget;

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

// Ends a modal showing the way the form's own Close does.
void CloseForm(QDialog* form);

// Puts the window in the middle of the screen it is on (the primary one
// before its first showing), whoever owns it.
void CentreOnScreen(QWidget* window);
