// One gateway sequence for the payment dialog: activate the terminal, the job
// steps of the operation, deactivate; the deciding reply goes to the dialog's
// OnGatewayResult on the dialog's thread.
#pragma once

#include <QString>

#include <memory>

class QTimer;

class RequestManager {
public:
    RequestManager(bool createSuspended, int operation);
    ~RequestManager();
    RequestManager(const RequestManager&) = delete;
    RequestManager& operator=(const RequestManager&) = delete;

    QString LastResponse;
    QString SavedResponse;
    int Operation = 0;
    int Step = 0;
    QString PayCode;
    QString Amount;
    bool IsProduction = true;
    int PollInterval = 1;

    void Start();
    void Terminate();
    bool Terminated() const { return terminated_; }

private:
    void DeliverResult();

    std::unique_ptr<QTimer> StepTimer;
    bool terminated_ = false;
};
