/*
 * Shows a modal, always-on-top question box and reports whether the "はい" button is the one that
 * was clicked.
 */
#include "style/YesNoQuestion.h"

#include "platform/Notice.h"

#include <QMessageBox>
#include <QPushButton>

bool AskYesNo(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("確認"), text, QMessageBox::NoButton, parent);
    // Found by drivers and tests as every notice is.
    box.setObjectName(QLatin1String(platform::Notice::kObjectName));
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QPushButton* yes = box.addButton(QStringLiteral("はい"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("いいえ"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    // Closing by Esc records the escape button, "いいえ", as clicked, so any ending but "はい" gives
    // false.
    return box.clickedButton() == yes;
}
