// The library's dialogs as a screen reader meets them: every field named after
// its label, the buttons named by their captions and pressed through the
// accessibility layer with the same effect as a click.
#include "dialogs/Confirm.h"
#include "dialogs/ConfirmDiff.h"
#include "dialogs/ConfirmRetry.h"
#include "ModalDriver.h"
#include "dialogs/NumInput.h"
#include "fixtures/PaymentDialogFixture.h"
#include "fixtures/SubDialogFixture.h"
#include "controls/NumEdit.h"

#include <QAccessible>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The first shown descendant of the window with this role and name, searched
// from the window's accessible object down, as assistive technology does.
QAccessibleInterface* Find(QWidget* window, QAccessible::Role role, const QString& name)
{
    // Held in a std::function so the lambda can call itself. It searches depth-first through
    // children in index order and returns the first match.
    const std::function<QAccessibleInterface*(QAccessibleInterface*)> walk =
        [&](QAccessibleInterface* node) -> QAccessibleInterface* {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface* child = node->child(i);
            // A null child is skipped, and an invisible one is skipped with its whole subtree, so
            // hidden controls never match.
            if (!child || child->state().invisible)
                continue;
            if (child->role() == role && child->text(QAccessible::Name) == name)
                return child;
            if (QAccessibleInterface* found = walk(child))
                return found;
        }
        return nullptr;
    };
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
    // Returns null when the window has no accessible interface.
    return root ? walk(root) : nullptr;
}

// Presses the named button through its action interface.
void Press(QWidget* window, const QString& caption)
{
    QAccessibleInterface* button = Find(window, QAccessible::Button, caption);
    // These ASSERTs end only Press, not the calling test; the failure is still recorded.
    ASSERT_NE(button, nullptr) << caption.toStdString();
    ASSERT_NE(button->actionInterface(), nullptr);
    // A button without the press action fails here, before doAction is called.
    ASSERT_TRUE(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

QString NameOf(QWidget* widget)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    // Returns an empty name when the widget has no accessible interface.
    return iface ? iface->text(QAccessible::Name) : QString();
}

void ExpectDone(const ModalDriver& driver)
{
    // On failure, prints the windows the driver saw and what it was stuck on.
    EXPECT_TRUE(driver.Finished()) << driver.Seen().join(" | ").toStdString() << "\nstuck: "
                                   << driver.Stuck().toStdString();
}

using ScreenReaderSubDialogs = SubDialogFixture;

TEST_F(ScreenReaderSubDialogs, ConfirmationFieldsAreNamedAndItsButtonsPress)
{
    // A positive amount gives the payment layout, with 支払 captions and a barcode field. A negative
    // amount gives the refund layout, with 返金 captions and a transaction number field. exec must
    // return 1 for the go button and 2 for 中止.
    const struct {
        int32_t amount;
        const char* go;
        const char* press;
        int result;
        const char* amountName;
        const char* codeName;
    } cases[] = {
        {1234, "支払", "支払", 1, "支払金額", "バーコード"},
        {1234, "支払", "中止", 2, "支払金額", "バーコード"},
        {-1234, "返金", "返金", 1, "返金金額", "取引番号"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        frmConfirm->Amount = c.amount;
        // A fixed code and staff name fill the fields before the dialog opens.
        frmConfirm->PayCode = QStringLiteral("281234567890123456");
        frmConfirm->StaffName = QStringLiteral("山田");
        ModalDriver driver;
        driver.On(QStringLiteral("frmConfirm"), [&](QWidget* w) {
            QAccessibleInterface* amount = Find(w, QAccessible::EditableText, QString::fromUtf8(c.amountName));
            ASSERT_NE(amount, nullptr);
            EXPECT_EQ(amount->object(), static_cast<QObject*>(frmConfirm->edt1));
            // The value read through the accessibility layer must match the edit's own text.
            EXPECT_EQ(amount->text(QAccessible::Value), frmConfirm->edt1->text());
            EXPECT_EQ(NameOf(frmConfirm->edt2), QString::fromUtf8(c.codeName));
            EXPECT_EQ(NameOf(frmConfirm->edt3), QStringLiteral("店員名"));
            EXPECT_NE(Find(w, QAccessible::Button, QString::fromUtf8(c.go)), nullptr);
            Press(w, QString::fromUtf8(c.press));
        });
        // exec returns the code set by the button that was pressed.
        EXPECT_EQ(frmConfirm->exec(), c.result);
        ExpectDone(driver);
    }
}

TEST_F(ScreenReaderSubDialogs, RetryDialogReadsItsNoticeAndPressesBackOrRetry)
{
    // plainBack chooses whether the back button reads "戻る" or "小計画面に戻る". Only pressing "もう一度決済"
    // sets RetryRequested.
    const struct {
        bool plainBack;
        const char* press;
        bool retry;
    } cases[] = {
        {true, "戻る", false},
        {false, "小計画面に戻る", false},
        {true, "もう一度決済", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        TfrmConfirmRetry retry(nullptr, 0);
        retry.PlainBackCaption = c.plainBack;
        retry.Memo1->appendPlainText(QStringLiteral("中止しました"));
        ModalDriver driver;
        driver.On(QStringLiteral("frmConfirmRetry"), [&](QWidget* w) {
            // Both the heading and the "内容" label must be readable as static text, and Memo1 takes
            // its name from that label.
            EXPECT_NE(Find(w, QAccessible::StaticText, QStringLiteral("決済が完了していません！")), nullptr);
            EXPECT_NE(Find(w, QAccessible::StaticText, QStringLiteral("内容")), nullptr);
            EXPECT_EQ(NameOf(retry.Memo1), QStringLiteral("内容"));
            Press(w, QString::fromUtf8(c.press));
        });
        retry.exec();
        ExpectDone(driver);
        // The window must be hidden after the press.
        EXPECT_FALSE(retry.isVisible());
        EXPECT_EQ(retry.RetryRequested, c.retry);
    }
}

TEST_F(ScreenReaderSubDialogs, DifferenceAmountsAreNamedByTheirPanels)
{
    TfrmConfirmDiff diff(nullptr);
    EXPECT_EQ(NameOf(diff.edt1), QStringLiteral("売上金額"));
    EXPECT_EQ(NameOf(diff.edt2), QStringLiteral("返金額"));
}

TEST_F(ScreenReaderSubDialogs, NumberInputIsNamedAfterItsModesPanel)
{
    const struct {
        int mode;
        const char* name;
    } cases[] = {{TfrmNumInput::AmountMode, "金額"}, {TfrmNumInput::PasswordMode, "返金PW"}};
    for (const auto& c : cases) {
        // Both amounts are reset to -5000 before each dialog is built from Payment().
        Payment().OriginalAmount = Payment().Amount = -5000;
        TfrmNumInput input(&Payment());
        input.InputMode = c.mode;
        ModalDriver driver;
        driver.On(QStringLiteral("frmNumInput"), [&](QWidget* w) {
            QAccessibleInterface* field = Find(w, QAccessible::EditableText, QString::fromUtf8(c.name));
            ASSERT_NE(field, nullptr) << c.name;
            EXPECT_EQ(field->object(), static_cast<QObject*>(input.NumEdit1));
            // F1 ends the number input so exec returns.
            ui::Key(Qt::Key_F1);
        });
        input.exec();
        ExpectDone(driver);
    }
}

// The notice shown, and logged, after the payment window is closed without paying.
const QString kStopped = QStringLiteral("中止しました");

TEST(ScreenReaderPaymentDialog, FieldsAreNamedAndCloseIsPressedThroughTheReader)
{
    // DemoMode set to YES makes the window show the "デモモード" label checked below.
    VelumoWorkFolder folder(AlipayKeys{{QStringLiteral("DemoMode"), QStringLiteral("YES")}});
    DialogUnderTest dlg;
    ModalDriver driver;
    driver.On(QStringLiteral("frmVelumo"), [&](QWidget* w) {
        EXPECT_EQ(NameOf(dlg->edtBarcode), QStringLiteral("会員コード"));
        EXPECT_NE(Find(w, QAccessible::StaticText, QStringLiteral("デモモード")), nullptr);
        // Closing through the reader must lead to the retry dialog with kStopped; its back button
        // is then pressed the same way.
        Press(w, QStringLiteral("閉じる"));
    });
    driver.On(
        QStringLiteral("frmConfirmRetry"), [](QWidget* w) { Press(w, QStringLiteral("小計画面に戻る")); }, kStopped);
    dlg.Show(1000);
    ExpectDone(driver);
    EXPECT_EQ(dlg->PaymentResult.amount, PAYMENT_RESULT_NOT_SETTLED);
    EXPECT_TRUE(folder.LogMessages().contains(kStopped));
}

TEST(ScreenReaderPaymentDialog, RefundLayoutNamesTheSlipFieldsAndTheKeyboardButton)
{
    VelumoWorkFolder folder;
    DialogUnderTest dlg;
    ModalDriver driver;
    driver.On(QStringLiteral("frmVelumo"), [&](QWidget* w) {
        QAccessibleInterface* slipNo = Find(w, QAccessible::EditableText, QStringLiteral("伝票番号"));
        ASSERT_NE(slipNo, nullptr);
        EXPECT_EQ(slipNo->object(), static_cast<QObject*>(dlg->ned1));
        EXPECT_EQ(NameOf(dlg->dtp1), QStringLiteral("伝票日付"));
        EXPECT_NE(Find(w, QAccessible::Button, QStringLiteral("タッチキーボード")), nullptr);
        EXPECT_NE(Find(w, QAccessible::Button, QStringLiteral("実行")), nullptr);
        Press(w, QStringLiteral("閉じる"));
    });
    driver.On(
        QStringLiteral("frmConfirmRetry"), [](QWidget* w) { Press(w, QStringLiteral("小計画面に戻る")); }, kStopped);
    // A negative amount gives the refund layout, with the slip number, slip date, touch keyboard
    // and 実行 buttons.
    dlg.Show(-1000);
    ExpectDone(driver);
    EXPECT_EQ(dlg->PaymentResult.amount, PAYMENT_RESULT_NOT_SETTLED);
}

} // namespace
