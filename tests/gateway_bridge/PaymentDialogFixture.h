// A payment dialog built in a prepared working folder, reachable through
// frmVelumo as the entry point leaves it, and shown the way the entry point
// shows it.
#pragma once

#include "Velumo.h"
#include "VelumoWorkFolder.h"

#include <memory>

struct DialogUnderTest {
    explicit DialogUnderTest(bool training = false, int wallet = 0, bool serviceCheck = false)
        : dialog(std::make_unique<TfrmVelumo>(nullptr, training, serviceCheck, wallet))
    {
        frmVelumo = dialog.get();
    }
    ~DialogUnderTest()
    {
        dialog.reset();
        frmVelumo = nullptr;
    }
    TfrmVelumo* operator->() const { return dialog.get(); }

    // Hands over the call's values and runs the modal loop.
    void Show(int32_t amount, const QString& transNo = {}, int32_t displayFlag = 0)
    {
        dialog->Amount = amount;
        dialog->OriginalAmount = amount;
        dialog->DisplayFlag = displayFlag;
        dialog->StaffName = "staff";
        dialog->SlipOrTransNo = transNo;
        dialog->PaymentResult = PaymentResultInitial();
        dialog->exec();
    }

    std::unique_ptr<TfrmVelumo> dialog;
};
