/*
 * Builds a modal, always-on-top question box with no standard buttons, adds one button per answer,
 * and maps the button that was clicked back to its answer's index.
 */
#include "style/ChoiceQuestion.h"

#include "platform/Notice.h"

#include <QMessageBox>
#include <QPushButton>

#include <vector>

int AskChoice(QWidget* parent, const QString& text, const QStringList& answers, int safeAnswer)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("確認"), text, QMessageBox::NoButton, parent);
    // Found by drivers and tests as every notice is.
    box.setObjectName(QLatin1String(platform::Notice::kObjectName));
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    std::vector<QPushButton*> buttons;
    // Buttons are kept in answer order, so a position in `buttons` is the answer's index; with
    // answers ["A","B"] and safeAnswer 1, pressing "B" returns 1.
    for (int i = 0; i < answers.size(); ++i)
        buttons.push_back(box.addButton(answers[i], i == safeAnswer ? QMessageBox::RejectRole : QMessageBox::ActionRole));
    // at() throws std::out_of_range when safeAnswer is not an index of answers.
    QPushButton* safe = buttons.at(static_cast<size_t>(safeAnswer));
    box.setDefaultButton(safe);
    box.setEscapeButton(safe);
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return static_cast<int>(i);
    return safeAnswer;
}
