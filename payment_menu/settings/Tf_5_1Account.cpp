// The machine-wide side of the settings screen: the account values in the
// registry store, the elevated restart, and the start-up entries.
#include "settings/Tf_5_1.h"

#include "app/MenuProgram.h"
#include "menu/Tf_0.h"
#include "settings/AccountValues.h"
#include "settings/CoinvaneIni.h"
#include "settings/SalesInstallDir.h"
#include "settings/SavableFields.h"

#include "platform/Elevation.h"
#include "platform/Registry.h"
#include "platform/RegistryStoreEncoding.h"
#include "platform/Shell.h"
#include "platform/StartupShortcuts.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>

namespace {

const QString kAdministratorNotice = QStringLiteral("※管理者権限で実行中です。");
const QString kElevationNotice = QStringLiteral(
    "※決済設定を更新するには管理者権限でのアプリ起動が必要です。\n"
    "「管理者権限でメニューを再起動」ボタンを押下するとユーザアカウント制御ダイアログが立ち上がります。\n"
    "「はい」選択でメニューが管理者権限で再起動します。");
const QString kUpdateCaption = QStringLiteral("更新");
const QString kRestartCaption = QStringLiteral("管理者権限でメニューを再起動");

const QString kNoLauncherMessage = QStringLiteral("管理者権限でメニューを再起動できません。\npkexecがインストールされていません。");
const QString kNoPolicyMessage = QStringLiteral(
    "管理者権限でメニューを再起動できません。\nメニューの認証ポリシー(jp.morvane.tazunadeck.policy)がインストールされていません。");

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
        RestartElevated();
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

    const auto requester = platform::Elevation::ElevatedRequester();
    if (platform::Elevation::IsElevatedCopy() && !requester) {
        // Whose files these would be is unknown: root writes nothing for them.
        qWarning("the user who asked for the elevated copy is unknown");
        ShowPopupMessage(QStringLiteral("決済設定を保存できませんでした。\nUACを無効にするか、管理者権限で実行してください。"));
        return;
    }
    // Coinvane.ini lies in the program folder, which the till's account
    // writes: the elevated copy writes it as that account, so the file stays
    // theirs and no link they put there leads root anywhere.
    const auto ensureCoinvaneIni = [this] { return EnsureCoinvaneIni(program_.ProgramFolder()); };
    if (!(requester ? platform::Elevation::RunAsRequester(*requester, ensureCoinvaneIni) : ensureCoinvaneIni())) {
        ShowPopupMessage(QStringLiteral("%1を保存できませんでした。決済設定は更新していません。").arg(kCoinvaneIniFile));
        return;
    }

    const QString store = platform::Registry::StorePath();
    platform::Registry registry(store);
    // The payment library reads the store as the till's account: through its
    // group, never with the right to change it.
    if (requester)
        registry.SetNewStoreGroup(requester->gid);
    const AccountValues values{BfApiKey->text(), BfShopId->text(), CcApiKey->text(), CcSecretKey->text(),
        AliMid->text(), AliPass->text(), AliPass2->text()};
    bool written = true;
    try {
        WriteAccountValues(registry, values);
    } catch (const platform::RegistryError& e) {
        qWarning("%s", e.what()); // names the value and the store, never a value
        written = false;
    }
    if (requester && written && !KeepStoreFromRequester(store, *requester)) {
        qWarning("the registry store could not be kept from the till's account");
        written = false;
    }
    if (written)
        ShowPopupMessage(QStringLiteral("決済設定を更新しました。"));
    else
        ShowPopupMessage(QStringLiteral("決済設定を保存できませんでした。\nUACを無効にするか、管理者権限で実行してください。"));
}

void Tf_5_1::RestartElevated()
{
    const QString program = program_.FilePath(QStringLiteral("Tazunadeck.exe"));
    switch (platform::Elevation::CheckRestart(program)) {
    case platform::Elevation::RestartCheck::NoLauncher:
        ShowPopupMessage(kNoLauncherMessage);
        return;
    case platform::Elevation::RestartCheck::NoPolicy:
        ShowPopupMessage(kNoPolicyMessage);
        return;
    case platform::Elevation::RestartCheck::Ready:
        break;
    }
    // pkexec must stay this process's child: it refuses a caller whose
    // parent has gone and ends its child when its parent dies. This copy
    // keeps the single-instance name, hidden, until pkexec has ended.
    QProcess* elevated = platform::Elevation::StartElevated(program, {kElevatedArgument}, this);
    if (!elevated) {
        ShowPopupMessage(QStringLiteral("管理者権限でメニューを再起動できませんでした。"));
        return;
    }
    connect(elevated, &QProcess::finished, this, [this, elevated] {
        elevated->deleteLater();
        ElevatedRestartEnded();
    });
    CloseTouchKeyboard();
    hide();
    program_.f_0->hide();
}

void Tf_5_1::ElevatedRestartEnded()
{
    // Declined or done, the menu comes back with the screen reloaded: the
    // account values as the elevated copy left them.
    program_.f_0->show();
    show();
    raise();
    activateWindow();
    TabControl1->setCurrentWidget(AccountTab());
}

void Tf_5_1::ServeAccountSession()
{
    accountSession_ = true;
    // A program named in the till's settings file, or a library from the
    // program folder, is never started by root.
    openTouchKeyboard_ = nullptr;
    Button9->hide();
    QWidget* account = AccountTab();
    for (int i = 0; i < TabControl1->count(); ++i)
        TabControl1->setTabVisible(i, TabControl1->widget(i) == account);
    show();
    TabControl1->setCurrentWidget(account);
    raise();
    activateWindow();
}

void Tf_5_1::EndAccountSession()
{
    close();
    emit AccountSessionEnded();
}

QWidget* Tf_5_1::AccountTab() const
{
    return TabControl1->findChild<QWidget*>(QStringLiteral("TabItemAccount"));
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
