#include "ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

ModalDriver::ModalDriver(int deadlineMs)
{
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] { GiveUp(); });
    deadline_.start(deadlineMs);
}

ModalDriver::~ModalDriver() = default;

ModalDriver& ModalDriver::On(const QString& objectName, Action action, const QString& text)
{
    steps_.push_back({objectName, text, std::move(action)});
    return *this;
}

QString ModalDriver::WindowText(QWidget* window)
{
    QStringList parts;
    if (auto* box = qobject_cast<QMessageBox*>(window))
        parts << box->text();
    for (auto* label : window->findChildren<QLabel*>())
        if (label->isVisibleTo(window))
            parts << label->text();
    for (auto* memo : window->findChildren<QPlainTextEdit*>())
        parts << memo->toPlainText();
    return parts.join(QLatin1Char('\n'));
}

void ModalDriver::Poll()
{
    // Past the deadline every window that still comes up is ended as well:
    // a notice that follows the one the test missed must not hold it for ever.
    if (timedOut_) {
        EndVisibleDialogs();
        return;
    }
    if (Finished())
        return;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    // A window is ready once it has been activated (it then has its focus).
    // The offscreen platform does not activate a window again when a box on
    // top of it closes; no other window is active then.
    QWidget* active = QApplication::activeWindow();
    if (active == modal)
        modal->setProperty("modalDriverWasActive", true);
    else if (active || !modal->property("modalDriverWasActive").toBool())
        return;
    const Step& step = steps_[next_];
    const QString text = WindowText(modal);
    if (modal->objectName() != step.objectName || (!step.text.isEmpty() && !text.contains(step.text))) {
        candidate_.clear();
        return;
    }
    // Act on the second poll that finds the same window: the first may come
    // from the loop of a box that has just been closed, while the window
    // under it is about to go too (and a new one with its name to follow).
    if (candidate_ != modal) {
        candidate_ = modal;
        return;
    }
    candidate_.clear();
    seen_ << modal->objectName() + QStringLiteral(": ") + text;
    ++next_;
    // Run outside this timer's slot: an action that opens a nested modal loop
    // must leave the polling timer free to fire inside it.
    QTimer::singleShot(0, this, [action = step.action, window = QPointer<QWidget>(modal)] {
        if (window)
            action(window);
    });
}

void ModalDriver::GiveUp()
{
    timedOut_ = true;
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* active = QApplication::activeWindow();
    stuck_ += QStringLiteral("[modal: %1, active: %2, next step: %3]\n")
                  .arg(modal ? modal->objectName() : QStringLiteral("-"), active ? active->objectName() : QStringLiteral("-"),
                       Finished() ? QStringLiteral("-") : steps_[next_].objectName);
    EndVisibleDialogs();
}

void ModalDriver::EndVisibleDialogs()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        stuck_ += w->objectName() + QStringLiteral(": ") + WindowText(w) + QLatin1Char('\n');
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->done(0);
    }
}

namespace ui {

QWidget* Child(QWidget* window, const QString& objectName)
{
    return window->findChild<QWidget*>(objectName);
}

void ClickWidget(QWidget* widget)
{
    if (!widget)
        return;
    const QPoint centre = widget->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void Click(QWidget* window, const QString& objectName)
{
    ClickWidget(Child(window, objectName));
}

static QWidget* KeyTarget(QWidget* target)
{
    if (target)
        return target;
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    QWidget* window = QApplication::activeModalWidget();
    if (!window)
        window = QApplication::activeWindow();
    if (window && window->focusWidget())
        return window->focusWidget();
    return window;
}

void Type(const QString& text, QWidget* target)
{
    for (const QChar c : text) {
        QWidget* to = KeyTarget(target);
        if (!to)
            return;
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(to, &release);
    }
}

void Key(int key, Qt::KeyboardModifiers modifiers, QWidget* target)
{
    QWidget* to = KeyTarget(target);
    if (!to)
        return;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(to, &release);
}

void AnswerMessageBox(QWidget* window, bool yes)
{
    auto* box = qobject_cast<QMessageBox*>(window);
    if (!box)
        return;
    QAbstractButton* button = box->button(yes ? (box->button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok)
                                              : QMessageBox::No);
    if (button)
        button->click();
}

} // namespace ui
