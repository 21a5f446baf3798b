// What the confirmation dialogs (Confirm, ConfirmDiff, ConfirmRetry) build
// their forms from: fonts at pixel sizes, coloured caption panels beside
// read-only fields, and the tall buttons with a picture above the caption.
#pragma once

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

class QColor;
class QLabel;
class QLineEdit;
class QRect;
class QWidget;
class TplButton;

// The forms' two Japanese faces, proportional and fixed-pitch.
extern const QString kProportionalGothic;
extern const QString kFixedGothic;

// The face at a size in pixels: the forms are laid out in pixels.
QFont PixelFont(const QString& family, int pixels);

// A centred caption on a filled panel, in the proportional face at 25 pixels.
QLabel* NewCaptionPanel(QWidget* parent, const char* name, const QString& caption, const QRect& geometry,
                        const QColor& colour);

// A field that shows a value and takes no input.
QLineEdit* NewReadOnlyField(QWidget* parent, const char* name, const QRect& geometry);

// A tall button: the picture at `picturePlace`, the caption 90 pixels down.
TplButton* NewPictureButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry,
                            const QImage& picture, QPoint picturePlace);
