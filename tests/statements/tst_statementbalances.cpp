/*
 * Checks which opening and closing balances are read from CAMT and OFX statements, and whether
 * they are found to disagree with the movements between them. Each case writes a small file to a
 * temporary folder, reads it through StatementFiles and compares the result in signed cents. The
 * CAMT cases run through one parameterised test; OFX has its own, because it states only a closing
 * balance.
 */
#include "statements/statementfiles.h"
#include "statementsamples.h"
#include "support/printers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace StatementSamples;

namespace {

// The amount is written without a sign; `cdtDbt` gives it, with DBIT for an overdraft. A day
// longer than the ten characters of "2024-03-01" carries a time and goes into DtTm instead of Dt.
QByteArray camtBalance(const char *code, const char *amount, const char *cdtDbt, const char *day)
{
    return QByteArray("<Bal><Tp><CdOrPrtry><Cd>") + code +
           "</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">" + amount + "</Amt><CdtDbtInd>" + cdtDbt +
           "</CdtDbtInd><Dt><" + (QByteArray(day).size() > 10 ? "DtTm" : "Dt") + ">" + day + "</" +
           (QByteArray(day).size() > 10 ? "DtTm" : "Dt") + "></Dt></Bal>";
}

// A statement of `account` with its balances before its entries, as banks write it.
QByteArray camtWithBalances(const char *account, const QByteArray &balances,
                            const QByteArray &entries)
{
    return QByteArray("<Stmt><Id>S</Id><Acct><Id><IBAN>") + account + "</IBAN></Id></Acct>" +
           balances + entries + "</Stmt>";
}

const char *const kIban = "IT60X0542811101000000123456";

// Cents are signed. Returning an optional lets the result be compared directly with what the
// reader returns, where an empty one means that no balance was found.
std::optional<StatementBalance> balance(int y, int m, int d, qint64 cents)
{
    return StatementBalance{QDate(y, m, d), cents};
}

struct CamtCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores, as
    // GoogleTest requires.
    const char *name;
    QByteArray statements;
    std::optional<StatementBalance> opening;
    std::optional<StatementBalance> closing;
    bool disagree;
};

class CamtBalanceTest : public ::testing::TestWithParam<CamtCase>
{
};

// An empty balance is an expected result and not a failure: the file must still read without an
// error when its balances cannot be used.
TEST_P(CamtBalanceTest, KeepsTheStatementsOwnBalances)
{
    QTemporaryDir dir;
    const StatementRead r = StatementFiles::read(
        write(dir.path(), QStringLiteral("e.xml"), camtDocument(GetParam().statements)),
        CsvOptions());
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.opening, GetParam().opening);
    EXPECT_EQ(r.closing, GetParam().closing);
    EXPECT_EQ(r.balancesDisagree(), GetParam().disagree);
}

// Together these move the balance by 250.00 - 50.10 = 199.90, the figure on which the expected
// closing balances rest.
const QByteArray kTwoEntries = camtEntry("250.00", "CRDT", "2024-03-04", "Incasso") +
                               camtEntry("50.10", "DBIT", "2024-03-05", "Bolletta");

// From 1000.00 the entries lead to 1199.90, so a closing of 1200.00 disagrees by ten cents. From
// an overdraft of -300.00 they lead to -100.10. Two statements of one account are read as one
// period, 10.00 + 1.00 + 1.00 = 12.00, while two accounts give no balance, as no single figure
// would fit both. A balance with an Italian amount or an unknown credit mark is dropped, and with
// nothing to compare there is no disagreement.
INSTANTIATE_TEST_SUITE_P(
    Cases, CamtBalanceTest,
    ::testing::Values(
        CamtCase{"openingAndClosingAgree",
                 camtWithBalances(kIban,
                                  camtBalance("OPBD", "1000.00", "CRDT", "2024-03-01") +
                                      camtBalance("CLBD", "1199.90", "CRDT", "2024-03-31"),
                                  kTwoEntries),
                 balance(2024, 3, 1, 100000), balance(2024, 3, 31, 119990), false},
        CamtCase{"closingThatDoesNotFollow",
                 camtWithBalances(kIban,
                                  camtBalance("OPBD", "1000.00", "CRDT", "2024-03-01") +
                                      camtBalance("CLBD", "1200.00", "CRDT", "2024-03-31"),
                                  kTwoEntries),
                 balance(2024, 3, 1, 100000), balance(2024, 3, 31, 120000), true},
        CamtCase{
            "overdraftAndMomentOfDay",
            camtWithBalances(kIban,
                             camtBalance("PRCD", "300.00", "DBIT", "2024-02-29") +
                                 camtBalance("CLBD", "100.10", "DBIT", "2024-03-31T18:00:00+02:00"),
                             kTwoEntries),
            balance(2024, 2, 29, -30000), balance(2024, 3, 31, -10010), false},
        CamtCase{"daysOfOneAccountMakeOnePeriod",
                 camtWithBalances(kIban, camtBalance("OPBD", "10.00", "CRDT", "2024-03-01"),
                                  camtEntry("1.00", "CRDT", "2024-03-01", "a")) +
                     camtWithBalances(kIban, camtBalance("CLBD", "12.00", "CRDT", "2024-03-02"),
                                      camtEntry("1.00", "CRDT", "2024-03-02", "b")),
                 balance(2024, 3, 1, 1000), balance(2024, 3, 2, 1200), false},
        CamtCase{"twoAccountsStateNoBalance",
                 camtWithBalances(kIban, camtBalance("OPBD", "10.00", "CRDT", "2024-03-01"),
                                  kTwoEntries) +
                     camtWithBalances("IT02A0000000000000000000001",
                                      camtBalance("CLBD", "12.00", "CRDT", "2024-03-02"),
                                      kTwoEntries),
                 std::nullopt, std::nullopt, false},
        CamtCase{"unreadableBalanceIsNone",
                 camtWithBalances(kIban,
                                  camtBalance("OPBD", "1.000,00", "CRDT", "2024-03-01") +
                                      camtBalance("CLBD", "5.00", "XXXX", "2024-03-31"),
                                  kTwoEntries),
                 std::nullopt, std::nullopt, false},
        CamtCase{"noBalanceAtAll", camtStatement("S", kTwoEntries), std::nullopt, std::nullopt,
                 false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(OfxBalance, LedgerBalanceIsTheClosingOnTheBanksOwnDay)
{
    QTemporaryDir dir;
    QByteArray sgml = ofxSgml(ofxSgmlTransaction("DEBIT", "20240305", "-20.00", "F1", "Spesa"));
    // Late in the evening west of Greenwich is the next day in UTC.
    sgml.replace("<DTASOF>20240331", "<DTASOF>20240331230000[-5:EST]");
    // Both replacements depend on the exact text of the sample. If that changed they would do
    // nothing, and the check of the closing balance below would fail.
    sgml.replace("<BALAMT>100.00", "<BALAMT>-1234.56");
    const StatementRead r =
        StatementFiles::read(write(dir.path(), QStringLiteral("e.ofx"), sgml), CsvOptions());
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.opening, std::nullopt);
    // 23:00 at five hours behind UTC is already 04:00 on 1 April in UTC; the balance must keep 31
    // March, the day as the bank wrote it.
    EXPECT_EQ(r.closing, balance(2024, 3, 31, -123456));
    // Without an opening balance the movement of -20.00 has nothing to start from, so no
    // disagreement can be claimed.
    EXPECT_FALSE(r.balancesDisagree());
}

} // namespace
