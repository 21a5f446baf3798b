#include "platform/ApplicationScope.h"

#include "platform/Thread.h"

#include <QApplication>
#include <QtGlobal>

namespace platform {

ApplicationScope::ApplicationScope()
{
    if (QCoreApplication::instance())
        return; // the host's own application serves the call
    arguments_[argc_++] = "Velumo";
    // Without any display a desktop platform cannot start; the offscreen one
    // still lets the call run. A platform the host chose is kept as it is.
    const bool hasDisplay = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !hasDisplay) {
        arguments_[argc_++] = "-platform";
        arguments_[argc_++] = "offscreen";
    }
    for (int i = 0; i < argc_; ++i)
        argv_[i] = arguments_[i].data();
    argv_[argc_] = nullptr;
    app_ = std::make_unique<QApplication>(argc_, argv_);
}

ApplicationScope::~ApplicationScope()
{
    if (!app_)
        return;
    // Anything still queued for the UI thread is served (or its receiver
    // dropped) while the application can still deliver it.
    ServeSynchronizeQueue();
    app_.reset();
}

} // namespace platform
