// A payment dialog in demo mode, made the library's current one, for the
// sub-dialogs that read and write it and log through it.
#pragma once

#include "ModalDriver.h"
#include "VelumoWorkFolder.h"
#include "Velumo.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Shows `dialog` modally while `driver` answers it; returns the result.
inline int RunModal(QDialog& dialog, ModalDriver& driver)
{
    const int result = dialog.exec();
    EXPECT_TRUE(driver.Finished()) << "answered: " << driver.Seen().join(" | ").toStdString()
                                   << "\non screen: " << driver.Stuck().toStdString();
    return result;
}

class SubDialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        payment_ = std::make_unique<TfrmVelumo>(nullptr, false, false, 0);
        frmVelumo = payment_.get();
    }
    void TearDown() override
    {
        frmVelumo = nullptr;
        payment_.reset();
    }

    TfrmVelumo& Payment() { return *payment_; }

    VelumoWorkFolder folder_{{{QStringLiteral("DemoMode"), QStringLiteral("YES")}}};

private:
    std::unique_ptr<TfrmVelumo> payment_;
};
