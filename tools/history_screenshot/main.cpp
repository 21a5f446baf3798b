// Renders the history screen with a day of sample rows, one of them chosen,
// into a PNG: history_screenshot [output.png] (default docs/history-screen.png
// below the current folder). Works without a display.
#include "app/MenuProgram.h"
#include "store/Td_settlement.h"
#include "history/Tf_5_2.h"

#include "platform/DateFormat.h"

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // The final 0 keeps a QT_QPA_PLATFORM value that is already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/history-screen.png");

    const QDateTime afternoon(QDate(2022, 11, 24), QTime(16, 20, 0));
    // The clock is fixed to the afternoon of the sample rows' day, so every run renders the same
    // dates.
    platform::SetClock([afternoon] { return afternoon; });
    QTemporaryDir folder;
    // The program keeps its files in a temporary folder that is deleted when the tool ends.
    MenuProgram program(folder.path());
    Td_settlement* store = program.d_settlement;
    store->EnsureSchema();
    struct Sample {
        int type;
        const char* time;
        const char* tracking;
        const char* yen;
        int status;
    };
    const Sample samples[] = {
        {stAlipay, "09:12:40", "202211240001", "1500", ssPaid},
        {stWeChatPay, "10:05:13", "", "800", ssRefunded},
        {stAlipay, "11:47:02", "202211240002", "12800", ssPaid},
        {stAlipay, "13:30:55", "202211240003", "2480", ssRefunded},
        {stWeChatPay, "14:02:19", "", "5600", ssPaid},
        {stAlipay, "15:44:37", "202211240004", "39800", ssPaid},
    };
    for (const Sample& s : samples) {
        // Every row is first written as paid; the update below changes the refunded ones.
        const SettlementRow row{s.type, QStringLiteral("2022/11/24 ") + QLatin1String(s.time),
            QString::fromLatin1(s.tracking), QString::fromLatin1(s.yen), QString(), QString(), ssPaid,
            QStringLiteral("佐藤"), QString(), false};
        // Any nonzero result counts as a failed insert and stops the tool.
        if (store->InsertSettlement(row) != 0) {
            std::fprintf(stderr, "sample row not written: %s\n", qPrintable(store->LastError()));
            return 1;
        }
    }
    // Refunded samples get their status as a refund sets it.
    store->FDConn().Execute(QStringLiteral(
        "update settlement set status=2, remarks='返金日：2022/11/24 16:00:00' where seq_no in (2, 4)"));

    Tf_5_2* screen = program.f_5_2;
    screen->show();
    screen->ResetAndSearch();
    auto* list = screen->findChild<QListWidget*>(QStringLiteral("ListBox1"));
    // Chooses the third row; processEvents lets the selection repaint before the grab.
    list->setCurrentRow(2);
    QCoreApplication::processEvents();

    // grab renders the widget into a pixmap, which works on the offscreen platform.
    if (!screen->grab().save(output)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(output));
        return 1;
    }
    std::printf("%s\n", qPrintable(output));
    return 0;
}
