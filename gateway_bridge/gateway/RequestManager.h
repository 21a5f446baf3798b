// One gateway sequence for the payment dialog: activate the terminal, the job
// steps of the operation, deactivate; the deciding reply goes to the dialog's
// OnGatewayResult on the dialog's thread.
//
// After the first request every step runs on the dialog's thread (the step
// timer and the requests' synchronised replies), so no field needs a lock.
#pragma once

#include "platform/Thread.h"

#include <QString>

#include <memory>

class QTimer;
class HttpRequest;
namespace platform {
class HttpSessionShare;
}

// Steps of the sequence; 0..5 index ApiPaths and OperationNames.
enum GatewayStep {
    StepActivate = 0,
    StepDeactivate = 1,
    StepListService = 2,
    StepRequest = 3,
    StepPayCheck = 4,
    StepCancel = 5,
    StepFinished = 6,
};

class RequestManager : public platform::Thread {
public:
    RequestManager(bool createSuspended, int operation);
    ~RequestManager() override;

    QString LastResponse;
    QString SavedResponse;
    int Operation = 0;
    int Step = StepActivate;
    QString PayCode;
    QString Amount;
    bool IsProduction = true;
    int PollInterval = 1;

    // MD5 of terminal key + "yyyymmddhhnnss" local time, lower-case hex.
    static QString TransKey(const QString& terminalKey, const QString& timeStamp);

    // The gateway has done the job: a payment captured (the customer has
    // paid) or a cancel that succeeded (the customer has the money back),
    // whatever happens to the rest of the sequence.
    bool Settled() const { return settled_; }
    // The reply that said so; empty until Settled().
    const QString& SettledReply() const { return settledReply_; }
    // The cashier has been told that the job's outcome is unknown and to check
    // at the gateway: a later plain "failed" would undo that warning.
    bool OutcomeUnknownShown() const { return outcomeUnknownShown_; }
    // The request or the cancel may have reached the gateway, and the
    // sequence has not seen how it ended: the gateway may still take (a
    // payment that waits for the customer) or have given back the money.
    bool OutcomeOpen() const;

    // The operator stopped: no further step goes out. The step in flight may
    // still answer, and a job it completes still counts as done; nothing is
    // shown or handed to the dialog any more.
    void Stop();

protected:
    void Execute() override;
    void OnTerminate() override;

private:
    int StepAfterLogin() const;
    void OnStepTimer();
    void IssueStep();
    void OnStepResponse(const QString& reply);
    void CommunicationErrorNotice();
    void ShowOutcomeUnknown();
    void NoteUnsentJob();
    void Settle(const QString& reply);
    void DeliverResult();
    void WriteLogin(int value);

    std::unique_ptr<QTimer> StepTimer;
    std::unique_ptr<HttpRequest> CurrentRequest;
    // Every step of the sequence goes to one gateway: the steps resume one TLS
    // session rather than each shaking hands in full. Each step still opens a
    // connection of its own, so that none can be sent twice.
    std::shared_ptr<platform::HttpSessionShare> sessions_;
    // The job step was done at the gateway: no later failure may undo that.
    bool settled_ = false;
    QString settledReply_;
    bool outcomeUnknownShown_ = false;
    // The job step went out (or is on its way), the gateway refused it with
    // a reason, or it failed before a byte of it left this machine.
    bool jobSent_ = false;
    bool jobRefused_ = false;
    bool jobUnsent_ = false;
    bool stopped_ = false;
};
