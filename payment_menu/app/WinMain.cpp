#include "app/WinMain.h"

#include "app/MenuProgram.h"
#include "menu/Tf_0.h"
#include "settings/Tf_5_1.h"

#include "platform/SingleInstance.h"

#include <QApplication>
#include <QMessageBox>

namespace {

void ShowFatal(const QString& text)
{
    QMessageBox::critical(nullptr, QStringLiteral("Tazunadeck"), text);
}

} // namespace

bool ClaimMenuInstance(platform::SingleInstance& instance, int waitForPreviousMs)
{
    if (!instance.Acquire(waitForPreviousMs))
        return false;
    instance.SetActivationHandler([] { platform::SingleInstance::RaiseWindowTitled(kMenuWindowTitle); });
    return true;
}

MenuStartOptions MenuStartOptionsFromArguments(const QStringList& arguments)
{
    MenuStartOptions options;
    const QString folderOption = QStringLiteral("--instance-folder=");
    for (const QString& argument : arguments.mid(1)) {
        if (argument == Tf_5_1::kElevatedArgument)
            options.waitForPreviousMs = kElevatedStartWaitMs;
        else if (argument.startsWith(folderOption))
            options.instanceFolder = argument.mid(folderOption.size());
    }
    return options;
}

int WinMain(QApplication& app, const MenuStartOptions& options)
{
    platform::SingleInstance instance(QStringLiteral("Tazunadeck"), options.instanceFolder);
    if (!ClaimMenuInstance(instance, options.waitForPreviousMs))
        return 0;

    try {
        MenuProgram program(options.programFolder);
        program.instanceFolder = instance.Folder();
        // The menu is the main window: closing it ends the program even while
        // another of its windows is open.
        QObject::connect(program.f_0, &Tf_0::FormClosed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        program.f_0->show();
        app.exec();
    } catch (const std::exception& e) {
        ShowFatal(QString::fromStdString(e.what()));
    } catch (...) {
        ShowFatal(QString());
    }
    return 0;
}
