// The history screen's list. Worked from the keyboard, it shows where the
// focus is, and with no row chosen yet the first ↑ or ↓ chooses the row the
// focus is on rather than skipping past it.
#pragma once

#include <QListWidget>

class HistoryList : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
