#include "history/DayFilterEdit.h"

#include "platform/DateFormat.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QToolButton>

namespace {

// The empty field is the field at its lowest date, which shows a blank.
const QDate kEmpty(2000, 1, 1);

} // namespace

DayFilterEdit::DayFilterEdit(QWidget* parent) : QWidget(parent)
{
    field_ = new QDateEdit(this);
    field_->setObjectName(QStringLiteral("DateEdit1Field"));
    field_->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    field_->setMinimumDate(kEmpty);
    field_->setSpecialValueText(QStringLiteral(" "));
    field_->setCalendarPopup(true);
    field_->setAccessibleName(QStringLiteral("日付"));
    connect(field_, &QDateEdit::dateChanged, this, &DayFilterEdit::FieldChanged);

    clear_ = new QToolButton(this);
    clear_->setObjectName(QStringLiteral("DateEdit1Clear"));
    clear_->setText(QStringLiteral("×"));
    clear_->setAccessibleName(QStringLiteral("日付をクリア"));
    clear_->setToolTip(QStringLiteral("日付をクリア"));
    connect(clear_, &QToolButton::clicked, this, &DayFilterEdit::Clear);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(field_, 1);
    layout->addWidget(clear_);
    setFocusProxy(field_);
}

bool DayFilterEdit::IsEmpty() const
{
    return field_->date() == kEmpty;
}

void DayFilterEdit::SetDate(const QDate& day)
{
    field_->setDate(day.isValid() && day > kEmpty ? day : platform::Now().date());
}

void DayFilterEdit::Clear()
{
    field_->setDate(kEmpty);
}

QDate DayFilterEdit::Date() const
{
    return IsEmpty() ? QDate() : field_->date();
}

QString DayFilterEdit::Text() const
{
    return IsEmpty() ? QString() : field_->date().toString(QStringLiteral("yyyy/MM/dd"));
}

void DayFilterEdit::FieldChanged(const QDate& date)
{
    // Stepping up out of the empty field starts from today, not from the
    // blank's stand-in date.
    if (date == kEmpty.addDays(1))
        SetDate(platform::Now().date());
}
