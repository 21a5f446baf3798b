// The payment dialog's error and notice screen: the notice texts, a blinking
// warning line, a back button and "もう一度決済", which asks the entry point
// for another pass and posts the amount to the customer display again.
#pragma once

#include <QDialog>

class QPlainTextEdit;
class TBlinkLabel;
class TplButton;

class TfrmConfirmRetry : public QDialog {
    Q_OBJECT

public:
    TfrmConfirmRetry(QWidget* owner, int walletIndex);

    bool CloseAllowed = false;
    bool RetryRequested = false;
    bool PlainBackCaption = false;
    bool NoRetry = false;

    TBlinkLabel* Label1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    TBlinkLabel* BlinkLabel1 = nullptr;
    TplButton* plButton1 = nullptr;
    TplButton* plButton2 = nullptr;

    // Lines of Memo1 as it shows them (wrapped lines counted one by one).
    int MemoLineCount() const;

    void plButton1Click();
    void plButton2Click();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
};
