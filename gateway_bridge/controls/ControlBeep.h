// The plain beep of a refused keystroke. Tests replace the sound by a counter.
#pragma once

#include <functional>

namespace controls {

void Beep();

// Replaces what Beep does (an empty function restores the system beep);
// returns the previous replacement.
std::function<void()> SetBeepForTesting(std::function<void()> beep);

} // namespace controls
