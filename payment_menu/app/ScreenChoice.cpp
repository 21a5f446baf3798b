/*
 * Lists the platform's screens with their geometry and a primary flag, and picks the first
 * non-primary one; an empty list, or one with only primary screens, yields none.
 */
#include "app/ScreenChoice.h"

#include <QGuiApplication>
#include <QScreen>

QList<ScreenInfo> PlatformScreens()
{
    QList<ScreenInfo> list;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (QScreen* screen : QGuiApplication::screens())
        list.append(ScreenInfo{screen->geometry(), screen == primary, screen});
    return list;
}

std::optional<ScreenInfo> FirstSecondaryScreen(const QList<ScreenInfo>& screens)
{
    for (const ScreenInfo& info : screens) {
        if (!info.primary)
            return info;
    }
    return std::nullopt;
}
