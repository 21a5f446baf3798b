// The menu program's start: one running menu per user session, its forms, its
// event loop; or, in the copy pkexec starts for the account values, the
// account panel alone.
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
    // Started with "/elevated": in a copy that pkexec started, the account
    // panel alone, for the first copy that waits for it.
    bool elevated = false;
};

// Runs the menu until its main window closes. A second start brings the
// running menu to the front and returns at once, creating nothing. The
// elevated copy serves the account panel until its "戻る" and takes no
// part in the single-instance check: the first copy holds the name and waits
// for it. Returns 0 in every case.
int WinMain(QApplication& app, const MenuStartOptions& options = {});

// Claims the name of the running menu. True for the first start, which a
// later start then brings to the front; false for a later start, which has
// asked the first one to come forward and must end.
bool ClaimMenuInstance(platform::SingleInstance& instance);

// The start options from the command line: only "/elevated". Nothing on it
// names a place: the elevated copy runs as root and a caller could steer it.
MenuStartOptions MenuStartOptionsFromArguments(const QStringList& arguments);

// The window title a second start looks for.
inline const QString kMenuWindowTitle = QStringLiteral("Tazunaメニュー");
