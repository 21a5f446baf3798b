// The cashier at the settings screen, as a program of its own so that a test
// can run it as the till's account (through setpriv): it opens the screen
// from the menu's "設定" button over the program folder given as its
// argument, keys the gateway values into the account panel, presses the
// update button from the keyboard, waits (bounded) for the update to end,
// and prints what the screen then shows, one "name=value" line each:
//   caption=  the update button's caption before the update
//   enabled=  whether the gateway edits could be edited ("1"/"0")
//   popup=    the popup's text afterwards (line feeds as "\n"), empty if none
//   AliMid=, AliPass=, AliPass2=  the edits after the update
// Exit status 0 when the screen could be driven, 2 when it could not.
#include "ModalDriver.h"

#include "app/MenuProgram.h"
#include "menu/Tf_0.h"
#include "settings/Tf_5_1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <cstdio>

namespace {

template <class T = QWidget>
T* Control(QWidget* form, const char* name)
{
    return form->findChild<T*>(QLatin1String(name));
}

void Print(const char* name, const QString& value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    std::printf("%s=%s\n", name, escaped.toUtf8().constData());
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    MenuProgram program(QString::fromLocal8Bit(argv[1]));
    program.f_0->show();
    Control<QAbstractButton>(program.f_0, "Button4")->click();
    Tf_5_1* settings = program.f_5_1;
    if (!settings->isVisible())
        return 2;
    QApplication::setActiveWindow(settings);
    Control<QTabWidget>(settings, "TabControl1")->setCurrentWidget(Control(settings, "TabItemAccount"));

    auto* update = Control<QPushButton>(settings, "Button6");
    Print("caption", update->text());
    Print("enabled", Control(settings, "AliMid")->isEnabled() ? QStringLiteral("1") : QStringLiteral("0"));

    // As the cashier: into the merchant id, then on with Tab.
    Control(settings, "AliMid")->setFocus(Qt::MouseFocusReason);
    ui::Type(QStringLiteral("M-till"));
    ui::Key(Qt::Key_Tab);
    ui::Type(QStringLiteral("till pass \"1\""));
    ui::Key(Qt::Key_Tab);
    ui::Type(QStringLiteral("返品1"));
    ui::Key(Qt::Key_Tab); // 通信テスト
    ui::Key(Qt::Key_Tab); // the update button
    if (QApplication::focusWidget() != update)
        return 2;
    ui::Key(Qt::Key_Return);

    // The update ends when the button is offered again.
    QElapsedTimer clock;
    clock.start();
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    while (!update->isEnabled() && clock.elapsed() < 30000);
    if (!update->isEnabled())
        return 2;
    const bool popupShown = Control(settings, "Popup1")->isVisible();
    Print("popup", popupShown ? Control<QLabel>(settings, "LblPopup")->text() : QString());
    for (const char* name : {"AliMid", "AliPass", "AliPass2"})
        Print(name, Control<QLineEdit>(settings, name)->text());
    return 0;
}
