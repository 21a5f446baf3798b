// Renders the crypto screen of a payment waiting to be paid, and the customer
// display's payment view beside it, into two PNGs:
// crypto_screenshot [folder] (default docs/ below the current folder) writes
// crypto-screen.png and customer-display-payment.png there. The exchange is
// the tests' stand-in crypto library, scripted with sample notes and a code.
// Works without a display.
#include "app/MenuProgram.h"
#include "app/ScreenChoice.h"
#include "crypto/Tf_1_4.h"
#include "display/Tf_4_1.h"
#include "menu/Tf_0.h"

#include "platform/DateFormat.h"
#include "platform/Thread.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

const char kScript[] =
    "notice <html><body><p><b>お支払いに関する注意事項</b></p><p>表示された数量を、QRコードのアドレスへ"
    "一度で送金してください。<br />手数料はお客様のご負担となります。<BR>期限を過ぎたQRコードでは"
    "お支払いいただけません。</p></body></html>\n"
    "qr 7 600 PAY-20221124-0001 0.00123 bitcoin:1BoatSLRHtKNngkdXEeobR76b53LETtpyT?amount=0.00123\n"
    "poll 1 0 - - -\n";

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Saves the widget's rendering as a PNG in `folder`. It prints the path on success, or an error on
// stderr.
bool Save(QWidget* form, const QString& folder, const char* name)
{
    const QString path = QDir(folder).filePath(QLatin1String(name));
    if (!form->grab().save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // With overwrite flag 0, a platform already chosen in the environment is kept.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");

    // A fixed clock makes the times shown on the screens the same in every run.
    const QDateTime noon(QDate(2022, 11, 24), QTime(12, 34, 56));
    platform::SetClock([noon] { return noon; });
    QTemporaryDir folder;
    const QDir programFolder(folder.path());
    if (!QFile::copy(QStringLiteral(STAND_IN_COINVANE), programFolder.filePath(QStringLiteral("libCoinvane.so")))
        || !WriteFile(programFolder.filePath(QStringLiteral("coinvane.script")), kScript)) {
        std::fprintf(stderr, "could not set up the stand-in crypto library in %s\n", qPrintable(folder.path()));
        return 1;
    }
    qputenv("FAKE_COINVANE_SCRIPT", programFolder.filePath(QStringLiteral("coinvane.script")).toLocal8Bit());

    int status = 0;
    {
        MenuProgram program(folder.path());
        program.f_0->show();
        // A fixed layout replaces the real screens: a 1920×1080 primary screen and an 800×480
        // secondary screen at x 1920.
        program.f_0->SetScreenSource([] {
            return QList<ScreenInfo>{{QRect(0, 0, 1920, 1080), true, nullptr}, {QRect(1920, 0, 800, 480), false, nullptr}};
        });
        program.f_0->ShowCustomerDisplay();
        Tf_4_1* display = program.f_0->CustomerDisplay();
        if (display) {
            display->showNormal();
            // The design size makes the picture match the display's intended layout.
            display->resize(Tf_4_1::kDesignWidth, Tf_4_1::kDesignHeight);
        }

        // The worker waits between polls until the pictures are taken.
        std::atomic<bool> taken{false};
        Tf_1_4* screen = program.f_1_4;
        // The sleep between polls blocks the worker until both pictures are taken, so the screen
        // stays on the waiting payment.
        screen->SetPollSleep([&taken](int) {
            while (!taken.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        // As the amount entry hands a payment over.
        screen->yenAmount = 1500;
        screen->staffText = QStringLiteral("山田");
        screen->show();

        // Memo1 gains text once the payment is shown. Until then, for up to 20 s, the loop serves
        // both the event loop and the synchronize queue.
        const auto* memo = screen->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
        const QDeadlineTimer deadline(20000);
        while (memo->toPlainText().isEmpty() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            platform::ServeSynchronizeQueue();
        }
        // One more pass lets the last updates reach the widgets before they are grabbed.
        QCoreApplication::processEvents();

        QDir().mkpath(output);
        // If the first picture fails, the second is not attempted. A missing display also gives
        // status 1.
        if (!Save(screen, output, "crypto-screen.png") || !display || !Save(display, output, "customer-display-payment.png"))
            status = 1;
        // The worker is released first; the Cancel click then ends the payment before the program
        // is destroyed at the end of the block.
        taken = true;
        screen->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    }
    return status;
}
