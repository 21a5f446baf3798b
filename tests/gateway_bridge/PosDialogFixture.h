// A payment dialog hosted by the POS program, on a database of its own: the
// POS install folder with Mvpos.ini naming the connection definition, the
// definition in ConnectionDefs.ini of the dialog's working folder, and the
// account values in the registry store.
#pragma once

#include "PosTestDatabase.h"
#include "Velumo.h"
#include "VelumoWorkFolder.h"

#include <memory>

// The dialog as the entry point leaves it: reachable through frmVelumo.
struct PosDialog {
    explicit PosDialog(int wallet = 0, bool training = false, bool serviceCheck = false);
    ~PosDialog();
    TfrmVelumo* operator->() const { return dialog.get(); }
    TfrmVelumo* get() const { return dialog.get(); }

    // The call's values, as the entry point hands them over.
    void Prepare(int32_t amount, const QString& transNo = {});
    // Prepare, then the modal loop.
    void Show(int32_t amount, const QString& transNo = {});

    std::unique_ptr<TfrmVelumo> dialog;
};

class PosDialogTest : public PosDatabaseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The host program decides whether rows are written.
    static void HostIsPos(bool pos);
    // The registry store: account values (with or without the refund
    // password) and the POS install folder.
    void WriteRegistry(bool withRefundPassword);
    // Settings of section Alipay in Alverra.ini, for dialogs made afterwards.
    void WriteAlverra(const AlipayKeys& keys) { folder_->WriteAlverra(keys); }
    // From now on the definition names a closed port.
    void UseDeadDatabase();

    // One statement on this test's database, values bound as text.
    void Sql(const QString& statement, const QStringList& values = {});
    QStringList LogMessages() const { return folder_->LogMessages(); }

    static inline const QString kDefinition = QStringLiteral("POSTEST");
    std::unique_ptr<VelumoWorkFolder> folder_;
    QString installDir_;
};
