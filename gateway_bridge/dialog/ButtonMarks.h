// The design-time pictures of the dialogs, drawn in code: the marks of their
// buttons and the payment dialog's logo. Each has a white bottom-left pixel,
// so a button showing it transparently leaves the white out.
#pragma once

#include <QImage>

// A bent arrow pointing back, for "前画面へ戻る" and the like.
QImage BackMarkPicture();
// A tick, for "実行".
QImage ExecuteMarkPicture();
// Two chasing arrows; the retry button shows it when its wallet has no picture.
QImage RetryMarkPicture();
// A small keyboard, for the button that opens the on-screen keyboard.
QImage KeyboardMarkPicture();
// The payment dialog's fixed logo: a code to scan, as the customer shows it.
QImage DialogLogoPicture();
