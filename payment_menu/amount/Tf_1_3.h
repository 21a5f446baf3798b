// Amount entry: the cashier keys the amount on the keypad (or the keyboard)
// and the staff name, and "決済" hands the payment to the payment library of
// the chosen kind, loaded for that one call.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

class MenuProgram;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
struct SettlementRow;

class Tf_1_3 : public QWidget {
    Q_OBJECT
public:
    explicit Tf_1_3(MenuProgram& program);
    ~Tf_1_3() override;

    // Most characters the keyed digits may reach.
    static constexpr int maxDigits = 9;

    // Prepares one entry for "wechatpay", "alipay" or "bitcoin". The staff
    // name of the previous entry stays.
    void StartEntry(const QString& key);

    const QString& PaymentMethod() const { return paymentMethod_; }
    QString KeyedDigits() const;
    int AmountSign() const { return amountSign_; }
    // The keyed amount with its sign, as handed to the libraries.
    std::int32_t Amount() const;
    bool trainingMode = false;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormKeyDown(QKeyEvent* event);
    void workNumChange();
    void UpdateAmountView();

    void KeyDigit(QChar digit);
    void KeyZero();
    void ResetDigits();
    void SetDigits(const QString& digits);

    void Button5Click();
    void Button13Click();
    void EditStaffMouseDown();
    void EditStaffExit();
    void OpenTouchKeyboard();
    void CloseTouchKeyboard();

    void PayByQuenwick();
    void PayByVelumo();
    void StartCryptoPayment();
    // What follows a settled payment, whichever library took it.
    void RecordSettledPayment(const SettlementRow& row);
    void AddMemoLine(const QString& line);

    MenuProgram& program_;
    QString paymentMethod_;
    int amountSign_ = 1;

    QLineEdit* numView = nullptr;
    QLineEdit* workNum = nullptr;
    QLineEdit* EditStaff = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Button13 = nullptr;
    QPushButton* Button5 = nullptr;
};
