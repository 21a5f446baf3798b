/*
 * Runs the account store's writer through pkexec and reports how it ended. Write checks the
 * installed places, starts the writer elevated, then sends every value on its standard input and
 * closes it. When the process ends, ProcessEnded turns its exit status, exit code and standard
 * error into one Finished signal. Only one writer runs at a time, because process_ stays set from
 * start to end.
 */
#include "settings/AccountStoreWriter.h"

#include "settings/AccountWriterPlaces.h"

#include "platform/Elevation.h"

#include <QProcess>

namespace {

// pkexec's answer when the administrator dismissed its prompt.
constexpr int kPromptDismissed = 126;

QString FirstLine(const QByteArray& output)
{
    for (const QByteArray& line : output.split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

} // namespace

AccountStoreWriter::AccountStoreWriter(QObject* parent) : QObject(parent) {}

QString AccountStoreWriter::ProgramPath()
{
    return FindAccountWriterPlaces().writer;
}

AccountStoreWriter::Start AccountStoreWriter::Write(const AccountValues& values)
{
    // A call while a writer still runs starts nothing.
    if (process_)
        return Start::NotStarted;
    const AccountWriterPlaces places = FindAccountWriterPlaces();
    switch (platform::Elevation::CheckLaunch(places.writer, places.launcher, places.policyFolder)) {
    case platform::Elevation::LaunchCheck::NoLauncher: return Start::NoLauncher;
    case platform::Elevation::LaunchCheck::NoPolicy: return Start::NoPolicy;
    case platform::Elevation::LaunchCheck::NoProgram: return Start::NoProgram;
    case platform::Elevation::LaunchCheck::Ready: break;
    }
    process_ = platform::Elevation::StartElevated(places.writer, this, places.launcher);
    if (!process_)
        return Start::NotStarted;
    connect(process_, &QProcess::finished, this, &AccountStoreWriter::ProcessEnded);
    // The whole input at once, then its end: the writer reads all of it
    // before it writes anything.
    process_->write(AccountWriterInput(values));
    process_->closeWriteChannel();
    return Start::Started;
}

void AccountStoreWriter::ProcessEnded()
{
    QProcess* process = process_;
    // Cleared before Finished is emitted, so IsRunning is false and a handler of the signal may
    // start a new Write. deleteLater keeps the process readable for the rest of this method.
    process_ = nullptr;
    process->deleteLater();
    const QString reason = FirstLine(process->readAllStandardError());
    // Success and a dismissed prompt are checked first. Only after them does the first line of
    // standard error, or a text built from the exit, become the refusal reason.
    if (process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0)
        emit Finished(Outcome::Written, QString());
    else if (process->exitStatus() == QProcess::NormalExit && process->exitCode() == kPromptDismissed)
        emit Finished(Outcome::Declined, QString());
    else if (!reason.isEmpty())
        emit Finished(Outcome::Refused, reason);
    else if (process->exitStatus() != QProcess::NormalExit)
        emit Finished(Outcome::Refused, QStringLiteral("pkexecが異常終了しました。"));
    else
        emit Finished(Outcome::Refused, QStringLiteral("pkexecが終了コード%1で終了しました。").arg(process->exitCode()));
}
