/*
 * Checks the bank statement readers from the bottom up: first splitting CSV into records, parsing
 * amounts and fitting text to Windows-1252, then whole files. The file tests build a statement as
 * bytes, write it to a temporary directory and pass the result to StatementFiles::read; several
 * CSV tests first derive their CsvOptions from those same bytes. Two kinds of failure are kept
 * apart throughout. A file that cannot be trusted as a whole gives an error and no movements,
 * while a bad row stays in the list, in its place, with a problem text. Amounts are compared as
 * signed integer cents, with money out negative.
 */
#include "statements/csvoptions.h"
#include "statements/csvrecords.h"
#include "statements/statementfiles.h"
#include "statements/statementtext.h"
#include "statementsamples.h"
#include "store/win1252.h"
#include "support/printers.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace StatementSamples;

namespace {

// A text for the splitter and the fields it must give, one inner list per record. The name becomes
// part of the test's name, so GoogleTest needs it unique and made of letters, digits or
// underscores.
struct CsvCase
{
    const char *name;
    const char *text;
    QList<QStringList> records;
};

class CsvRecordsTest : public ::testing::TestWithParam<CsvCase>
{
};

// Gathers the fields of the whole text before comparing, so a missing or extra record fails as
// well as a wrong field. These inputs are well formed, hence no record may carry a problem.
TEST_P(CsvRecordsTest, SplitsFieldsAsQuoted)
{
    const auto records = CsvRecords::split(QString::fromUtf8(GetParam().text), QLatin1Char(';'));
    QList<QStringList> fields;
    for (const auto &r : records) {
        fields << r.fields;
        EXPECT_TRUE(r.problem.isEmpty()) << r.problem.toStdString();
    }
    EXPECT_EQ(fields, GetParam().records);
}

// The cases fix some rules that are easy to lose. A CRLF inside quotes reaches the field as a
// plain \n, a doubled quote becomes one quote, and blank lines give no record. A line like ";b;"
// is not blank: it gives three fields, the outer two empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvRecordsTest,
    ::testing::Values(
        CsvCase{"plain", "a;b;c\n1;2;3\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
        CsvCase{"separatorInQuotes", "\"Rossi; Bianchi\";2\n", {{"Rossi; Bianchi", "2"}}},
        CsvCase{"lineBreakInQuotes",
                "\"riga 1\r\nriga 2\";x\r\ny;z\r\n",
                {{"riga 1\nriga 2", "x"}, {"y", "z"}}},
        CsvCase{"doubledQuotes", "\"detto \"\"Gino\"\"\";1\n", {{"detto \"Gino\"", "1"}}},
        CsvCase{"emptyFieldsAndBlankLines", "a;;c\n\n\n;b;\n", {{"a", "", "c"}, {"", "b", ""}}},
        CsvCase{"noFinalLineBreak", "a;b", {{"a", "b"}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CsvRecords, QuoteLeftOpenMarksTheLastRecordAndKeepsTheLines)
{
    const auto records =
        CsvRecords::split(QStringLiteral("a;b\n\"aperto;1\nc;d\n"), QLatin1Char(';'));
    ASSERT_EQ(records.size(), 2);
    EXPECT_TRUE(records[0].problem.isEmpty());
    EXPECT_EQ(records[1].line, 2);
    EXPECT_FALSE(records[1].problem.isEmpty());
}

// An amount as text, the decimal mark to read it with, and the outcome. For refused texts the
// cents are a filler that is not compared.
struct AmountCase
{
    const char *text;
    char decimal;
    bool ok;
    qint64 cents;
};

class AmountTest : public ::testing::TestWithParam<AmountCase>
{
};

TEST_P(AmountTest, ReadsAsBanksWriteIt)
{
    bool ok = false;
    const qint64 cents = StatementText::parseCents(QString::fromUtf8(GetParam().text),
                                                   QLatin1Char(GetParam().decimal), &ok);
    EXPECT_EQ(ok, GetParam().ok) << GetParam().text;
    // The returned number counts only when ok is true; what parseCents returns for a refused text
    // is deliberately not checked.
    if (GetParam().ok) {
        EXPECT_EQ(cents, GetParam().cents) << GetParam().text;
    }
}

// With a decimal comma, points must separate groups of three digits: "1.234,56" gives 123456, but
// "12.50" and "1.23,4" are refused instead of being taken for another number. More than two
// decimals are refused as well, while "-0,5" is filled up to -50. The largest amount is
// 900000000000000 cents, by value and not by number of characters, as the leading zeros show. One
// cent more fails, and so does a number too long for qint64, which must not wrap round.
INSTANTIATE_TEST_SUITE_P(
    Cases, AmountTest,
    ::testing::Values(
        AmountCase{"1.234,56", ',', true, 123456}, AmountCase{"1.234,56-", ',', true, -123456},
        AmountCase{"(12,00)", ',', true, -1200}, AmountCase{"-0,5", ',', true, -50},
        AmountCase{"+7", ',', true, 700}, AmountCase{"€ 1.000.000,00", ',', true, 100000000},
        AmountCase{"1,234.56", '.', true, 123456}, AmountCase{"1234.5", '.', true, 123450},
        AmountCase{"12,345", ',', false, 0}, AmountCase{"12.50", ',', false, 0},
        AmountCase{"1.23,4", ',', false, 0}, AmountCase{"12a", ',', false, 0},
        AmountCase{"--5", ',', false, 0}, AmountCase{"1,2,3", '.', false, 0},
        // What the archive holds to the cent, and no more.
        AmountCase{"9.000.000.000.000,00", ',', true, 900000000000000},
        AmountCase{"-0008999999999999.99", '.', true, -899999999999999},
        AmountCase{"9.000.000.000.000,01", ',', false, 0},
        AmountCase{"999.999.999.999.999,99", ',', false, 0},
        AmountCase{"99999999999999999999999", ',', false, 0}));

// The euro sign and "è" exist in Windows-1252 and stay. "ő" falls back to its base letter, and the
// snowman has no substitute and is dropped, which leaves the two spaces around it side by side.
// The notes follow the order of the text.
TEST(StatementText, CharactersOutsideWindows1252AreReplacedAndNoted)
{
    QStringList replaced;
    const QString fitted =
        StatementText::fitWin1252(QStringLiteral("Pagamento Erdős € ☃ caffè"), &replaced);
    EXPECT_EQ(fitted, QStringLiteral("Pagamento Erdos €  caffè"));
    EXPECT_TRUE(Win1252::canEncode(fitted));
    EXPECT_EQ(replaced, (QStringList{QStringLiteral("ő → o"), QStringLiteral("☃ → (tolto)")}));
}

// Gives the file tests a directory of their own. GoogleTest builds a new fixture for each test, so
// file names may repeat between tests, and QTemporaryDir removes the directory when the fixture is
// destroyed.
class ReaderTest : public ::testing::Test
{
protected:
    // Puts the bytes on disk unchanged, so encodings and line ends reach the reader exactly as the
    // test spelled them. The return value goes straight to StatementFiles::read.
    QString file(const char *name, const QByteArray &bytes)
    {
        return write(m_dir.path(), QString::fromLatin1(name), bytes);
    }
    QTemporaryDir m_dir;
};

// Entries of both statements end up in one list, in file order. The pending entry and the one with
// a decimal comma keep their places as unreadable rows, which is why five movements are expected
// and not three.
TEST_F(ReaderTest, CamtReadsEveryEntryOfSeveralStatements)
{
    const QByteArray doc = camtDocument(
        camtStatement("S1", camtEntry("1250.00", "CRDT", "2024-03-01", "Fattura 12/2024", "REF-001",
                                      "BOOK", "Rossi Srl") +
                                camtEntry("80.5", "DBIT", "2024-03-02", "Bolletta luce")) +
        camtStatement("S2", camtEntry("10.00", "DBIT", "2024-04-01T09:30:00+02:00", "Commissioni",
                                      "REF-003") +
                                camtEntry("5.00", "DBIT", "2024-04-02", "In attesa", "", "PDNG") +
                                camtEntry("7,00", "DBIT", "2024-04-03", "Virgola")));
    const StatementRead r = StatementFiles::read(file("marzo.xml", doc), CsvOptions());
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.format, "CAMT.053");
    ASSERT_EQ(r.movements.size(), 5);
    EXPECT_EQ(r.movements[0].booking, QDate(2024, 3, 1));
    EXPECT_EQ(r.movements[0].cents, 125000);
    EXPECT_EQ(r.movements[0].reference, "REF-001");
    // The other party's name goes before the description, joined by " - ".
    EXPECT_EQ(r.movements[0].text, "Rossi Srl - Fattura 12/2024");
    // The sample amount "80.5" has no sign; the DBIT mark makes it negative, and the single
    // decimal means 50 cents, so -8050.
    EXPECT_EQ(r.movements[1].cents, -8050);
    // A missing reference is no fault: it stays empty and the row is still readable.
    EXPECT_EQ(r.movements[1].reference, "");
    EXPECT_TRUE(r.movements[1].readable());
    // This entry carries a time and an offset as well; only its calendar day is kept.
    EXPECT_EQ(r.movements[2].booking, QDate(2024, 4, 1));
    EXPECT_EQ(r.movements[2].reference, "REF-003");
    EXPECT_FALSE(r.movements[3].readable()); // pending
    EXPECT_TRUE(r.movements[3].problem.contains("non ancora contabilizzato"));
    EXPECT_FALSE(r.movements[4].readable()); // "7,00" is no ISO amount
}

// The date has the right form but is no day of the calendar. That spoils the row and not the file,
// so the read succeeds with one movement that carries the reason.
TEST_F(ReaderTest, CamtBadDateIsAnUnreadableRow)
{
    const StatementRead r = StatementFiles::read(
        file("d.xml", camtDocument(camtStatement(
                          "S", camtEntry("1.00", "DBIT", "2024-02-31", "Trentuno febbraio")))),
        CsvOptions());
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.movements.size(), 1);
    EXPECT_TRUE(r.movements[0].problem.contains("data non valida")) << r.movements[0].problem;
}

TEST_F(ReaderTest, TruncatedCamtGivesNoMovementAtAll)
{
    QByteArray doc =
        camtDocument(camtStatement("S", camtEntry("1.00", "DBIT", "2024-03-01", "Uno") +
                                            camtEntry("2.00", "DBIT", "2024-03-02", "Due")));
    // Cutting off the last third also takes the closing tags, so the document is no longer well
    // formed. Entries that came before the cut must not be returned, or a partial import would
    // look like a complete one.
    doc.chop(doc.size() / 3);
    const StatementRead r = StatementFiles::read(file("cut.xml", doc), CsvOptions());
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.movements.isEmpty());
    EXPECT_TRUE(r.error.contains("incompleto o danneggiato")) << r.error;
}

TEST_F(ReaderTest, OfxSgmlAndXmlGiveTheSameMovements)
{
    // The accented letter is one Windows-1252 byte here and two UTF-8 bytes in the XML file, so
    // equal texts prove that both encodings are decoded. Name and memo are also separate here,
    // while the XML sample has them already joined in the name.
    const QByteArray sgml = ofxSgml(
        ofxSgmlTransaction("CREDIT", "20240305", "1500.00", "F-1", "STUDIO ROSSI",
                           "Fattura n. 7 caff\xe8") +
        ofxSgmlTransaction("DEBIT", "20240306120000[+1:CET]", "-42.10", "F-2", "ENEL ENERGIA"));
    const QByteArray xml = ofxXml(
        ofxXmlTransaction("CREDIT", "20240305", "1500.00", "F-1",
                          "STUDIO ROSSI - Fattura n. 7 caff\xc3\xa8") +
        ofxXmlTransaction("DEBIT", "20240306120000[+1:CET]", "-42.10", "F-2", "ENEL ENERGIA"));
    // Both pairs deduce to the same type, const char * with QByteArray, as a braced list in a
    // range-for requires. SCOPED_TRACE tells which of the two files failed.
    for (const auto &[name, bytes] : {std::pair{"v1.ofx", sgml}, std::pair{"v2.ofx", xml}}) {
        SCOPED_TRACE(name);
        const StatementRead r = StatementFiles::read(file(name, bytes), CsvOptions());
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.format, "OFX");
        ASSERT_EQ(r.movements.size(), 2);
        EXPECT_EQ(r.movements[0].booking, QDate(2024, 3, 5));
        EXPECT_EQ(r.movements[0].cents, 150000);
        EXPECT_EQ(r.movements[0].reference, "F-1");
        EXPECT_EQ(r.movements[0].text, QStringLiteral("STUDIO ROSSI - Fattura n. 7 caffè"));
        EXPECT_EQ(r.movements[1].booking, QDate(2024, 3, 6));
        // The sign comes from the amount itself, "-42.10".
        EXPECT_EQ(r.movements[1].cents, -4210);
    }
}

// Amounts the archive cannot hold to the cent are unreadable rows in every format;
// an OFX movement keeps the day the bank wrote, whatever its time zone.
TEST_F(ReaderTest, AmountsBeyondTheArchiveAndOfxDaysOfTheBank)
{
    // The two entries sit on either side of the limit: 9000000000000.00 is still readable, and one
    // cent more is not.
    const StatementRead camt = StatementFiles::read(
        file("grandi.xml",
             camtDocument(camtStatement(
                 "S", camtEntry("9000000000000.00", "CRDT", "2024-03-01", "Massimo") +
                          camtEntry("9000000000000.01", "CRDT", "2024-03-01", "Troppo")))),
        CsvOptions());
    CsvOptions csv;
    // Nothing is guessed for this file, so the default options must find the amount in such a line
    // by themselves.
    const StatementRead text =
        StatementFiles::read(file("grandi.csv", "01/03/2024;Troppo;999.999.999.999.999,99\n"), csv);
    // The hours are chosen so that a conversion would move the day. 23:00 on 6 March at -5 is
    // 04:00 UTC on the 7th, and 00:30 on 8 March at +9 is 15:30 UTC on the 7th. The expected days
    // stay the 6th and the 8th.
    const StatementRead ofx = StatementFiles::read(
        file("grandi.ofx",
             ofxSgml(
                 ofxSgmlTransaction("DEBIT", "20240306230000[-5:EST]", "-42.10", "F-1", "SERA") +
                 ofxSgmlTransaction("CREDIT", "20240307", "99999999999999999.99", "F-2", "TROPPO") +
                 ofxSgmlTransaction("CREDIT", "20240308003000[+9:JST]", "1.00", "F-3", "MATTINA"))),
        CsvOptions());
    // The sizes are asserted before any indexing, since reading past the end of a QList would stop
    // the whole run instead of failing this test.
    ASSERT_EQ(camt.movements.size(), 2);
    ASSERT_EQ(text.movements.size(), 1);
    ASSERT_EQ(ofx.movements.size(), 3);
    EXPECT_TRUE(camt.movements[0].readable());
    EXPECT_EQ(camt.movements[0].cents, 900000000000000);
    for (const StatementMovement &m : {camt.movements[1], text.movements[0], ofx.movements[1]})
        EXPECT_EQ(m.problem, QStringLiteral("importo oltre il massimo che l'archivio conserva al "
                                            "centesimo (€ 9.000.000.000.000,00)"));
    EXPECT_EQ(ofx.movements[0].booking, QDate(2024, 3, 6));
    EXPECT_EQ(ofx.movements[2].booking, QDate(2024, 3, 8));
}

// The archive keeps euros: a movement in another currency is unreadable with its
// reason, in every format that says the currency. Each movement names its account.
TEST_F(ReaderTest, CurrencyAndAccountAreRead)
{
    QByteArray usdEntry = camtEntry("20.00", "DBIT", "2024-03-02", "Abbonamento");
    // QByteArray::replace changes nothing when the text is not found, so these edits depend on the
    // exact wording of the samples. If that wording changes, the USD expectations below fail.
    usdEntry.replace("Ccy=\"EUR\"", "Ccy=\"USD\"");
    QByteArray usdStatement = camtStatement("S2", camtEntry("5.00", "DBIT", "2024-03-03", "Spesa"));
    // Here the currency is set on the account and the entry is left as the sample writes it. The
    // account's currency alone is enough to make the movement unreadable.
    usdStatement.replace("IT60X0542811101000000123456</IBAN></Id>",
                         "US00ALTRO</IBAN></Id><Ccy>USD</Ccy>");
    const StatementRead camt = StatementFiles::read(
        file("valute.xml",
             camtDocument(
                 camtStatement("S1", camtEntry("10.00", "CRDT", "2024-03-01", "Euro") + usdEntry) +
                 usdStatement)),
        CsvOptions());
    ASSERT_EQ(camt.movements.size(), 3);
    EXPECT_TRUE(camt.movements[0].readable());
    EXPECT_EQ(camt.movements[0].account, "IT60X0542811101000000123456");
    EXPECT_EQ(camt.movements[1].problem,
              "movimento in USD: l'archivio tiene gli importi solo in euro");
    EXPECT_EQ(camt.movements[2].problem,
              "movimento in USD: l'archivio tiene gli importi solo in euro");
    // Three movements give two accounts: repeats are merged, in order of first appearance.
    EXPECT_EQ(camt.accounts(), (QStringList{"IT60X0542811101000000123456", "US00ALTRO"}));

    QByteArray dollars = ofxSgml(ofxSgmlTransaction("DEBIT", "20240306", "-42.10", "F-1", "SHOP"));
    // In OFX the default currency stands once for the statement, so this single change affects its
    // movement without touching the transaction.
    dollars.replace("<CURDEF>EUR", "<CURDEF>USD");
    const StatementRead ofx = StatementFiles::read(file("usd.ofx", dollars), CsvOptions());
    ASSERT_EQ(ofx.movements.size(), 1);
    EXPECT_EQ(ofx.movements[0].problem,
              "movimento in USD: l'archivio tiene gli importi solo in euro");
    EXPECT_TRUE(ofx.movements[0].account.contains("123456")) << ofx.movements[0].account;

    const QByteArray csv = "Data;Descrizione;Importo;Divisa\n"
                           "01/03/2024;Bonifico;10,00;EUR\n"
                           "02/03/2024;Abbonamento;-20,00;USD\n";
    const CsvOptions o = CsvOptions::guess(csv);
    // Columns are counted from 1, so "Divisa", the last of four, is 4.
    EXPECT_EQ(o.currencyColumn, 4);
    const StatementRead text = StatementFiles::read(file("divisa.csv", csv), o);
    ASSERT_EQ(text.movements.size(), 2);
    EXPECT_TRUE(text.movements[0].readable());
    EXPECT_EQ(text.movements[1].problem,
              "movimento in USD: l'archivio tiene gli importi solo in euro");
}

TEST_F(ReaderTest, OfxCutShortIsRefusedWhole)
{
    QByteArray sgml = ofxSgml(ofxSgmlTransaction("DEBIT", "20240306", "-1.00", "A", "UNO") +
                              ofxSgmlTransaction("DEBIT", "20240307", "-2.00", "B", "DUE"));
    // The cut falls inside the second transaction and leaves the first one whole. The file is
    // refused all the same, and the first movement is not handed out.
    sgml.truncate(sgml.indexOf("<FITID>B"));
    const StatementRead r = StatementFiles::read(file("cut.ofx", sgml), CsvOptions());
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.movements.isEmpty());
}

// Guesses the options of an export with separate columns for money out and money in, then reads
// the file with them. The rows mix good movements with a date that does not exist, a quoted line
// break, a trailing minus and a malformed amount; the bad ones must not stop those after them.
TEST_F(ReaderTest, ItalianCsvIsGuessedAndRead)
{
    const QByteArray bytes =
        italianCsv("01/03/2024;01/03/2024;\"Bonifico da Rossi; saldo fattura\";;1.234,56\r\n"
                   "02/03/2024;01/03/2024;Addebito SDD Enel caff\xe8;80,50;\r\n"
                   "31/02/2024;01/03/2024;Giorno che non c'\xe8;1,00;\r\n"
                   "04/03/2024;04/03/2024;\"Commissioni\r\nsu due righe\";2,00;\r\n"
                   "05/03/2024;05/03/2024;Storno;12,00-;\r\n"
                   "06/03/2024;06/03/2024;Importo strano;1.2.3;\r\n");
    const CsvOptions guessed = CsvOptions::guess(bytes);
    EXPECT_EQ(guessed.separator, QLatin1Char(';'));
    EXPECT_EQ(guessed.decimal, QLatin1Char(','));
    // The byte \xe8 followed by ";" is not valid UTF-8, which rules that encoding out.
    EXPECT_EQ(guessed.encoding, CsvOptions::Encoding::Windows1252);
    EXPECT_EQ(guessed.dateFormat, "dd/MM/yyyy");
    EXPECT_EQ(guessed.skipRows, 5);
    EXPECT_EQ(guessed.dateColumn, 1);
    EXPECT_EQ(guessed.textColumn, 3);
    // 0 means that there is no such column: the amounts come from the "Dare" and "Avere" columns,
    // 4 and 5.
    EXPECT_EQ(guessed.amountColumn, 0);
    EXPECT_EQ(guessed.dareColumn, 4);
    EXPECT_EQ(guessed.avereColumn, 5);
    // Options written as text and read back must compare equal, so a new field of CsvOptions has
    // to be carried by both toText and fromText.
    EXPECT_EQ(CsvOptions::fromText(guessed.toText()), guessed);

    const StatementRead r = StatementFiles::read(file("conto.csv", bytes), guessed);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.movements.size(), 6);
    EXPECT_EQ(r.movements[0].text, "Bonifico da Rossi; saldo fattura");
    EXPECT_EQ(r.movements[0].cents, 123456);
    EXPECT_EQ(r.movements[1].text, QStringLiteral("Addebito SDD Enel caffè"));
    // The file has a plain 80,50; its place in the "Dare" column makes it negative.
    EXPECT_EQ(r.movements[1].cents, -8050);
    EXPECT_TRUE(r.movements[2].problem.contains("data non valida")) << r.movements[2].problem;
    // The line break inside the quotes becomes a space, so the text stays on one line.
    EXPECT_EQ(r.movements[3].text, "Commissioni su due righe");
    EXPECT_EQ(r.movements[3].line, 9);
    // "12,00-" in the "Dare" column is money out all the same.
    EXPECT_EQ(r.movements[4].cents, -1200);
    EXPECT_TRUE(r.movements[5].problem.contains("importo non leggibile"));
}

// The comma separates fields here, so the point must be recognised as the decimal mark. The quoted
// comma in the first description must not split it, which would push the amount out of column 3.
// Parentheses count as a minus: (12.00) gives -1200.
TEST_F(ReaderTest, SignedAmountCsvWithPointsAndIsoDates)
{
    const QByteArray bytes = "Date,Description,Amount\n"
                             "2024-03-01,\"Stipendio, marzo\",2500.00\n"
                             "2024-03-02,Spesa,-45.20\n"
                             "2024-03-03,Rimborso,(12.00)\n";
    const CsvOptions o = CsvOptions::guess(bytes);
    EXPECT_EQ(o.separator, QLatin1Char(','));
    EXPECT_EQ(o.decimal, QLatin1Char('.'));
    EXPECT_EQ(o.dateFormat, "yyyy-MM-dd");
    EXPECT_EQ(o.skipRows, 1);
    EXPECT_EQ(o.amountColumn, 3);
    const StatementRead r = StatementFiles::read(file("c.csv", bytes), o);
    ASSERT_EQ(r.movements.size(), 3);
    EXPECT_EQ(r.movements[0].cents, 250000);
    EXPECT_EQ(r.movements[1].cents, -4520);
    EXPECT_EQ(r.movements[2].cents, -1200);
}

// Layouts of Italian banks that the guess once read wrong: each gives its movements
// as the bank meant them, with what is no movement shown with its reason.
TEST_F(ReaderTest, CsvLayoutsAreGuessedAndReadAsTheBankMeantThem)
{
    // Column numbers start at 1, and a signColumn of 0 means none. In the totals case, the closing
    // rows have valid dates and amounts and are still no movements, while "Saldo fattura 3" is
    // one, so the word "Saldo" alone does not decide. In the bad first row case, the row must not
    // be taken for a second heading. With a sign column, D or Dare makes 80,50 into -8050, C or
    // Avere leaves it positive, and any other letter, like X, makes the row unreadable.
    const struct
    {
        const char *name;
        QByteArray bytes;
        int textColumn;
        int signColumn;
        QList<qint64> cents;  // of every row, 0 for an unreadable one
        QStringList problems; // the start of each row's problem
    } cases[] = {
        {"the day of the operation is no text",
         "Data operazione;Data valuta;Importo;Causale\n"
         "01/03/2024;01/03/2024;-12,50;Pagamento POS\n"
         "02/03/2024;02/03/2024;100,00;Bonifico\n",
         4,
         0,
         {-1250, 10000},
         {"", ""}},
        {"a totals line with a date",
         "Data;Valuta;Descrizione;Importo\n"
         "05/01/2024;05/01/2024;Saldo fattura 3;200,00\n"
         "31/01/2024;;Saldo finale;1.000,00\n"
         "31/01/2024;;Totale uscite;-50,00\n",
         3,
         0,
         {20000, 0, 0},
         {"", "riga di saldo", "riga di saldo"}},
        {"a bad first row stays a row",
         "Data;Descrizione;Importo\n"
         "31/02/2024;Giorno che non c'e;10,00\n"
         "01/03/2024;Bonifico;20,00\n"
         "02/03/2024;Spesa;-5,00\n",
         2,
         0,
         {0, 2000, -500},
         {"data non valida", "", ""}},
        {"a debit and credit letter",
         "Data;Descrizione;Importo;Segno\n"
         "01/03/2024;Bolletta;80,50;D\n"
         "02/03/2024;Incasso;100,00;C\n"
         "03/03/2024;Storno;5,00;X\n",
         2,
         4,
         {-8050, 10000, 0},
         {"", "", "indicazione di entrata o uscita non leggibile"}},
        {"Dare and Avere as the sign",
         "Data;Importo;D/A;Descrizione\n"
         "01/03/2024;80,50;Dare;Bolletta\n"
         "02/03/2024;100,00;Avere;Incasso\n",
         4,
         3,
         {-8050, 10000},
         {"", ""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const CsvOptions o = CsvOptions::guess(c.bytes);
        EXPECT_EQ(o.textColumn, c.textColumn);
        EXPECT_EQ(o.signColumn, c.signColumn);
        EXPECT_EQ(o.skipRows, 1);
        EXPECT_EQ(CsvOptions::fromText(o.toText()), o);
        const StatementRead r = StatementFiles::read(file("layout.csv", c.bytes), o);
        // An assertion that fails here ends the whole test, so the later layouts are not tried;
        // the trace names the one that stopped it.
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        QList<qint64> cents;
        QStringList problems;
        for (const StatementMovement &m : r.movements) {
            cents << (m.readable() ? m.cents : 0);
            // The number of problems gathered so far is the index of the current row. The text is
            // cut to the length of the expected start, 13 characters for "riga di saldo", and to
            // nothing for a row beyond the expected ones. Where no problem is expected the cut
            // hides any text, but such a row would still show up as 0 among the cents.
            problems << m.problem.left(
                problems.size() < c.problems.size() ? c.problems[problems.size()].size() : 0);
        }
        EXPECT_EQ(cents, c.cents);
        EXPECT_EQ(problems, c.problems);
    }
}

// The encoding is forced against what the bytes say. The file is refused instead of being read
// with a damaged letter, and the message must name the encoding to choose.
TEST_F(ReaderTest, Windows1252CsvReadAsUtf8IsRefusedWithTheWayOut)
{
    CsvOptions o;
    o.encoding = CsvOptions::Encoding::Utf8;
    const StatementRead r = StatementFiles::read(file("w.csv", "01/03/2024;Caff\xe8;1,00\n"), o);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("Windows-1252"));
}

// One file mixes the variants. "7/ 3'24" is 7 March 2024, and the decimal mark is judged amount by
// amount, so "1,500.00" and "-1.234,56" both read correctly. U stands in when T is missing, and a
// record with both counts once. The investment section gives no movement, which leaves seven.
TEST_F(ReaderTest, QifBankRecordsInTheDateFormsBanksUse)
{
    const QByteArray qif = "!Type:Bank\r\n"
                           "D06/03/2024\r\nT-42.10\r\nPENEL ENERGIA\r\nMBolletta marzo\r\n"
                           "N1001\r\nCX\r\nLUtenze\r\n^\r\n"
                           "D7/ 3'24\r\nU1,500.00\r\nT1,500.00\r\nPStudio Rossi\r\n^\r\n"
                           "D08.03.2024\r\nT-1.234,56\r\nPAffitto caff\xe8\r\nNATM\r\n^\r\n"
                           "D2024-03-09\r\nU-3,5\r\nMCommissioni\r\n^\r\n"
                           "D31/02/2024\r\nT-1.00\r\nPData errata\r\n^\r\n"
                           "D10/03/2024\r\nPSenza importo\r\n^\r\n"
                           "!Type:Invst\r\nD10/03/2024\r\nNBuy\r\nT-500.00\r\n^\r\n"
                           "!Type:Bank\r\nD25/03/2024\r\nT10\r\nPUltimo senza chiusura\r\n";
    const StatementRead r = StatementFiles::read(file("conto.qif", qif), CsvOptions());
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.format, "QIF");
    ASSERT_EQ(r.movements.size(), 7);
    const struct
    {
        QDate day;
        qint64 cents;
        const char *text;
        const char *reference;
    } expected[] = {
        {QDate(2024, 3, 6), -4210, "ENEL ENERGIA - Bolletta marzo", "1001"},
        {QDate(2024, 3, 7), 150000, "Studio Rossi", ""},
        {QDate(2024, 3, 8), -123456, "Affitto caffè", ""},
        {QDate(2024, 3, 9), -350, "Commissioni", ""},
    };
    // The first four records are the good ones; the other three are checked below for their
    // reasons. The expected reference of the third is empty: N with a number is kept, but "NATM"
    // is not.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const StatementMovement &m = r.movements[i];
        EXPECT_TRUE(m.readable()) << m.problem;
        EXPECT_EQ(m.booking, expected[i].day);
        EXPECT_EQ(m.cents, expected[i].cents);
        EXPECT_EQ(m.text, QString::fromUtf8(expected[i].text));
        EXPECT_EQ(m.reference, expected[i].reference);
    }
    EXPECT_EQ(r.movements[0].line, 2);
    EXPECT_TRUE(r.movements[4].problem.contains("data non valida")) << r.movements[4].problem;
    EXPECT_EQ(r.movements[5].problem, "importo mancante");
    // The last record has no closing "^". It stays as an unreadable row and the file is still
    // accepted, unlike a CAMT or OFX file cut short.
    EXPECT_TRUE(r.movements[6].problem.contains("incompleto")) << r.movements[6].problem;

    // A file of an American bank: the month first, as its second numbers tell.
    const StatementRead us = StatementFiles::read(
        file("us.qif", "!Type:Bank\nD03/25/2024\nT-5.00\nPCoffee\n^\nD04/01/2024\nT6.00\n^\n"),
        CsvOptions());
    ASSERT_EQ(us.movements.size(), 2);
    EXPECT_EQ(us.movements[0].booking, QDate(2024, 3, 25));
    // Taken alone, 04/01 could be 4 January. The 25 in the other record cannot be a month, and
    // that settles the order for this date too.
    EXPECT_EQ(us.movements[1].booking, QDate(2024, 4, 1));

    // The accounts the file names, each movement of the one before it.
    const StatementRead two = StatementFiles::read(
        file("due.qif", "!Account\nNConto BPER\nTBank\n^\n!Type:Bank\nD01/03/2024\nT-5.00\n^\n"
                        "!Account\nNCarta\nTCCard\n^\n!Type:CCard\nD02/03/2024\nT-6.00\n^\n"),
        CsvOptions());
    // In an "!Account" block N gives the account's name, while in a bank record it gives the
    // reference. The name holds for the movements that follow until the next such block.
    EXPECT_EQ(two.accounts(), (QStringList{"Conto BPER", "Carta"}));

    const StatementRead stocks = StatementFiles::read(
        file("titoli.qif", "!Type:Invst\nD10/03/2024\nT-500.00\n^\n"), CsvOptions());
    // With nothing but investments the file is refused, rather than accepted with an empty list,
    // and the error names a section that would be read.
    EXPECT_FALSE(stocks.ok());
    EXPECT_TRUE(stocks.error.contains("!Type:Bank")) << stocks.error;
}

TEST_F(ReaderTest, FilesThatAreNoStatementSayWhy)
{
    // A file that must be refused and a piece of the message expected for it. Samples with zero
    // bytes inside give their length, 16 and 8, because a QByteArray made from a plain literal
    // would end at the first zero.
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *message;
    };
    const Case cases[] = {
        {"vuoto.csv", QByteArray(), "è vuoto"},
        {"foto.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "formato riconosciuto"},
        {"altro.xml", "<?xml version=\"1.0\"?><fattura><totale>1</totale></fattura>",
         "formato riconosciuto"},
        {"doc.pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\x01\x02", "è un documento PDF"},
        {"conto.xlsx", QByteArray("PK\x03\x04\x14\0\x06\0", 8), "va salvato come CSV"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StatementRead r = StatementFiles::read(file(c.name, c.bytes), CsvOptions());
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.movements.isEmpty());
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.message))) << r.error;
    }
}

TEST_F(ReaderTest, FiftyMegabyteFilesEndQuickly)
{
    // A 50 MB file of no format, and a 50 MB CSV whose quote never closes.
    QByteArray junk(50 * 1024 * 1024, '\x07');
    // The quote opened on the first line takes in everything after it, so the reader meets one
    // field of 50 MB. It must come out as a single unreadable row.
    QByteArray csv = "01/03/2024;\"aperto;1,00\n";
    csv += QByteArray(50 * 1024 * 1024, 'x');
    QElapsedTimer clock;
    clock.start();
    const StatementRead a = StatementFiles::read(file("junk.bin", junk), CsvOptions());
    EXPECT_FALSE(a.ok());
    CsvOptions o;
    o.textColumn = 2;
    o.amountColumn = 3;
    const StatementRead b = StatementFiles::read(file("big.csv", csv), o);
    ASSERT_EQ(b.movements.size(), 1);
    EXPECT_FALSE(b.movements[0].readable());
    EXPECT_TRUE(b.movements[0].problem.contains("virgolette"));
    // The limit of 20 seconds covers both reads and the writing of both files, since the clock
    // starts before the first one is written. It is wide enough for a slow machine, but not for
    // work that grows with the square of the size.
    EXPECT_LT(clock.elapsed(), 20000);
}

} // namespace
