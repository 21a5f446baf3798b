// The box "通信テスト" shown while the communication test runs. Its only way
// out is "中止"; the result handling presses it when the test has ended.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TfrmServiceCheckNow : public QDialog {
    Q_OBJECT

public:
    explicit TfrmServiceCheckNow(QWidget* owner);

    QLabel* Label1 = nullptr;
    QPushButton* Button1 = nullptr;

    // "中止", also called by the result handling when the test has ended.
    void Button1Click();

    void setVisible(bool visible) override;

public slots:
    void reject() override;
};
