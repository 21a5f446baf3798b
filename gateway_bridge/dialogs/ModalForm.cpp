#include "dialogs/ModalForm.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

void CloseForm(QDialog* form)
{
    form->done(mrCancel);
}

void CentreOnScreen(QWidget* window)
{
    QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame is not known before the first showing; the client size is
    // close enough for the first placement.
    const QSize outer = window->frameGeometry().size().expandedTo(window->size());
    window->move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}
