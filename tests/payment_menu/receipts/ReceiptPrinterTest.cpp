/*
 * Tests PrintReceipt on a temporary program folder. It writes tmp/Receipt<yyyyMMddHHmmss>.txt in
 * CP932 with CR LF endings, made of the header file, the receipt body and the footer file, and
 * then starts the receipt program with a /t argument naming the file. When the settings turn
 * printing off or the row is cancelled, it returns NotPrinted and makes nothing. A second receipt
 * in the same clock second finds its file name taken: it shows a message and returns StillPending.
 * The width comes from the settings file, and a tmp path that cannot become a folder throws
 * ReceiptError.
 */
#include "fixtures/ProgramFolderFixture.h"
#include "receipts/ReceiptPrinter.h"

namespace {

// The row's date matches the fixture's clock. The width test moves only the clock, and the file
// name follows it, so the name comes from the clock.
SettlementRow Payment(int status = ssPaid)
{
    SettlementRow row;
    row.type = stAlipay;
    row.date = QStringLiteral("2022/11/24 12:34:56");
    row.tracking = QStringLiteral("202211241234");
    row.yen = QStringLiteral("1000");
    row.status = status;
    row.staff = QStringLiteral("O'Neil");
    return row;
}

class ReceiptPrinterTest : public ProgramFolderFixture {};

} // namespace

TEST_F(ReceiptPrinterTest, WritesHeaderBodyFooterInCp932AndStartsTheProgram)
{
    WritePrintSettings(true);
    // Header saved with a UTF-8 mark, footer as the settings screen writes a
    // new file: CP932 without a mark.
    WriteFile("receipt_header.txt", "\xEF\xBB\xBF" "\xE5\xBA\x97 Shop\r\nline 2\n");
    WriteFile("receipt_footer.txt", "\x95\x5C thanks"); // 表, no final line break

    // Started means the file is written and the receipt program has been called. The record
    // checked below shows the call.
    EXPECT_EQ(PrintReceipt(folder_, Payment()), ReceiptOutcome::Started);

    EXPECT_EQ(ReceiptFiles(), QStringList{"Receipt20221124123456.txt"});
    const QByteArray content = ReadFile(File("tmp/Receipt20221124123456.txt"));
    // The body's first line at the default width of 42: the same date, blanks, station label and
    // "000" as in the layout test's worked example.
    const QByteArray body = "2022/11/24(\x96\xD8) 12:34" + QByteArray(13, ' ') + "\x8B\xC7\x94\xD4\x81\x46" "000\r\n";
    // The header's UTF-8 mark is dropped, its text is converted to CP932 and its bare LF becomes
    // CR LF, all before the body.
    EXPECT_TRUE(content.startsWith("\x93\x58 Shop\r\nline 2\r\n" + body)) << content.toHex(' ').toStdString();
    // The empty last body line puts a blank line between the closing rule and the footer, and the
    // footer gets the CR LF it lacked.
    EXPECT_TRUE(content.endsWith(QByteArray(42, '-') + "\r\n\r\n\x95\x5C thanks\r\n")) << content.toStdString();
    // Two header lines, seven body lines and one footer line give ten line ends.
    EXPECT_EQ(content.count("\r\n"), 2 + 7 + 1);
    EXPECT_EQ(content.count('\n'), content.count("\r\n")) << "every line ends in CR LF";

    // The record holds two entries per run: a "1" and the argument, which is the file name without
    // .txt and with a trailing blank.
    EXPECT_EQ(ReceiptProgramRecord(1), (QStringList{"1", "[/tReceipt20221124123456 ]"}));
}

TEST_F(ReceiptPrinterTest, NothingHappensWithoutAReceiptToPrint)
{
    WritePrintSettings(false);
    // Three ways to get no receipt: printing off, a cancelled row with printing on, and no
    // settings file at all.
    EXPECT_EQ(PrintReceipt(folder_, Payment(ssPaid)), ReceiptOutcome::NotPrinted);
    WritePrintSettings(true);
    EXPECT_EQ(PrintReceipt(folder_, Payment(ssCancelled)), ReceiptOutcome::NotPrinted);
    QFile::remove(File("Tazunadeck.ini")); // printing is off by default
    EXPECT_EQ(PrintReceipt(folder_, Payment(ssPaid)), ReceiptOutcome::NotPrinted);

    // Not even the tmp folder is made, and the receipt program is never called.
    EXPECT_FALSE(QDir(File("tmp")).exists());
    EXPECT_FALSE(QFile::exists(File("Prentova.args")));
}

TEST_F(ReceiptPrinterTest, SecondReceiptOfTheSameSecondIsRefusedWithAMessage)
{
    WritePrintSettings(true);
    ASSERT_EQ(PrintReceipt(folder_, Payment()), ReceiptOutcome::Started);
    const QByteArray first = ReadFile(File("tmp/Receipt20221124123456.txt"));

    // Answers the message box that PrintReceipt shows and keeps its text for the check below.
    MessageBoxAnswerer answerer;
    SettlementRow refund = Payment(ssRefunded);
    // A refund in the same second would need the same file name. The waiting file is not
    // overwritten and nothing new is started.
    EXPECT_EQ(PrintReceipt(folder_, refund), ReceiptOutcome::StillPending);
    EXPECT_EQ(answerer.Texts(), QStringList{kReceiptPendingMessage});
    EXPECT_EQ(ReadFile(File("tmp/Receipt20221124123456.txt")), first) << "the waiting receipt is left alone";

    // One second later the name is free, and the record shows the second start after the first.
    SetClock(kThursday.addSecs(1));
    EXPECT_EQ(PrintReceipt(folder_, refund), ReceiptOutcome::Started);
    EXPECT_EQ(ReceiptFiles(), (QStringList{"Receipt20221124123456.txt", "Receipt20221124123457.txt"}));
    EXPECT_EQ(ReceiptProgramRecord(2),
        (QStringList{"1", "[/tReceipt20221124123456 ]", "1", "[/tReceipt20221124123457 ]"}));
}

TEST_F(ReceiptPrinterTest, WidthFromTheSettingsFile)
{
    struct Case {
        QByteArray setting;
        int ruleBytes;
    };
    // A setting that is not a number, is empty or is too large falls back to 42; "0" is taken as
    // it is.
    const Case cases[] = {{"80", 80}, {"20", 20}, {"abc", 42}, {"", 42}, {"0", 0}, {"2000000000", 42}};
    int second = 0;
    for (const Case& c : cases) {
        WritePrintSettings(true, c.setting);
        // Each case moves the clock one second on, so no receipt finds its name already taken.
        const QDateTime when = kThursday.addSecs(++second);
        SetClock(when);
        ASSERT_EQ(PrintReceipt(folder_, Payment()), ReceiptOutcome::Started) << c.setting.constData();
        const QString name = QStringLiteral("tmp/Receipt%1.txt").arg(when.toString(QStringLiteral("yyyyMMddHHmmss")));
        const QList<QByteArray> lines = ReadFile(File(name.toUtf8().constData())).split('\n');
        ASSERT_GE(lines.size(), 2) << name.toStdString() << " among " << ReceiptFiles().join(u' ').toStdString();
        // The second line is the rule: at most 66 hyphens, then blanks up to the width. It keeps
        // its CR because the split was on LF. At 80 that is 66 hyphens and 14 blanks; at 0 it is
        // only the CR.
        EXPECT_EQ(lines[1], QByteArray(qMin(c.ruleBytes, 66), '-') + QByteArray(qMax(c.ruleBytes - 66, 0), ' ') + "\r")
            << "charsPerRow=" << c.setting.constData();
    }
}

TEST_F(ReceiptPrinterTest, UnwritableTmpIsAnErrorAndStartsNothing)
{
    WritePrintSettings(true);
    // A plain file named tmp stops the folder from being made. The throw comes before the receipt
    // program is called.
    WriteFile("tmp", "a file where the folder should be");
    EXPECT_THROW(PrintReceipt(folder_, Payment()), ReceiptError);
    EXPECT_FALSE(QFile::exists(File("Prentova.args")));
}
