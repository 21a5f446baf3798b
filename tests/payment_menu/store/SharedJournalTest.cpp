// Several menus on one program folder (two accounts, or two sessions of
// one), each a process of its own, sharing the settlement journal: nothing
// one of them adds is lost, and each journalled payment becomes one row.
#include "fixtures/ProgramFolderFixture.h"
#include "store/Td_settlement.h"

#include "Unprivileged.h"

#include <QMap>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kPayments = 300;
constexpr int kApplyingMenus = 3;
constexpr int kApplyingRounds = 3;
// A group no account of the machine needs to be in: root gives it to both.
constexpr gid_t kSharedGroup = 4242;

class SharedJournalTest : public ProgramFolderFixture {
protected:
    void SetUp() override
    {
        ProgramFolderFixture::SetUp();
        Td_settlement store(folder_);
        store.EnsureSchema();
    }

    // A menu of its own on the program folder; with `account`, run as that
    // account (from root, through setpriv) in the group the folder is shared by.
    std::unique_ptr<QProcess> StartOtherMenu(const QStringList& arguments, std::optional<uid_t> account = {})
    {
        auto menu = std::make_unique<QProcess>();
        menu->setProcessChannelMode(QProcess::MergedChannels);
        QString program = QStringLiteral(SETTLEMENT_JOURNAL_DRIVER);
        QStringList all = QStringList{folder_} + arguments;
        if (account) {
            all = QStringList{QStringLiteral("--reuid=%1").arg(*account), QStringLiteral("--regid=%1").arg(kSharedGroup),
                      QStringLiteral("--clear-groups"), QStringLiteral("--"), program}
                + all;
            program = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        }
        menu->start(program, all);
        EXPECT_TRUE(menu->waitForStarted()) << menu->errorString().toStdString();
        return menu;
    }

    // The program folder shared by the group kSharedGroup, as two accounts
    // running the menu on one folder have it: new files take the folder's
    // group and, with the umask such a till has, the group may write them.
    void ShareFolderWithGroup()
    {
        ASSERT_EQ(::chown(QFile::encodeName(folder_).constData(), 0, kSharedGroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder_).constData(), 02770), 0);
        oldUmask_ = ::umask(002);
    }

    void TearDown() override
    {
        if (oldUmask_)
            ::umask(*oldUmask_);
        ProgramFolderFixture::TearDown();
    }

    std::optional<mode_t> oldUmask_;

    static void ExpectEndedWell(QProcess& menu)
    {
        ASSERT_TRUE(menu.waitForFinished(120000)) << "still running";
        EXPECT_EQ(menu.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(menu.exitCode(), 0) << menu.readAll().toStdString();
    }

    // The staff names the driver gives the payments it journals under `tag`.
    static QStringList Staff(const QString& tag, int count = kPayments)
    {
        QStringList names;
        for (int n = 0; n < count; ++n)
            names << tag + u'-' + QString::number(n);
        return names;
    }

    // What `found` holds more than once or lacks of `expected`; empty when
    // each expected name is there exactly once and nothing else is.
    static std::string Differences(const QStringList& found, const QStringList& expected)
    {
        QMap<QString, int> count;
        for (const QString& name : expected)
            count[name] -= 1;
        for (const QString& name : found)
            count[name] += 1;
        QStringList twice, missing, unexpected;
        for (auto it = count.cbegin(); it != count.cend(); ++it) {
            if (it.value() < 0)
                missing << it.key();
            else if (it.value() > 0 && expected.contains(it.key()))
                twice << it.key();
            else if (it.value() > 0)
                unexpected << it.key();
        }
        QString text;
        if (!twice.isEmpty())
            text += QStringLiteral("more than once: ") + twice.join(u' ') + u'\n';
        if (!missing.isEmpty())
            text += QStringLiteral("missing: ") + missing.join(u' ') + u'\n';
        if (!unexpected.isEmpty())
            text += QStringLiteral("not expected: ") + unexpected.join(u' ') + u'\n';
        return text.toStdString();
    }

    QStringList StaffOfRows()
    {
        Td_settlement store(folder_);
        QStringList names;
        for (const StoredSettlement& stored : store.SelectHistory(0, QString()))
            names << stored.row.staff;
        return names;
    }

    QStringList StaffInJournal()
    {
        Td_settlement store(folder_);
        SettlementJournal journal(store.JournalPaths()[0], store.JournalPaths()[1]);
        journal.Load();
        QStringList names;
        for (const SettlementJournal::Held& held : journal.Entries())
            names << held.entry.row.staff;
        return names;
    }
};

} // namespace

// Two menus of one account, and menus of two accounts sharing the folder
// through a group.
TEST_F(SharedJournalTest, PaymentsJournalledByTwoMenusAtOnceAreAllKept)
{
    struct Case {
        const char* what;
        bool twoAccounts;
    };
    const Case cases[] = {{"one account", false}, {"two accounts", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<uid_t> first, second;
        if (c.twoAccounts) {
            const std::optional<TillAccount> till = FindTillAccount();
            if (::geteuid() != 0 || !till) {
                std::printf("two accounts not tried: that needs root and a second account\n");
                continue;
            }
            ASSERT_NO_FATAL_FAILURE(ShareFolderWithGroup());
            first = till->uid;
            second = 65534; // nobody
        }
        QFile::remove(Td_settlement(folder_).JournalPaths()[0]);
        const auto a = StartOtherMenu({QStringLiteral("add"), QStringLiteral("a"), QString::number(kPayments)}, first);
        const auto b = StartOtherMenu({QStringLiteral("add"), QStringLiteral("b"), QString::number(kPayments)}, second);
        ExpectEndedWell(*a);
        ExpectEndedWell(*b);

        EXPECT_EQ(Differences(StaffInJournal(), Staff(QStringLiteral("a")) + Staff(QStringLiteral("b"))), "");
        EXPECT_FALSE(QFile::exists(Td_settlement(folder_).JournalPaths()[1])) << "all went beside the history";
    }
}

// One menu writes the journal into the history again and again while the
// other keeps adding to it: what it removes is only what it wrote.
TEST_F(SharedJournalTest, JournalWrittenWhileAnotherMenuAddsLosesNothing)
{
    const QString stop = File("stop");
    const auto applying = StartOtherMenu({QStringLiteral("apply-until"), stop});
    const auto adding = StartOtherMenu({QStringLiteral("add"), QStringLiteral("a"), QString::number(kPayments)});
    ExpectEndedWell(*adding);
    WriteFile("stop", QByteArray());
    ExpectEndedWell(*applying);

    // Whatever the applying menu had not reached yet, the next start writes.
    Td_settlement(folder_).ApplyJournal();
    EXPECT_EQ(Differences(StaffOfRows(), Staff(QStringLiteral("a"))), "");
    EXPECT_TRUE(StaffInJournal().isEmpty());
}

// Menus starting together on one journal of payments all write it: each
// payment becomes exactly one row. A few rounds, since menus that meet on
// the same payment at the same moment are what is tried.
TEST_F(SharedJournalTest, JournalWrittenByMenusAtOnceAddsEachPaymentOnce)
{
    QStringList expected;
    for (int round = 0; round < kApplyingRounds; ++round) {
        SCOPED_TRACE(round);
        const QString tag = QStringLiteral("r") + QString::number(round);
        const auto journalling = StartOtherMenu({QStringLiteral("add"), tag, QString::number(kPayments / kApplyingRounds)});
        ExpectEndedWell(*journalling);
        expected += Staff(tag, kPayments / kApplyingRounds);

        const QString go = File("go");
        QFile::remove(go);
        std::vector<std::unique_ptr<QProcess>> menus;
        for (int i = 0; i < kApplyingMenus; ++i)
            menus.push_back(StartOtherMenu({QStringLiteral("apply-when"), go}));
        for (const auto& menu : menus)
            ASSERT_TRUE(menu->waitForReadyRead(60000) && menu->readLine() == "ready\n");
        WriteFile("go", QByteArray());
        for (const auto& menu : menus)
            ExpectEndedWell(*menu);

        EXPECT_EQ(Differences(StaffOfRows(), expected), "");
        EXPECT_TRUE(StaffInJournal().isEmpty());
    }
}
