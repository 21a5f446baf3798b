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
        ProgramFolderFixture::TearDown();
    }

    struct MenuSettings {
        bool useWechatpay = false;
        bool useAlipay = false;
        bool returnMenu = false;
        bool printReceipt = false;
        QByteArray extra; // more lines for section "menu"
    };

    void WriteMenuSettings(const MenuSettings& s)
    {
        const auto flag = [](bool on) { return QByteArray(on ? "1" : "0"); };
        WriteFile("Tazunadeck.ini",
            "[menu]\r\nuseWechatpay=" + flag(s.useWechatpay) + "\r\nuseAlipay=" + flag(s.useAlipay)
                + "\r\nreturnMenu=" + flag(s.returnMenu) + "\r\n" + s.extra + "[print]\r\nprintReceipt="
                + flag(s.printReceipt) + "\r\nstationNo=000\r\ncharsPerRow=42\r\n");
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

    QString MemoText() { return Find<QPlainTextEdit>(Entry(), "Memo1")->toPlainText(); }
    QString PopupText() { return Find<QLabel>(Menu(), "LblPopup")->text(); }
    bool PopupShown() { return Find<QWidget>(Menu(), "Popup1")->isVisible(); }

    Tf_0* Menu() const { return program_->f_0; }
    Tf_1_3* Entry() const { return program_->f_1_3; }
    Td_settlement* Store() const { return program_->d_settlement; }

    std::unique_ptr<MenuProgram> program_;
};
