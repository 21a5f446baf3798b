/* The contract headers must compile as C for C hosts. */
#include "VelumoExports.h"

int payment_result_c_initial_amount_is_not_settled(void)
{
    PaymentResult r = PaymentResultInitial();
    return r.amount == PAYMENT_RESULT_NOT_SETTLED && r.recordId == -1 && r.payKind == 0 && r.transId[19] == 0;
}
