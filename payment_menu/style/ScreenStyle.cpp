#include "style/ScreenStyle.h"

#include <QWidget>

namespace ScreenStyle {

QString StyleBook2()
{
    // Flat light controls with a clear focus ring: the screens are used with a
    // touch panel and with the keyboard alone, so the focused control must be
    // plain to see.
    return QStringLiteral(
        "QWidget { font-size: 14px; }"
        "QPushButton { background: #f4f6f8; border: 1px solid #9aa4ae; border-radius: 4px;"
        "  padding: 2px 8px; min-height: 24px; }"
        "QPushButton:hover { background: #e8eef4; }"
        "QPushButton:pressed { background: #d0dae4; }"
        "QPushButton:focus { border: 2px solid #1e6fd9; }"
        "QPushButton:disabled { color: #a0a0a0; background: #eceff1; border-color: #c8ced4; }"
        "QLineEdit, QPlainTextEdit, QComboBox, QDateEdit { background: white;"
        "  border: 1px solid #9aa4ae; border-radius: 3px; padding: 1px 4px; }"
        "QLineEdit:focus, QPlainTextEdit:focus, QComboBox:focus, QDateEdit:focus {"
        "  border: 2px solid #1e6fd9; }"
        "QLineEdit:disabled, QPlainTextEdit:disabled { background: #eceff1; color: #808080; }"
        "QListWidget, QListView { background: white; border: 1px solid #9aa4ae; outline: 0; }"
        "QTabBar::tab { min-height: 35px; padding: 0 10px; }"
        "QTabBar::tab:selected { background: #ffffff; border-bottom: 2px solid #1e6fd9; }"
        "QFrame#Popup1 { background: #D9F6EA; border: 1px solid #808080; border-radius: 8px; }"
        // The history's cells are narrow and fixed: the Japanese UI face keeps
        // a full date and time inside them, and a slim scroll bar keeps the
        // amounts clear of it.
        "QListWidget#ListBox1 { font-family: 'Noto Sans CJK JP'; }"
        "QListWidget#ListBox1 QScrollBar:vertical { width: 8px; background: #f0f2f4; margin: 0; }"
        "QListWidget#ListBox1 QScrollBar::handle:vertical { background: #b0b8c0; min-height: 24px; border-radius: 3px; }"
        "QListWidget#ListBox1 QScrollBar::add-line:vertical, QListWidget#ListBox1 QScrollBar::sub-line:vertical {"
        "  height: 0; }"
        "QListWidget#ListBox1 QScrollBar::add-page:vertical, QListWidget#ListBox1 QScrollBar::sub-page:vertical {"
        "  background: none; }");
}

void Apply(QWidget* form)
{
    if (form)
        form->setStyleSheet(StyleBook2());
}

} // namespace ScreenStyle
