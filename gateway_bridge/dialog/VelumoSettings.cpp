// The payment dialog's settings: log file and start banner, Alverra.ini,
// Viewmira.ini, the local server's port and the account values.
#include "dialog/Velumo.h"

#include "HostProgram.h"
#include "display/HttpServer.h"
#include "log/LogOutPut.h"
#include "dialog/VelumoVersion.h"
#include "wallets/WalletTable.h"
#include "controls/BlinkLabel.h"
#include "controls/plButton.h"
#include "platform/FolderGroupAccess.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/Version.h"

#include <QDir>
#include <QTimer>

#include <cstdint>

namespace {

const QString kSection = QStringLiteral("Alipay");
const QString kDefaultNoCoordinationCode = QStringLiteral("QUILVARSTEDOX");
constexpr int kDefaultLocalServerPort = 52003;

// This library's own file version is the one stamped into it at build time;
// reading it back from the file (tens of MiB with debugging information) on
// every dialog would cost more than the rest of the settings together.
QString OwnFileVersion()
{
    return QString::fromLatin1(VelumoVersionString());
}

} // namespace

QString TfrmVelumo::GetVersionString(const QString& fileName, const QString& languageKey)
{
    // Our files carry one version text for every language.
    Q_UNUSED(languageKey);
    try {
        return platform::Version::FileVersion(fileName);
    } catch (...) {
        return QString();
    }
}

void TfrmVelumo::LoadSettings()
{
    CurrentDir = QDir::currentPath();
    IsPosHost = IsPosHostProgram(HostProgramPath());

    const QString logDir = CurrentDir + QStringLiteral("/LOG");
    // Several accounts of one program folder share the log: see LogFileIo.h.
    platform::MakeSharedFolder(logDir);
    Log = new LogOutPut(logDir + QStringLiteral("/Velumo.LOG"));
    if (!Log->IsOpen()) {
        ShowNotice(QStringLiteral("ログファイルが操作出来ません。\n処理を終了します。"), true, false);
        return;
    }

    const QString language = QStringLiteral("041103A4");
    WriteLog(QStringLiteral("◆◇ Velumo (") + WalletTable[WalletIndex].displayName.toString()
                 + QStringLiteral(" モード) 開始 ◇◆ ") + QStringLiteral(" Dll:")
                 + OwnFileVersion() + QStringLiteral(" Mvpos:")
                 + GetVersionString(CurrentDir + QStringLiteral("/MvTouch"), language),
             LogInfo);

    Demo = Training;

    // Read once: the dialog and its gateway steps look up some twenty values
    // in it; the Login flag written through it still reaches the disk at once.
    SettingsFile = new platform::IniFile(CurrentDir + QStringLiteral("/Alverra.ini"), platform::IniFile::Mode::ReadOnce);
    {
        const auto stopSeconds =
            static_cast<uint32_t>(SettingsFile->ReadInteger(kSection, QStringLiteral("StopDisabledInterval"), 30));
        const uint32_t stopInterval = (stopSeconds == 0 || stopSeconds > 300) ? 30 : stopSeconds;

        const int poll = SettingsFile->ReadInteger(kSection, QStringLiteral("PayCheckRequestInterval"), 1);
        PollInterval = (poll < 1 || poll > 5) ? 1 : poll;

        if (!Demo)
            Demo = SettingsFile->ReadString(kSection, QStringLiteral("DemoMode"), QStringLiteral("NO")).toUpper()
                   == QLatin1String("YES");
        if (Demo)
            BlinkLabel1->show();

        JournalTable = Training ? QStringLiteral("journal_denpyo_tr") : QStringLiteral("journal_denpyo");

        IsProduction = true;
        LoginURL = SettingsFile->ReadString(kSection, QStringLiteral("LoginURL"), QString());
        if (LoginURL.isEmpty())
            LoginURL = QStringLiteral(VELUMO_LOGIN_BASE_URL);
        else
            IsProduction = false;
        SettlementURL = SettingsFile->ReadString(kSection, QStringLiteral("SettlementURL"), QString());
        if (SettlementURL.isEmpty())
            SettlementURL = QStringLiteral(VELUMO_SETTLEMENT_BASE_URL);
        else
            IsProduction = false;

        tmr1->setInterval(int(stopInterval * 1000));

        DispConfirm = SettingsFile->ReadString(kSection, QStringLiteral("DispConfirm"), QStringLiteral("NO")).toUpper()
                      == QLatin1String("YES");

        const int demoSettlement = SettingsFile->ReadInteger(kSection, QStringLiteral("DemoSettlement"), 0);
        DemoSettlement = (demoSettlement < 0 || demoSettlement > 20) ? 0 : demoSettlement;

        NoCoordinationCode = SettingsFile->ReadString(kSection, QStringLiteral("NoCoordinationCode"),
                                                      kDefaultNoCoordinationCode)
                                 .trimmed()
                                 .toUpper();
    }

    {
        platform::IniFile viewmira(CurrentDir + QStringLiteral("/Viewmira.ini"));
        const int port = viewmira.ReadInteger(QStringLiteral("System"), QStringLiteral("SendPortAlipayDll"),
                                              kDefaultLocalServerPort);
        // A port number has 16 bits; anything beyond cannot be listened on.
        LocalServerPort = (port < kDefaultLocalServerPort || port > 65535) ? kDefaultLocalServerPort : port;
        HttpServer = new ::HttpServer(QString::number(LocalServerPort));
    }

    try {
        platform::Registry registry;
        registry.OpenKeyReadOnly(QStringLiteral("SOFTWARE\\MORVANE\\MV"));
        MerchantId = registry.ReadString(QStringLiteral("am"));
        TerminalKey = registry.ReadString(QStringLiteral("ag"));
        TerminalPassword = registry.ReadString(QStringLiteral("ap"));
        RefundPassCode = registry.ReadString(QStringLiteral("ac"));
        if (MerchantId.isEmpty() || TerminalKey.isEmpty() || TerminalPassword.isEmpty()) {
            const QString text = QStringLiteral("決済情報が登録されておりません。\n基本設定より登録してください。");
            WriteLog(text, LogInfo);
            ShowNotice(text, true, false);
            return;
        }
    } catch (const std::exception&) {
        WriteLog(QStringLiteral("レジストリ読み込みエラー"), LogError);
        return;
    }

    SettingsOk = true;
}
