// An on-screen number pad that types into the focused control like the
// keyboard's own number block: digits, minus, Backspace (captioned "C") and
// Enter (captioned "決定"). Its keys never take the focus, so the control
// being typed into keeps it.
#pragma once

#include <QWidget>

#include <vector>

class QToolButton;

class NumPadKeyboard : public QWidget {
    Q_OBJECT

public:
    explicit NumPadKeyboard(QWidget* parent = nullptr);

    // The key button that sends `key` (Qt::Key_0 .. Key_9, Key_Minus,
    // Key_Backspace, Key_Enter), or null. Their objectNames are "Key0" ..
    // "Key9", "KeyMinus", "KeyBackspace" and "KeyEnter".
    QToolButton* KeyButton(int key) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void AddKey(int key, const QString& caption, const QString& text, int row, int column, int rowSpan = 1,
                int columnSpan = 1);
    void SendKey(int key, const QString& text);
    void PlaceKeys();

    struct Key {
        QToolButton* button;
        int key;
        int row, column, rowSpan, columnSpan;
    };
    std::vector<Key> keys_;
};
