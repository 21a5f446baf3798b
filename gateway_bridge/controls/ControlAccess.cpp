/*
 * Thin wrappers that build and drive TplButton and TBlinkLabel. A button's caption here is its
 * first line (CaptionA) alone, pictures are set as bitmaps, and clicks are hooked through Qt
 * connections.
 */
#include "controls/ControlAccess.h"

#include "controls/BlinkLabel.h"
#include "controls/plButton.h"

#include <QImage>

TplButton* NewPlButton(QWidget* parent, const QString& objectName, const QString& caption)
{
    auto* button = new TplButton(parent);
    button->setObjectName(objectName);
    button->CaptionA()->SetCaption(caption);
    return button;
}

QString ButtonCaption(const TplButton* button)
{
    return button->CaptionA()->Caption();
}

void SetButtonCaption(TplButton* button, const QString& caption)
{
    button->CaptionA()->SetCaption(caption);
}

void SetButtonPicture(TplButton* button, const QImage& picture)
{
    // The image becomes a bitmap TPicture; a null image yields an empty picture.
    button->Image()->SetPicture(TPicture::FromBitmap(picture));
}

void OnButtonClick(TplButton* button, QObject* context, std::function<void()> fn)
{
    // The function is moved into the slot. With context as receiver, Qt drops the connection when
    // context is destroyed.
    QObject::connect(button, &TplButton::clicked, context, [fn = std::move(fn)] { fn(); });
}

void ClickButton(TplButton* button)
{
    button->Click();
}

TBlinkLabel* NewBlinkLabel(QWidget* parent, const QString& objectName, const QString& caption)
{
    auto* label = new TBlinkLabel(parent);
    label->setObjectName(objectName);
    label->SetCaption(caption);
    return label;
}

void SetBlinkCaption(TBlinkLabel* label, const QString& caption)
{
    label->SetCaption(caption);
}

QString BlinkCaption(const TBlinkLabel* label)
{
    return label->Caption();
}

// Alpha is dropped. e.g. red 0x12, green 0x34, blue 0x56 give 0x563412.
void SetBlinkFontColour(TBlinkLabel* label, const QColor& colour)
{
    // TColor keeps blue in the high byte.
    label->SetFontColor(TColor(colour.red()) | TColor(colour.green()) << 8 | TColor(colour.blue()) << 16);
}
