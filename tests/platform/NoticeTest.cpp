/*
 * Checks that Notice::Show puts up a modal, topmost information box captioned "確認" with a single
 * OK button, both when called on the UI thread and from a worker thread that must wait for OK. A
 * timer on the test thread polls the active modal widget while Show waits, copies what the box
 * shows into a SeenBox and clicks OK so Show returns; the assertions then run on the copy.
 */
#include "platform/Notice.h"
#include "platform/Thread.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>

namespace {

// Filled by the poller; found stays false when no notice ever appeared.
struct SeenBox {
    bool found = false;
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool onTop = false;
    int buttons = 0;
    bool okButton = false;
};

// Polls for the notice (bounded), records what it shows and presses OK.
void AnswerNoticeSoon(SeenBox& seen, QTimer& poller)
{
    int ticks = 0;
    poller.setInterval(5);
    // ticks is captured by value into a mutable lambda, so the count lives across timeouts; 2000
    // ticks of 5 ms bound the wait to about 10 s.
    QObject::connect(&poller, &QTimer::timeout, [&seen, &poller, ticks]() mutable {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The object name tells the notice apart from any other modal widget.
        if (box && box->objectName() == platform::Notice::kObjectName) {
            seen = {true, box->windowTitle(), box->text(), box->icon(),
                    box->windowFlags().testFlag(Qt::WindowStaysOnTopHint), int(box->buttons().size()),
                    box->button(QMessageBox::Ok) != nullptr};
            poller.stop();
            box->button(QMessageBox::Ok)->click();
        } else if (++ticks > 2000) {
            poller.stop();
            // Closes whatever modal is left so a missing notice fails the test instead of hanging
            // it.
            if (QWidget* stray = QApplication::activeModalWidget())
                stray->close();
        }
    });
    poller.start();
}

void ExpectNotice(const SeenBox& seen, const QString& text)
{
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.caption, QString("確認"));
    EXPECT_EQ(seen.text, text);
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_TRUE(seen.onTop);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_TRUE(seen.okButton);
}

class NoticeWorker : public platform::Thread {
public:
    // Stops and joins the thread before its members go away.
    ~NoticeWorker() override
    {
        Terminate();
        WaitFor();
    }
    std::atomic<bool> returned{false};

protected:
    void Execute() override
    {
        platform::Notice::Show(nullptr, "決済サーバへの接続に失敗しました。");
        returned = true;
    }
};

} // namespace

TEST(Notice, IsAModalTopmostInformationBoxWithOneOk)
{
    SeenBox seen;
    QTimer poller;
    AnswerNoticeSoon(seen, poller);
    platform::Notice::Show(nullptr, "金額が不正です。");
    ExpectNotice(seen, "金額が不正です。");
}

TEST(Notice, FromAWorkerIsShownOnTheUiThreadAndWaitsForOk)
{
    SeenBox seen;
    QTimer poller;
    AnswerNoticeSoon(seen, poller);
    NoticeWorker worker;
    worker.Start();
    // The poller fires only while this thread handles events, so this passes only if the notice
    // can appear and be answered while the test waits for the worker.
    worker.WaitFor();
    EXPECT_TRUE(worker.returned.load());
    ExpectNotice(seen, "決済サーバへの接続に失敗しました。");
}
