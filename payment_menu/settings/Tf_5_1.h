// The settings screen: which payment buttons the menu offers, the receipt's
// layout and texts, the gateway account values, the start-up entries. It
// owns Tazunadeck.ini and the two receipt text files. "戻る" on every tab
// saves and returns to the menu.
#pragma once

#include "settings/AccountStoreWriter.h"

#include "platform/Text.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class MenuProgram;
class PopupMessage;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class SwitchButton;

class Tf_5_1 : public QWidget {
    Q_OBJECT
public:
    explicit Tf_5_1(MenuProgram& program);
    ~Tf_5_1() override;

    void ShowPopupMessage(const QString& text);
    // The gateway values from the registry store into their edits, and the
    // administrator state on the account panel.
    void LoadAccountValues();

    // Whether this process may write the account values itself (else the
    // account store's writer does, through pkexec); the platform's answer
    // by default.
    void SetAdministratorTest(std::function<bool()> test) { isAdministrator_ = std::move(test); }
    // Opens the on-screen keyboard; the platform's by default.
    void SetTouchKeyboard(std::function<void()> open) { openTouchKeyboard_ = std::move(open); }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildBasicTab(QWidget* tab);
    void BuildStartupTab(QWidget* tab);
    void BuildAccountTab(QWidget* tab);
    void BuildReceiptTab(QWidget* tab);
    QPushButton* BackButton(QWidget* tab, const char* name);
    SwitchButton* SwitchRow(QWidget* parent, const QString& caption, const char* switchName, const char* stateName,
        QLabel** stateLabel, QWidget** row = nullptr);
    QLineEdit* LabelledEdit(QWidget* parent, const QString& caption, const char* name, bool secret = false);

    void FormShow();
    // False when a file could not be written: the cashier has been told
    // which, and the caller must not go on as if it had been saved.
    bool SaveSettings(bool withReceiptFiles);
    // Tells why a save was refused, with the field shown and focused.
    void RefuseSave(QWidget* field, const QString& message);
    void UpdateSwitchLabels();
    void OpenTouchKeyboard();
    void CloseTouchKeyboard();

    void Button4Click();
    void Button5Click();
    void Button9Click();
    void ButtonTestPrintClick();
    void changeSwitch();
    void EditEnter();
    void EditExit();

    // The machine-wide side: account values and start-up entries.
    void Button6Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void WriteThroughAccountWriter(const AccountValues& values);
    void AccountWriterFinished(AccountStoreWriter::Outcome outcome, const QString& reason);
    void SetStartupEntry(const QString& shortcutName, const QString& targetFile, const QString& doneMessage);
    bool RemoveStartupEntries();

    MenuProgram& program_;

    QTabWidget* TabControl1 = nullptr;

    SwitchButton* switchWechatpay = nullptr;
    SwitchButton* switchAlipay = nullptr;
    SwitchButton* switchBitflyer = nullptr;
    SwitchButton* switchCoincheck = nullptr;
    SwitchButton* switchReturnMenu = nullptr;
    SwitchButton* switchUseKeyboard = nullptr;
    SwitchButton* SwitchPrint = nullptr;
    QLabel* labelWechatpayState = nullptr;
    QLabel* labelAlipayState = nullptr;
    QLabel* labelBitflyerState = nullptr;
    QLabel* labelCoincheckState = nullptr;
    QLabel* labelRetunMenuState = nullptr;
    QLabel* labelUseKeyboardState = nullptr;
    QLabel* labelPrintState = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button4 = nullptr;

    QPushButton* Button1 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button10 = nullptr;

    QLineEdit* AliMid = nullptr;
    QLineEdit* AliPass = nullptr;
    QLineEdit* AliPass2 = nullptr;
    QPushButton* Button9 = nullptr;
    QGroupBox* PanelBitflyer = nullptr;
    QLineEdit* BfApiKey = nullptr;
    QLineEdit* BfShopId = nullptr;
    QGroupBox* PanelCoincheck = nullptr;
    QLineEdit* CcApiKey = nullptr;
    QLineEdit* CcSecretKey = nullptr;
    QPushButton* Button6 = nullptr;
    QLabel* bitcoinNotice = nullptr;
    QPushButton* Button7 = nullptr;

    QPlainTextEdit* MemoHeader = nullptr;
    QPlainTextEdit* MemoFooter = nullptr;
    QLineEdit* EditStationNo = nullptr;
    QLineEdit* EditCharsPerRow = nullptr;
    QPushButton* ButtonTestPrint = nullptr;
    QPushButton* Button8 = nullptr;

    PopupMessage* Popup1 = nullptr;

    QList<QWidget*> keyboardEdits_;
    // How each receipt text file is written back: as it was last read.
    platform::Text::FileEncoding headerEncoding_ = platform::Text::FileEncoding::Cp932;
    platform::Text::FileEncoding footerEncoding_ = platform::Text::FileEncoding::Cp932;

    std::function<bool()> isAdministrator_;
    AccountStoreWriter* accountWriter_ = nullptr;
    std::function<void()> openTouchKeyboard_;
};
