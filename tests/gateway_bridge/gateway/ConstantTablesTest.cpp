/*
 * Tests pin down the constant tables the gateway bridge reads: the error-code table and its
 * lookup, the shared advice sentences, and the wallet table with its colour decoding.
 * FindErrorCode and AdviceForErrorCode must match a code exactly and fall back to row zero, whose
 * advice index is 3. The counts, indices and values expected here are the tables' contents, so any
 * edit to a table must be mirrored in these expectations.
 */
#include "gateway/ErrorCodes.h"
#include "gateway/GatewayTexts.h"
#include "wallets/WalletTable.h"

#include <QGuiApplication>
#include <QPalette>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

namespace {

// Copies a table's QStringView into an owning QString so it can go into a QSet, be compared with
// string literals and be printed in gtest messages.
QString S(QStringView view) { return view.toString(); }

TEST(ErrorCodeTable, EveryCodeOnceWithTheFallbackFirst)
{
    EXPECT_EQ(S(ErrorCodeTable[0].code), "CODE_NOTFOUND");
    EXPECT_EQ(ErrorCodeTable[0].adviceIndex, 3);

    QSet<QString> seen;
    // Counts the rows for each advice index. The ASSERTs stop the test on an index outside 0..8
    // before it is used to index this array.
    std::array<int, 9> perAdvice{};
    for (const ErrorCodeEntry& entry : ErrorCodeTable) {
        EXPECT_FALSE(seen.contains(S(entry.code))) << S(entry.code).toStdString();
        seen.insert(S(entry.code));
        ASSERT_GE(entry.adviceIndex, 0);
        ASSERT_LT(entry.adviceIndex, 9);
        ++perAdvice[entry.adviceIndex];
    }
    // The counts sum to 122, the number of rows. The 37 under index 3 includes the fallback row
    // itself.
    EXPECT_EQ(perAdvice, (std::array<int, 9>{12, 5, 3, 37, 2, 3, 40, 1, 19}));
    // The runs are four-digit numbers; the gaps in them are deliberate.
    for (const char* code : {"EGWINP0004", "EGWINP0008", "EGWINP0010", "EGWINP0021", "EGWFMT0013",
                             "EGWLNG0012", "EGWCRD0004", "EGWCRD0019"})
        EXPECT_TRUE(seen.contains(code)) << code;
    // These codes fall in the gaps of the runs or just past their ends, so they must not be
    // resolved to run 6's advice.
    for (const char* code : {"EGWINP0009", "EGWCRD0003", "ERTM0015", "EGWINP0022"})
        EXPECT_NE(FindErrorCode(QString::fromLatin1(code)).adviceIndex, 6) << code;
}

TEST(ErrorCodeTable, LookupIsExactWithRowZeroAsFallback)
{
    // The fallback text: the unknown-error sentence, a newline and the contact sentence.
    const QString unknownAdvice = S(UnknownErrorText) + "\n" + S(ContactText);
    // "egwvld0011" and "EGWVLD0011 " fall back to 3, which shows the lookup neither folds case nor
    // trims blanks.
    const struct {
        const char* code;
        int advice;
    } cases[] = {
        {"", 3},           {"EGWCRD0003", 3}, {"ERTM0015", 3},   {"EGWVLD0011", 7},
        {"egwvld0011", 3}, {"EGWVLD0011 ", 3}, {"ERTM0017", 6},  {"EGWINP0021", 6},
        {"EGWINP0009", 2}, {"EGWCRD0019", 8}, {"ERTM0001", 0},   {"EGWPAY0002", 4},
        {"EGWRQT0003", 5}, {"EGWCON0001", 1}, {"CODE_NOTFOUND", 3},
    };
    for (const auto& c : cases) {
        const QString code = QString::fromLatin1(c.code);
        EXPECT_EQ(FindErrorCode(code).adviceIndex, c.advice) << c.code;
        EXPECT_EQ(S(AdviceForErrorCode(code)), S(AdviceTexts[c.advice])) << c.code;
    }
    // The empty code and a code in a gap both get the fallback text directly.
    EXPECT_EQ(S(AdviceForErrorCode(u"")), unknownAdvice);
    EXPECT_EQ(S(AdviceForErrorCode(u"EGWCRD0003")), unknownAdvice);
}

TEST(GatewayTexts, AdviceTextsReuseTheSharedSentences)
{
    const QString contact = S(ContactText);
    EXPECT_EQ(contact, QStringLiteral("繰り返し表示される場合はMorvaneに連絡してください。"));
    EXPECT_EQ(S(AdviceTexts[3]), S(UnknownErrorText) + "\n" + contact);
    EXPECT_EQ(S(AdviceTexts[4]), S(UnknownErrorText));
    // Advice texts 0, 2, 5 and 6 end with the contact sentence on its own line. Texts 1, 7 and 8
    // never include it.
    for (int i : {0, 2, 5, 6})
        EXPECT_TRUE(S(AdviceTexts[i]).endsWith("\n" + contact)) << i;
    for (int i : {1, 7, 8})
        EXPECT_FALSE(S(AdviceTexts[i]).contains(contact)) << i;
}

TEST(WalletTable, EnabledRowsAndTheirPaymentKinds)
{
    QList<int> enabled;
    QList<int> payKinds;
    for (int i = 0; i < WalletCount; ++i) {
        if (!WalletTable[i].enabled)
            continue;
        enabled << i;
        // The generic wallet is enabled but left out of the kinds, so there are nine enabled rows
        // and eight kinds.
        if (i != GenericWalletIndex)
            payKinds << WalletTable[i].payKind;
    }
    EXPECT_EQ(enabled, (QList<int>{0, 1, 2, 3, 4, 5, 6, 15, 19}));
    EXPECT_EQ(payKinds, (QList<int>{7, 11, 4, 13, 15, 17, 19, 51}));
}

TEST(WalletTable, RowsAreCompleteAndDistinct)
{
    QSet<QString> codes;
    QSet<int> kinds;
    for (const WalletInfo& w : WalletTable) {
        EXPECT_FALSE(w.displayName.isEmpty());
        EXPECT_FALSE(codes.contains(S(w.walletCode))) << S(w.walletCode).toStdString();
        codes.insert(S(w.walletCode));
        EXPECT_FALSE(kinds.contains(w.payKind));
        kinds.insert(w.payKind);
        // Every row's demo kind is its live kind plus one, for example 7 and 8.
        EXPECT_EQ(w.demoPayKind, w.payKind + 1);
        EXPECT_FALSE(w.partialPay);
        EXPECT_EQ(w.formColor, 0xFF00000Fu);
        EXPECT_EQ(w.panelColor, 0x00A4A0A0u);
        // Only rows 15 and 17 have no QR image.
        EXPECT_EQ(w.qrImage.isEmpty(), &w == &WalletTable[15] || &w == &WalletTable[17]);
    }
    // The name uses U+2019, a right single quotation mark, not an ASCII apostrophe.
    EXPECT_EQ(S(WalletTable[16].displayName), QString::fromUtf16(u"Touch\u2019n GO"));
    EXPECT_EQ(S(WalletTable[20].walletCode), "Bank Pay");
    EXPECT_EQ(WalletTable[0].serviceIds, (std::array<int32_t, 3>{14, 20, 0}));
    EXPECT_EQ(WalletTable[19].serviceIds, (std::array<int32_t, 3>{73, 74, 0}));
}

TEST(WalletTable, ColoursDecodeToQColor)
{
    // With red in the low byte, 0x00A4A0A0 decodes to red 0xA0 (160), green 0xA0 (160) and blue
    // 0xA4 (164).
    EXPECT_EQ(ToQColor(WalletTable[0].panelColor), QColor(160, 160, 164));
    EXPECT_EQ(ToQColor(0x000000FFu), QColor(255, 0, 0));  // red sits in the low byte
    // 0xFF00000F is not read as RGB. It decodes to the application palette's button colour.
    EXPECT_EQ(ToQColor(WalletTable[0].formColor), QGuiApplication::palette().color(QPalette::Button));
}

} // namespace
