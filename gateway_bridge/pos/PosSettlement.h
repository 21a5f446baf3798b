// The settlement row the dialog leaves in the POS database for a settled
// payment or refund. Each call opens, writes and closes on its own.
#pragma once

#include <QString>

struct PosGatewaySettlement {
    QString terminalId;   // wallet display name, "(ﾃﾞﾓ)" appended for demo results
    QString transId;      // gateway transaction id
    QString serviceId;    // gateway service id
    QString reply;        // the whole reply text
    bool refund = false;  // a refund also names the slip it cancels
    QString refundedSlipDate;
    QString refundedSlipNo;
};

// Id of the written row, or -1 when none was written.
int InsertPosSettlement(const PosGatewaySettlement& settlement);
// A sale or refund recorded without the gateway. Id, or -1.
int InsertPosNoCoordinationSettlement();
