// The account values written by the account store's writer, a small program
// that pkexec starts as root once an administrator has authenticated (the
// system's own password prompt). The menu runs as the till's account, which
// reads the store but never changes it; the values travel on the writer's
// standard input, never on a command line.
#pragma once

#include "settings/AccountValues.h"

#include <QObject>
#include <QString>

class QProcess;

class AccountStoreWriter : public QObject {
    Q_OBJECT
public:
    enum class Start { Started, NoLauncher, NoPolicy, NoProgram, NotStarted };
    enum class Outcome {
        Written,  // the store holds the values
        Declined, // the administrator's prompt was dismissed: nothing written
        Refused,  // the writer or pkexec refused; the reason says why
    };

    explicit AccountStoreWriter(QObject* parent = nullptr);

    // The installed writer (see AccountWriterPlaces). Only what the policy
    // names is ever run as root, whatever is asked for here.
    static QString ProgramPath();

    // Starts the writer for `values`; Finished follows when it has ended.
    Start Write(const AccountValues& values);
    bool IsRunning() const { return process_ != nullptr; }

signals:
    // `reason`: the first line the writer (or pkexec) gave for a refusal.
    void Finished(AccountStoreWriter::Outcome outcome, const QString& reason);

private:
    void ProcessEnded();

    QProcess* process_ = nullptr;
};
