// The few operations the dialogs need of the library's own controls, in one
// place, so that a form reads the same whatever the controls' own API spells.
#pragma once

#include <QString>

#include <functional>

class QColor;
class QImage;
class QObject;
class QWidget;
class TplButton;
class TBlinkLabel;

TplButton* NewPlButton(QWidget* parent, const QString& objectName, const QString& caption);
QString ButtonCaption(const TplButton* button);
void SetButtonCaption(TplButton* button, const QString& caption);
void SetButtonPicture(TplButton* button, const QImage& picture);
// Runs fn on every click of the button; the connection dies with `context`.
void OnButtonClick(TplButton* button, QObject* context, std::function<void()> fn);
// A programmatic click, as the operator's.
void ClickButton(TplButton* button);

TBlinkLabel* NewBlinkLabel(QWidget* parent, const QString& objectName, const QString& caption);
void SetBlinkCaption(TBlinkLabel* label, const QString& caption);
QString BlinkCaption(const TBlinkLabel* label);
void SetBlinkFontColour(TBlinkLabel* label, const QColor& colour);
