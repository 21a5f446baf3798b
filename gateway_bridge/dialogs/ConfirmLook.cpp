/*
 * Builds the confirmation dialogs' parts: fonts sized in pixels, filled caption panels, read-only
 * value fields and picture buttons with the caption below the picture.
 */
#include "dialogs/ConfirmLook.h"

#include "controls/ControlAccess.h"
#include "controls/plButton.h"

#include <QLabel>
#include <QLineEdit>

// The full-width names of the Japanese Gothic faces, used as the font family.
const QString kProportionalGothic = QStringLiteral("ＭＳ Ｐゴシック");
const QString kFixedGothic = QStringLiteral("ＭＳ ゴシック");

QFont PixelFont(const QString& family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

QLabel* NewCaptionPanel(QWidget* parent, const char* name, const QString& caption, const QRect& geometry,
                        const QColor& colour)
{
    auto* panel = new QLabel(caption, parent);
    // Object names come from plain ASCII literals, hence Latin-1.
    panel->setObjectName(QString::fromLatin1(name));
    panel->setGeometry(geometry);
    panel->setAlignment(Qt::AlignCenter);
    panel->setFont(PixelFont(kProportionalGothic, 25));
    // A QLabel paints its Window colour only with auto-fill on; without it the panel colour would
    // not show.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colour);
    panel->setPalette(palette);
    return panel;
}

QLineEdit* NewReadOnlyField(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(geometry);
    edit->setReadOnly(true);
    return edit;
}

TplButton* NewPictureButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry,
                            const QImage& picture, QPoint picturePlace)
{
    TplButton* button = NewPlButton(parent, QString::fromLatin1(name), caption);
    button->setGeometry(geometry);
    // The caption 90 pixels down leaves the upper part of the button to the picture.
    button->SetCaptionTop(90);
    SetButtonPicture(button, picture);
    button->Image()->SetLeft(picturePlace.x());
    button->Image()->SetTop(picturePlace.y());
    return button;
}
