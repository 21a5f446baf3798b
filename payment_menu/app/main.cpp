#include "app/WinMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Tazunadeck"));
    // The menu quits only when its main window closes, not when a customer
    // display or the amount entry is the last window left.
    app.setQuitOnLastWindowClosed(false);
    // The menu takes no argument of its own.
    return WinMain(app);
}
