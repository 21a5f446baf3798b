/*
 * Checks, before a save, that the text typed into line edits and memos fits a given file encoding,
 * and builds the messages the cashier sees when a save is refused. FirstFieldThatCannotBeSaved
 * reads each field through FieldOf, and the message builders put the caller's "nothing saved" line
 * last.
 */
#include "settings/SavableFields.h"

#include <QLineEdit>
#include <QPlainTextEdit>

SavedField FieldOf(const QWidget* field)
{
    QString text;
    // A widget that is neither a line edit nor a memo yields an empty text, with its accessible
    // name still returned as the caption.
    if (const auto* edit = qobject_cast<const QLineEdit*>(field))
        text = edit->text();
    else if (const auto* memo = qobject_cast<const QPlainTextEdit*>(field))
        text = memo->toPlainText();
    return {field->accessibleName(), text};
}

QWidget* FirstFieldThatCannotBeSaved(const QList<QWidget*>& fields, platform::Text::FileEncoding encoding)
{
    // The list order decides which field is reported: the first one that does not fit is returned
    // and the rest go unchecked.
    for (QWidget* field : fields) {
        if (!platform::Text::CanEncode(FieldOf(field).text, encoding))
            return field;
    }
    return nullptr;
}

QString CannotBeSavedMessage(const QString& caption, const QString& nothingSaved)
{
    return QStringLiteral("「%1」に保存できない文字が含まれています。\n%2").arg(caption, nothingSaved);
}

QString BelowLeastMessage(const QString& caption, int least, const QString& nothingSaved)
{
    return QStringLiteral("「%1」は%2以上にしてください。\n%3").arg(caption, QString::number(least), nothingSaved);
}
