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
class HttpConnectionShare;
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

    // A job step reported the payment captured: the customer has paid,
    // whatever happens to the rest of the sequence.
    bool Captured() const { return captured_; }
    // The reply that said so; empty until Captured().
    const QString& CapturedReply() const { return capturedReply_; }

protected:
    void Execute() override;
    void OnTerminate() override;

private:
    int StepAfterLogin() const;
    void OnStepTimer();
    void IssueStep();
    void OnStepResponse(const QString& reply);
    void CommunicationErrorNotice();
    void DeliverResult();
    void WriteLogin(int value);

    std::unique_ptr<QTimer> StepTimer;
    std::unique_ptr<HttpRequest> CurrentRequest;
    // Every step of the sequence goes to one gateway: the steps hand one kept
    // connection (and TLS session) on rather than each shaking hands anew.
    std::shared_ptr<platform::HttpConnectionShare> connections_;
    // The job step reported the payment captured: no later failure may undo that.
    bool captured_ = false;
    QString capturedReply_;
};
