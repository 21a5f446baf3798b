// The settings screen's own files and buttons: Tazunadeck.ini, the receipt
// texts, the sales program's settings mode, the test receipt, the
// communication test and the touch keyboard.
#include "SettingsFixture.h"

#include "StandInKeyboard.h"

#include "VelumoWorkFolder.h"

#include "receipts/TextFileLines.h"
#include "settings/MenuSettingsFile.h"

#include "platform/Text.h"
#include "platform/TouchKeyboard.h"

#include <QAccessible>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QSet>
#include <QTest>
#include <QThread>

namespace {

// Adds three helpers to the fixture: leaving the screen by mouse or by keyboard, replacing a
// field's whole content by keys, and closing and showing the screen again so it reads its files
// afresh.
class SettingsScreenTest : public SettingsFixture {
protected:
    // "戻る": a click on the receipt tab's, or Enter on the focused one of the first tab.
    void Back(bool byKeyboard)
    {
        // The settings window is made active first so that either path's input goes to it, even
        // after the menu or a popup was the active window.
        QApplication::setActiveWindow(Settings());
        if (!byKeyboard) {
            // Button8 sits on tab 3, the receipt tab (tabOf below places it there), so that tab is
            // shown before the click reaches it.
            ShowTab(3);
            QTest::mouseClick(Control("Button8"), Qt::LeftButton);
            return;
        }
        // The keyboard path uses tab 0's Button4 instead: focusing it by Tab reason and pressing
        // Return presses it as a cashier would. ReceiptTextsKeepEveryLineThroughOpenAndBack
        // alternates the two paths.
        ShowTab(0);
        Control("Button4")->setFocus(Qt::TabFocusReason);
        ui::Key(Qt::Key_Return);
    }

    // Selects what the field holds, as the cashier would, and types over it.
    void TypeOver(const char* name, const QString& text)
    {
        // Ctrl+A selects everything and Backspace removes it, so the typed text replaces the field
        // instead of being added to it; with an empty text the field ends up empty, as the "empty
        // width" row needs.
        Control(name)->setFocus(Qt::MouseFocusReason);
        ui::Key(Qt::Key_A, Qt::ControlModifier);
        ui::Key(Qt::Key_Backspace);
        ui::Type(text);
    }

    // Closing and then showing makes the screen load Tazunadeck.ini and the receipt texts again.
    // The tests that rewrite files between openings depend on this reload.
    void Reopen()
    {
        Settings()->close();
        Settings()->show();
        QApplication::setActiveWindow(Settings());
    }
};

// kSwitches and kStateLabels are parallel lists of seven: each switch's ON/OFF label sits at the
// same index in the other list.
const char* const kSwitches[] = {"switchWechatpay", "switchAlipay", "switchBitflyer", "switchCoincheck",
    "switchReturnMenu", "switchUseKeyboard", "SwitchPrint"};
const char* const kStateLabels[] = {"labelWechatpayState", "labelAlipayState", "labelBitflyerState",
    "labelCoincheckState", "labelRetunMenuState", "labelUseKeyboardState", "labelPrintState"};

// With no Tazunadeck.ini in the folder, every switch reads off, the station number is "000", the
// width is 42, and the first tab is shown.
TEST_F(SettingsScreenTest, FreshFolderShowsDefaultsAndBackWritesAllNineKeysInOrder)
{
    OpenSettings();
    for (const char* name : kSwitches)
        EXPECT_FALSE(Switch(name)->isChecked()) << name;
    for (const char* name : kStateLabels)
        EXPECT_EQ(LabelText(name), QStringLiteral("OFF")) << name;
    EXPECT_EQ(Control<QLineEdit>("EditStationNo")->text(), QStringLiteral("000"));
    EXPECT_EQ(Control<QLineEdit>("EditCharsPerRow")->text(), QStringLiteral("42"));
    EXPECT_EQ(Control<QTabWidget>("TabControl1")->currentIndex(), 0);

    // Button4 on tab 0 is "戻る". It writes the settings file and both receipt texts, then hands
    // back to the menu.
    Click(Settings(), "Button4");

    // The menu section's key order (wechat, bitflyer, alipay, coincheck) differs from the switch
    // order in kSwitches. The two sections are separated by one empty line, and every line ends in
    // CR LF.
    EXPECT_EQ(ReadFile(File("Tazunadeck.ini")),
        QByteArray("[menu]\r\nuseWechatpay=0\r\nuseBitflyer=0\r\nuseAlipay=0\r\nuseCoincheck=0\r\nreturnMenu=0\r\n"
                   "useKeyboard=0\r\n\r\n[print]\r\nprintReceipt=0\r\nstationNo=000\r\ncharsPerRow=42\r\n"));
    // Both receipt texts are created even though they stay empty.
    EXPECT_TRUE(QFile::exists(File("receipt_header.txt")));
    EXPECT_TRUE(QFile::exists(File("receipt_footer.txt")));
    EXPECT_FALSE(Settings()->isVisible());
    EXPECT_TRUE(Menu()->isVisible());
}

// Each row puts one line under a section written "[Menu]", so the section name is matched without
// regard to case. Decimal, 0x hex, $ hex and negative values, with spaces round '=', all read as
// on. A word or a missing key reads as off. Saving always writes 1 or 0. A key missing from the
// file is added, as in the empty row.
TEST_F(SettingsScreenTest, AnyNonZeroIntegerReadsAsOnAndIsSavedAsOne)
{
    const struct {
        QByteArray line; // of section "menu"
        bool on;
        QByteArray saved;
    } cases[] = {
        {"useAlipay=2", true, "useAlipay=1"},
        {"useAlipay=0x1", true, "useAlipay=1"},
        {"useAlipay=$1", true, "useAlipay=1"},
        {"USEALIPAY = -1", true, "USEALIPAY=1"}, // the name keeps its spelling
        {"useAlipay=yes", false, "useAlipay=0"},
        {"useAlipay=0", false, "useAlipay=0"},
        {"", false, "useAlipay=0"},
    };
    OpenSettings();
    for (const auto& c : cases) {
        // The screen is closed and shown after each rewrite so it reads the row's file, not the
        // previous save.
        WriteFile("Tazunadeck.ini", "[Menu]\r\n" + c.line + "\r\n");
        Settings()->close();
        Settings()->show();
        EXPECT_EQ(Switch("switchAlipay")->isChecked(), c.on) << c.line.constData();
        EXPECT_EQ(LabelText("labelAlipayState"), c.on ? QStringLiteral("ON") : QStringLiteral("OFF"))
            << c.line.constData();
        Click(Settings(), "Button4");
        // Only the one line is checked, since saving also adds the keys that the row's file lacks.
        EXPECT_TRUE(ReadFile(File("Tazunadeck.ini")).contains(c.saved + "\r\n")) << c.line.constData();
    }
}

// Checks that saving keeps the byte order mark and the LF line ends of the first file, trims the
// spaces round a key and its value, and keeps the unknown section. The line ahead of any section
// and the comment are dropped. Each receipt text keeps its own encoding.
TEST_F(SettingsScreenTest, FilesAreWrittenBackInTheEncodingTheyWereReadIn)
{
    // An editor's UTF-8 with its mark, a comment and a line ahead of any section.
    WriteFile("Tazunadeck.ini",
        "\xEF\xBB\xBFstray=1\n; shop settings\n[extra]\n  名前 = 東京店  \n[menu]\nuseAlipay=1\n");
    // The header has no line end after its last line. The memo still shows that last line ending
    // with a newline, and the saved file adds CR LF to it.
    WriteFile("receipt_header.txt", "\xEF\xBB\xBF免税店\r\n東京");
    WriteFile("receipt_footer.txt", platform::Text::ToCp932(QStringLiteral("ありがとう\r\nまた来てね")));
    OpenSettings();
    EXPECT_EQ(Control<QPlainTextEdit>("MemoHeader")->toPlainText(), QStringLiteral("免税店\n東京\n"));
    ShowTab(3);
    Control("MemoFooter")->setFocus(Qt::MouseFocusReason);
    // Ctrl+End puts the cursor after the footer's final newline, so "再見" becomes its own third
    // line instead of joining "また来てね".
    ui::Key(Qt::Key_End, Qt::ControlModifier);
    ui::Type(QStringLiteral("再見"));

    Click(Settings(), "Button4");

    const QByteArray ini = ReadFile(File("Tazunadeck.ini"));
    // The saved file starts with the mark and then "[extra]", so the stray line was dropped and
    // not moved.
    ASSERT_TRUE(ini.startsWith("\xEF\xBB\xBF[extra]\n")) << ini.constData();
    EXPECT_TRUE(ini.contains("名前=東京店\n"));
    EXPECT_TRUE(ini.contains("useAlipay=1\n"));
    EXPECT_FALSE(ini.contains("stray") || ini.contains(';'));
    EXPECT_EQ(ReadFile(File("receipt_header.txt")), QByteArray("\xEF\xBB\xBF免税店\r\n東京\r\n"));
    EXPECT_EQ(ReadFile(File("receipt_footer.txt")),
        platform::Text::ToCp932(QStringLiteral("ありがとう\r\nまた来てね\r\n再見\r\n")));

    // Code page 932 without a mark stays so, other sections with it.
    WriteFile("Tazunadeck.ini", platform::Text::ToCp932(QStringLiteral("[print]\r\nstationNo=東1\r\n[外]\r\nk=値\r\n")));
    // The screen was closed by the last "戻る"; showing it again reads this code page 932 file
    // without a mark. The file saves back as code page 932 with CR LF, and the unknown section
    // "[外]" survives.
    Settings()->show();
    Click(Settings(), "Button4");
    const QString cp932 = platform::Text::FromCp932(ReadFile(File("Tazunadeck.ini")));
    EXPECT_TRUE(cp932.contains(QStringLiteral("stationNo=東1\r\n"))) << cp932.toStdString();
    EXPECT_TRUE(cp932.contains(QStringLiteral("[外]\r\nk=値\r\n"))) << cp932.toStdString();
}

// Each row compares the file as written with its bytes after the screen opened and saved it. Every
// line gets CR LF, including an unterminated last one. Blank lines, leading or trailing, are kept.
// Lone LF and CR are turned into CR LF. An empty file stays empty. The mark and code page 932 are
// kept.
TEST_F(SettingsScreenTest, ReceiptTextsKeepEveryLineThroughOpenAndBack)
{
    const QByteArray cp932 = platform::Text::ToCp932(QStringLiteral("免税店\r\n\r\n"));
    const struct {
        QByteArray file;   // as the shop left it
        QByteArray saved;  // after opening the screen and "戻る"
    } cases[] = {
        {"", ""},
        {"SHOP", "SHOP\r\n"},
        {"SHOP\r\n", "SHOP\r\n"},
        {"SHOP\r\n\r\n", "SHOP\r\n\r\n"},
        {"SHOP\r\n\r\n\r\n\r\n", "SHOP\r\n\r\n\r\n\r\n"},
        {"\r\n", "\r\n"},
        {"\r\n\r\nSHOP\r\n", "\r\n\r\nSHOP\r\n"},
        {"A\r\n\r\nB\r\n", "A\r\n\r\nB\r\n"},
        // Line ends the reader accepts besides CR LF are written as CR LF.
        {"A\nB\n\n", "A\r\nB\r\n\r\n"},
        {"A\rB\r\r", "A\r\nB\r\n\r\n"},
        {"A\r\nB\nC\rD", "A\r\nB\r\nC\r\nD\r\n"},
        {"\xEF\xBB\xBF免税店\r\n\r\n", "\xEF\xBB\xBF免税店\r\n\r\n"},
        {cp932, cp932},
    };
    // One open and one "戻る" before the loop leave the menu showing, which the loop's first click
    // on the menu's Button4 needs.
    WriteFile("receipt_header.txt", "x");
    OpenSettings();
    Click(Settings(), "Button4");
    bool byKeyboard = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toHex().toStdString());
        for (const char* name : {"receipt_header.txt", "receipt_footer.txt"})
            WriteFile(name, c.file);
        // These are the lines read from the file before the screen touched it. The check after
        // each round holds that the screen's saves do not change what the receipt gets.
        const QStringList printed = LoadTextLines(File("receipt_header.txt"));
        // Opened and left twice: the first save writes each line with its
        // CR LF, the second leaves that byte for byte.
        for (int round = 0; round < 2; ++round) {
            Click(Menu(), "Button4");
            ASSERT_TRUE(Settings()->isVisible());
            Back(byKeyboard);
            // The flag persists across rounds and rows, so the mouse path and the keyboard path
            // each save every kind of row at some point.
            byKeyboard = !byKeyboard;
            ASSERT_FALSE(Settings()->isVisible());
            for (const char* name : {"receipt_header.txt", "receipt_footer.txt"})
                EXPECT_EQ(ReadFile(File(name)), c.saved) << name << " round " << round;
            EXPECT_EQ(LoadTextLines(File("receipt_header.txt")), printed);
        }
    }
}

// Only one receipt is expected from the test print. TestPrintFollowsTheReceiptSwitchAsJustSaved
// shows this needs printing switched on, so the settings written here must leave it on.
TEST_F(SettingsScreenTest, ReceiptPrintsTheBlankLinesOfItsTextsAfterTheScreenSavedThem)
{
    WriteFile("receipt_header.txt", platform::Text::ToCp932(QStringLiteral("免税店\r\n\r\n")));
    WriteFile("receipt_footer.txt", "\r\nTHANK YOU\r\n\r\n");
    WriteMenuSettings(false, false, false, true);
    OpenSettings();
    // This "戻る" saves the texts through the screen before the test print reads them; the menu's
    // Button4 then opens the screen again.
    Click(Settings(), "Button4");
    Click(Menu(), "Button4");
    ShowTab(3);
    Click(Settings(), "ButtonTestPrint");

    ASSERT_EQ(ReceiptFiles().size(), 1);
    const QStringList lines =
        platform::Text::FromCp932(ReadFile(File("tmp/Receipt20221124123456.txt"))).split(QStringLiteral("\r\n"));
    // The count is 2 header lines, 7 body lines, and 3 footer lines (empty, THANK YOU, empty),
    // plus the empty piece split off after the final CR LF: 13 in all. lines[9] to lines[12] are
    // therefore the footer and that piece.
    ASSERT_EQ(lines.size(), 2 + 7 + 3 + 1) << lines.join(u'|').toStdString(); // + the empty text after the last CR LF
    EXPECT_EQ(lines[0], QStringLiteral("免税店"));
    EXPECT_EQ(lines[1], QString());
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("2022/11/24")));
    EXPECT_EQ(lines[8], QString()); // the body's own empty line
    EXPECT_EQ(lines.mid(9), (QStringList{QString(), QStringLiteral("THANK YOU"), QString(), QString()}));
}

// Each row opens the screen over its files, types into one field by keys and
// presses a saving button with Enter, on its own tab or another. A refused
// save writes nothing, names the field, and leaves the cashier on the
// field's tab with the focus in it once the popup is answered.
TEST_F(SettingsScreenTest, SaveThatAFileOrTheReceiptCannotTakeIsRefusedInTheField)
{
    // These are the UTF-8 byte order mark's three bytes, put ahead of the texts in the rows that
    // need a marked file.
    const QByteArray mark("\xEF\xBB\xBF");
    // UTF-8 without a mark, told apart from code page 932 by its kanji.
    const QByteArray utf8Ini("[extra]\nname=\xE6\x9D\xB1\n");
    // Builds the refusal that names a field by its caption; the width's other refusal, narrow, is
    // fixed text.
    const auto unsavable = [](const char* caption) {
        return QStringLiteral("「%1」に保存できない文字が含まれています。\n設定は保存していません。")
            .arg(QString::fromUtf8(caption));
    };
    const QString narrow =
        QStringLiteral("「1行当たりの文字数(半角)」は33以上にしてください。\n設定は保存していません。");
    struct Case {
        const char* what;
        QByteArray ini;    // Tazunadeck.ini as the shop left it; empty: none
        QByteArray header; // receipt_header.txt
        QByteArray footer; // receipt_footer.txt
        const char* field;
        const char* typed; // over what the field holds; null: nothing typed
        const char* press;
        QString refusal;   // empty: saved
        const char* savedFile = nullptr;
        QByteArray savedBytes = {}; // what the saved file then holds
    };
    // The width rows set the rule: 32 and below is refused, 33 is kept, and "$F" is refused as 15.
    // A width that is no number, or empty, passes and is printed at 42. The station number is
    // refused for any character code page 932 lacks, even in a UTF-8 file. A footer row with an
    // empty file is checked against code page 932.
    const Case cases[] = {
        {"局番 a code page 932 file cannot hold", "", "", "", "EditStationNo", "€1", "Button10", unsavable("局番")},
        {"局番 is printed in code page 932 whatever file holds it", utf8Ini, "", "", "EditStationNo", "€", "Button4",
            unsavable("局番")},
        {"kanji in 局番", "", "", "", "EditStationNo", "東1", "Button8", {}, "Tazunadeck.ini",
            platform::Text::ToCp932(QStringLiteral("stationNo=東1\r\n"))},
        {"width a code page 932 file cannot hold", "", "", "", "EditCharsPerRow", "€", "Button7",
            unsavable("1行当たりの文字数(半角)")},
        {"width that is no number, in a UTF-8 file: kept, printed at 42", utf8Ini, "", "", "EditCharsPerRow", "€",
            "Button8", {}, "Tazunadeck.ini", "charsPerRow=€\n"},
        {"width that empties the amount line", "", "", "", "EditCharsPerRow", "10", "Button7", narrow},
        {"width one short of the longest transaction id", "", "", "", "EditCharsPerRow", "32", "Button8", narrow},
        {"width in hexadecimal, 15 to the receipt", "", "", "", "EditCharsPerRow", "$F", "Button4", narrow},
        {"width 0 from 設定画面に移動", "", "", "", "EditCharsPerRow", "0", "Button5", narrow},
        {"narrowest width that keeps every line whole", "", "", "", "EditCharsPerRow", "33", "Button10", {},
            "Tazunadeck.ini", "charsPerRow=33\r\n"},
        {"empty width, printed at 42", "", "", "", "EditCharsPerRow", "", "Button8", {}, "Tazunadeck.ini",
            "charsPerRow=\r\n"},
        {"UTF-8 header with a mark holding what a receipt cannot print", "",
            mark + QStringLiteral("絵文字😀〜¥\r\n").toUtf8(), "", "MemoHeader", nullptr, "Button7",
            unsavable("レシートヘッダー")},
        {"look-alike typed into a UTF-8 header", "", mark + "shop\r\n", "", "MemoHeader", "〜", "Button4",
            unsavable("レシートヘッダー")},
        {"yen sign typed into a UTF-8 footer without a mark", "", "", "Tsch\xC3\xBCss\r\n", "MemoFooter", "¥",
            "Button7", unsavable("レシートフッター")},
        {"code page 932 footer, from テスト印刷", "", "", "", "MemoFooter", "Tschüss", "ButtonTestPrint",
            unsavable("レシートフッター")},
        {"設定画面に移動 writes no receipt text, so the footer does not hold it up", "", "", "", "MemoFooter",
            "Tschüss", "Button5", {}, "Tazunadeck.ini", "stationNo=000\r\n"},
        {"kanji in a UTF-8 header, written back in UTF-8 with its mark", "", mark + "shop\r\n", "", "MemoHeader",
            "免税店", "Button10", {}, "receipt_header.txt", mark + QStringLiteral("免税店\r\n").toUtf8()},
    };
    // This maps each saving button to the tab it sits on. The field a row types into may sit on
    // another tab, as when EditStationNo (on tab 3) is typed and Button10 on tab 1 is pressed.
    const QMap<QString, int> tabOf = {{"Button4", 0}, {"Button5", 0}, {"Button10", 1}, {"Button7", 2},
        {"Button8", 3}, {"ButtonTestPrint", 3}};
    const char* const files[] = {"Tazunadeck.ini", "receipt_header.txt", "receipt_footer.txt"};

    OpenSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The screen is closed before the files change so Reopen loads this row's files.
        // Tazunadeck.ini is removed so an empty ini field means no file at all, while the receipt
        // texts are always written, empty ones as zero bytes.
        Settings()->close();
        QFile::remove(File("Tazunadeck.ini"));
        if (!c.ini.isEmpty())
            WriteFile("Tazunadeck.ini", c.ini);
        WriteFile("receipt_header.txt", c.header);
        WriteFile("receipt_footer.txt", c.footer);
        Reopen();
        if (c.typed)
            TypeOver(c.field, QString::fromUtf8(c.typed));
        // The snapshot is taken after typing, since typing alone writes nothing. "none" stands for
        // an absent file, so a refused save must not create one either.
        QMap<QString, QByteArray> before;
        for (const char* name : files)
            before[QString::fromUtf8(name)] = QFile::exists(File(name)) ? ReadFile(File(name)) : "none";

        ShowTab(tabOf.value(QString::fromLatin1(c.press)));
        Control(c.press)->setFocus(Qt::TabFocusReason);
        ui::Key(Qt::Key_Return);

        // A row without a refusal must raise no popup, and its saved file must hold the expected
        // bytes somewhere in it.
        if (c.refusal.isEmpty()) {
            EXPECT_FALSE(SettingsPopupShown()) << SettingsPopup().toStdString();
            const QByteArray saved = ReadFile(File(c.savedFile));
            EXPECT_TRUE(saved.contains(c.savedBytes)) << saved.toStdString();
            continue;
        }
        // After a refusal, the message is exact, the screen stays open, all three files are
        // unchanged, and no tmp folder exists, so no receipt was made.
        EXPECT_EQ(SettingsPopup().toStdString(), c.refusal.toStdString());
        EXPECT_TRUE(Settings()->isVisible());
        for (const char* name : files)
            EXPECT_EQ((QFile::exists(File(name)) ? ReadFile(File(name)) : "none").toStdString(),
                before[QString::fromUtf8(name)].toStdString())
                << name;
        EXPECT_FALSE(QDir(File("tmp")).exists());
        // The refusal shows the field's own tab, not the pressed button's.
        EXPECT_TRUE(Control<QTabWidget>("TabControl1")->currentWidget()->isAncestorOf(Control(c.field)));
        // Return answers the popup's OK. Only then does the focus go back into the refused field.
        ui::Key(Qt::Key_Return); // "OK"
        EXPECT_FALSE(SettingsPopupShown());
        EXPECT_EQ(QApplication::focusWidget(), Control(c.field));
    }
}

TEST_F(SettingsScreenTest, TextsCannotAddKeysToTheSettingsFile)
{
    // This drives the settings file functions directly, without the screen.
    MenuSettings s;
    s.stationNo = QStringLiteral("1\r\n[menu]\r\nuseAlipay=1");
    // The leading :: picks the free function over the fixture's WriteMenuSettings, which takes the
    // switch flags and would hide it.
    ASSERT_TRUE(::WriteMenuSettings(File("Tazunadeck.ini"), s));
    const MenuSettings back = ReadMenuSettings(File("Tazunadeck.ini"));
    EXPECT_FALSE(back.useAlipay);
    // The CR LF pairs are dropped from the value, so the text stays on its own line and cannot
    // start a section or a key. useAlipay therefore stays off.
    EXPECT_EQ(back.stationNo, QStringLiteral("1[menu]useAlipay=1"));
}

TEST_F(SettingsScreenTest, SalesSettingsModeSavesKeysButNotTheReceiptTexts)
{
    WriteFile("receipt_header.txt", "old header");
    OpenSettings();
    Control<QPlainTextEdit>("MemoHeader")->setPlainText(QStringLiteral("new header"));
    Switch("switchWechatpay")->click();

    // Button5 saves the ini keys, then starts the sales program with "[/setting]" and leaves the
    // screen open. The receipt header keeps its old bytes.
    Click(Settings(), "Button5");
    EXPECT_EQ(ProgramRecord("Tazuna", 1), (QStringList{QStringLiteral("1"), QStringLiteral("[/setting]")}));
    EXPECT_EQ(ReadFile(File("receipt_header.txt")), QByteArray("old header"));
    EXPECT_TRUE(ReadFile(File("Tazunadeck.ini")).contains("useWechatpay=1"));
    EXPECT_TRUE(Settings()->isVisible());

    // Button8, "戻る" on the receipt tab, saves the header memo with a CR LF added and closes the
    // screen. The menu's Button4 below has to open it again.
    Click(Settings(), "Button8");
    EXPECT_EQ(ReadFile(File("receipt_header.txt")), QByteArray("new header\r\n"));

    // Without the sales program's file, Button5 shows the not-found popup.
    QFile::remove(File("Tazuna"));
    Click(Menu(), "Button4");
    Click(Settings(), "Button5");
    EXPECT_TRUE(SettingsPopupShown());
    EXPECT_EQ(SettingsPopup(), QStringLiteral("Tazuna実行ファイルが見つかりません。"));
}

TEST_F(SettingsScreenTest, TestPrintFollowsTheReceiptSwitchAsJustSaved)
{
    OpenSettings();
    ShowTab(3);
    // With printing off, the test print makes no receipt but still saves the ini, as
    // printReceipt=0 shows.
    Click(Settings(), "ButtonTestPrint");
    EXPECT_TRUE(ReceiptFiles().isEmpty());
    EXPECT_TRUE(ReadFile(File("Tazunadeck.ini")).contains("printReceipt=0"));

    // Space on the focused switch, as from the keyboard.
    Switch("SwitchPrint")->setFocus(Qt::TabFocusReason);
    // Space flips the focused switch. Its label changes at once, and the next test print uses this
    // unsaved state.
    ui::Key(Qt::Key_Space);
    EXPECT_EQ(LabelText("labelPrintState"), QStringLiteral("ON"));
    Click(Settings(), "ButtonTestPrint");

    ASSERT_EQ(ReceiptFiles(), QStringList{QStringLiteral("Receipt20221124123456.txt")});
    const QStringList lines =
        platform::Text::FromCp932(ReadFile(File("tmp/Receipt20221124123456.txt"))).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 5);
    // The test line fills the default width of 42: "Test" is 4 characters, the padding is 11 + 27
    // - 13 = 25 spaces, and the 13 n's end it, so 4 + 25 + 13 = 42.
    EXPECT_EQ(lines[2], QStringLiteral("Test") + QString(11 + 27 - 13, u' ') + QStringLiteral("nnnnnnnnnnnnn"));
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("999,999,999")));
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral("支払")));
    // The print program is handed the receipt file's name after "/t".
    EXPECT_EQ(ProgramRecord("Prentova", 1).value(1), QStringLiteral("[/tReceipt20221124123456 ]"));
    EXPECT_TRUE(Settings()->isVisible());
}

TEST_F(SettingsScreenTest, CommunicationTestLoadsTheLibraryForTheCallOnly)
{
    OpenSettings();
    ShowTab(2);
    Click(Settings(), "Button9");
    // No library file gives the load failure. A library without the entry point gives the address
    // failure, and IsMapped then shows it was unloaded after the attempt.
    EXPECT_EQ(SettingsPopup(), QStringLiteral("DLLの読み込みに失敗しました。"));

    InstallLibrary(FAKE_NOENTRY_LIBRARY, "libVelumo.so");
    Click(Settings(), "Button9");
    EXPECT_EQ(SettingsPopup(), QStringLiteral("関数のアドレスの取得に失敗しました。"));
    EXPECT_FALSE(IsMapped(File("libVelumo.so")));
    // The popup is answered so the next Button9 click starts from a closed popup.
    Click(Settings(), "ButtonPopupOk");

    // The real library, with no account values: it says so in its own box.
    VelumoWorkFolder velumoFolder;
    // An empty registry for the real library leaves it without account values, so it shows its own
    // message box once and the screen adds no popup.
    velumoFolder.WriteRegistry(QString());
    InstallLibrary(TEST_BIN_DIR "/libVelumo.so", "libVelumo.so");
    MessageBoxAnswerer answerer;
    Click(Settings(), "Button9");
    EXPECT_FALSE(IsMapped(File("libVelumo.so")));
    ASSERT_EQ(answerer.Texts().size(), 1);
    EXPECT_TRUE(answerer.Texts()[0].startsWith(QStringLiteral("決済情報が登録されておりません。")));
    EXPECT_FALSE(SettingsPopupShown());
}

TEST_F(SettingsScreenTest, TouchKeyboardFollowsTheSwitchAsItStandsOnTheScreen)
{
    OpenSettings();
    ShowTab(3);
    // While the keyboard switch is off, focusing an edit does not call the touch keyboard hook.
    Control("EditStationNo")->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(keyboardOpened_, 0);

    ShowTab(0);
    Switch("switchUseKeyboard")->setFocus(Qt::TabFocusReason);
    // The switch is turned on but not saved. The hook counts from here because the screen follows
    // the switch as shown.
    ui::Key(Qt::Key_Space); // on, not saved
    ShowTab(3);
    Switch("SwitchPrint")->setFocus(Qt::MouseFocusReason);
    const int before = keyboardOpened_;
    Control("MemoHeader")->setFocus(Qt::MouseFocusReason);
    // Each edit that gains focus calls the hook once, the Tab into the footer memo included. Focus
    // on a switch calls nothing.
    EXPECT_EQ(keyboardOpened_, before + 1);
    ui::Key(Qt::Key_Tab); // the memo hands Tab on to the footer memo
    EXPECT_EQ(QApplication::focusWidget(), Control("MemoFooter"));
    EXPECT_EQ(keyboardOpened_, before + 2);
    Switch("SwitchPrint")->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(keyboardOpened_, before + 2);
}

TEST_F(SettingsScreenTest, EditsShareOneOnScreenKeyboardAndAnEndedOneIsStartedAgain)
{
    StandInKeyboard keyboard(machine_.path());
    WriteMenuSettings(false, false, false, false,
        "useKeyboard=1\r\nkeyboardProgram=\"" + QFile::encodeName(keyboard.Program()) + "\"\r\n");
    OpenSettings();
    // The screen's own keyboard start, in place of the fixture's counter.
    Settings()->SetTouchKeyboard([] { platform::TouchKeyboard::Show(); });

    // Six edits entered, by click and by Tab.
    ShowTab(3);
    QTest::mouseClick(Control("MemoHeader"), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), Control("MemoHeader"));
    // Six edits are entered by click and Tab, and the program is started only once, since
    // IsRunning shows it is still up.
    ASSERT_EQ(keyboard.AwaitStarts(1).size(), 1);
    for (const char* next : {"MemoFooter", "EditStationNo", "EditCharsPerRow"}) {
        ui::Key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), Control(next)) << next;
    }
    ShowTab(2);
    QTest::mouseClick(Control("AliMid"), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), Control("AliMid"));
    ui::Key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Control("AliPass"));
    EXPECT_TRUE(platform::TouchKeyboard::IsRunning());

    // Closed by the cashier: the next edit brings it up again, once.
    const QStringList first = keyboard.Starts();
    ASSERT_EQ(first.size(), 1) << first.join(u' ').toStdString();
    keyboard.End(first[0]);
    // The loop waits up to 1000 × 10 ms, ten seconds, for the ended keyboard to be seen as stopped
    // before the next edit.
    for (int i = 0; i < 1000 && platform::TouchKeyboard::IsRunning(); ++i)
        QThread::msleep(10);
    ASSERT_FALSE(platform::TouchKeyboard::IsRunning());
    ui::Key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Control("AliPass2"));
    QTest::mouseClick(Control("AliMid"), Qt::LeftButton);
    // The Tab into AliPass2 and the click on AliMid leave exactly two starts, so the ended
    // keyboard was started again only once.
    EXPECT_EQ(keyboard.AwaitStarts(2).size(), 2);
    EXPECT_EQ(keyboard.Starts().size(), 2);
}

TEST_F(SettingsScreenTest, BasicTabWorksFromTheKeyboardAlone)
{
    OpenSettings();
    Switch("switchWechatpay")->setFocus(Qt::TabFocusReason);
    // Tab walks the shown switches in order; the hidden crypto rows are skipped.
    const char* const order[] = {"switchAlipay", "switchReturnMenu", "switchUseKeyboard", "Button5", "Button4"};
    for (const char* name : order) {
        ui::Key(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), Control(name)) << name;
    }
    // Four Backtabs retrace Button4, Button5, switchUseKeyboard and switchReturnMenu, and land on
    // switchAlipay.
    ui::Key(Qt::Key_Backtab);
    ui::Key(Qt::Key_Backtab);
    ui::Key(Qt::Key_Backtab);
    ui::Key(Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), Control("switchAlipay"));
    ui::Key(Qt::Key_Space);
    EXPECT_EQ(LabelText("labelAlipayState"), QStringLiteral("ON"));

    // Back to the menu with Space on "戻る": the Alipay button appears at once.
    Control("Button4")->setFocus(Qt::TabFocusReason);
    // Space on "戻る" saves and returns. The menu shows its Alipay button at once, without a
    // restart.
    ui::Key(Qt::Key_Space);
    EXPECT_FALSE(Settings()->isVisible());
    EXPECT_TRUE(Find<QWidget>(Menu(), "BtnAlipay")->isVisible());

    // And off again with a click: the menu follows as soon as it is back.
    Click(Menu(), "Button4");
    // The switch turns off, but BtnAlipay is only checked after the screen has been left again.
    ui::ClickWidget(Switch("switchAlipay"));
    EXPECT_EQ(LabelText("labelAlipayState"), QStringLiteral("OFF"));

    // A screen reader finds the switch by its caption and can flip it.
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(Switch("switchReturnMenu"));
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->text(QAccessible::Name), QStringLiteral("印刷後にメニューに戻る"));
    EXPECT_TRUE(access->state().checkable);
    ASSERT_NE(access->actionInterface(), nullptr);
    const QString action = access->actionInterface()->actionNames().value(0);
    ASSERT_FALSE(action.isEmpty());
    // The first action the accessible interface offers flips the switch. Both the label and the
    // reported checked state follow it.
    access->actionInterface()->doAction(action);
    EXPECT_EQ(LabelText("labelRetunMenuState"), QStringLiteral("ON"));
    EXPECT_TRUE(access->state().checked);
    Click(Settings(), "Button4");
    // This "戻る" saves the Alipay switch as off, so the menu hides the button.
    EXPECT_FALSE(Find<QWidget>(Menu(), "BtnAlipay")->isVisible());
}

TEST_F(SettingsScreenTest, FailedWriteIsToldAndTheScreenStaysWithItsInput)
{
    // A folder where a file should be: no user, root included, can write it.
    ASSERT_TRUE(QDir(folder_).mkdir(QStringLiteral("receipt_header.txt")));
    OpenSettings();
    Switch("switchAlipay")->click();
    Control<QPlainTextEdit>("MemoHeader")->setPlainText(QStringLiteral("店名"));
    Control<QPlainTextEdit>("MemoFooter")->setPlainText(QStringLiteral("footer"));

    // The failed header write is reported by file name and the screen stays open. The menu does
    // not take the new switch state, the footer, written after the header, is never created, and
    // the memos keep what was typed.
    Click(Settings(), "Button4");
    EXPECT_TRUE(SettingsPopup().contains(QStringLiteral("receipt_header.txt"))) << SettingsPopup().toStdString();
    EXPECT_TRUE(Settings()->isVisible());
    EXPECT_FALSE(Find<QWidget>(Menu(), "BtnAlipay")->isVisible());
    EXPECT_FALSE(QFile::exists(File("receipt_footer.txt")));
    EXPECT_EQ(Control<QPlainTextEdit>("MemoHeader")->toPlainText(), QStringLiteral("店名"));
    // After a failed save, the test print makes no tmp folder, so no receipt.
    Click(Settings(), "ButtonTestPrint");
    EXPECT_FALSE(QDir(File("tmp")).exists());

    QDir(folder_).rmdir(QStringLiteral("receipt_header.txt"));
    QFile::remove(File("Tazunadeck.ini"));
    // The same blocking with the settings file shows that it is written before the header: the
    // header is not created this time.
    ASSERT_TRUE(QDir(folder_).mkdir(QStringLiteral("Tazunadeck.ini")));
    Click(Settings(), "Button4");
    EXPECT_TRUE(SettingsPopup().contains(QStringLiteral("Tazunadeck.ini"))) << SettingsPopup().toStdString();
    EXPECT_FALSE(QFile::exists(File("receipt_header.txt")));
    EXPECT_TRUE(Settings()->isVisible());
}

} // namespace

namespace {

// Each tab as the cashier sees it, rendered offscreen. With
// SETTINGS_SCREENSHOT_DIR set the pictures are kept there (docs/ holds them).
TEST_F(SettingsScreenTest, EveryTabRendersWithItsControls)
{
    WriteMenuSettings(false, true, false, true);
    WriteFile("receipt_header.txt", "\xEF\xBB\xBF免税店デモ\r\n東京都千代田区1-1");
    WriteFile("receipt_footer.txt", "\xEF\xBB\xBFありがとうございました");
    // The store gets values for the account tab, so that tab renders with its fields filled.
    QFile store(StorePath());
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    store.write("[SOFTWARE\\MORVANE\\MV]\nam=\"SIM-MERCHANT-01\"\nap=\"sim-pass\"\nac=\"\"\n");
    store.close();
    OpenSettings();
    const QString keep = qEnvironmentVariable("SETTINGS_SCREENSHOT_DIR");
    const char* const names[] = {"basic", "startup", "account", "receipt"};
    for (int tab = 0; tab < 4; ++tab) {
        ShowTab(tab);
        QCoreApplication::processEvents();
        const QImage picture = Settings()->grab().toImage();
        // Each grab must be exactly 338 × 520 pixels.
        ASSERT_EQ(picture.size(), QSize(338, 520));
        // Text and controls were drawn, not one flat colour.
        QSet<QRgb> colours;
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
        // Every third pixel in each direction is sampled; more than 20 distinct colours means
        // something was drawn on the tab.
        for (int y = 0; y < rgb.height(); y += 3)
            for (int x = 0; x < rgb.width(); x += 3)
                colours.insert(rgb.pixel(x, y));
        EXPECT_GT(colours.size(), 20) << names[tab];
        if (!keep.isEmpty()) {
            // The pictures are saved only when SETTINGS_SCREENSHOT_DIR names a folder, one file
            // per tab, named by its entry in names.
            const QString file = QDir(keep).filePath(QStringLiteral("settings-%1.png").arg(QLatin1String(names[tab])));
            EXPECT_TRUE(picture.save(file));
        }
    }
}

} // namespace
