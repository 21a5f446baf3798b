// The on-screen keyboard: one running copy serves every edit, and the
// settings may name the program.
#include "ProbeSupport.h"
#include "StandInKeyboard.h"

#include "platform/TouchKeyboard.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(TouchKeyboard, TheSettingsProgramStandsInForTheDefaultButNotForAGivenCommand)
{
    platform::TouchKeyboard::SetConfiguredCommand(QStringLiteral("  \"/opt/my keyboard\" --docked "));
    EXPECT_EQ(platform::TouchKeyboard::ResolveCommand(QString()), QStringLiteral("\"/opt/my keyboard\" --docked"));
    EXPECT_EQ(platform::TouchKeyboard::ResolveCommand(QStringLiteral("other")), QStringLiteral("other"));
    platform::TouchKeyboard::SetConfiguredCommand(QStringLiteral(" "));
    EXPECT_NE(platform::TouchKeyboard::ResolveCommand(QString()), QStringLiteral("\"/opt/my keyboard\" --docked"));
}

TEST(TouchKeyboard, StartsOnceWhileTheStartedOneRunsAndAgainAfterItEnded)
{
    SKIP_WHEN_STARTING_PROCESSES_UNDER_TSAN();
    QTemporaryDir dir;
    StandInKeyboard keyboard(dir.path());

    platform::TouchKeyboard::SetConfiguredCommand(keyboard.Program());
    // Six Show calls while the first copy is alive must all succeed, yet start the program only
    // once: AwaitStarts(1) then finds exactly one recorded process id.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(platform::TouchKeyboard::Show());
    const QStringList first = keyboard.AwaitStarts(1);
    ASSERT_EQ(first.size(), 1);
    EXPECT_TRUE(platform::TouchKeyboard::IsRunning());

    keyboard.End(first[0]);
    // Waits up to about 10 s (1000 × 10 ms) for IsRunning to notice the exit before a new start is
    // expected.
    for (int i = 0; i < 1000 && platform::TouchKeyboard::IsRunning(); ++i)
        QThread::msleep(10);
    ASSERT_FALSE(platform::TouchKeyboard::IsRunning());
    EXPECT_TRUE(platform::TouchKeyboard::Show());
    EXPECT_TRUE(platform::TouchKeyboard::Show());
    // Two Show calls after the end must add just one start, so the file holds two process ids in
    // all.
    EXPECT_EQ(keyboard.AwaitStarts(2).size(), 2);
    // Clears the configured command so later tests see the default again.
    platform::TouchKeyboard::SetConfiguredCommand(QString());
}
