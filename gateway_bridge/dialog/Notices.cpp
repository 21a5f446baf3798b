/*
 * Builds the library's message boxes: plain notices go through platform::Notice::Show, while
 * Yes/No questions use a local QMessageBox given the shared object name, caption and stay-on-top
 * flag, and block until answered.
 */
#include "dialog/Notices.h"

#include "platform/Notice.h"

#include <QMessageBox>

namespace {

const QString kCaption = QStringLiteral("確認");

void PrepareBox(QMessageBox& box, const QString& text, QMessageBox::Icon icon)
{
    box.setObjectName(QString::fromLatin1(platform::Notice::kObjectName));
    box.setWindowTitle(kCaption);
    box.setText(text);
    box.setIcon(icon);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

} // namespace

void ShowMessageBox(QWidget* owner, const QString& text)
{
    platform::Notice::Show(owner, text);
}

bool AskYesNo(QWidget* owner, const QString& text, bool defaultNo, QuestionIcon icon)
{
    QMessageBox box(owner);
    PrepareBox(box, text, icon == QuestionIcon::Question ? QMessageBox::Question : QMessageBox::Information);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(defaultNo ? QMessageBox::No : QMessageBox::Yes);
    // Any answer but Yes, including the box being closed, gives false.
    return box.exec() == QMessageBox::Yes;
}
