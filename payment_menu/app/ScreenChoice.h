// Which monitor faces the customer.
#pragma once

#include <QList>
#include <QRect>

#include <optional>

class QScreen;

struct ScreenInfo {
    QRect geometry;
    bool primary = false;
    QScreen* screen = nullptr; // null in tests that describe screens by hand
};

// The monitors in the order the platform lists them.
QList<ScreenInfo> PlatformScreens();

// The first listed monitor that is not the primary one; none with one monitor.
std::optional<ScreenInfo> FirstSecondaryScreen(const QList<ScreenInfo>& screens);
