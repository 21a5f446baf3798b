// What a screen reader sees of the library's own controls, found the way it
// finds them: through Qt's accessibility layer from the window down.
#include "ControlTestSupport.h"

#include "controls/BlinkLabel.h"
#include "controls/ControlAccessibility.h"
#include "controls/plButton.h"

#include <QAccessible>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The accessible object of the window's child that reports this name.
QAccessibleInterface* FindByName(QWidget& window, const QString& name)
{
    // Only the direct children of the window's accessible interface are searched, and the first
    // whose Name text matches wins; a window with no interface or no match gives null, which the
    // callers turn into a failed ASSERT_NE.
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window);
    for (int i = 0; root && i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        if (child && child->text(QAccessible::Name) == name)
            return child;
    }
    return nullptr;
}

// Each case gets its own dialog and button, so no earlier button can answer to the name. The table
// expects both captions joined by one space, a lone caption on its own, and the widget's
// accessible name only when both captions are empty.
TEST(ControlAccessibility, ButtonIsAPushButtonNamedByItsCaptions)
{
    const struct {
        const char* a;
        const char* b;
        const char* accessibleName;
        const char* name;
    } cases[] = {
        {"支払", "", "", "支払"},
        {"前画面へ", "戻る", "", "前画面へ 戻る"},
        {"", "戻る", "", "戻る"},
        // A picture-only button is named by its owner.
        {"", "", "タッチキーボード", "タッチキーボード"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog window;
        auto* button = new TplButton(&window);
        button->CaptionA()->SetCaption(QString::fromUtf8(c.a));
        button->CaptionB()->SetCaption(QString::fromUtf8(c.b));
        button->setAccessibleName(QString::fromUtf8(c.accessibleName));
        window.show();
        QAccessibleInterface* iface = FindByName(window, QString::fromUtf8(c.name));
        ASSERT_NE(iface, nullptr);
        // A name match alone could hit another child, so the interface must also belong to this
        // very button.
        EXPECT_EQ(iface->object(), button);
        EXPECT_EQ(iface->role(), QAccessible::Button);
        EXPECT_TRUE(iface->state().focusable);
    }
}

// Pressing through the accessibility action must behave like a click: queued rather than
// immediate, offered and honoured only while the button is enabled, and harmless when the button
// is deleted before the queued press runs.
TEST(ControlAccessibility, PressActionClicksLikeTheMouseAndOnlyWhenClickable)
{
    QDialog window;
    auto* button = new TplButton(&window);
    button->CaptionA()->SetCaption(QStringLiteral("中止"));
    QSignalSpy clicks(button, &TplButton::clicked);
    window.show();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(iface, nullptr);
    QAccessibleActionInterface* actions = iface->actionInterface();
    ASSERT_NE(actions, nullptr);
    const QString press = QAccessibleActionInterface::pressAction();

    EXPECT_TRUE(actions->actionNames().contains(press));
    actions->doAction(press);
    // Delivered from the event loop, as a mouse click is.
    EXPECT_EQ(clicks.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks.count(), 1);

    button->setEnabled(false);
    // Once disabled, the press action is no longer listed, and calling it anyway leaves the click
    // count at 1 after the queue drains.
    EXPECT_FALSE(actions->actionNames().contains(press));
    actions->doAction(press);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks.count(), 1);

    // A press that is waiting when the button goes is dropped with it.
    button->setEnabled(true);
    actions->doAction(press);
    delete button;
    // Nothing is checked after this: the test only needs the processing of the queued press to
    // finish with the button already gone.
    QCoreApplication::processEvents();
}

TEST(ControlAccessibility, PressHandsTheModalResultLikeAClick)
{
    QDialog dialog;
    auto* button = new TplButton(&dialog);
    button->CaptionA()->SetCaption(QStringLiteral("支払"));
    button->SetModalResult(1);
    // The zero-delay timer runs once exec() has started the dialog's loop, so the press arrives
    // while the dialog is modal, as a user's would.
    QTimer::singleShot(0, &dialog, [button] {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    });
    // This fallback ends a stuck dialog with 99 after two seconds, so a press that hands over no
    // result fails the expectation of 1 instead of hanging.
    QTimer::singleShot(2000, &dialog, [&dialog] { dialog.done(99); });
    EXPECT_EQ(dialog.exec(), 1);
}

TEST(ControlAccessibility, BlinkLabelReadsItsTextInEitherPhase)
{
    QDialog window;
    auto* label = new TBlinkLabel(&window);
    label->SetCaption(QStringLiteral("決済が完了していません！"));
    window.show();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::StaticText);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("決済が完了していません！"));
    // DoBlink moves the label into its hidden phase, confirmed by ShowLabel(); the spoken name
    // must stay the caption there, and a new caption must be read at once.
    label->DoBlink();
    ASSERT_FALSE(label->ShowLabel());
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("決済が完了していません！"));
    label->SetCaption(QStringLiteral("管理画面で決済状況の確認が必要です。"));
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("管理画面で決済状況の確認が必要です。"));
}

TEST(ControlAccessibility, SpokenCaptionDropsAcceleratorMarks)
{
    const struct {
        const char* caption;
        bool accel;
        const char* spoken;
    } cases[] = {
        {"&Retry", true, "Retry"},
        {"A&&B", true, "A&B"},
        {"A&&B", false, "A&&B"},
        {"end&", true, "end"},
    };
    // With marks on, a single & is dropped, && becomes one &, and a trailing & vanishes; with
    // marks off the caption is spoken unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(controls::SpokenCaption(QString::fromUtf8(c.caption), c.accel), QString::fromUtf8(c.spoken))
            << c.caption;
    // Text after an embedded NUL character is not spoken: "ab", NUL, "cd" reads as "ab".
    EXPECT_EQ(controls::SpokenCaption(QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd"), true),
              QStringLiteral("ab"));
}

TEST(ControlAccessibility, FactoryLeavesQtWithTheLastControl)
{
    // The factory must be absent at the start, so this test fails early if a control from another
    // test has outlived it.
    ASSERT_FALSE(controls::AccessibleFactoryInstalled()) << "a control of another test is still alive";
    {
        TplButton button;
        TBlinkLabel label;
        EXPECT_TRUE(controls::AccessibleFactoryInstalled());
        delete new TplButton; // one going while others live keeps it
        EXPECT_TRUE(controls::AccessibleFactoryInstalled());
    }
    // Leaving the scope destroys the last two controls, which takes the factory out of Qt again.
    EXPECT_FALSE(controls::AccessibleFactoryInstalled());
}

} // namespace
