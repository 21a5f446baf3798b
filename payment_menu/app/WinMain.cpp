/*
 * Starts the menu once per session. A second start only signals the first and then leaves. The
 * first start builds the program, shows the menu and runs the event loop inside a guard that
 * reports any escaping exception in a message box.
 */
#include "app/WinMain.h"

#include "app/MenuProgram.h"
#include "menu/Tf_0.h"

#include "platform/SingleInstance.h"

#include <QApplication>
#include <QMessageBox>

namespace {

void ShowFatal(const QString& text)
{
    QMessageBox::critical(nullptr, QStringLiteral("Tazunadeck"), text);
}

template <class Run>
void Guarded(Run run)
{
    try {
        run();
    } catch (const std::exception& e) {
        ShowFatal(QString::fromStdString(e.what()));
    } catch (...) {
        // An exception of unknown type is reported with an empty message.
        ShowFatal(QString());
    }
}

} // namespace

bool ClaimMenuInstance(platform::SingleInstance& instance)
{
    if (!instance.Acquire())
        return false;
    instance.SetActivationHandler([] { platform::SingleInstance::RaiseWindowTitled(kMenuWindowTitle); });
    return true;
}

int WinMain(QApplication& app, const MenuStartOptions& options)
{
    platform::SingleInstance instance(QStringLiteral("Tazunadeck"), options.instanceFolder);
    if (!ClaimMenuInstance(instance))
        return 0;

    Guarded([&] {
        MenuProgram program(options.programFolder);
        // The menu is the main window: closing it ends the program even while
        // another of its windows is open.
        QObject::connect(program.f_0, &Tf_0::FormClosed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        program.f_0->show();
        app.exec();
    });
    return 0;
}
