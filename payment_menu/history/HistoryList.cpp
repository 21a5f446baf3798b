#include "history/HistoryList.h"

#include <QKeyEvent>

void HistoryList::keyPressEvent(QKeyEvent* event)
{
    const bool arrow = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    if (arrow && event->modifiers() == Qt::NoModifier && currentItem() && selectedItems().isEmpty()) {
        // The focus rests on the top row when the list takes it; that row is
        // the one the cashier sees marked.
        setCurrentItem(currentItem(), QItemSelectionModel::ClearAndSelect);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}
