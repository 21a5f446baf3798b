// The main menu: the payment buttons chosen in the settings, the sales
// program's modes, the other screens, the customer display and a small popup
// for short messages. It is the program's main window: closing it ends the run.
#pragma once

#include "app/ScreenChoice.h"

#include <QWidget>

#include <functional>

class MenuProgram;
class PopupMessage;
class QPushButton;
class QToolButton;
class Tf_4_1;

class Tf_0 : public QWidget {
    Q_OBJECT
public:
    explicit Tf_0(MenuProgram& program);
    ~Tf_0() override;

    // Whether the amount entry opens the touch keyboard for the staff field.
    bool useKeyboard = false;

    // Reads section "menu" of Tazunadeck.ini (and hands its keyboard program,
    // "keyboardProgram", to the touch keyboard), shows the offered payment
    // buttons and lays them out. The settings screen calls it on its way back.
    void LoadMenuSettings();
    void LayoutPaymentButtons();

    void ShowCustomerDisplay();
    void CloseCustomerDisplay();
    bool CustomerDisplayShown() const { return customerDisplayShown_; }
    Tf_4_1* CustomerDisplay() const { return f_4_1_; } // null until first shown

    // Non-blocking: returns at once; a second message replaces the first.
    void ShowPopupMessage(const QString& text);

    bool UseWechatpay() const { return useWechatpay_; }
    bool UseAlipay() const { return useAlipay_; }
    bool ReturnMenu() const { return returnMenu_; }

    // The monitors to choose the customer display from; the platform's by default.
    void SetScreenSource(std::function<QList<ScreenInfo>()> source) { screenSource_ = std::move(source); }

signals:
    // The menu was closed: the program ends.
    void FormClosed();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormResize();
    void PlaceContent();

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void BtnWechatpayClick();
    void BtnAlipayClick();
    void BtnBitflyerClick();

    void OpenEntry(const QString& key);
    void StartSalesProgram(const QString& argument);

    MenuProgram& program_;

    QPushButton* Button1 = nullptr;
    QWidget* Layout1 = nullptr;
    QToolButton* BtnWechatpay = nullptr;
    QToolButton* BtnBitflyer = nullptr;
    QToolButton* BtnCoincheck = nullptr;
    QToolButton* BtnAlipay = nullptr;
    QWidget* Layout5 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    PopupMessage* Popup1 = nullptr; // LblPopup and ButtonPopupOk "OK"

    bool useWechatpay_ = false;
    bool useBitflyer_ = false;
    bool useAlipay_ = false;
    bool useCoincheck_ = false;
    bool returnMenu_ = false;
    bool customerDisplayShown_ = false;

    Tf_4_1* f_4_1_ = nullptr;
    std::function<QList<ScreenInfo>()> screenSource_;
};
