// The crypto payment path over a throwaway program folder: the stand-in
// crypto library (scripted, recording its calls and their threads), the
// amount entry that hands over to the crypto screen, and a poll pause the
// test steps by hand instead of waiting.
#pragma once

#include "fixtures/MenuFixture.h"

#include "crypto/Tf_1_4.h"

#include "display/Tf_4_1.h"

#include "platform/Thread.h"

#include <QDeadlineTimer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>

// The pause between polls, held until the test lets it go (or passing at once
// when told to). Shared with the workers, which may outlive a screen showing.
class SteppedSleep {
public:
    void Sleep(int milliseconds)
    {
        std::unique_lock lock(mutex_);
        pauses_.push_back(milliseconds);
        changed_.notify_all();
        changed_.wait(lock, [&] { return passAll_ || released_ >= static_cast<int>(pauses_.size()); });
    }
    // Lets the pause under way (and any before it) end.
    void Release()
    {
        std::lock_guard lock(mutex_);
        released_ = static_cast<int>(pauses_.size());
        changed_.notify_all();
    }
    void PassAll()
    {
        std::lock_guard lock(mutex_);
        passAll_ = true;
        changed_.notify_all();
    }
    int Entered() const
    {
        std::lock_guard lock(mutex_);
        return static_cast<int>(pauses_.size());
    }
    std::vector<int> Pauses() const
    {
        std::lock_guard lock(mutex_);
        return pauses_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> pauses_;
    int released_ = 0;
    bool passAll_ = false;
};

// The warnings the program writes, from any thread, while this object lives.
class WarningLog {
public:
    WarningLog()
    {
        std::lock_guard lock(Mutex());
        Current() = this;
        qInstallMessageHandler(Collect);
    }
    ~WarningLog()
    {
        qInstallMessageHandler(nullptr);
        std::lock_guard lock(Mutex());
        Current() = nullptr;
    }
    WarningLog(const WarningLog&) = delete;
    WarningLog& operator=(const WarningLog&) = delete;

    // The first line containing `part`, or an empty text.
    QString Find(const QString& part) const
    {
        std::lock_guard lock(Mutex());
        for (const QString& line : lines_)
            if (line.contains(part))
                return line;
        return QString();
    }

private:
    static void Collect(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        std::lock_guard lock(Mutex());
        if (Current())
            Current()->lines_ << message;
    }
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static WarningLog*& Current()
    {
        static WarningLog* current = nullptr;
        return current;
    }
    QStringList lines_;
};

class CryptoFixture : public MenuFixture {
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        qputenv("FAKE_COINVANE_RECORD", File("coinvane.calls").toLocal8Bit());
        qunsetenv("FAKE_COINVANE_SCRIPT");
        WriteMenuSettings(false, false, false, true);
        sleep_ = std::make_shared<SteppedSleep>();
    }
    void TearDown() override
    {
        // Nothing left waiting in a pause while the program closes.
        sleep_->PassAll();
        MenuFixture::TearDown();
        qunsetenv("FAKE_COINVANE_RECORD");
        qunsetenv("FAKE_COINVANE_SCRIPT");
    }

    void InstallCoinvane(const char* built = FAKE_COINVANE_LIBRARY) { InstallLibrary(built, "libCoinvane.so"); }

    void Script(const QByteArray& lines)
    {
        WriteFile("coinvane.script", lines);
        qputenv("FAKE_COINVANE_SCRIPT", File("coinvane.script").toLocal8Bit());
    }

    // The menu with a customer display on a second monitor, as the crypto
    // button would open it.
    void StartMenuWithDisplay()
    {
        StartMenu();
        Menu()->SetScreenSource([] {
            return QList<ScreenInfo>{{QRect(0, 0, 1920, 1080), true, nullptr}, {QRect(1920, 0, 800, 480), false, nullptr}};
        });
        Menu()->ShowCustomerDisplay();
        ASSERT_NE(Menu()->CustomerDisplay(), nullptr);
    }

    // From the amount entry's "決済" to the crypto screen, as the cashier does it.
    void PayByCrypto(const QString& amountKeys, const QString& staff = QString())
    {
        if (!program_)
            StartMenu();
        auto sleep = sleep_;
        Screen()->SetPollSleep([sleep](int ms) { sleep->Sleep(ms); });
        Entry()->StartEntry(QStringLiteral("bitcoin"));
        Entry()->show();
        KeyAmount(amountKeys);
        Find<QLineEdit>(Entry(), "EditStaff")->setText(staff);
        Click(Entry(), "Button5");
    }

    // Ends a poll line: that poll returns only once the test opens the gate.
    QByteArray Gated() const { return " gate=" + File("gate").toUtf8(); }
    void OpenGate() { WriteFile("gate", ""); }
    bool WaitForPollUnderWay()
    {
        return WaitUntil([&] { return CallNames().contains(QStringLiteral("ShowDllPayCheck")); });
    }

    // Serves the UI thread until `done` (bounded: a wrong turn fails the test
    // instead of hanging it).
    static bool WaitUntil(const std::function<bool()>& done)
    {
        const QDeadlineTimer deadline(20000);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            platform::ServeSynchronizeQueue();
        }
        return true;
    }
    bool WaitForWorkerEnd()
    {
        return WaitUntil([&] { return Screen()->LiveWorkers() == 0; });
    }
    bool WaitForPause(int n)
    {
        return WaitUntil([&] { return sleep_->Entered() >= n; });
    }

    // The stand-in library's calls, one line each, without the thread id.
    QStringList Calls() const
    {
        QStringList calls;
        for (const QString& line : AllCalls()) {
            QStringList words = line.split(u' ');
            words.removeAt(1);
            calls << words.join(u' ');
        }
        return calls;
    }
    QStringList CallNames() const
    {
        QStringList names;
        for (const QString& line : AllCalls())
            names << line.section(u' ', 0, 0);
        return names;
    }
    // The thread ids the calls came on.
    QStringList CallThreads() const
    {
        QStringList threads;
        for (const QString& line : AllCalls())
            threads << line.section(u' ', 1, 1).mid(4);
        return threads;
    }
    QStringList AllCalls() const
    {
        return QString::fromUtf8(ReadFile(File("coinvane.calls"))).split(u'\n', Qt::SkipEmptyParts);
    }
    static QString ThisThread() { return QString::number(static_cast<long>(syscall(SYS_gettid))); }

    Tf_1_4* Screen() const { return program_->f_1_4; }
    Tf_4_1* Display() const { return Menu()->CustomerDisplay(); }
    QString ScreenMemo() { return Find<QPlainTextEdit>(Screen(), "Memo1")->toPlainText(); }
    QString ScreenLabel(const char* name) { return Find<QLabel>(Screen(), name)->text(); }
    QString DisplayLabel(const char* name) { return Find<QLabel>(Display(), name)->text(); }
    QString CancelCaption() { return Find<QPushButton>(Screen(), "btnCancel")->text(); }

    // The status box shows its last line from the start: on one row, its
    // first character inside the box.
    ::testing::AssertionResult LastStatusLineStartsInView()
    {
        auto* memo = Find<QPlainTextEdit>(Screen(), "Memo1");
        const QTextBlock last = memo->document()->lastBlock();
        const QRect start = memo->cursorRect(QTextCursor(last));
        const QRect view = memo->viewport()->rect();
        if (!view.contains(start))
            return ::testing::AssertionFailure() << "start of " << last.text().toStdString() << " at ("
                                                 << start.x() << "," << start.y() << " " << start.width() << "x"
                                                 << start.height() << ") outside the box " << view.width() << "x"
                                                 << view.height();
        if (last.layout()->lineCount() != 1)
            return ::testing::AssertionFailure() << last.text().toStdString() << " wraps";
        return ::testing::AssertionSuccess();
    }

    std::vector<StoredSettlement> Rows() { return Store()->SelectHistory(0, QString()); }

    std::shared_ptr<SteppedSleep> sleep_;
};
