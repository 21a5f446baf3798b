// The machine-wide side of the settings screen: the account values in the
// registry store (written by the account store's writer when this process
// may not write the store itself), and the start-up entries.
#include "settings/Tf_5_1.h"

#include "app/MenuProgram.h"
#include "settings/AccountValues.h"
#include "settings/CoinvaneIni.h"
#include "settings/SalesInstallDir.h"
#include "settings/SavableFields.h"

#include "account_store/AccountStoreUpdate.h"
#include "account_store/TerminalKey.h"
#include "account_store/ValueCharacters.h"

#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/StartupShortcuts.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kAdministratorNotice = QStringLiteral("※管理者権限で実行中です。");
const QString kAuthenticationNotice = QStringLiteral(
    "※決済設定を更新するには管理者の認証が必要です。\n"
    "「管理者の認証で更新」ボタンを押下すると管理者のパスワードを入力する画面が表示されます。\n"
    "認証されると決済設定が更新されます（メニューは再起動しません）。");
const QString kUpdateCaption = QStringLiteral("更新");
const QString kAuthenticatedUpdateCaption = QStringLiteral("管理者の認証で更新");

const QString kNotUpdated = QStringLiteral("決済設定は更新していません。");
const QString kNotSaved = QStringLiteral("決済設定を保存できませんでした。");

const QString kSalesShortcut = QStringLiteral("Tazuna.lnk");
const QString kMenuShortcut = QStringLiteral("Tazunaメニュー.lnk");

// The first field whose text the store cannot hold as typed, asked as the
// account store's writer asks it (the fields in the order it takes the
// values): a character the store's encoding lacks or would read back as
// another; or a control character, which no value may carry. A store this
// account cannot read is left to the writer to judge.
QString FieldTheStoreCannotHold(const QList<SavedField>& fields)
{
    QFile store(platform::Registry::StorePath());
    if (!store.exists() || store.open(QIODevice::ReadOnly)) {
        account_store::AccountValues values;
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = fields.value(qsizetype(i)).text.toStdString();
        const account_store::StoreUpdate update = account_store::UpdateAccountStore(
            store.isOpen() ? store.readAll().toStdString() : std::string(), values, account_store::NewTerminalKey);
        if (update.outcome == account_store::StoreUpdate::Outcome::Unstorable)
            return fields.value(qsizetype(update.field)).caption;
    }
    for (const SavedField& field : fields)
        if (account_store::HasControlCharacter(field.text.toStdString()))
            return field.caption;
    return QString();
}

} // namespace

void Tf_5_1::LoadAccountValues()
{
    platform::Registry registry;
    AccountValues values{BfApiKey->text(), BfShopId->text(), CcApiKey->text(), CcSecretKey->text(),
        AliMid->text(), AliPass->text(), AliPass2->text()};
    try {
        if (ReadAccountValues(registry, values)) {
            BfApiKey->setText(values.fa);
            BfShopId->setText(values.fi);
            CcApiKey->setText(values.ca);
            CcSecretKey->setText(values.cs);
            AliMid->setText(values.am);
            AliPass->setText(values.ap);
            AliPass2->setText(values.ac);
        }
    } catch (const platform::RegistryError& e) {
        // A value of another type was put there by hand; the edits keep what
        // they held, and a save writes proper texts again.
        qWarning("%s", e.what());
    }

    // The till's account reads the values anyway (through the store's
    // group); writing them is what takes an administrator.
    const bool administrator = isAdministrator_ && isAdministrator_();
    bitcoinNotice->setText(administrator ? kAdministratorNotice : kAuthenticationNotice);
    Button6->setText(administrator ? kUpdateCaption : kAuthenticatedUpdateCaption);
}

void Tf_5_1::Button6Click()
{
    if (accountWriter_ && accountWriter_->IsRunning())
        return;
    // Nothing of the update is written unless the store holds every value.
    const QString unstorable = FieldTheStoreCannotHold({FieldOf(BfApiKey), FieldOf(BfShopId), FieldOf(CcApiKey),
        FieldOf(CcSecretKey), FieldOf(AliMid), FieldOf(AliPass), FieldOf(AliPass2)});
    if (!unstorable.isEmpty()) {
        ShowPopupMessage(CannotBeSavedMessage(unstorable, kNotUpdated));
        return;
    }
    // Coinvane.ini is the till's own file in its program folder.
    if (!EnsureCoinvaneIni(program_.ProgramFolder())) {
        ShowPopupMessage(QStringLiteral("%1を保存できませんでした。%2").arg(kCoinvaneIniFile, kNotUpdated));
        return;
    }

    const AccountValues values{BfApiKey->text(), BfShopId->text(), CcApiKey->text(), CcSecretKey->text(),
        AliMid->text(), AliPass->text(), AliPass2->text()};
    if (!(isAdministrator_ && isAdministrator_())) {
        WriteThroughAccountWriter(values);
        return;
    }
    platform::Registry registry;
    try {
        WriteAccountValues(registry, values);
    } catch (const platform::RegistryError& e) {
        qWarning("%s", e.what()); // names the value and the store, never a value
        ShowPopupMessage(kNotSaved + QStringLiteral("\nUACを無効にするか、管理者権限で実行してください。"));
        return;
    }
    ShowPopupMessage(QStringLiteral("決済設定を更新しました。"));
}

void Tf_5_1::WriteThroughAccountWriter(const AccountValues& values)
{
    if (!accountWriter_) {
        accountWriter_ = new AccountStoreWriter(this);
        connect(accountWriter_, &AccountStoreWriter::Finished, this, &Tf_5_1::AccountWriterFinished);
    }
    const QString cannot = QStringLiteral("決済設定を更新できません。\n");
    switch (accountWriter_->Write(values)) {
    case AccountStoreWriter::Start::Started:
        // One update at a time; the button comes back when the writer ends.
        Button6->setEnabled(false);
        return;
    case AccountStoreWriter::Start::NoLauncher:
        ShowPopupMessage(cannot + QStringLiteral("pkexecがインストールされていません。"));
        return;
    case AccountStoreWriter::Start::NoPolicy:
        ShowPopupMessage(cannot + QStringLiteral("決済設定の認証ポリシー(jp.morvane.tazunadeck.policy)がインストールされていません。"));
        return;
    case AccountStoreWriter::Start::NoProgram:
        ShowPopupMessage(cannot + QStringLiteral("決済設定の書き込みプログラム(%1)がインストールされていません。")
                                      .arg(AccountStoreWriter::ProgramPath()));
        return;
    case AccountStoreWriter::Start::NotStarted:
        ShowPopupMessage(cannot + QStringLiteral("pkexecを起動できませんでした。"));
        return;
    }
}

void Tf_5_1::AccountWriterFinished(AccountStoreWriter::Outcome outcome, const QString& reason)
{
    Button6->setEnabled(true);
    switch (outcome) {
    case AccountStoreWriter::Outcome::Written:
        // The panel shows what the store now holds.
        LoadAccountValues();
        ShowPopupMessage(QStringLiteral("決済設定を更新しました。"));
        return;
    case AccountStoreWriter::Outcome::Declined:
        return; // the administrator said no; nothing was written
    case AccountStoreWriter::Outcome::Refused:
        ShowPopupMessage(kNotSaved + QLatin1Char('\n') + reason);
        return;
    }
}

bool Tf_5_1::RemoveStartupEntries()
{
    bool removed = platform::StartupShortcuts::RemoveShortcut(platform::StartupShortcuts::EntryPath(kSalesShortcut));
    removed &= platform::StartupShortcuts::RemoveShortcut(platform::StartupShortcuts::EntryPath(kMenuShortcut));
    return removed;
}

void Tf_5_1::SetStartupEntry(const QString& shortcutName, const QString& targetFile, const QString& doneMessage)
{
    const bool removed = RemoveStartupEntries();
    platform::Registry registry;
    // Both entries point into the sales program's install folder, the menu's
    // too: that is where the shop's installer puts the menu for start-up.
    const QString target = platform::Shell::ProgramPath(QDir(GetSalesInstallDir(registry)).filePath(targetFile));
    const bool created = platform::StartupShortcuts::CreateShortcut(
        target, platform::StartupShortcuts::EntryPath(shortcutName), QString(), QString());
    if (removed && created)
        ShowPopupMessage(doneMessage);
    else
        ShowPopupMessage(QStringLiteral("自動起動の設定を保存できませんでした。"));
}

void Tf_5_1::Button1Click()
{
    SetStartupEntry(kSalesShortcut, QStringLiteral("Tazuna.exe"), QStringLiteral("Tazunaを自動起動するよう設定しました。"));
}

void Tf_5_1::Button3Click()
{
    SetStartupEntry(kMenuShortcut, QStringLiteral("Tazunadeck.exe"),
        QStringLiteral("Tazunaメニューを自動起動するよう設定しました。"));
}

void Tf_5_1::Button2Click()
{
    if (RemoveStartupEntries())
        ShowPopupMessage(QStringLiteral("自動起動の設定を解除しました。"));
    else
        ShowPopupMessage(QStringLiteral("自動起動の設定を解除できませんでした。"));
}
