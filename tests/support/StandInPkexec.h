// The stand-in pkexec (tests/fakes/fake_pkexec) put where the menu looks for
// its launcher, with an installed policy for one program, for one test.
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

    static QString Script();

    // While held, the stand-in does not end: as pkexec while its program runs.
    void Hold();
    void Release();

    // Orphans are adopted by `pid` here rather than by PID 1 (a test that is
    // their subreaper): the stand-in takes that parent as gone.
    void TreatAsInit(pid_t pid);
    // Whether the stand-in refused its caller as orphaned (waits up to ~20 s).
    bool AwaitRefusal();

    // What the last start recorded; false when it never started (waits up to
    // ~20 s, serving the event loop meanwhile).
    bool AwaitRecord();
    bool Recorded() const;
    pid_t Parent() const { return parent_; }
    const QStringList& Arguments() const { return arguments_; }
    const QMap<QString, QString>& Environment() const { return environment_; }

private:
    QTemporaryDir dir_;
    QMap<QByteArray, QByteArray> saved_;
    pid_t parent_ = 0;
    QStringList arguments_;
    QMap<QString, QString> environment_;
};
