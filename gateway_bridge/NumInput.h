// The keypad dialog: changes the amount of the running payment or refund
// (InputMode 0) or takes the refund password (InputMode 1).
#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

// What an amount change may be, given the call's amount: the message that
// refuses `entered`, or an empty text when it is accepted.
QString CheckChangedAmount(int64_t entered, int32_t original);

class TfrmNumInput : public QDialog {
    Q_OBJECT

public:
    explicit TfrmNumInput(QWidget* owner);

    int32_t InputMode = 0;

    QPushButton* btn1 = nullptr;
    QPushButton* btn2 = nullptr;
    QLabel* pnl1 = nullptr;
    QLineEdit* NumEdit1 = nullptr;

    void btn1Click();
    void btn2Click();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
};
