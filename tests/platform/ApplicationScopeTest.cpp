#include "ProbeSupport.h"

#include "platform/ApplicationScope.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

TEST(ApplicationScope, KeepsTheHostsApplication)
{
    QCoreApplication* host = QCoreApplication::instance();
    {
        platform::ApplicationScope scope;
        EXPECT_FALSE(scope.Created());
        EXPECT_EQ(QCoreApplication::instance(), host);
    }
    EXPECT_EQ(QCoreApplication::instance(), host);
}

// A host without an application (its own process): each call gets one, shows
// a window and serves a worker in it, and no application is left afterwards.
TEST(ApplicationScope, MakesAndRemovesAnApplicationPerCallForAHostWithout)
{
    SKIP_WHEN_STARTING_PROCESSES_UNDER_TSAN();
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    host.setProcessEnvironment(env);
    host.start(ProbeProgram(), {"application-scope", "3"});
    ASSERT_TRUE(host.waitForFinished(60000));
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
}
