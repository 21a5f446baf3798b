// The history's day filter: a day field that can also be empty (no day
// filter), with a clear button and a calendar beside it. The day is always
// written "yyyy/MM/dd", the form the history stores, whatever the desktop's
// locale. A day typed into the field counts once it reads as a day; ↑ and ↓
// step a day (from today when the field is empty); F4 or Alt+↓ opens the
// calendar at the day shown, or at today.
#pragma once

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QFrame;
class QLineEdit;
class QToolButton;

class DayFilterEdit : public QWidget {
    Q_OBJECT
public:
    explicit DayFilterEdit(QWidget* parent = nullptr);

    bool IsEmpty() const;
    void SetDate(const QDate& day); // also marks the field as not empty
    void Clear();
    QDate Date() const;             // invalid when empty
    // The day as the history stores it; empty when no day is set.
    QString Text() const;

    QLineEdit* Field() const { return field_; }
    QToolButton* ClearButton() const { return clear_; }
    QToolButton* CalendarButton() const { return calendarButton_; }
    QCalendarWidget* Calendar() const { return calendar_; }
    void ShowCalendar();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The day the field's text reads as; `ok` false when it reads as none.
    QDate Typed(bool* ok) const;
    // Leaving the field: a typed day is taken, anything unreadable gives way
    // to the day shown before.
    void Commit();
    void Show(const QDate& day);
    void CalendarChosen(const QDate& day);

    QLineEdit* field_ = nullptr;
    QToolButton* clear_ = nullptr;
    QToolButton* calendarButton_ = nullptr;
    QFrame* popup_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    QDate day_; // invalid: empty
};
