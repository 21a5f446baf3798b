#include "ControlAccessibility.h"

#include "BlinkLabel.h"
#include "plButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMetaObject>

namespace {

// Qt's own push button is read as its text, then its second line if any.
QString ButtonName(const TplButton& button)
{
    const QString a = button.CaptionA()->Caption();
    const QString b = button.CaptionB()->Caption();
    if (b.isEmpty())
        return a;
    if (a.isEmpty())
        return b;
    return a + QLatin1Char(' ') + b;
}

// A press goes only to a button the operator could click: shown and enabled.
bool CanPress(const TplButton& button)
{
    return button.isEnabled() && button.isVisible();
}

class PlButtonAccessible : public QAccessibleWidget {
public:
    explicit PlButtonAccessible(TplButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? ButtonName(Button()) : name;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.pressed = Button().Pressed();
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (CanPress(Button()))
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override
    {
        if (actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        if (!CanPress(Button()))
            return;
        // Later, from the event loop, as a mouse click arrives: the click may
        // open a modal question, which must not run inside the screen
        // reader's request. The call dies with the button.
        TplButton* button = &Button();
        QMetaObject::invokeMethod(
            button,
            [button] {
                if (CanPress(*button))
                    button->Click();
            },
            Qt::QueuedConnection);
    }

private:
    TplButton& Button() const { return *static_cast<TplButton*>(widget()); }
};

class BlinkLabelAccessible : public QAccessibleWidget {
public:
    explicit BlinkLabelAccessible(TBlinkLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    // The text is read in either blink phase: it blinks to catch the eye, not
    // to come and go.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            if (!name.isEmpty())
                return name;
            const auto& label = *static_cast<TBlinkLabel*>(widget());
            return controls::SpokenCaption(label.Caption(), label.ShowAccelChar());
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* ControlAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("TplButton")) {
        if (auto* button = qobject_cast<TplButton*>(object))
            return new PlButtonAccessible(button);
    } else if (className == QLatin1String("TBlinkLabel")) {
        if (auto* label = qobject_cast<TBlinkLabel*>(object))
            return new BlinkLabelAccessible(label);
    }
    return nullptr;
}

// Controls alive; UI thread only, like the controls themselves.
int liveControls = 0;

} // namespace

namespace controls {

AccessibilityUse::AccessibilityUse()
{
    if (liveControls++ == 0)
        QAccessible::installFactory(ControlAccessibleFactory);
}

AccessibilityUse::~AccessibilityUse()
{
    if (--liveControls == 0)
        QAccessible::removeFactory(ControlAccessibleFactory);
}

bool AccessibleFactoryInstalled()
{
    return liveControls > 0;
}

QString SpokenCaption(const QString& caption, bool accelChars)
{
    const qsizetype nul = caption.indexOf(QChar(u'\0'));
    const QString text = nul < 0 ? caption : caption.left(nul);
    if (!accelChars)
        return text;
    QString spoken;
    spoken.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size())
                spoken += text[++i];
            continue;
        }
        spoken += text[i];
    }
    return spoken;
}

void NotifyNameChanged(QObject* control)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(control, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace controls
