// The confirmation before a request is sent: amount, code and staff name once
// more, with "支払" (or "返金") to go ahead and "中止" to stop.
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

    // Set by the payment dialog before each showing.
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

    // The customer display's "return" and "pay".
    void RemoteCancel();
    void RemoteExecute();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();

    int walletIndex_ = 0;
};

// The payment dialog's confirmation dialog (null without a payment dialog).
extern TfrmConfirm* frmConfirm;
