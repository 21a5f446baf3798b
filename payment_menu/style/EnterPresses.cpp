/*
 * One filter, owned by the form, is installed on each button the form holds at call time; it turns
 * a plain or keypad Enter/Return press on that button into a click and swallows the key.
 */
#include "style/EnterPresses.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QWidget>

namespace {

class EnterPress : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Any modifier but the keypad flag, such as Shift+Enter, lets the key through untouched.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() & ~Qt::KeypadModifier)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->isEnabled() || !button->isVisible())
            return false;
        // A held key must not press twice.
        if (!key->isAutoRepeat())
            button->click();
        // Repeats are consumed too, so a held key neither clicks again nor reaches the button.
        return true;
    }
};

} // namespace

void EnterPressesButtons(QWidget* form)
{
    auto* filter = new EnterPress(form);
    for (QAbstractButton* button : form->findChildren<QAbstractButton*>())
        button->installEventFilter(filter);
}
