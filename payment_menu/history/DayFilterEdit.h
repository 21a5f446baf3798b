// The history's day filter: a date field that can also be empty (no day
// filter), with a clear button beside it. The day is always written
// "yyyy/MM/dd", the form the history stores, whatever the desktop's locale.
#pragma once

#include <QDate>
#include <QWidget>

class QDateEdit;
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

    QDateEdit* Field() const { return field_; }
    QToolButton* ClearButton() const { return clear_; }

private:
    void FieldChanged(const QDate& date);

    QDateEdit* field_ = nullptr;
    QToolButton* clear_ = nullptr;
};
