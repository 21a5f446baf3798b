// The history screen's list: what a search finds, in which order, how rows
// read and are shaded, and when "返金" is offered.
#include "HistoryFixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QToolButton>

namespace {

class HistoryScreenTest : public HistoryFixture {
protected:
    void SetUp() override
    {
        HistoryFixture::SetUp();
        WriteMenuSettings(true, true);
        StartMenu();
    }

    void Search(int kindIndex, const QDate& day)
    {
        KindFilter()->setCurrentIndex(kindIndex);
        if (day.isValid())
            DayFilter()->SetDate(day);
        else
            QTest::mouseClick(DayFilter()->ClearButton(), Qt::LeftButton);
        Click(History(), "Button1");
    }
};

const QDate kToday(2022, 11, 24);

TEST_F(HistoryScreenTest, OpensOnTodayWithNoKindFilterAndGoesBack)
{
    Seed({{stAlipay, "2022/11/23 18:00:00", "1111111111", "100", ssPaid},
        {stAlipay, "2022/11/24 09:00:00", "2222222222", "200", ssPaid}});
    OpenHistory();

    EXPECT_EQ(KindFilter()->currentIndex(), -1);
    EXPECT_EQ(DayFilter()->Text(), QStringLiteral("2022/11/24"));
    EXPECT_EQ(ListedSeqNos(), (std::vector<qint64>{2}));
    EXPECT_FALSE(RefundButton()->isEnabled());

    // Whatever filters the last visit left, the next opening starts afresh.
    Search(3, QDate());
    EXPECT_EQ(ListedSeqNos(), (std::vector<qint64>{1, 2}));
    Click(History(), "Button2");
    EXPECT_FALSE(History()->isVisible());
    EXPECT_TRUE(Menu()->isVisible());
    OpenHistory();
    EXPECT_EQ(KindFilter()->currentIndex(), -1);
    EXPECT_EQ(ListedSeqNos(), (std::vector<qint64>{2}));
}

TEST_F(HistoryScreenTest, SearchFiltersByKindAndDayInSeqNoOrder)
{
    Seed({
        {stAlipay, "2022/11/24 09:00:00", "11112222333", "1500", ssPaid},      // 1
        {stWeChatPay, "2022/11/23 18:00:00", "", "800", ssPaid},               // 2: earlier day, later row
        {stBitcoin, "2022/11/24 10:00:00", "btc-1", "5000", ssPaid},           // 3
        {9, "2022/11/24 11:00:00", "x", "100", 7},                             // 4: unknown codes
        {stWeChatPay, "2022/11/24 12:00:00", "", "300", ssRefunded},           // 5
        {stAlipay, "2022%11_24 13:00:00", "44445555666", "700", ssPaid},       // 6: wildcards stored
        {stAlipay, "2022/11/240 14:00:00", "77778888999", "900", ssPaid},      // 7: not that day
    });
    OpenHistory();

    struct Case {
        const char* what;
        int kindIndex;
        QDate day; // invalid: the date cleared
        std::vector<qint64> expected;
    };
    const Case cases[] = {
        {"no item, every day", -1, QDate(), {1, 2, 3, 4, 5, 6, 7}},
        {"the blank item, every day", 0, QDate(), {1, 2, 3, 4, 5, 6, 7}},
        {"bitcoin", 1, QDate(), {3}},
        {"wechatpay", 2, QDate(), {2, 5}},
        {"Alipay", 3, QDate(), {1, 6, 7}},
        {"a day", -1, kToday, {1, 3, 4, 5, 7}},
        {"the day before", 0, QDate(2022, 11, 23), {2}},
        {"a kind on a day", 2, kToday, {5}},
        {"a day without rows", -1, QDate(2022, 11, 25), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Search(c.kindIndex, c.day);
        EXPECT_EQ(ListedSeqNos(), c.expected);
        EXPECT_FALSE(RefundButton()->isEnabled());
    }
}

TEST_F(HistoryScreenTest, RowsShowTheirCellsAndReadAloudTheSame)
{
    Seed({{stAlipay, "2022/11/24 09:00:00", "11112222333", "1500", ssPaid},
        {9, "2022/11/24 11:00:00", "x", "100", 7},
        {stBitcoin, "2022/11/24 12:00:00", "btc-1", "5000", ssCancelled},
        {stWeChatPay, "2022/11/24 13:00:00", "", "300", ssRefunded}});
    OpenHistory();
    ASSERT_EQ(List()->count(), 4);

    const QStringList expected[] = {
        {"2022/11/24 09:00:00", "Alipay", "決済完了", "11112222333", "1500"},
        {"2022/11/24 11:00:00", "", "", "x", "100"},
        {"2022/11/24 12:00:00", "bitcoin", "決済キャンセル", "btc-1", "5000"},
        {"2022/11/24 13:00:00", "wechatpay", "返金完了", "", "300"},
    };
    const QString spoken[] = {
        QStringLiteral("2022/11/24 09:00:00, Alipay, 決済完了, 11112222333, 1500"),
        QStringLiteral("2022/11/24 11:00:00, x, 100"),
        QStringLiteral("2022/11/24 12:00:00, bitcoin, 決済キャンセル, btc-1, 5000"),
        QStringLiteral("2022/11/24 13:00:00, wechatpay, 返金完了, 300"),
    };
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(List());
    ASSERT_NE(list, nullptr);
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(CellTexts(row), expected[row]);
        QAccessibleInterface* item = list->child(row);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(QAccessible::Name), spoken[row]);
    }
}

// The shading runs on across searches: after an odd number of rows the next
// search starts with the other fill, on screen too.
TEST_F(HistoryScreenTest, RowShadingCarriesOverFromTheLastSearch)
{
    Seed({{stAlipay, "2022/11/24 09:00:00", "1111111", "100", ssPaid},
        {stAlipay, "2022/11/24 10:00:00", "2222222", "200", ssPaid},
        {stAlipay, "2022/11/24 11:00:00", "3333333", "300", ssPaid},
        {stAlipay, "2022/11/23 11:00:00", "4444444", "400", ssPaid}});
    OpenHistory();
    ASSERT_EQ(List()->count(), 3);

    const auto shading = [this] {
        std::vector<bool> flags;
        for (int i = 0; i < List()->count(); ++i)
            flags.push_back(List()->item(i)->data(HistoryRows::ShadedRole).toBool());
        return flags;
    };
    // The first row's fill as drawn, away from its text.
    const auto firstRowFill = [this] {
        QCoreApplication::processEvents(); // the list lays its rows out on the next turn of the loop
        const QImage shot = List()->viewport()->grab().toImage();
        const QRect rect = List()->visualItemRect(List()->item(0));
        return shot.pixelColor(rect.left() + HistoryRows::kCells[0].x + 1, rect.top() + 1);
    };
    EXPECT_EQ(shading(), (std::vector<bool>{true, false, true}));
    const QColor first = firstRowFill();

    Search(-1, QDate());
    EXPECT_EQ(shading(), (std::vector<bool>{false, true, false, true}));
    const QColor second = firstRowFill();
    // E0E0F0 leans blue, E0F0E0 green, over the white list.
    EXPECT_GT(first.blue(), first.green()) << first.name().toStdString();
    EXPECT_GT(second.green(), second.blue()) << second.name().toStdString();
}

TEST_F(HistoryScreenTest, RefundIsOfferedOnlyForAPaidWalletRowWithAPositiveAmount)
{
    struct Case {
        SeedRow row;
        bool offered;
    };
    const Case cases[] = {
        {{stBitcoin, "2022/11/24 01:00:00", "btc", "5000", ssPaid}, false},
        {{stWeChatPay, "2022/11/24 02:00:00", "", "800", ssPaid}, true},
        {{stAlipay, "2022/11/24 03:00:00", "1234567890", "1500", ssPaid}, true},
        {{stBitcoin, "2022/11/24 04:00:00", "btc", "5000", ssCancelled}, false},
        {{stWeChatPay, "2022/11/24 05:00:00", "", "800", ssCancelled}, false},
        {{stAlipay, "2022/11/24 06:00:00", "1234567890", "1500", ssCancelled}, false},
        {{stBitcoin, "2022/11/24 07:00:00", "btc", "5000", ssRefunded}, false},
        {{stWeChatPay, "2022/11/24 08:00:00", "", "800", ssRefunded}, false},
        {{stAlipay, "2022/11/24 09:00:00", "1234567890", "1500", ssRefunded}, false},
        // A refund of a negative, fractional, empty or oversized amount
        // would charge the customer or be cut to another amount.
        {{stAlipay, "2022/11/24 10:00:00", "1234567890", "-1500", ssPaid}, false},
        {{stWeChatPay, "2022/11/24 11:00:00", "", "-800", ssPaid}, false},
        {{stAlipay, "2022/11/24 12:00:00", "1234567890", "12.5", ssPaid}, false},
        {{stAlipay, "2022/11/24 13:00:00", "1234567890", "", ssPaid}, false},
        {{stAlipay, "2022/11/24 14:00:00", "1234567890", "0", ssPaid}, false},
        {{stAlipay, "2022/11/24 15:00:00", "1234567890", "4294967296", ssPaid}, false},
        // Cut to 32 bits, these would refund 1 yen, or turn into a payment.
        {{stWeChatPay, "2022/11/24 16:00:00", "", "4294967297", ssPaid}, false},
        {{stAlipay, "2022/11/24 17:00:00", "1234567890", "2147483648", ssPaid}, false},
    };
    for (const Case& c : cases)
        Seed({c.row});
    OpenHistory();
    ASSERT_EQ(List()->count(), int(std::size(cases)));

    // An offered row first, so every later row must also switch it off.
    ClickRow(1);
    ASSERT_TRUE(RefundButton()->isEnabled());
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].row.date);
        ClickRow(i);
        EXPECT_EQ(RefundButton()->isEnabled(), cases[i].offered);
    }
}

// The arrow keys and a screen reader choose a row with the same effect as a click.
TEST_F(HistoryScreenTest, RowsAreChosenByKeysAndThroughTheAccessibilityLayer)
{
    Seed({{stBitcoin, "2022/11/24 01:00:00", "btc", "5000", ssPaid},
        {stAlipay, "2022/11/24 02:00:00", "1234567890", "1500", ssPaid},
        {stAlipay, "2022/11/24 03:00:00", "1234567891", "1500", ssRefunded}});
    OpenHistory();

    // The screen opens with the focus in the list, resting on the top row;
    // the first arrow key chooses that row, the next ones move.
    ASSERT_EQ(QApplication::focusWidget(), List());
    EXPECT_TRUE(List()->selectedItems().isEmpty());
    PressKey(Qt::Key_Down);
    ASSERT_EQ(List()->currentRow(), 0);
    EXPECT_EQ(List()->selectedItems().value(0), List()->item(0));
    EXPECT_FALSE(RefundButton()->isEnabled());
    PressKey(Qt::Key_Down);
    ASSERT_EQ(List()->currentRow(), 1);
    EXPECT_TRUE(RefundButton()->isEnabled());
    PressKey(Qt::Key_Up);
    EXPECT_FALSE(RefundButton()->isEnabled());
    PressKey(Qt::Key_Down);
    PressKey(Qt::Key_Down);
    ASSERT_EQ(List()->currentRow(), 2);
    EXPECT_FALSE(RefundButton()->isEnabled());

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(List());
    ASSERT_NE(list, nullptr);
    QAccessibleInterface* paid = list->child(1);
    ASSERT_NE(paid, nullptr);
    QAccessibleActionInterface* actions = paid->actionInterface();
    ASSERT_NE(actions, nullptr);
    const QStringList names = actions->actionNames();
    const QString choose = names.contains(QAccessibleActionInterface::toggleAction())
        ? QAccessibleActionInterface::toggleAction()
        : QAccessibleActionInterface::pressAction();
    ASSERT_TRUE(names.contains(choose)) << names.join(u',').toStdString();
    actions->doAction(choose);
    EXPECT_TRUE(paid->state().selected);
    EXPECT_EQ(List()->selectedItems().value(0), List()->item(1));
    EXPECT_TRUE(RefundButton()->isEnabled());
}

// The row the keyboard is on carries a frame, whether chosen or not, and only
// while the list has the focus.
TEST_F(HistoryScreenTest, ListShowsWhereTheKeyboardIs)
{
    Seed({{stAlipay, "2022/11/24 01:00:00", "1234567890", "1500", ssPaid},
        {stAlipay, "2022/11/24 02:00:00", "1234567891", "1500", ssPaid}});
    OpenHistory();
    const auto frameAt = [this](int row) {
        const QImage shot = List()->viewport()->grab().toImage();
        const QRect rect = List()->visualItemRect(List()->item(row));
        const qreal ratio = shot.devicePixelRatio();
        return shot.pixelColor(QPoint(int((rect.left() + 1) * ratio), int(rect.center().y() * ratio)))
            == QColor::fromRgb(HistoryRows::kFocusFrame);
    };
    ASSERT_EQ(QApplication::focusWidget(), List());
    EXPECT_TRUE(frameAt(0));
    EXPECT_FALSE(frameAt(1));
    PressKey(Qt::Key_Down);
    PressKey(Qt::Key_Down);
    EXPECT_FALSE(frameAt(0));
    EXPECT_TRUE(frameAt(1));
    PressKey(Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), List());
    EXPECT_FALSE(frameAt(1));
}

// Each opening starts afresh: the popup of the last visit is gone and the
// focus is in the list, not on "戻る" where the last visit left it.
TEST_F(HistoryScreenTest, ReopeningDropsTheLastPopupAndFocusesTheList)
{
    WriteMenuSettings(true, true);
    Seed({{stWeChatPay, "2022/11/24 10:00:00", "", "800", ssPaid}}); // no WeChat Pay library
    OpenHistory();
    ClickRow(0);
    QTest::mouseClick(RefundButton(), Qt::LeftButton);
    ASSERT_TRUE(HistoryPopupShown());
    ASSERT_EQ(HistoryPopupText(), QStringLiteral("DLLの読み込みに失敗しました。"));
    auto* back = Find<QPushButton>(History(), "Button2");
    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_FALSE(History()->isVisible());

    OpenHistory();
    EXPECT_FALSE(HistoryPopupShown());
    EXPECT_EQ(QApplication::focusWidget(), List());
    PressKey(Qt::Key_Return);
    EXPECT_TRUE(History()->isVisible());
}

// A cleared day field takes a day typed into it; ↑ and the calendar start
// from today.
TEST_F(HistoryScreenTest, ClearedDayFieldTakesATypedDay)
{
    Seed({{stAlipay, "2022/11/23 18:00:00", "1111111111", "100", ssPaid},
        {stAlipay, "2022/11/24 09:00:00", "2222222222", "200", ssPaid}});
    OpenHistory();
    QTest::mouseClick(DayFilter()->ClearButton(), Qt::LeftButton);
    ASSERT_TRUE(DayFilter()->IsEmpty());

    QTest::mouseClick(DayFilter()->Field(), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), DayFilter()->Field());
    QTest::keyClicks(QApplication::focusWidget(), "2022/11/23");
    PressKey(Qt::Key_Tab); // leaves the field
    EXPECT_NE(QApplication::focusWidget(), DayFilter()->Field());
    EXPECT_EQ(DayFilter()->Field()->text(), QStringLiteral("2022/11/23"));
    EXPECT_EQ(DayFilter()->Text(), QStringLiteral("2022/11/23"));
    Click(History(), "Button1");
    EXPECT_EQ(ListedSeqNos(), (std::vector<qint64>{1}));

    // Something that reads as no day gives way to the day shown before.
    QTest::mouseClick(DayFilter()->Field(), Qt::LeftButton);
    QTest::keyClicks(QApplication::focusWidget(), "/1");
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(DayFilter()->Field()->text(), QStringLiteral("2022/11/23"));

    // ↑ in the emptied field starts from today, then steps a day.
    QTest::mouseClick(DayFilter()->ClearButton(), Qt::LeftButton);
    QTest::mouseClick(DayFilter()->Field(), Qt::LeftButton);
    PressKey(Qt::Key_Up);
    EXPECT_EQ(DayFilter()->Text(), QStringLiteral("2022/11/24"));
    PressKey(Qt::Key_Down);
    EXPECT_EQ(DayFilter()->Text(), QStringLiteral("2022/11/23"));

    // The calendar of an emptied field opens at today.
    QTest::mouseClick(DayFilter()->ClearButton(), Qt::LeftButton);
    QTest::mouseClick(DayFilter()->CalendarButton(), Qt::LeftButton);
    QCalendarWidget* calendar = DayFilter()->Calendar();
    ASSERT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->yearShown(), 2022);
    EXPECT_EQ(calendar->monthShown(), 11);
    EXPECT_EQ(calendar->selectedDate(), kToday);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(DayFilter()->Text(), QStringLiteral("2022/11/23"));
}

TEST_F(HistoryScreenTest, EmptyHistoryShowsAnEmptyList)
{
    OpenHistory();
    EXPECT_EQ(List()->count(), 0);
    Search(0, QDate());
    EXPECT_EQ(List()->count(), 0);
    EXPECT_FALSE(RefundButton()->isEnabled());
}

// The day is matched in the stored form whatever the desktop writes dates like.
TEST_F(HistoryScreenTest, DayFilterIgnoresTheDesktopLocale)
{
    Seed({{stAlipay, "2022/11/24 09:00:00", "1111111", "100", ssPaid}});
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    OpenHistory();
    QLocale::setDefault(saved);
    EXPECT_EQ(DayFilter()->Field()->text(), QStringLiteral("2022/11/24"));
    EXPECT_EQ(ListedSeqNos(), (std::vector<qint64>{1}));
}

TEST_F(HistoryScreenTest, DatabaseErrorIsToldAndTheScreenStaysUsable)
{
    Seed({{stAlipay, "2022/11/24 09:00:00", "1111111", "100", ssPaid}});
    OpenHistory();
    ASSERT_EQ(List()->count(), 1);
    Store()->FDConn().Execute(QStringLiteral("alter table settlement rename to settlement_gone"));

    MessageBoxAnswerer answerer;
    ClickRow(0);
    Click(History(), "Button1");
    ASSERT_EQ(answerer.Texts().size(), 2);
    for (const QString& text : answerer.Texts())
        EXPECT_TRUE(text.startsWith(QStringLiteral("決済履歴を読み込めませんでした。"))) << text.toStdString();
    EXPECT_EQ(List()->count(), 0);
    EXPECT_FALSE(RefundButton()->isEnabled());

    Store()->FDConn().Execute(QStringLiteral("alter table settlement_gone rename to settlement"));
    Click(History(), "Button1");
    EXPECT_EQ(ListedSeqNos(), (std::vector<qint64>{1}));
}

} // namespace
