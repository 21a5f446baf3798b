// A stand-in on-screen keyboard program in a test's folder: a script that
// records its process id at every start and stays up until it is ended, as
// a keyboard does until the cashier closes it.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QThread>

#include <signal.h>

class StandInKeyboard {
public:
    explicit StandInKeyboard(const QString& folder)
        : program_(QDir(folder).filePath(QStringLiteral("keyboard"))),
          starts_(QDir(folder).filePath(QStringLiteral("keyboard.starts")))
    {
        QFile script(program_);
        if (script.open(QIODevice::WriteOnly)) {
            script.write("#!/bin/sh\necho $$ >> '" + QFile::encodeName(starts_) + "'\nexec sleep 300\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    ~StandInKeyboard()
    {
        for (const QString& pid : Starts()) {
            if (!ended_.contains(pid))
                End(pid);
        }
    }
    StandInKeyboard(const StandInKeyboard&) = delete;
    StandInKeyboard& operator=(const StandInKeyboard&) = delete;

    QString Program() const { return program_; }

    // The process ids of the starts recorded so far, in order.
    QStringList Starts() const
    {
        QFile in(starts_);
        return in.open(QIODevice::ReadOnly) ? QString::fromLatin1(in.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                            : QStringList();
    }

    // Waits (up to ~10 s) until at least `count` starts have been recorded.
    QStringList AwaitStarts(int count) const
    {
        for (int i = 0; i < 1000 && Starts().size() < count; ++i)
            QThread::msleep(10);
        return Starts();
    }

    // Ends one started copy, as the cashier's close would.
    void End(const QString& pid)
    {
        ended_ << pid;
        const pid_t id = pid_t(pid.toInt());
        if (id > 0)
            ::kill(id, SIGTERM);
    }

private:
    QString program_;
    QString starts_;
    QStringList ended_;
};
