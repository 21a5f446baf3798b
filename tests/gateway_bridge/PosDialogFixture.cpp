/*
 * Builds the POS-hosted payment dialog fixture on top of PosDatabaseTest, whose SetUp has already
 * made the test database and moved into its temporary folder. SetUp then lays out a POS install
 * folder whose Mvpos.ini names the POSTEST definition, writes the registry store naming that
 * folder, and writes the definition itself. PosDialog publishes its dialog through the global
 * frmVelumo for as long as it lives, and Show always runs Prepare before the modal loop. TearDown
 * clears the host path first and removes the work folder before the base restores the directory
 * and drops the database.
 */
#include "PosDialogFixture.h"

#include "HostProgram.h"

#include "platform/PgConnectionManager.h"

#include <QDir>
#include <QFile>

PosDialog::PosDialog(int wallet, bool training, bool serviceCheck)
    : dialog(std::make_unique<TfrmVelumo>(nullptr, training, serviceCheck, wallet))
{
    // Set only after construction has finished, so frmVelumo never names a half-built dialog.
    frmVelumo = dialog.get();
}

PosDialog::~PosDialog()
{
    dialog.reset();
    // Cleared once the dialog is gone, so a later test cannot reach a destroyed dialog through the
    // global.
    frmVelumo = nullptr;
}

void PosDialog::Prepare(int32_t amount, const QString& transNo)
{
    dialog->Amount = amount;
    dialog->OriginalAmount = amount;
    dialog->StaffName = "staff";
    dialog->SlipOrTransNo = transNo;
    // Reset on every call, so a result left by an earlier showing is not read as this call's.
    dialog->PaymentResult = PaymentResultInitial();
}

void PosDialog::Show(int32_t amount, const QString& transNo)
{
    Prepare(amount, transNo);
    dialog->exec();
}

void PosDialogTest::SetUp()
{
    PosDatabaseTest::SetUp();
    // With no test server the base skips, and a fatal failure there leaves no database to build
    // on.
    if (IsSkipped() || HasFatalFailure())
        return;
    folder_ = std::make_unique<VelumoWorkFolder>();
    installDir_ = folder_->Path() + QStringLiteral("/mvpos");
    ASSERT_TRUE(QDir().mkpath(installDir_));
    QFile mvpos(installDir_ + QStringLiteral("/Mvpos.ini"));
    ASSERT_TRUE(mvpos.open(QIODevice::WriteOnly));
    // Written with CRLF line ends; its SYSTEM section's DBINI names the definition, here POSTEST.
    mvpos.write("[SYSTEM]\r\nDBINI=" + kDefinition.toUtf8() + "\r\n");
    mvpos.close();
    // True keeps the refund password line that WriteRegistry(false) removes.
    WriteRegistry(true);
    WriteOwnDefinition(kDefinition); // into the dialog's working folder, now current
    HostIsPos(true);
}

void PosDialogTest::TearDown()
{
    // Undone first, so the POS host path never carries into the next test.
    HostIsPos(false);
    folder_.reset();
    PosDatabaseTest::TearDown();
}

void PosDialogTest::HostIsPos(bool pos)
{
    // An empty path clears the host program set for testing.
    SetHostProgramPathForTesting(pos ? QStringLiteral("/opt/mvpos/MvTouch") : QString());
}

void PosDialogTest::WriteRegistry(bool withRefundPassword)
{
    QString body = VelumoWorkFolder::DefaultRegistry();
    // Removes exactly that line, newline included, from the default body; every other line stays.
    if (!withRefundPassword)
        body.remove(QStringLiteral("ac=\"4321\"\n"));
    body += QStringLiteral("[SOFTWARE\\MORVANE\\MVPOS]\nINSTALLDIR=\"") + installDir_ + QStringLiteral("\"\n");
    folder_->WriteRegistry(body);
}

void PosDialogTest::Sql(const QString& statement, const QStringList& values)
{
    std::vector<platform::PgParam> params;
    for (const QString& v : values)
        params.push_back(platform::PgParam::Of(platform::PgType::Text, v));
    Admin().Exec(statement, params);
}

void PosDialogTest::UseDeadDatabase()
{
    // Rewrites the same section name with only server and port changed, so the dialog's lookup
    // still finds it.
    WriteDeadDefinition(kDefinition);
    // Definitions are kept once read, as the POS program's own are.
    platform::PgConnectionManager::Instance().Close();
}
