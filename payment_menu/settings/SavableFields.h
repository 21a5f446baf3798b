// Whether a save can keep what the cashier typed: a file in code page 932
// cannot hold every character, and one it cannot hold would be stored as
// '?' (a password then fails at every payment). A save checks all its
// fields first and writes nothing when one does not fit.
#pragma once

#include "platform/Text.h"

#include <QList>
#include <QString>

class QWidget;

struct SavedField {
    QString caption; // as the screen shows it
    QString text;
};

// The field's caption (its accessible name) and its current text; for a
// line edit or a memo.
SavedField FieldOf(const QWidget* field);

// The first of the fields (line edits or memos) whose text `encoding` cannot
// hold as it is; null when every one fits.
QWidget* FirstFieldThatCannotBeSaved(const QList<QWidget*>& fields, platform::Text::FileEncoding encoding);

// What the cashier is told: which field, and that nothing was saved.
QString CannotBeSavedMessage(const QString& caption, const QString& nothingSaved);
// The same for a number below the least its use takes.
QString BelowLeastMessage(const QString& caption, int least, const QString& nothingSaved);
