// Fixed-width receipt lines. Widths count bytes of the code page 932 form, the
// form the receipt program prints, so a double-byte character takes two
// columns. Lines are built as CP932 bytes and never converted back, so what
// is measured is exactly what is written.
#pragma once

#include "store/SettlementRow.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The rule line as the shop knows it; FitLeft cuts or pads it to the width.
inline constexpr char kReceiptRuleLine[] = "------------------------------------------------------------------";

// Keeps the whole characters that fit into width bytes (a double-byte
// character that would cross the edge is dropped), then pads with blanks to
// exactly width bytes: after the text when padAtEnd, else in front. A width
// of 0 or less gives an empty text.
QByteArray FitCp932(const QByteArray& cp932, int width, bool padAtEnd);

// The same on texts: converted to CP932, fitted, converted back.
QString FitText(const QString& text, int width, bool padAtEnd);
QString FitLeft(const QString& text, int width);
QString FitRight(const QString& text, int width);
QByteArray FitLeftCp932(const QString& text, int width);
QByteArray FitRightCp932(const QString& text, int width);

QStringList AppendLine(QStringList lines, const QString& text);

// The receipt body for one row: date and station, rule, kind and tracking id
// (only for known kinds), amount, category, rule, and an empty line.
// `now` is the moment printed in the first line.
QList<QByteArray> BuildReceiptBody(const SettlementRow& row, const QString& stationNo, int width, const QDateTime& now);

// The narrowest width at which every line of the body prints its texts whole
// (the date aside, which keeps its own 20 bytes): the kind with the longest
// transaction id the payment library returns needs the most. Below it the
// right-hand fields lose their ends or vanish, the amount first.
int NarrowestReceiptWidth();
