// Asked during a refund looked up by slip: go on although the refund amount
// differs from the sale's? It closes only through its buttons; the caller
// reads ExecuteChosen afterwards.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class TplButton;

class TfrmConfirmDiff : public QDialog {
    Q_OBJECT

public:
    explicit TfrmConfirmDiff(QWidget* owner);

    bool CloseAllowed = false;
    bool ExecuteChosen = false;

    QLabel* Label3 = nullptr;
    QLabel* pnl1 = nullptr;
    QLineEdit* edt1 = nullptr; // sale amount, filled by the caller
    QLabel* pnl2 = nullptr;
    QLineEdit* edt2 = nullptr; // refund amount, filled by the caller
    TplButton* plButton1 = nullptr;
    TplButton* plButton2 = nullptr;

    void plButton1Click();
    void plButton2Click();

    void setVisible(bool visible) override;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
};
