/* The result record of a payment or refund call, shared byte for byte by the
 * payment library and every host. Usable from C and C++. */
#ifndef SHARED_PAYMENT_RESULT_H
#define SHARED_PAYMENT_RESULT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* amount when nothing was settled */
#define PAYMENT_RESULT_NOT_SETTLED ((int32_t)0x80000000u)
/* recordId when no POS row was written */
#define PAYMENT_RESULT_NO_RECORD (-1)
/* transId holds at most this many characters; the rest of its 20 bytes is zero */
#define PAYMENT_RESULT_TRANS_ID_MAX 18

typedef struct PaymentResult {
    int32_t amount;    /* settled yen, negative for a refund; PAYMENT_RESULT_NOT_SETTLED when none */
    int32_t recordId;  /* POS settlement row id; -1 when none */
    int32_t payKind;   /* POS payment-kind code */
    char transId[20];  /* gateway transaction id, ASCII, zero padded: the payment's, or the sale a refund gave
                        * back. A refund of unknown outcome keeps amount at PAYMENT_RESULT_NOT_SETTLED and names
                        * here the sale its cancel was sent for: the cancel went out and its answer never came,
                        * could not be read, named another transaction, or refused it without a reason (no
                        * statusMessage). A cancel the gateway refused with its reason, or one that never reached
                        * the gateway, leaves it empty. A payment that was not settled names nothing. */
} PaymentResult;

#ifdef __cplusplus
static_assert(sizeof(PaymentResult) == 32, "PaymentResult is 32 bytes");
static_assert(offsetof(PaymentResult, amount) == 0, "amount at 0");
static_assert(offsetof(PaymentResult, recordId) == 4, "recordId at 4");
static_assert(offsetof(PaymentResult, payKind) == 8, "payKind at 8");
static_assert(offsetof(PaymentResult, transId) == 12, "transId at 12");
#else
_Static_assert(sizeof(PaymentResult) == 32, "PaymentResult is 32 bytes");
_Static_assert(offsetof(PaymentResult, amount) == 0, "amount at 0");
_Static_assert(offsetof(PaymentResult, recordId) == 4, "recordId at 4");
_Static_assert(offsetof(PaymentResult, payKind) == 8, "payKind at 8");
_Static_assert(offsetof(PaymentResult, transId) == 12, "transId at 12");
#endif

/* The record every call starts from. */
static inline PaymentResult PaymentResultInitial(void)
{
    PaymentResult r;
    size_t i;
    r.amount = PAYMENT_RESULT_NOT_SETTLED;
    r.recordId = PAYMENT_RESULT_NO_RECORD;
    r.payKind = 0;
    for (i = 0; i < sizeof r.transId; ++i)
        r.transId[i] = 0;
    return r;
}

#ifdef __cplusplus
}
#endif

#endif
