// What a caller can hand down to a program it has started through pkexec:
// open or closed descriptors, an environment, a umask, resource limits,
// ignored or blocked signals. The writer sheds all of it before it does
// anything else, so nothing of the till's account steers what root writes.
#pragma once

#include <optional>
#include <string>

namespace account_writer {

struct Handed {
    // PKEXEC_UID as pkexec set it: who asked for the write.
    std::optional<std::string> requesterId;
    // Where the store lies in a build for tests; never set in a real one.
    std::optional<std::string> testStorePath;
};

// Takes the little that is needed from the environment, then clears it;
// sets umask 077; lifts the limits that could cut a write short and forbids
// core files; sets ignored signals back to their defaults and blocks every
// signal that can be blocked, so that nothing interrupts the write half way;
// closes every descriptor above standard error and opens /dev/null for any
// of the three standard ones that is closed.
Handed ShedInheritedState();

} // namespace account_writer
