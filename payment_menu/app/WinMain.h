// The menu program's start: one running menu per user session, its forms, its
// event loop.
#pragma once

#include <QString>
#include <QStringList>

class QApplication;

namespace platform {
class SingleInstance;
}

struct MenuStartOptions {
    QString programFolder;  // empty: the executable's folder
    QString instanceFolder; // where the single-instance lock lives; empty: the user's runtime folder
    // How long a start waits for a running menu to end before it counts as a
    // second start: the copy restarted with administrator rights is started
    // while the first one is still closing.
    int waitForPreviousMs = 0;
};

// Runs the menu until its main window closes. A second start brings the
// running menu to the front and returns at once, creating nothing. Returns 0
// in every case.
int WinMain(QApplication& app, const MenuStartOptions& options = {});

// Claims the name of the running menu. True for the first start, which a
// later start then brings to the front; false for a later start, which has
// asked the first one to come forward and must end.
bool ClaimMenuInstance(platform::SingleInstance& instance, int waitForPreviousMs = 0);

// The start options from the command line: "/elevated" (the restart with
// administrator rights, which waits for the first copy to end) and
// "--instance-folder=<folder>" (the first copy's lock folder).
MenuStartOptions MenuStartOptionsFromArguments(const QStringList& arguments);

// The longest wait of a restarted copy for the first one to end.
inline constexpr int kElevatedStartWaitMs = 15000;

// The window title a second start looks for.
inline const QString kMenuWindowTitle = QStringLiteral("Tazunaメニュー");
