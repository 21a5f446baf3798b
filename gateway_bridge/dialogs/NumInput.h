// The keypad dialog: changes the amount of the running payment or refund
// (InputMode 0) or takes the refund password, keyed and shown masked
// (InputMode 1). What it takes goes straight into the payment dialog; its
// ways out are "戻る" (F1) and an accepted "決定" (Enter, F10).
#pragma once

#include <QDialog>

#include <cstdint>

class QKeyEvent;
class QLabel;
class QPushButton;
class NumPadKeyboard;
class TNumEdit;

// Why an amount change is refused, given the call's amount (negative for a
// refund): the message, or an empty text when `entered` is accepted.
QString CheckChangedAmount(int64_t entered, int32_t original);

class TfrmNumInput : public QDialog {
    Q_OBJECT

public:
    enum { AmountMode = 0, PasswordMode = 1 };

    explicit TfrmNumInput(QWidget* owner);

    // Set by the creator before the showing; other values leave the design
    // texts and take no input.
    int32_t InputMode = AmountMode;

    QPushButton* btn1 = nullptr;
    QPushButton* btn2 = nullptr;
    QLabel* pnl1 = nullptr;
    NumPadKeyboard* TouchKeyboard1 = nullptr;
    TNumEdit* NumEdit1 = nullptr;

    void btn1Click();
    void btn2Click();

    void setVisible(bool visible) override;

public slots:
    void reject() override;

private:
    void FormShow();
    void NumEdit1KeyDown(QKeyEvent* event);
};
