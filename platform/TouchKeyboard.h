// The on-screen keyboard for a till without a physical one.
#pragma once

#include <QString>

namespace platform::TouchKeyboard {

// The keyboard program used when the settings name none.
inline constexpr const char* kDefaultProgram = "onboard";

// The keyboard program the program's settings name (a blank text: none);
// Show uses it when it is given no command of its own.
void SetConfiguredCommand(const QString& command);

// The command line to start: `configured` (a program, optionally with
// arguments, split without a shell; double quotes group words) when it is not
// blank, else the command the settings name, else the default program when it
// is on PATH; empty when there is none.
QString ResolveCommand(const QString& configured);

// Brings up the keyboard named by `configured` (see ResolveCommand): starts it
// unless the one started before is still running, so that entering edit
// after edit leaves one keyboard on the screen. Does nothing when there is
// none; a failure to start is not reported to the operator. True when a
// keyboard program is running: started now or still up from before.
bool Show(const QString& configured = {});

// Whether the keyboard this program started is still running.
bool IsRunning();

} // namespace platform::TouchKeyboard
