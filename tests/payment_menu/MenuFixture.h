// The menu program's forms over a throwaway program folder: the settings
// file, the stand-in programs and libraries it starts and loads, a fixed clock.
#pragma once

#include "ProgramFolderFixture.h"

#include "MenuProgram.h"
#include "Td_settlement.h"
#include "Tf_0.h"
#include "Tf_1_3.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <dlfcn.h>

#include <memory>

class MenuFixture : public ProgramFolderFixture {
protected:
    void SetUp() override
    {
        ProgramFolderFixture::SetUp();
        ASSERT_TRUE(QFile::link(QStringLiteral(TEST_BIN_DIR "/fake_tazuna"), File("Tazuna")));
    }

    void TearDown() override
    {
        program_.reset();
        qunsetenv("FAKE_QUENWICK_RECORD");
        qunsetenv("FAKE_QUENWICK_SCRIPT");
        ProgramFolderFixture::TearDown();
    }

    // The stand-in WeChat Pay library records its calls in this folder and
    // answers as scripted (settled by default).
    void UseQuenwickStandIn()
    {
        qputenv("FAKE_QUENWICK_RECORD", File("quenwick.calls").toLocal8Bit());
        qunsetenv("FAKE_QUENWICK_SCRIPT");
    }

    void ScriptQuenwick(const QByteArray& line)
    {
        WriteFile("quenwick.script", line + "\n");
        qputenv("FAKE_QUENWICK_SCRIPT", File("quenwick.script").toLocal8Bit());
    }

    QStringList QuenwickCalls() const
    {
        return QString::fromLatin1(ReadFile(File("quenwick.calls"))).split(u'\n', Qt::SkipEmptyParts);
    }

    // Tazunadeck.ini with both sections; `menuExtra` adds lines to section "menu".
    void WriteMenuSettings(bool useWechatpay, bool useAlipay, bool returnMenu = false, bool printReceipt = false,
        const QByteArray& menuExtra = QByteArray())
    {
        const auto flag = [](bool on) { return QByteArray(on ? "1" : "0"); };
        WriteFile("Tazunadeck.ini",
            "[menu]\r\nuseWechatpay=" + flag(useWechatpay) + "\r\nuseAlipay=" + flag(useAlipay)
                + "\r\nreturnMenu=" + flag(returnMenu) + "\r\n" + menuExtra + "[print]\r\nprintReceipt="
                + flag(printReceipt) + "\r\nstationNo=000\r\ncharsPerRow=42\r\n");
    }

    // Creates the forms and shows the menu, as the program does at start.
    void StartMenu()
    {
        program_ = std::make_unique<MenuProgram>(folder_);
        program_->f_0->show();
    }

    // Copies a built library into the program folder under the name the menu loads.
    void InstallLibrary(const char* built, const char* as)
    {
        QFile::remove(File(as));
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(built), File(as)));
    }

    static bool IsMapped(const QString& path)
    {
        void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD);
        if (!handle)
            return false;
        dlclose(handle); // drop the reference RTLD_NOLOAD just took
        return true;
    }

    template <class T>
    T* Find(QWidget* form, const char* name)
    {
        T* widget = form->findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    void Click(QWidget* form, const char* name)
    {
        if (auto* button = Find<QAbstractButton>(form, name))
            button->click();
    }

    // A key as the keyboard sends it, with its text (keyClicks refuses non-Latin-1).
    static void Key(QWidget* target, int key, const QString& text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &press);
    }

    // Keys an amount on the entry form: digits, and "-" for a refund.
    void KeyAmount(const QString& keys)
    {
        for (const QChar c : keys)
            Key(Entry(), c == u'-' ? Qt::Key_Minus : Qt::Key_0 + (c.unicode() - u'0'), QString(c));
    }

    // What a stand-in program recorded, waiting (bounded) for `runs` runs: it
    // runs detached.
    QStringList ProgramRecord(const char* program, int runs) const
    {
        QStringList lines;
        for (int attempt = 0; attempt < 500; ++attempt) {
            lines = QString::fromUtf8(ReadFile(File(program) + QStringLiteral(".args"))).split(u'\n', Qt::SkipEmptyParts);
            if (lines.count(QStringLiteral("1")) >= runs)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lines;
    }

    QString MemoText() { return Find<QPlainTextEdit>(Entry(), "Memo1")->toPlainText(); }
    QString PopupText() { return Find<QLabel>(Menu(), "LblPopup")->text(); }
    bool PopupShown() { return Find<QWidget>(Menu(), "Popup1")->isVisible(); }

    Tf_0* Menu() const { return program_->f_0; }
    Tf_1_3* Entry() const { return program_->f_1_3; }
    Td_settlement* Store() const { return program_->d_settlement; }

    std::unique_ptr<MenuProgram> program_;
};
