#include "receipts/ReceiptPrinter.h"

#include "receipts/ReceiptLayout.h"
#include "receipts/ReceiptProgram.h"
#include "receipts/ReceiptSettings.h"
#include "receipts/TextFileLines.h"

#include "platform/DateFormat.h"
#include "platform/FolderGroupAccess.h"
#include "platform/Text.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

namespace {

QList<QByteArray> ToCp932Lines(const QStringList& lines)
{
    QList<QByteArray> out;
    out.reserve(lines.size());
    for (const QString& line : lines)
        out << platform::Text::ToCp932(line);
    return out;
}

QStringList LoadShopText(const QDir& folder, const QString& name)
{
    try {
        return LoadTextLines(folder.filePath(name));
    } catch (const std::runtime_error& e) {
        throw ReceiptError(e.what());
    }
}

void TellReceiptStillPending()
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), kReceiptPendingMessage, QMessageBox::Ok);
    box.exec();
}

// Creates the file only when it does not exist yet, so that two receipts of
// one second can never overwrite each other. False when it exists.
bool WriteNewFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (file.exists())
        return false;
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (file.exists())
            return false;
        throw ReceiptError("cannot create " + path.toStdString() + ": " + file.errorString().toStdString());
    }
    // The receipt program, or the menu of another account of the folder, may
    // have to remove it.
    platform::ShareWithFolderGroup(file.handle(), QFileInfo(path).absolutePath());
    const bool written = file.write(content) == content.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        // A half-written receipt would block every other receipt of its second.
        const std::string reason = file.errorString().toStdString();
        file.remove();
        throw ReceiptError("cannot write " + path.toStdString() + ": " + reason);
    }
    return true;
}

} // namespace

ReceiptOutcome PrintReceipt(const QString& programFolder, const SettlementRow& row)
{
    if (row.status != ssPaid && row.status != ssRefunded)
        return ReceiptOutcome::NotPrinted;
    const ReceiptSettings settings = ReadReceiptSettings(programFolder);
    if (!settings.printReceipt)
        return ReceiptOutcome::NotPrinted;

    const QDir folder(programFolder);
    const QList<QByteArray> header = ToCp932Lines(LoadShopText(folder, QStringLiteral("receipt_header.txt")));
    const QList<QByteArray> footer = ToCp932Lines(LoadShopText(folder, QStringLiteral("receipt_footer.txt")));

    // One moment for the printed time and the file's stamp, so they agree.
    const QDateTime now = platform::Now();
    const QList<QByteArray> body = BuildReceiptBody(row, settings.stationNo, settings.charsPerRow, now);

    QByteArray content;
    for (const QList<QByteArray>* part : {&header, &body, &footer}) {
        for (const QByteArray& line : *part)
            content += line + "\r\n";
    }

    const QString tmp = folder.filePath(QStringLiteral("tmp"));
    if (!QDir(tmp).exists() && !platform::MakeSharedFolder(tmp))
        throw ReceiptError("cannot create the folder " + tmp.toStdString());

    const QString stamp = platform::FormatDateTime(QStringLiteral("yyyymmddhhMMss"), now);
    const QString path = QDir(tmp).filePath(QStringLiteral("Receipt") + stamp + QStringLiteral(".txt"));
    if (!WriteNewFile(path, content)) {
        TellReceiptStillPending();
        return ReceiptOutcome::StillPending;
    }

    // The receipt program reports nothing back; the file stays for it.
    if (!StartReceiptProgram(programFolder, QStringLiteral("/tReceipt") + stamp + QStringLiteral(" ")))
        qWarning("the receipt program could not be started; %s stays for a later print", qPrintable(path));
    return ReceiptOutcome::Started;
}

QString WithReceiptNote(const QString& result, bool receiptFailed)
{
    return receiptFailed ? result + u'\n' + kReceiptNotPrintedLine : result;
}
