/*
 * Beep sounds the system beep unless a replacement is held in a function-local static, which
 * SetBeepForTesting swaps in and hands back.
 */
#include "ControlBeep.h"

#include <QApplication>

#include <utility>

namespace controls {
namespace {
std::function<void()>& Replacement()
{
    static std::function<void()> replacement;
    return replacement;
}
} // namespace

void Beep()
{
    if (Replacement())
        Replacement()();
    else
        QApplication::beep();
}

std::function<void()> SetBeepForTesting(std::function<void()> beep)
{
    return std::exchange(Replacement(), std::move(beep));
}

} // namespace controls
