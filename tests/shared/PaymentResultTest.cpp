/*
 * Checks that PaymentResultInitial gives an unsettled record (amount INT32_MIN, recordId -1,
 * payKind 0, all-zero transId), both from C++ and from the same check compiled as C.
 */
#include "VelumoExports.h"

#include <gtest/gtest.h>

#include <cstring>

extern "C" int payment_result_c_initial_amount_is_not_settled(void);

TEST(PaymentResult, InitialRecordIsNotSettled)
{
    const PaymentResult r = PaymentResultInitial();
    EXPECT_EQ(r.amount, INT32_MIN);
    EXPECT_EQ(r.recordId, -1);
    EXPECT_EQ(r.payKind, 0);
    const char zeros[20] = {};
    EXPECT_EQ(std::memcmp(r.transId, zeros, sizeof zeros), 0);
    EXPECT_TRUE(payment_result_c_initial_amount_is_not_settled());
}
