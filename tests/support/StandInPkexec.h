// The stand-in pkexec (tests/fakes/fake_pkexec.c) put where the menu looks
// for its launcher, with an installed policy for one program, for one test.
// Under root it is installed setuid root, as the real one is, in a folder
// every account can reach: an unprivileged caller gets its program run as
// root.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

class StandInPkexec {
public:
    // `program`: the absolute path the policy names; empty installs no policy.
    explicit StandInPkexec(const QString& program);
    ~StandInPkexec();
    StandInPkexec(const StandInPkexec&) = delete;
    StandInPkexec& operator=(const StandInPkexec&) = delete;

    QString Path() const;
    QString PolicyFolder() const;
    QString RecordPath() const;
    // Whether the stand-in runs its program as root for any caller.
    bool IsSetUidRoot() const;

    // The administrator's answer to the prompt, instead of running the
    // program: 126 dismissed, 127 not authorized.
    void Answer(int status);

    // What the last start recorded; false when it never started (waits up to
    // ~20 s, serving the event loop meanwhile).
    bool AwaitRecord();
    bool Recorded() const;
    pid_t Parent() const { return parent_; }
    uid_t Caller() const { return caller_; }
    const QStringList& Arguments() const { return arguments_; }
    const QMap<QString, QString>& Environment() const { return environment_; }

private:
    QTemporaryDir dir_;
    QMap<QByteArray, QByteArray> saved_;
    pid_t parent_ = 0;
    uid_t caller_ = uid_t(-1);
    QStringList arguments_;
    QMap<QString, QString> environment_;
};
