/*
 * Combines a line edit, a calendar button, a clear button and a popup calendar into a day field
 * that can be empty. `day_` holds the last day shown. `Date()` prefers whatever the field
 * currently reads as a day and falls back to `day_`. `SetDate`, `Clear`, `Commit`, a calendar pick
 * and the arrow keys all go through `Show`, which sets `day_` and rewrites the text in stored
 * form. An event filter on the field catches the calendar and stepping keys before the line edit
 * sees them.
 */
#include "history/DayFilterEdit.h"

#include "platform/DateFormat.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Qt date pattern: four-digit year, then two-digit month and day, which is 10 characters.
const QString kStoredForm = QStringLiteral("yyyy/MM/dd");

} // namespace

DayFilterEdit::DayFilterEdit(QWidget* parent) : QWidget(parent)
{
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("DateEdit1Field"));
    field_->setAccessibleName(QStringLiteral("日付"));
    // Only digits and slashes, up to 10 characters, can be typed. This is enough for every
    // accepted form, but it does not check that the text is a real day.
    field_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/]{0,10}")), field_));
    // The filter lets `eventFilter` see key presses before `QLineEdit` handles them.
    field_->installEventFilter(this);
    // `editingFinished` fires on Enter or when the field loses focus.
    connect(field_, &QLineEdit::editingFinished, this, &DayFilterEdit::Commit);

    calendarButton_ = new QToolButton(this);
    calendarButton_->setObjectName(QStringLiteral("DateEdit1Calendar"));
    calendarButton_->setText(QStringLiteral("▼"));
    calendarButton_->setAccessibleName(QStringLiteral("カレンダー"));
    calendarButton_->setToolTip(QStringLiteral("カレンダー"));
    connect(calendarButton_, &QToolButton::clicked, this, &DayFilterEdit::ShowCalendar);

    clear_ = new QToolButton(this);
    clear_->setObjectName(QStringLiteral("DateEdit1Clear"));
    clear_->setText(QStringLiteral("×"));
    clear_->setAccessibleName(QStringLiteral("日付をクリア"));
    clear_->setToolTip(QStringLiteral("日付をクリア"));
    connect(clear_, &QToolButton::clicked, this, &DayFilterEdit::Clear);

    // As a `Qt::Popup`, the frame closes when the user clicks outside it.
    popup_ = new QFrame(this, Qt::Popup);
    popup_->setObjectName(QStringLiteral("DateEdit1Popup"));
    popup_->setFrameShape(QFrame::StyledPanel);
    calendar_ = new QCalendarWidget(popup_);
    calendar_->setObjectName(QStringLiteral("DateEdit1CalendarWidget"));
    calendar_->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    auto* popupLayout = new QVBoxLayout(popup_);
    popupLayout->setContentsMargins(0, 0, 0, 0);
    popupLayout->addWidget(calendar_);
    connect(calendar_, &QCalendarWidget::clicked, this, &DayFilterEdit::CalendarChosen);
    // A click, a double-click or Enter in the calendar all pick the day.
    connect(calendar_, &QCalendarWidget::activated, this, &DayFilterEdit::CalendarChosen);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(field_, 1);
    layout->addWidget(calendarButton_);
    layout->addWidget(clear_);
    // Focus given to this widget, for example through the buddy label, goes to the field.
    setFocusProxy(field_);
}

bool DayFilterEdit::IsEmpty() const
{
    return !Date().isValid();
}

void DayFilterEdit::SetDate(const QDate& day)
{
    // An invalid day becomes today, so only `Clear` empties the filter.
    Show(day.isValid() ? day : platform::Now().date());
}

void DayFilterEdit::Clear()
{
    Show(QDate());
}

QDate DayFilterEdit::Date() const
{
    // What the field reads now counts, also before the focus has left it.
    bool ok = false;
    const QDate typed = Typed(&ok);
    // An empty field counts as typed (`ok` true), so a field cleared by hand reads as empty before
    // it is committed.
    return ok ? typed : day_;
}

QString DayFilterEdit::Text() const
{
    const QDate day = Date();
    return day.isValid() ? day.toString(kStoredForm) : QString();
}

QDate DayFilterEdit::Typed(bool* ok) const
{
    const QString text = field_->text().trimmed();
    *ok = true;
    if (text.isEmpty())
        return QDate();
    // Forms are tried in order: the stored form, then one-digit month and day, then eight digits
    // with no slashes.
    for (const QString& form : {kStoredForm, QStringLiteral("yyyy/M/d"), QStringLiteral("yyyyMMdd")}) {
        const QDate day = QDate::fromString(text, form);
        if (day.isValid())
            return day;
    }
    *ok = false;
    return QDate();
}

void DayFilterEdit::Commit()
{
    // Commit rewrites the field in stored form; unreadable text is replaced by the previous day.
    Show(Date());
}

void DayFilterEdit::Show(const QDate& day)
{
    day_ = day;
    const QString text = day.isValid() ? day.toString(kStoredForm) : QString();
    // Skipping an identical `setText` keeps the cursor and undo history in place.
    if (field_->text() != text)
        field_->setText(text);
}

void DayFilterEdit::ShowCalendar()
{
    const QDate day = Date();
    // An empty filter opens the calendar at today.
    const QDate shown = day.isValid() ? day : platform::Now().date();
    calendar_->setSelectedDate(shown);
    calendar_->setCurrentPage(shown.year(), shown.month());
    popup_->adjustSize();
    // The popup is a top-level window, so the field's bottom-left corner is mapped to global
    // coordinates.
    popup_->move(field_->mapToGlobal(QPoint(0, field_->height())));
    popup_->show();
    // Focus moves into the calendar so the arrow keys move its selection.
    calendar_->setFocus(Qt::PopupFocusReason);
}

void DayFilterEdit::CalendarChosen(const QDate& day)
{
    popup_->hide();
    SetDate(day);
    // Focus returns to the field after the popup closes.
    field_->setFocus(Qt::OtherFocusReason);
}

bool DayFilterEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool alt = key->modifiers().testFlag(Qt::AltModifier);
        if (key->key() == Qt::Key_F4 || (alt && key->key() == Qt::Key_Down)) {
            ShowCalendar();
            // Returning true consumes the key so `QLineEdit` does not also act on it.
            return true;
        }
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            const QDate day = Date();
            // Up moves one day later and Down one day earlier. When the field reads as no day,
            // either key gives today.
            SetDate(day.isValid() ? day.addDays(key->key() == Qt::Key_Up ? 1 : -1) : platform::Now().date());
            return true;
        }
    }
    // Every other event goes through normal handling.
    return QWidget::eventFilter(watched, event);
}
