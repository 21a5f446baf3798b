// One payment-dialog call against the development gateway: a work folder
// whose settings point at the simulator (trusting its test CA, short
// time-outs, one-second polls), the simulator's account values in the
// registry, and ports of their own for the local server and the display.
#pragma once

#include "GatewaySimProcess.h"
#include "ModalDriver.h"
#include "VelumoWorkFolder.h"

#include "shared/VelumoExports.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

class WireTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Rewrites Alverra.ini with the gateway settings plus `extra`.
    void Settings(const AlipayKeys& extra);
    int LoginFlag() const;
    void SetLoginFlag(int value);

    PaymentResult Pay(int32_t amount, const char* transNo = "");

    // Steps of the simulator's log, in order ("activate", "request", ...).
    std::vector<std::string> SentSteps();

    static GatewaySimProcess* sim_;
    std::unique_ptr<VelumoWorkFolder> folder_;
    std::uint16_t localPort_ = 0;
    std::uint16_t displayPort_ = 0;
};

// A free port of 127.0.0.1 above the display's fixed one, so that the
// settings loader keeps it.
std::uint16_t FreeHighPort();

QString TransIdOf(const PaymentResult& result);
bool IsInitial(const PaymentResult& result);
// Nothing settled, no POS row; the record names `transId` (a refund whose
// outcome is unknown names the sale it cancelled) or nothing at all.
bool IsUnsettled(const PaymentResult& result, const std::string& transId);
void ExpectDriverDone(const ModalDriver& driver);

// Scans `code` and confirms it, as the operator does in stage 1.
void ScanAndExecute(const QString& code);

// Types a slip number and confirms it, as the operator starts a refund in
// stage 1 (the call names the sale, so no slip is looked up).
void EnterRefund(ModalDriver& driver);

// Leaves a retry notice (that shows `text`) with its back button.
void LeaveNotice(ModalDriver& driver, const QString& text);

// Keeps the dialog running until the simulator holds a request of `step`
// (bounded), so that what the test does next meets that step in flight.
void PumpUntilHeld(GatewaySimProcess& sim, const std::string& step);
