// Types shared by the library's own controls.
//
// Colours are given the way the dialogs' layouts state them: TColor values
// hold blue in the high byte ($BBGGRR), so a layout value such as $EFBE38 can
// be written down unchanged. Values with the top byte 0xFF name a system colour,
// resolved against the widget's palette when drawn.
#pragma once

#include <QColor>
#include <QPalette>

#include <cstdint>

using TColor = std::uint32_t;

constexpr TColor clSystemColor = 0xFF000000u;

// System colours (low byte: the classic system colour index).
constexpr TColor clWindow = clSystemColor | 5u;
constexpr TColor clWindowText = clSystemColor | 8u;
constexpr TColor clHighlight = clSystemColor | 13u;
constexpr TColor clBtnFace = clSystemColor | 15u;
constexpr TColor clBtnShadow = clSystemColor | 16u;
constexpr TColor clBtnText = clSystemColor | 18u;
constexpr TColor clBtnHighlight = clSystemColor | 20u;
constexpr TColor cl3DDkShadow = clSystemColor | 21u;
constexpr TColor cl3DLight = clSystemColor | 22u;

// Fixed colours ($BBGGRR).
constexpr TColor clBlack = 0x000000u;
constexpr TColor clMaroon = 0x000080u;
constexpr TColor clGreen = 0x008000u;
constexpr TColor clNavy = 0x800000u;
constexpr TColor clGray = 0x808080u;
constexpr TColor clSilver = 0xC0C0C0u;
constexpr TColor clRed = 0x0000FFu;
constexpr TColor clLime = 0x00FF00u;
constexpr TColor clYellow = 0x00FFFFu;
constexpr TColor clBlue = 0xFF0000u;
constexpr TColor clAqua = 0xFFFF00u;
constexpr TColor clWhite = 0xFFFFFFu;
constexpr TColor clMedGray = 0xA4A0A0u;

constexpr bool IsSystemColor(TColor c) { return (c & 0xFF000000u) == clSystemColor; }

// An RGB colour as a TColor.
constexpr TColor RGBToTColor(int r, int g, int b)
{
    return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16);
}

// The palette role that stands for a system colour on this desktop.
QPalette::ColorRole SystemColorRole(TColor systemColor);

// The colour to draw with: a system colour comes from the palette, any other
// value is read as $BBGGRR.
QColor ColorToQColor(TColor c, const QPalette& palette);

// The reverse for plain colours (alpha dropped).
TColor QColorToTColor(const QColor& c);

// Horizontal text alignment of the edit and the label.
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// Vertical placement of the label's text.
enum class TTextLayout { tlTop, tlCenter, tlBottom };
