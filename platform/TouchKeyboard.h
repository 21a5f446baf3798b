// The on-screen keyboard for a till without a physical one.
#pragma once

#include <QString>

namespace platform::TouchKeyboard {

// The keyboard program used when the settings name none.
inline constexpr const char* kDefaultProgram = "onboard";

// The command line to start: `configured` (a program, optionally with
// arguments, split without a shell; double quotes group words) when it is not
// blank, else the default program when it is on PATH; empty when there is none.
QString ResolveCommand(const QString& configured);

// Starts the keyboard named by `configured` (see ResolveCommand). Does nothing
// when there is none; a failure to start is not reported to the operator.
// True when a keyboard program was started.
bool Show(const QString& configured = {});

} // namespace platform::TouchKeyboard
