#include "PosSettlement.h"

// Minimal until the POS database layer is built: no row is written.
int InsertPosSettlement(const PosGatewaySettlement&)
{
    return -1;
}

int InsertPosNoCoordinationSettlement()
{
    return -1;
}
