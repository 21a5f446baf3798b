// The design-time pictures of the dialogs' big buttons, drawn in code. Each
// has a white bottom-left pixel, so a button showing it transparently leaves
// the white out.
#pragma once

#include <QImage>

// A bent arrow pointing back, for "前画面へ戻る" and the like.
QImage BackMarkPicture();
// A tick, for "実行".
QImage ExecuteMarkPicture();
// Two chasing arrows; the retry button shows it when its wallet has no picture.
QImage RetryMarkPicture();
