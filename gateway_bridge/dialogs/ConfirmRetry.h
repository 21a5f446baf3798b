// The payment dialog's error and notice screen: the notice texts, a blinking
// warning line, a back button and "もう一度決済", which asks the entry point
// for another pass and posts the amount to the customer display again.
// It closes only through its buttons.
#pragma once

#include <QDialog>

class QPlainTextEdit;
class TBlinkLabel;
class TplButton;

class TfrmConfirmRetry : public QDialog {
    Q_OBJECT

public:
    TfrmConfirmRetry(QWidget* owner, int walletIndex);

    // Set by either button; cleared at every showing, so that only a button
    // of the current showing ends it.
    bool CloseAllowed = false;
    bool RetryRequested = false;
    // "戻る" instead of "小計画面に戻る" on the back button.
    bool PlainBackCaption = false;
    // Hides "もう一度決済" for this and every later showing.
    bool NoRetry = false;

    TBlinkLabel* Label1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    TBlinkLabel* BlinkLabel1 = nullptr;
    TplButton* plButton1 = nullptr;
    TplButton* plButton2 = nullptr;

    // Pixels the lines of Memo1 take as it shows them (wrapped lines one by
    // one, a final empty line not counted).
    int MemoTextHeight() const;

    void plButton1Click();
    void plButton2Click();

    void setVisible(bool visible) override;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
};
