// The history screen over a throwaway program folder: rows written straight
// into the history file, the screen opened from the main menu's button, rows
// chosen and buttons pressed as the cashier does it.
#pragma once

#include "fixtures/MenuFixture.h"

#include "ModalDriver.h"

#include "history/DayFilterEdit.h"
#include "history/HistoryRows.h"
#include "history/Tf_5_2.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

struct SeedRow {
    int type;
    const char* date;
    const char* tracking;
    const char* yen;
    int status;
};

class HistoryFixture : public MenuFixture {
protected:
    // Rows as the history file holds them, numbered on from the highest
    // seq_no (from 1 in a new file).
    void Seed(std::initializer_list<SeedRow> rows)
    {
        for (const SeedRow& r : rows)
            SeedAt(0, r);
    }

    // Two paid Alipay rows, an imported refunded one numbered 4294967297 and
    // so a paid WeChat Pay row numbered 4294967298 (the fourth listed): a row
    // whose number a 32-bit reading would cut to 2.
    void SeedRowsBeyond32Bits()
    {
        Seed({{stAlipay, "2022/11/24 09:00:00", "1234567890", "1500", ssPaid},
            {stAlipay, "2022/11/24 09:30:00", "1234567891", "1500", ssPaid}});
        SeedAt(4294967297, {stAlipay, "2022/11/24 09:45:00", "1234567892", "900", ssRefunded});
        Seed({{stWeChatPay, "2022/11/24 10:00:00", "", "800", ssPaid}});
    }

    // One row with the seq_no given (0: the next one SQLite gives), as an
    // imported history may hold it.
    void SeedAt(qint64 seqNo, const SeedRow& r)
    {
        auto insert = Store()->FDConn().Prepare(QStringLiteral(
            "insert into settlement (seq_no,settlement_type,settlement_date,tracking_id,amount_yen,amount_base,"
            "currency_rate,status,staff,remarks,coordinated) values (:seq_no,:type,:date,:tracking,:yen,'','',"
            ":status,'','',0)"));
        if (seqNo > 0)
            insert.BindInt64(":seq_no", seqNo);
        else
            insert.BindNull(":seq_no");
        insert.BindInt(":type", r.type)
            .BindText(":date", QString::fromUtf8(r.date))
            .BindText(":tracking", QString::fromUtf8(r.tracking))
            .BindText(":yen", QString::fromUtf8(r.yen))
            .BindInt(":status", r.status);
        insert.Execute();
    }

    // The main menu's "決済履歴", with the screen made the active window so
    // that keys reach its focused control.
    void OpenHistory()
    {
        Click(Menu(), "Button5");
        ASSERT_TRUE(History()->isVisible());
        QApplication::setActiveWindow(History());
    }

    Tf_5_2* History() const { return program_->f_5_2; }
    QListWidget* List() { return Find<QListWidget>(History(), "ListBox1"); }
    QPushButton* RefundButton() { return Find<QPushButton>(History(), "Button3"); }
    QComboBox* KindFilter() { return Find<QComboBox>(History(), "ComboBox1"); }
    DayFilterEdit* DayFilter() { return Find<DayFilterEdit>(History(), "DateEdit1"); }

    std::vector<qint64> ListedSeqNos()
    {
        std::vector<qint64> seqNos;
        for (int i = 0; i < List()->count(); ++i)
            seqNos.push_back(HistoryRows::SeqNo(List()->item(i)));
        return seqNos;
    }

    QStringList CellTexts(int row) { return List()->item(row)->data(HistoryRows::CellTextsRole).toStringList(); }

    // A mouse click on a listed row.
    void ClickRow(int row)
    {
        QListWidget* list = List();
        const QRect rect = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }

    // A key as the keyboard sends it: to whichever control has the focus.
    void PressKey(int key)
    {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, static_cast<Qt::Key>(key));
    }

    // Down to the row, then Tab over "戻る" to "返金" and Enter, as a cashier
    // at the keyboard does it.
    void RefundRowByKeyboard(int row)
    {
        List()->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), List());
        PressKey(Qt::Key_Home);
        // Nothing chosen yet: the first ↓ chooses the row the focus rests on.
        if (List()->selectedItems().isEmpty())
            PressKey(Qt::Key_Down);
        for (int i = 0; i < row; ++i)
            PressKey(Qt::Key_Down);
        ASSERT_EQ(List()->currentRow(), row);
        ASSERT_TRUE(RefundButton()->isEnabled());
        PressKey(Qt::Key_Tab);
        PressKey(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), RefundButton());
        PressKey(Qt::Key_Return);
    }

    // An Alipay sale taken by the menu itself through the payment library;
    // the row it became (an empty one when it became none).
    StoredSettlement SellByAlipay(const QString& amount)
    {
        Click(Menu(), "BtnAlipay");
        KeyAmount(amount);
        ModalDriver sale;
        sale.On(QStringLiteral("frmVelumo"), [](QWidget*) {
            ui::Type(QStringLiteral("2812345678901234"));
            ui::Key(Qt::Key_Return);
        });
        Click(Entry(), "Button5");
        EXPECT_TRUE(sale.Finished()) << sale.Stuck().toStdString();
        const std::vector<StoredSettlement> rows = Store()->SelectHistory(0, QString());
        return rows.empty() ? StoredSettlement{} : rows.back();
    }

    QString HistoryPopupText() { return Find<QLabel>(History(), "LblPopup")->text(); }
    bool HistoryPopupShown() { return Find<QWidget>(History(), "Popup1")->isVisible(); }
};
