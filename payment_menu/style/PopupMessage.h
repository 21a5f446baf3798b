// The non-blocking message popup of the history and settings screens: a
// rounded panel centred over its form with the message label `LblPopup` and
// the button `ButtonPopupOk` "OK". Showing a further message while it is open
// replaces the text. It never blocks: the handler that shows it returns at once.
#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
class QPushButton;

class PopupMessage : public QFrame {
    Q_OBJECT
public:
    explicit PopupMessage(QWidget* form);

    void ShowMessage(const QString& text);
    // Closes the popup unanswered (a screen opened afresh drops the message
    // of its last visit); the focus is left where the screen puts it.
    void Dismiss();
    QString Text() const;

    QLabel* LblPopup = nullptr;
    QPushButton* ButtonPopupOk = nullptr;

signals:
    // "OK" was pressed and the popup closed.
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ButtonPopupOkClick();
    void CentreOverForm();

    QPointer<QWidget> previousFocus_;
};
