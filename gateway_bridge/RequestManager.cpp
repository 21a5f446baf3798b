#include "RequestManager.h"

#include "Velumo.h"

#include <QTimer>

// Minimal until the gateway sequence is built: the sequence ends at once as
// if the gateway had not answered, so nothing is ever settled through it.
RequestManager::RequestManager(bool, int operation)
    : Operation(operation)
    , StepTimer(std::make_unique<QTimer>())
{
    StepTimer->setSingleShot(true);
    StepTimer->setInterval(5);
    QObject::connect(StepTimer.get(), &QTimer::timeout, StepTimer.get(), [this] { DeliverResult(); });
}

RequestManager::~RequestManager()
{
    StepTimer.reset();
}

void RequestManager::Start()
{
    StepTimer->start();
}

void RequestManager::Terminate()
{
    terminated_ = true;
    StepTimer->stop();
}

void RequestManager::DeliverResult()
{
    if (!terminated_ && frmVelumo)
        frmVelumo->OnGatewayResult(LastResponse);
}
