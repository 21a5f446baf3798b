// The menu program's start: one running menu per user session, its forms, its
// event loop.
#pragma once

#include <QString>

class QApplication;

namespace platform {
class SingleInstance;
}

struct MenuStartOptions {
    QString programFolder;  // empty: the executable's folder
    QString instanceFolder; // where the single-instance lock lives; empty: the user's runtime folder
};

// Runs the menu until its main window closes. A second start brings the
// running menu to the front and returns at once, creating nothing. Returns 0
// in every case.
int WinMain(QApplication& app, const MenuStartOptions& options = {});

// Claims the name of the running menu. True for the first start, which a
// later start then brings to the front; false for a later start, which has
// asked the first one to come forward and must end.
bool ClaimMenuInstance(platform::SingleInstance& instance);

// The window title a second start looks for.
inline const QString kMenuWindowTitle = QStringLiteral("Tazunaメニュー");
