// The confirmation before a request is sent: amount, code and staff name once
// more, with "支払" (or "返金") to go ahead and "中止" to stop. The showing
// ends with mrOk or mrCancel; the close box counts as "中止".
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class QLabel;
class QLineEdit;
class TplButton;

class TfrmConfirm : public QDialog {
    Q_OBJECT

public:
    TfrmConfirm(QWidget* owner, int walletIndex);

    // Set by the payment dialog before each showing. A negative Amount is a
    // refund; the showing turns it into its magnitude.
    int32_t Amount = 0;
    bool Demo = false;
    QString PayCode;
    QString StaffName;

    QLabel* img1 = nullptr;
    QLabel* pnl1 = nullptr;
    QLineEdit* edt1 = nullptr;
    QLabel* pnl2 = nullptr;
    QLineEdit* edt2 = nullptr;
    QLabel* pnl3 = nullptr;
    QLineEdit* edt3 = nullptr;
    TplButton* plbtn1 = nullptr;
    TplButton* plbtn2 = nullptr;

    void plbtn1Click();
    void plbtn2Click();

    // The customer display's "pay" and "return": they answer a showing
    // dialog and do nothing otherwise.
    void RemoteCancel();
    void RemoteExecute();

    void setVisible(bool visible) override;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();

    int walletIndex_ = 0;
};

// The payment dialog's confirmation dialog (null without a payment dialog).
extern TfrmConfirm* frmConfirm;
