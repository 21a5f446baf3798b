/*
 * Thin helpers that create, caption and click the custom button and blinking label widgets, giving
 * each new widget its parent and object name.
 */
#include "ControlAccess.h"

#include "controls/InterimControls.h"

TplButton* NewPlButton(QWidget* parent, const QString& objectName, const QString& caption)
{
    auto* button = new TplButton(caption, parent);
    button->setObjectName(objectName);
    return button;
}

QString ButtonCaption(const TplButton* button)
{
    return button->text();
}

void SetButtonCaption(TplButton* button, const QString& caption)
{
    button->setText(caption);
}

void OnButtonClick(TplButton* button, QObject* context, std::function<void()> fn)
{
    // The connection uses QPushButton::clicked and ends when context is destroyed; fn is moved
    // into the lambda.
    QObject::connect(button, &QPushButton::clicked, context, [fn = std::move(fn)] { fn(); });
}

void ClickButton(TplButton* button)
{
    // click() emits clicked at once, so handlers added by OnButtonClick run before this returns.
    button->click();
}

TBlinkLabel* NewBlinkLabel(QWidget* parent, const QString& objectName, const QString& caption)
{
    auto* label = new TBlinkLabel(caption, parent);
    label->setObjectName(objectName);
    return label;
}

void SetBlinkCaption(TBlinkLabel* label, const QString& caption)
{
    label->setText(caption);
}

QString BlinkCaption(const TBlinkLabel* label)
{
    return label->text();
}
