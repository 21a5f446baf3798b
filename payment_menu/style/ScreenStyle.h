// The one look of the menu's secondary screens (history, settings, crypto):
// a style sheet applied to the whole form, so every screen that calls Apply
// looks alike and a change of colour or size is made here only.
#pragma once

#include <QString>

class QWidget;

namespace ScreenStyle {

// The style sheet of the secondary screens.
QString StyleBook2();

// Gives a form the shared look: the style sheet on the form and its children.
void Apply(QWidget* form);

// Fill of the message popups (ARGB FF D9 F6 EA), also used by the main menu.
inline constexpr unsigned kPopupFill = 0xFFD9F6EA;

} // namespace ScreenStyle
