/*
 * Builds the popup as a hidden child frame of its form; ShowMessage sets the text, centres the
 * frame and moves focus to OK. The widget that had focus is remembered only when the popup opens,
 * so further messages keep the first one. OK hides the popup, hands focus back when that widget
 * still exists, is visible and enabled, then emits Closed. The frame watches its form's resize
 * events to stay centred.
 */
#include "style/PopupMessage.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kPopupWidth = 313;
constexpr int kPopupHeight = 120;
} // namespace

PopupMessage::PopupMessage(QWidget* form) : QFrame(form)
{
    // This is the name the screens' style sheet selects for the popup's fill and border.
    setObjectName(QStringLiteral("Popup1"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    resize(kPopupWidth, kPopupHeight);

    // The white inner panel holds the message, as on the main menu.
    auto* inner = new QFrame(this);
    inner->setObjectName(QStringLiteral("PopupInner"));
    inner->setStyleSheet(QStringLiteral("QFrame#PopupInner { background: white; border-radius: 6px; }"));
    LblPopup = new QLabel(inner);
    LblPopup->setObjectName(QStringLiteral("LblPopup"));
    QFont font = LblPopup->font();
    font.setPixelSize(16);
    LblPopup->setFont(font);
    LblPopup->setWordWrap(true);
    LblPopup->setAlignment(Qt::AlignCenter);
    auto* innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(6, 4, 6, 4);
    innerLayout->addWidget(LblPopup);

    ButtonPopupOk = new QPushButton(QStringLiteral("OK"), this);
    ButtonPopupOk->setObjectName(QStringLiteral("ButtonPopupOk"));
    ButtonPopupOk->setDefault(true);
    connect(ButtonPopupOk, &QPushButton::clicked, this, &PopupMessage::ButtonPopupOkClick);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(inner, 1);
    layout->addWidget(ButtonPopupOk, 0, Qt::AlignHCenter);

    form->installEventFilter(this);
    hide();
}

void PopupMessage::ShowMessage(const QString& text)
{
    LblPopup->setText(text);
    LblPopup->setAccessibleName(text);
    if (!isVisible()) {
        QWidget* focused = window()->focusWidget();
        // Focus already inside the popup, such as its OK button, is not remembered, so focus is
        // never handed back to the popup itself.
        previousFocus_ = (focused && !isAncestorOf(focused)) ? focused : nullptr;
    }
    CentreOverForm();
    show();
    raise();
    // Enter or Space answers the popup straight away from the keyboard.
    ButtonPopupOk->setFocus(Qt::OtherFocusReason);
}

void PopupMessage::Dismiss()
{
    hide();
    previousFocus_ = nullptr;
}

QString PopupMessage::Text() const
{
    return LblPopup->text();
}

void PopupMessage::ButtonPopupOkClick()
{
    hide();
    // Taken and cleared before focusing, so a later opening starts without it; QPointer reads null
    // if the widget was deleted meanwhile.
    QPointer<QWidget> back = previousFocus_;
    previousFocus_ = nullptr;
    if (back && back->isVisible() && back->isEnabled())
        back->setFocus(Qt::OtherFocusReason);
    emit Closed();
}

void PopupMessage::CentreOverForm()
{
    if (QWidget* form = parentWidget())
        move((form->width() - width()) / 2, (form->height() - height()) / 2);
}

bool PopupMessage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        CentreOverForm();
    // The resize is only observed and still passed on.
    return QFrame::eventFilter(watched, event);
}
