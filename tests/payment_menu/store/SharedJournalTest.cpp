// Several menus on one program folder (two accounts, or two sessions of
// one), each a process of its own, sharing the settlement journal: nothing
// one of them adds is lost, and each journalled payment becomes one row.
#include "fixtures/ProgramFolderFixture.h"
#include "store/Td_settlement.h"

#include "Unprivileged.h"

#include <QDir>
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
    std::unique_ptr<QProcess> StartOtherMenu(const QStringList& arguments, std::optional<uid_t> account = {},
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        auto menu = std::make_unique<QProcess>();
        menu->setProcessEnvironment(environment);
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

    // The program folder shared by the group kSharedGroup, as the README
    // asks of a folder several accounts use: new files take the folder's
    // group. The umask stays the usual one, which keeps the group from
    // writing what an account makes: the menus must see to that themselves.
    void ShareFolderWithGroup()
    {
        ASSERT_EQ(::chown(QFile::encodeName(folder_).constData(), 0, kSharedGroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder_).constData(), 02770), 0);
        oldUmask_ = ::umask(022);
    }

    // Whether the group the folder is shared by may write the file at `path`.
    static bool GroupMayWrite(const QString& path)
    {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 && info.st_gid == kSharedGroup
            && (info.st_mode & S_IWGRP);
    }

    // What writers of the journal left beside it.
    QStringList LeftoverTemporaries() const
    {
        return QDir(folder_).entryList({QStringLiteral(".settlement.refunds.tmp*")},
            QDir::Files | QDir::Hidden | QDir::System);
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
// through a group under the usual umask (022): whichever account made the
// history file, the journal or its lock, the other writes them, and a journal
// one account replaced keeps the folder's group and the group's access.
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
        const QString journal = Td_settlement(folder_).JournalPaths()[0];
        QFile::remove(journal);
        if (c.twoAccounts) {
            const std::optional<TillAccount> till = FindTillAccount();
            if (::geteuid() != 0)
                GTEST_SKIP() << "two accounts not tried: starting menus as two accounts needs root";
            if (!till)
                GTEST_SKIP() << "two accounts not tried: this machine has no second account to play a till's";
            ASSERT_NO_FATAL_FAILURE(ShareFolderWithGroup());
            first = till->uid;
            second = 65534; // nobody
            // The first account's menu makes the history file, as at its start.
            QFile::remove(File("settlement.db"));
            QFile::remove(journal + QStringLiteral(".lock"));
            ExpectEndedWell(*StartOtherMenu({QStringLiteral("apply")}, first));
        }
        const auto a = StartOtherMenu({QStringLiteral("add"), QStringLiteral("a"), QString::number(kPayments)}, first);
        const auto b = StartOtherMenu({QStringLiteral("add"), QStringLiteral("b"), QString::number(kPayments)}, second);
        ExpectEndedWell(*a);
        ExpectEndedWell(*b);

        EXPECT_EQ(Differences(StaffInJournal(), Staff(QStringLiteral("a")) + Staff(QStringLiteral("b"))), "");
        EXPECT_FALSE(QFile::exists(Td_settlement(folder_).JournalPaths()[1])) << "all went beside the history";
        if (!c.twoAccounts)
            continue;
        for (const QString& path : {File("settlement.db"), journal, journal + QStringLiteral(".lock")})
            EXPECT_TRUE(GroupMayWrite(path)) << path.toStdString();
        // The second account writes what both journalled into the first
        // account's history file.
        ExpectEndedWell(*StartOtherMenu({QStringLiteral("apply")}, second));
        EXPECT_EQ(Differences(StaffOfRows(), Staff(QStringLiteral("a")) + Staff(QStringLiteral("b"))), "");
        EXPECT_TRUE(StaffInJournal().isEmpty());
    }
}

// A menu killed while it writes the journal (before the new file is synced,
// or just before it takes the journal's place) leaves no copy of the journal
// beside it for good: none at all, or one that the next menu writing the
// journal removes, without losing what the journal holds.
TEST_F(SharedJournalTest, MenuKilledWhileWritingTheJournalLeavesNoTemporaryFile)
{
    struct Case {
        const char* killedAt;
        bool noneAtOnce;
    };
    const Case cases[] = {{"sync", true}, {"rename", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.killedAt);
        QFile::remove(Td_settlement(folder_).JournalPaths()[0]);
        ExpectEndedWell(*StartOtherMenu({QStringLiteral("add"), QStringLiteral("kept"), QStringLiteral("2")}));
        QProcessEnvironment probed = QProcessEnvironment::systemEnvironment();
        probed.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FILE_CALL_PROBE));
        probed.insert(QStringLiteral("FILE_CALL_PROBE_KILL_AT"), QString::fromLatin1(c.killedAt));
        const auto killed = StartOtherMenu({QStringLiteral("add"), QStringLiteral("lost"), QStringLiteral("1")}, {}, probed);
        ASSERT_TRUE(killed->waitForFinished(60000));
        ASSERT_EQ(killed->exitStatus(), QProcess::CrashExit) << killed->readAll().toStdString();
        if (c.noneAtOnce) {
            EXPECT_EQ(LeftoverTemporaries(), QStringList());
        }

        ExpectEndedWell(*StartOtherMenu({QStringLiteral("add"), QStringLiteral("next"), QStringLiteral("1")}));
        EXPECT_EQ(LeftoverTemporaries(), QStringList());
        EXPECT_EQ(Differences(StaffInJournal(), Staff(QStringLiteral("kept"), 2) + Staff(QStringLiteral("next"), 1)), "");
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
