// The library's message boxes: caption "確認", always on top, so that the
// operator sees them above the host's windows.
#pragma once

#include <QString>

class QWidget;

// Information box with one OK button; returns when it is closed.
void ShowMessageBox(QWidget* owner, const QString& text);

enum class QuestionIcon { Question, Information };
// Yes/No question; true only for Yes. defaultNo makes No the default button,
// so that an Enter typed ahead does not confirm.
bool AskYesNo(QWidget* owner, const QString& text, bool defaultNo, QuestionIcon icon);
