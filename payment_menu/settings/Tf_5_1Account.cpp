// The machine-wide side of the settings screen: the account values in the
// registry store, the elevated restart, and the start-up entries.
#include "settings/Tf_5_1.h"

#include "app/MenuProgram.h"
#include "menu/Tf_0.h"
#include "settings/AccountValues.h"
#include "settings/CoinvaneIni.h"
#include "settings/SalesInstallDir.h"
#include "settings/SavableFields.h"

#include "platform/Registry.h"
#include "platform/RegistryStoreEncoding.h"
#include "platform/Shell.h"
#include "platform/StartupShortcuts.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kAdministratorNotice = QStringLiteral("※管理者権限で実行中です。");
const QString kElevationNotice = QStringLiteral(
    "※決済設定を更新するには管理者権限でのアプリ起動が必要です。\n"
    "「管理者権限でメニューを再起動」ボタンを押下するとユーザアカウント制御ダイアログが立ち上がります。\n"
    "「はい」選択でメニューが管理者権限で再起動します。");
const QString kUpdateCaption = QStringLiteral("更新");
const QString kRestartCaption = QStringLiteral("管理者権限でメニューを再起動");

const QString kSalesShortcut = QStringLiteral("Tazuna.lnk");
const QString kMenuShortcut = QStringLiteral("Tazunaメニュー.lnk");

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

    const bool administrator = isAdministrator_ && isAdministrator_();
    bitcoinNotice->setText(administrator ? kAdministratorNotice : kElevationNotice);
    Button6->setText(administrator ? kUpdateCaption : kRestartCaption);
    for (QLineEdit* edit : {BfApiKey, BfShopId, CcApiKey, CcSecretKey, AliMid, AliPass, AliPass2})
        edit->setEnabled(administrator);
}

void Tf_5_1::Button6Click()
{
    if (!(isAdministrator_ && isAdministrator_())) {
        // The copy started with the rights waits for this one to end; it
        // is told where this copy's single-instance lock lies and nothing else.
        QStringList arguments{kElevatedArgument};
        if (!program_.instanceFolder.isEmpty())
            arguments << QStringLiteral("--instance-folder=") + program_.instanceFolder;
        program_.f_0->close();
        close();
        if (restartElevated_ && !restartElevated_(program_.FilePath(QStringLiteral("Tazunadeck.exe")), arguments))
            qWarning("the elevated restart could not be started");
        return;
    }
    // Nothing of the update is written unless the store holds every value.
    const QString unstorable = FieldThatCannotBeSaved({FieldOf(BfApiKey), FieldOf(BfShopId), FieldOf(CcApiKey),
        FieldOf(CcSecretKey), FieldOf(AliMid), FieldOf(AliPass), FieldOf(AliPass2)},
        platform::RegistryStoreEncoding(platform::Registry::StorePath()));
    if (!unstorable.isEmpty()) {
        ShowPopupMessage(CannotBeSavedMessage(unstorable, QStringLiteral("決済設定は更新していません。")));
        return;
    }

    if (!EnsureCoinvaneIni(program_.ProgramFolder())) {
        ShowPopupMessage(QStringLiteral("%1を保存できませんでした。決済設定は更新していません。").arg(kCoinvaneIniFile));
        return;
    }

    const QString store = platform::Registry::StorePath();
    platform::Registry registry(store);
    const AccountValues values{BfApiKey->text(), BfShopId->text(), CcApiKey->text(), CcSecretKey->text(),
        AliMid->text(), AliPass->text(), AliPass2->text()};
    bool written = true;
    try {
        WriteAccountValues(registry, values);
    } catch (const platform::RegistryError& e) {
        qWarning("%s", e.what()); // names the value and the store, never a value
        written = false;
    }
    // Secrets live in the store: whoever made it, only its owner reads it.
    if (QFile::exists(store) && !KeepStorePrivate(store))
        qWarning("the registry store's permissions could not be narrowed");
    if (written)
        ShowPopupMessage(QStringLiteral("決済設定を更新しました。"));
    else
        ShowPopupMessage(QStringLiteral("決済設定を保存できませんでした。\nUACを無効にするか、管理者権限で実行してください。"));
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
