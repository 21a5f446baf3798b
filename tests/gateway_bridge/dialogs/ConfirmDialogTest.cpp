// The confirmation before a request: its layout, what a showing displays for
// a payment and a refund, and which ways of answering stop or start the
// request, the customer display's commands included.
#include "dialogs/Confirm.h"
#include "controls/ControlAccess.h"
#include "fixtures/SubDialogFixture.h"
#include "controls/plButton.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <functional>

namespace {

using ConfirmTest = SubDialogFixture;

// Checks the dialog's size and the geometry of every named child against the design, and that the
// picture is loaded. It also checks that the three edits are read-only, that both buttons share
// one style, and that the stop button's caption is 中止.
TEST_F(ConfirmTest, ControlsSitWhereTheLayoutPutsThem)
{
    ASSERT_NE(frmConfirm, nullptr);
    EXPECT_EQ(frmConfirm->size(), QSize(560, 431));
    // Object name and expected rectangle for each control, looked up by name so that a renamed
    // control fails with its name shown.
    const struct {
        const char* name;
        QRect place;
    } controls[] = {
        {"img1", {236, 20, 87, 87}},   {"pnl1", {40, 127, 150, 41}},  {"edt1", {208, 128, 312, 41}},
        {"pnl2", {40, 199, 150, 41}},  {"edt2", {208, 200, 312, 41}}, {"pnl3", {40, 271, 150, 41}},
        {"edt3", {208, 272, 312, 41}}, {"plbtn1", {280, 344, 240, 65}}, {"plbtn2", {40, 344, 150, 65}},
    };
    for (const auto& c : controls) {
        QWidget* w = frmConfirm->findChild<QWidget*>(QString::fromLatin1(c.name));
        // The ASSERT ends the whole test at the first missing control, since the geometry check
        // below would dereference null.
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->geometry(), c.place) << c.name;
    }
    EXPECT_FALSE(frmConfirm->img1->pixmap().isNull());
    for (QLineEdit* edit : {frmConfirm->edt1, frmConfirm->edt2, frmConfirm->edt3})
        EXPECT_TRUE(edit->isReadOnly()) << edit->objectName().toStdString();

    const struct {
        TplButton* button;
        TColor colour;
    } buttons[] = {{frmConfirm->plbtn1, 0xEFBE38}, {frmConfirm->plbtn2, clRed}};
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button->Color(), b.colour);
        EXPECT_FALSE(b.button->Gradation());
        EXPECT_EQ(b.button->CaptionTop(), 20);
        EXPECT_FALSE(b.button->TabStop());
        EXPECT_EQ(b.button->font().pixelSize(), 27);
    }
    EXPECT_EQ(ButtonCaption(frmConfirm->plbtn2), QStringLiteral("中止"));
}

// One showing: the amount and demo flag set before it, and the caption, texts and red-amount flag
// expected while the dialog is on screen.
struct ShowingCase {
    int32_t amount;
    bool demo;
    QString caption;
    QString amountText;
    bool red;
    QString goCaption;
    QString amountPanel;
    QString codePanel;
};

TEST_F(ConfirmTest, ShowingDisplaysPaymentOrRefund)
{
    // The cases run in order on the same frmConfirm, so the third one also checks that the
    // refund's red text and captions were reset.
    const ShowingCase cases[] = {
        {1234, true, "Alipay支払(デモモード)", "¥1,234", false, "支払", "支払金額", "バーコード"},
        {-1234, false, "Alipay返金", "¥-1,234", true, "返金", "返金金額", "取引番号"},
        // A refund showing leaves nothing behind for the next payment.
        {5000000, false, "Alipay支払", "¥5,000,000", false, "支払", "支払金額", "バーコード"},
    };
    for (const ShowingCase& c : cases) {
        frmConfirm->Amount = c.amount;
        frmConfirm->Demo = c.demo;
        frmConfirm->PayCode = QStringLiteral("281234567890123456");
        frmConfirm->StaffName = QStringLiteral("山田");
        ModalDriver driver;
        driver.On(QStringLiteral("frmConfirm"), [&](QWidget* w) {
            EXPECT_EQ(w->windowTitle(), c.caption);
            EXPECT_EQ(frmConfirm->edt1->text(), c.amountText);
            // Compares flags rather than colours, so only the refund case requires red text and
            // the others require any colour but red.
            EXPECT_EQ(frmConfirm->edt1->palette().color(QPalette::Text) == QColor(Qt::red), c.red);
            EXPECT_EQ(ButtonCaption(frmConfirm->plbtn1), c.goCaption);
            EXPECT_EQ(frmConfirm->pnl1->text(), c.amountPanel);
            EXPECT_EQ(frmConfirm->pnl2->text(), c.codePanel);
            EXPECT_EQ(frmConfirm->edt2->text(), QStringLiteral("281234567890123456"));
            EXPECT_EQ(frmConfirm->edt3->text(), QStringLiteral("山田"));
            // Stop ends the showing so that RunModal returns and the next case can begin.
            ui::Click(w, QStringLiteral("plbtn2"));
        });
        RunModal(*frmConfirm, driver);
        // After a showing, Amount holds the magnitude: -1234 becomes 1234, while 1234 and 5000000
        // stay as they were.
        EXPECT_EQ(frmConfirm->Amount, c.amount < 0 ? -c.amount : c.amount);
    }
}

// A label, the action that answers the shown dialog (either through the payment dialog or through
// the window itself), and the exec result expected.
struct AnswerCase {
    const char* how;
    std::function<void(TfrmVelumo&, QWidget*)> answer;
    int result;
};

TEST_F(ConfirmTest, EveryWayOfAnsweringGivesGoOrStop)
{
    const AnswerCase cases[] = {
        {"go button", [](TfrmVelumo&, QWidget* w) { ui::Click(w, QStringLiteral("plbtn1")); }, 1},
        {"stop button", [](TfrmVelumo&, QWidget* w) { ui::Click(w, QStringLiteral("plbtn2")); }, 2},
        {"close box", [](TfrmVelumo&, QWidget* w) { w->close(); }, 2},
        {"display pay", [](TfrmVelumo& p, QWidget*) { p.OnDisplayCommand(QStringLiteral("pay")); }, 1},
        {"display return", [](TfrmVelumo& p, QWidget*) { p.OnDisplayCommand(QStringLiteral("return")); }, 2},
    };
    // Set once before the loop, so every case, the display commands included, runs with the same
    // payment state.
    Payment().DispConfirm = true;
    Payment().Stage = 2;
    for (const AnswerCase& c : cases) {
        ModalDriver driver;
        // The action gets the fixture's payment dialog, so the display cases answer through
        // OnDisplayCommand and never touch the window.
        driver.On(QStringLiteral("frmConfirm"), [&](QWidget* w) { c.answer(Payment(), w); });
        // Results: 1 means go, 2 means stop. The close box and the display's "return" both give 2.
        EXPECT_EQ(RunModal(*frmConfirm, driver), c.result) << c.how;
    }
    // "return" stops quietly: no stop notice for a command of the display.
    EXPECT_TRUE(Payment().RemoteCommand);
}

// None of these keys, Escape and Return included, closes or answers the dialog. Only the go button
// ends it, with result 1.
TEST_F(ConfirmTest, KeysAnswerNothing)
{
    ModalDriver driver;
    driver.On(QStringLiteral("frmConfirm"), [](QWidget* w) {
        for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_F10})
            ui::Key(key, Qt::NoModifier, w);
        EXPECT_TRUE(w->isVisible());
        ui::Click(w, QStringLiteral("plbtn1"));
    });
    EXPECT_EQ(RunModal(*frmConfirm, driver), 1);
}

// RemoteExecute and RemoteCancel arrive while the dialog is hidden. The next showing must start
// with result 0 and end by its own close as stop (2), so neither call was kept.
TEST_F(ConfirmTest, CommandBetweenShowingsLeavesNoTrace)
{
    frmConfirm->RemoteExecute();
    frmConfirm->RemoteCancel();
    EXPECT_FALSE(frmConfirm->isVisible());
    ModalDriver driver;
    driver.On(QStringLiteral("frmConfirm"), [](QWidget* w) {
        EXPECT_EQ(static_cast<QDialog*>(w)->result(), 0);
        w->close();
    });
    EXPECT_EQ(RunModal(*frmConfirm, driver), 2);
}

} // namespace
