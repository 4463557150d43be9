// What banks' files do that the ordinary samples never show: two different dates on
// one entry, both parties named, amounts that are not exact in binary, a layout left
// for the guess to find.
#include "statements/csvoptions.h"
#include "statements/csvreader.h"
#include "statements/statementfiles.h"
#include "statementsamples.h"
#include "support/printers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace StatementSamples;

namespace {

class ReaderEdgesTest : public ::testing::Test
{
protected:
    StatementRead read(const char *name, const QByteArray &bytes, const CsvOptions &csv = {})
    {
        return StatementFiles::read(write(m_dir.path(), QString::fromLatin1(name), bytes), csv);
    }
    QTemporaryDir m_dir;
};

// One entry with its own dates and parties, as a camt.053 of a real account has it.
QByteArray camtEntryWith(const char *amount, const char *cdtDbt, const char *booking,
                         const char *value, const QByteArray &parties)
{
    return QByteArray("<Ntry><Amt Ccy=\"EUR\">") + amount + "</Amt><CdtDbtInd>" + cdtDbt +
           "</CdtDbtInd><Sts><Cd>BOOK</Cd></Sts><BookgDt><Dt>" + booking +
           "</Dt></BookgDt><ValDt><Dt>" + value + "</Dt></ValDt><NtryDtls><TxDtls><RltdPties>" +
           parties +
           "</RltdPties><RmtInf><Ustrd>Fattura 7</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>";
}

const QByteArray kHolderAsDebtor = "<Dbtr><Nm>Studio Rossi</Nm></Dbtr>";
const QByteArray kHolderAsCreditor = "<Cdtr><Nm>Studio Rossi</Nm></Cdtr>";

} // namespace

// The entry's date is the booking date, never the value date; the other party is the
// creditor of a payment and the debtor of a receipt, never the account's holder, who
// is named too; the credit or debit mark is read in any letter case.
TEST_F(ReaderEdgesTest, CamtTakesTheBookingDateTheOtherPartyAndTheMarkInAnyCase)
{
    const QByteArray doc = camtDocument(camtStatement(
        "S1", camtEntryWith("120.50", "DBIT", "2024-03-04", "2024-03-06",
                            kHolderAsDebtor + "<Cdtr><Nm>Enel Energia</Nm></Cdtr>") +
                  camtEntryWith("300.00", "CRDT", "2024-03-05", "2024-03-01",
                                kHolderAsCreditor + "<Dbtr><Nm>Bianchi Srl</Nm></Dbtr>") +
                  camtEntryWith("9.90", "dbit", "2024-03-07", "2024-03-07",
                                kHolderAsDebtor + "<Cdtr><Nm>Telefonia</Nm></Cdtr>") +
                  camtEntryWith("1.00", "Crdt", "2024-03-08", "2024-03-08",
                                "<Dbtr><Nm>Cliente</Nm></Dbtr>" + kHolderAsCreditor)));
    const StatementRead r = read("camt.xml", doc);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.movements.size(), 4);
    struct Expected
    {
        QDate booking;
        qint64 cents;
        const char *text;
    };
    const Expected expected[] = {{QDate(2024, 3, 4), -12050, "Enel Energia - Fattura 7"},
                                 {QDate(2024, 3, 5), 30000, "Bianchi Srl - Fattura 7"},
                                 {QDate(2024, 3, 7), -990, "Telefonia - Fattura 7"},
                                 {QDate(2024, 3, 8), 100, "Cliente - Fattura 7"}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const StatementMovement &m = r.movements[i];
        EXPECT_TRUE(m.readable()) << m.problem.toStdString();
        EXPECT_EQ(m.booking, expected[i].booking);
        EXPECT_EQ(m.cents, expected[i].cents);
        EXPECT_EQ(m.text, QString::fromLatin1(expected[i].text));
    }
}

// The sign of an entry is its credit or debit mark alone: a minus in the amount would
// turn a payment into a receipt, so the entry is not read.
TEST_F(ReaderEdgesTest, CamtAmountWithASignIsNotRead)
{
    const StatementRead r =
        read("meno.xml",
             camtDocument(camtStatement(
                 "S1", camtEntryWith("-12.00", "DBIT", "2024-03-04", "2024-03-04", {}) +
                           camtEntryWith("-12.00", "CRDT", "2024-03-04", "2024-03-04", {}))));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.movements.size(), 2);
    for (const StatementMovement &m : r.movements) {
        EXPECT_FALSE(m.readable()) << m.cents;
        EXPECT_TRUE(m.problem.contains("importo non leggibile")) << m.problem.toStdString();
    }
}

// Amounts that binary fractions cannot hold exactly come to the nearest cent.
TEST_F(ReaderEdgesTest, OfxAmountsAreRoundedToTheCent)
{
    const QByteArray sgml =
        ofxSgml(ofxSgmlTransaction("DEBIT", "20240304", "-19.99", "A", "UNO") +
                ofxSgmlTransaction("CREDIT", "20240305", "0.29", "B", "DUE") +
                ofxSgmlTransaction("DEBIT", "20240306", "-4.35", "C", "TRE") +
                ofxSgmlTransaction("CREDIT", "20240307", "1234567.89", "D", "QUATTRO"));
    const StatementRead r = read("cent.ofx", sgml);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.movements.size(), 4);
    EXPECT_EQ(r.movements[0].cents, -1999);
    EXPECT_EQ(r.movements[1].cents, 29);
    EXPECT_EQ(r.movements[2].cents, -435);
    EXPECT_EQ(r.movements[3].cents, 123456789);

    // An amount beyond any account's is a movement that cannot be read, not a number
    // made up by the rounding.
    for (const char *amount : {"-99999999999999999999.99", "1e300", "nan"}) {
        SCOPED_TRACE(amount);
        const StatementRead huge = read(
            "grande.ofx", ofxSgml(ofxSgmlTransaction("DEBIT", "20240304", amount, "A", "UNO")));
        ASSERT_EQ(huge.movements.size(), 1);
        EXPECT_FALSE(huge.movements[0].readable()) << huge.movements[0].cents;
    }
}

// A transaction after the end of the document, or one the library does not report,
// makes the whole file refused: never a part of it taken for the whole.
TEST_F(ReaderEdgesTest, OfxWithTransactionsOutsideTheStatementIsRefusedWhole)
{
    const QByteArray one = ofxSgmlTransaction("DEBIT", "20240304", "-1.00", "A", "UNO");
    const QByteArray after =
        ofxSgml(one) + ofxSgmlTransaction("DEBIT", "20240305", "-2.00", "B", "DOPO LA FINE");
    QByteArray unseen = ofxSgml(one);
    unseen.insert(unseen.indexOf("</SONRS>"),
                  ofxSgmlTransaction("DEBIT", "20240306", "-3.00", "C", "FUORI POSTO"));
    // A second statement after the first one's end, cut short before its own end.
    QByteArray second = ofxSgml(ofxSgmlTransaction("DEBIT", "20240307", "-4.00", "D", "SECONDO"));
    second = second.mid(second.indexOf("<OFX>"));
    second.truncate(second.indexOf("</BANKTRANLIST>"));
    const QByteArray appended = ofxSgml(one) + second;
    for (const auto &[name, bytes] : {std::pair{"dopo.ofx", after}, std::pair{"fuori.ofx", unseen},
                                      std::pair{"seconda.ofx", appended}}) {
        SCOPED_TRACE(name);
        const StatementRead r = read(name, bytes);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.movements.isEmpty()) << r.movements.size();
    }
}

// Dates as the layout gives them: two-digit years are of this century, and a day or
// month written with one digit is read under the two-digit format.
TEST_F(ReaderEdgesTest, CsvDatesOfTwoDigitYearsAndOneDigitDaysAreRead)
{
    struct Case
    {
        const char *format;
        const char *text;
        QDate date;
    };
    const Case cases[] = {{"dd/MM/yy", "05/03/24", QDate(2024, 3, 5)},
                          {"dd/MM/yy", "31/12/49", QDate(2049, 12, 31)},
                          {"dd/MM/yyyy", "5/3/2024", QDate(2024, 3, 5)},
                          {"dd/MM/yyyy", "05/3/2024", QDate(2024, 3, 5)},
                          {"dd.MM.yyyy", "1.12.2023", QDate(2023, 12, 1)},
                          {"dd/MM/yyyy", "05/03/1999", QDate(1999, 3, 5)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        CsvOptions o;
        o.dateFormat = QString::fromLatin1(c.format);
        const StatementRead r = CsvReader(o).readBytes(QByteArray(c.text) + ";Canone;-10,00\n");
        ASSERT_EQ(r.movements.size(), 1);
        EXPECT_TRUE(r.movements[0].readable()) << r.movements[0].problem.toStdString();
        EXPECT_EQ(r.movements[0].booking, c.date);
    }
    // The guess finds the two-digit format, and the reading puts the years right.
    const QByteArray bytes = "05/03/24;Canone;-10,00\n06/03/24;Bonifico;25,00\n";
    const CsvOptions guessed = CsvOptions::guess(bytes);
    EXPECT_EQ(guessed.dateFormat, "dd/MM/yy");
    const StatementRead r = CsvReader(guessed).readBytes(bytes);
    ASSERT_EQ(r.movements.size(), 2);
    EXPECT_EQ(r.movements[0].booking, QDate(2024, 3, 5));
}

// When the amounts show the comma and the point as decimal mark equally often, the
// comma of Italian banks is taken; two amount columns without names, each blank where
// the other is filled, are "Dare" (out) and then "Avere" (in).
TEST_F(ReaderEdgesTest, CsvGuessPrefersTheCommaAndTheItalianColumnOrder)
{
    const CsvOptions tie =
        CsvOptions::guess("Data;Descrizione;Importo\n01/03/2024;A;1,50\n02/03/2024;B;2.50\n");
    EXPECT_EQ(tie.decimal, QLatin1Char(','));
    EXPECT_EQ(tie.amountColumn, 3);

    const QByteArray unnamed = "05/03/2024;Canone;10,00;\n"
                               "06/03/2024;Bonifico;;25,00\n"
                               "07/03/2024;Prelievo;1.234,56;\n";
    const CsvOptions o = CsvOptions::guess(unnamed);
    EXPECT_EQ(o.amountColumn, 0);
    EXPECT_EQ(o.dareColumn, 3);
    EXPECT_EQ(o.avereColumn, 4);
    const StatementRead r = CsvReader(o).readBytes(unnamed);
    ASSERT_EQ(r.movements.size(), 3);
    EXPECT_EQ(r.movements[0].cents, -1000);
    EXPECT_EQ(r.movements[1].cents, 2500);
    EXPECT_EQ(r.movements[2].cents, -123456);
}

// The layout kept for a bank reads back as it was, whatever the date format typed.
TEST(CsvLayoutText, ReadsBackWhateverTheDateFormatHolds)
{
    CsvOptions o;
    o.skipRows = 4;
    o.dareColumn = 5;
    for (const char *format : {"dd/MM/yyyy", "yyyy-%1-dd", "%0 dd.MM.yy %10"}) {
        o.dateFormat = QString::fromLatin1(format);
        EXPECT_EQ(CsvOptions::fromText(o.toText()), o) << o.toText().toStdString();
    }
}
