// Scans a code into the payment dialog and presses Enter, as a cashier does:
// key events to the widget that has the focus, once per dialog, as soon as
// the dialog is the active window. Polls every millisecond so that the
// benchmarks measure the dialog rather than the hand that drives it.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <utility>

class Cashier : public QObject {
public:
    explicit Cashier(QString code)
        : code_(std::move(code))
    {
        connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        timer_.start(1);
    }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != QLatin1String("frmVelumo") || QApplication::activeWindow() != modal
            || modal == answered_)
            return;
        answered_ = modal;
        QWidget* field = QApplication::focusWidget();
        for (QChar c : code_) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &press);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &release);
    }

    QString code_;
    QTimer timer_;
    // Cleared when the dialog dies, so the next one at the same address is new.
    QPointer<QWidget> answered_;
};
