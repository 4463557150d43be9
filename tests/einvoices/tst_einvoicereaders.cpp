/*
 * Checks how amounts, invoice documents, signed envelopes and zip files are read, on input built
 * by InvoiceSamples. Single documents go through readOne to InvoiceFiles::readDocument; zips go
 * through InvoiceFiles::readFile when they are on disk and through InvoiceZip::read when in
 * memory. A refusal is expected as an error text in the result, and the tests look for an Italian
 * fragment of it, so rewording a message can break them. The tests share no data and can run in
 * any order.
 */
#include "einvoices/decimaltext.h"
#include "einvoices/invoicefiles.h"
#include "einvoices/invoicezip.h"
#include "invoicesamples.h"
#include "support/printers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace InvoiceSamples;

namespace {

// The name is a parameter because the envelope cases pass one ending in .p7m.
InvoiceDocument readOne(const QByteArray &bytes, const QString &name = QStringLiteral("f.xml"))
{
    return InvoiceFiles::readDocument(name, bytes);
}

TEST(DecimalText, TurnsDecimalTextIntoExactCents)
{
    const struct
    {
        const char *text;
        // No value means the text is refused, which differs from an amount of zero. The table
        // fixes the limits: eight decimals pass and nine do not, thirteen digits before the point
        // pass and fourteen do not. Text with a comma, a blank, an exponent or no digit on one
        // side of the point is refused too. 2.675 must give 268, although the nearest double lies
        // just below it.
        std::optional<qint64> cents;
    } cases[] = {
        {"1220.00", 122000},
        {"0.1", 10},
        {"-3.50", -350},
        {"12", 1200},
        // Line prices carry up to eight decimals: halves away from zero.
        {"2.675", 268},
        {"2.67499999", 267},
        {"-0.005", -1},
        {"9999999999999.99", 999999999999999LL},
        {"1220,00", std::nullopt},
        {"1.220,00", std::nullopt},
        {"12.", std::nullopt},
        {".5", std::nullopt},
        {"1e3", std::nullopt},
        {"1 000.00", std::nullopt},
        {"0.123456789", std::nullopt},
        {"99999999999999.00", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecimalText::cents(QString::fromLatin1(c.text)), c.cents);
    }
}

TEST(FatturaPa, ReadsAReceivedInvoiceWithItsInstalments)
{
    // The two forms differ only in the namespace of the elements, so every check must hold for
    // both.
    for (const bool prefix : {true, false}) {
        SCOPED_TRACE(prefix ? "with prefix" : "default namespace");
        const InvoiceDocument d =
            readOne(document(supplier(), own(),
                             {{"123",
                               "2024-03-15",
                               "1220.00",
                               {{"610.00", "2024-04-15"}, {"610.00", "2024-05-15", "MP12", {}}}}},
                             prefix));
        ASSERT_TRUE(d.ok()) << d.error.toStdString();
        ASSERT_EQ(d.invoices.size(), 1);
        const EInvoice &inv = d.invoices[0];
        EXPECT_EQ(inv.format, QStringLiteral("FPR12"));
        // Country and code joined, while vatCode further down is the code alone.
        EXPECT_EQ(inv.seller.vatNumber(), QStringLiteral("IT09876543210"));
        EXPECT_EQ(inv.seller.name, QStringLiteral("Forniture Bianchi S.p.A."));
        EXPECT_EQ(inv.seller.address, QStringLiteral("Via Garibaldi, 5"));
        EXPECT_EQ(inv.seller.town, QStringLiteral("Bologna"));
        EXPECT_EQ(inv.buyer.vatCode, QString::fromLatin1(kOwnVat));
        EXPECT_EQ(inv.type, QStringLiteral("TD01"));
        EXPECT_EQ(inv.number, QStringLiteral("123"));
        EXPECT_EQ(inv.date, QDate(2024, 3, 15));
        EXPECT_EQ(inv.total, Money::fromCents(122000));
        // Equal to the total for an ordinary invoice; the credit note in the next test turns it
        // negative.
        EXPECT_EQ(inv.signedTotal(), Money::fromCents(122000));
        ASSERT_EQ(inv.instalments.size(), 2);
        EXPECT_EQ(inv.instalments[0].due, QDate(2024, 4, 15));
        EXPECT_EQ(inv.instalments[0].amount, Money::fromCents(61000));
        EXPECT_EQ(EInvoiceCodes::paymentMode(inv.instalments[0].mode), QStringLiteral("bonifico"));
        EXPECT_EQ(inv.instalments[0].iban, QStringLiteral("IT60X0542811101000000123456"));
        EXPECT_EQ(EInvoiceCodes::paymentMode(inv.instalments[1].mode), QStringLiteral("RIBA"));
        // The two instalments of 610.00 add up to the 1220.00 due.
        EXPECT_EQ(inv.instalmentSum(), inv.amountToPay());
        ASSERT_EQ(inv.lines.size(), 1);
        ASSERT_EQ(inv.vat.size(), 1);
        // The sample splits its total into 1000.00 and 220.00, which must come back without a cent
        // lost.
        EXPECT_EQ(inv.vat[0].taxable + inv.vat[0].tax, Money::fromCents(122000));
        EXPECT_TRUE(inv.warnings.isEmpty());
    }
}

TEST(FatturaPa, ReadsSeveralBodiesCreditNotesAndMissingPaymentData)
{
    // The first body gives 30 days and no due date: 30 days from 31 January 2024 lead to 1 March,
    // as that February has 29 days. The second is a credit note, and neither it nor the third has
    // payment data.
    const InvoiceDocument d =
        readOne(document(own(), customer(),
                         {{"7/A", "2024-01-31", "500.00", {{"500.00", {}, "MP01", {}, "30"}}},
                          {"8/A", "2024-02-10", "122.00", {}, "TD04"},
                          {"9/A", "2024-02-29", "244.00"}},
                         true, "FPA12"));
    ASSERT_TRUE(d.ok()) << d.error.toStdString();
    ASSERT_EQ(d.invoices.size(), 3);
    // Bodies are numbered from 1 although the list starts at 0; bodies holds how many the file
    // has.
    EXPECT_EQ(d.invoices[0].body, 1);
    EXPECT_EQ(d.invoices[2].bodies, 3);
    // Terms from the reference date when the file gives no due date.
    EXPECT_EQ(d.invoices[0].instalments[0].dueDate(d.invoices[0].date), QDate(2024, 3, 1));
    // The file states 122.00 without a sign; the type TD04 makes it negative.
    EXPECT_EQ(d.invoices[1].signedTotal(), Money::fromCents(-12200));
    EXPECT_EQ(EInvoiceCodes::typeName(d.invoices[1].type), QStringLiteral("Nota di credito"));
    EXPECT_TRUE(d.invoices[2].instalments.isEmpty());
    EXPECT_EQ(d.invoices[2].date, QDate(2024, 2, 29));
    // The header is written once per file, so all three invoices must carry the same buyer.
    for (const EInvoice &inv : d.invoices)
        EXPECT_EQ(inv.buyer.taxCode, QStringLiteral("NRESTD80A01F205X"));
}

TEST(FatturaPa, ReplacesAndSaysWhatTheArchiveCannotHold)
{
    Party s = supplier();
    s.name = "Łódź Trading – Ősz Kft."; // "–" is in Windows-1252, "Ł" and "Ő" are not
    const InvoiceDocument d = readOne(document(s, own(), {{"1", "2024-03-01", "10.00"}}));
    ASSERT_TRUE(d.ok()) << d.error.toStdString();
    // A letter outside the code page falls back to its base letter, "ź" to "z" and "Ő" to "O". "Ł"
    // has no such decomposition in Unicode and becomes "_". "ó" and the dash stay.
    EXPECT_EQ(d.invoices[0].seller.name, QStringLiteral("_ódz Trading – Osz Kft."));
    // One warning covers all the replacements in the name, and it quotes the original spelling.
    ASSERT_EQ(d.invoices[0].warnings.size(), 1);
    EXPECT_TRUE(d.invoices[0].warnings[0].contains(QStringLiteral("Łódź")));
}

TEST(FatturaPa, ReadsTheEncodingTheFileDeclares)
{
    for (const char *encoding : {"windows-1252", "ISO-8859-1"}) {
        SCOPED_TRACE(encoding);
        Party s = supplier();
        // The byte E8 is "è" in both encodings but invalid UTF-8 at this place, so the name comes
        // out right only if the declaration is followed.
        s.name = "Caff\xe8 Bianchi";
        QByteArray xml = document(s, own(), {{"1", "2024-03-01", "10.00"}});
        // Changed afterwards because document always declares UTF-8.
        xml.replace("encoding=\"UTF-8\"", QByteArray("encoding=\"") + encoding + "\"");
        const InvoiceDocument d = readOne(xml);
        ASSERT_TRUE(d.ok()) << d.error.toStdString();
        EXPECT_EQ(d.invoices[0].seller.name, QStringLiteral("Caffè Bianchi"));
    }
}

TEST(FatturaPa, SignedEnvelopesInDerBase64AndPem)
{
    const QByteArray xml = twoInstalments();
    // Each call signs anew, so the three envelopes share their content but not their bytes.
    for (const QByteArray &env : {envelope(xml), envelopeBase64(xml), envelopePem(xml)}) {
        const InvoiceDocument d = readOne(env, QStringLiteral("IT09876543210_00001.xml.p7m"));
        ASSERT_TRUE(d.ok()) << d.error.toStdString();
        EXPECT_TRUE(d.signedEnvelope);
        EXPECT_EQ(d.signatures, 1);
        // The document keeps the bytes as received, envelope included, not the XML taken out of
        // it.
        EXPECT_EQ(d.original, env);
        ASSERT_EQ(d.invoices.size(), 1);
        EXPECT_EQ(d.invoices[0].number, QStringLiteral("123"));
    }
}

// Every file the reader must turn away, with a word of the reason it gives.
TEST(FatturaPa, RefusesBadInputWithItsReason)
{
    // Most cases below are this valid document with one thing spoiled, so the refusal can be
    // traced to that change.
    const QByteArray good = twoInstalments();
    QByteArray badDate = good;
    // Well formed, but February has no 30th.
    badDate.replace("2024-04-15", "2024-02-30");
    QByteArray comma = good;
    // The tag is part of the search text so that only the document total gets the comma.
    comma.replace("<ImportoTotaleDocumento>1220.00", "<ImportoTotaleDocumento>1220,00");
    // Entity c stands for ten times b, b for ten times a, and a for ten letters: 1000 letters in
    // all. The size is harmless; the expected reason is the DTD itself.
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE p:FatturaElettronica [<!ENTITY a "
                        "\"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
                        "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>";
    // The document's own declaration, its first line, is cut off because a new one stands in
    // front.
    laughs += good.mid(good.indexOf('\n') + 1).replace("Forniture Bianchi", "&c;");
    // Names a local file whose text usually starts with "root:", the word the loop below makes
    // sure is absent from the error.
    QByteArray external = "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM "
                          "\"file:///etc/passwd\">]>";
    external += good.mid(good.indexOf('\n') + 1).replace("Forniture Bianchi", "&e;");
    QByteArray undeclared = good;
    // Known from HTML, but not one of the five entities XML defines by itself.
    undeclared.replace("Forniture Bianchi", "&nbsp;");
    QByteArray otherVersion = good;
    // Only the attribute of the root changes; the format in the header still says FPR12.
    otherVersion.replace("versione=\"FPR12\"", "versione=\"FPR10\"");
    const struct
    {
        const char *what;
        QByteArray bytes;
        const char *name;
        // A fragment the error must contain, not the whole message.
        const char *reason;
    } cases[] = {
        {"camt", "<?xml version=\"1.0\"?><Document><BkToCstmrStmt/></Document>", "f.xml",
         "non è una fattura elettronica"},
        {"text", "Gentile cliente, in allegato la fattura.", "f.xml", "non è una fattura"},
        {"truncated", good.left(good.size() / 2), "f.xml", "troncato"},
        {"malformed", QByteArray(good).replace("</Numero>", "</Numer>"), "f.xml", "XML non valido"},
        {"version", otherVersion, "f.xml", "FPR10"},
        {"bad date", badDate, "f.xml", "2024-02-30"},
        {"comma", comma, "f.xml", "virgola"},
        {"entity expansion", laughs, "f.xml", "DTD"},
        {"external entity", external, "f.xml", "DTD"},
        {"undeclared entity", undeclared, "f.xml", "XML"},
        {"envelope of text", envelope("solo testo, nessun XML"), "f.xml.p7m",
         "non è un documento XML"},
        {"broken envelope", envelope(good).left(200), "f.xml.p7m", "non è leggibile"},
        {"50 MB", QByteArray(50 * 1024 * 1024, ' ').prepend("<?xml version=\"1.0\"?>"), "f.xml",
         "troppo grande"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const InvoiceDocument d = readOne(c.bytes, QString::fromLatin1(c.name));
        EXPECT_FALSE(d.ok());
        // A refused file gives no invoices at all, not even those read before the fault, as with
        // the truncated one.
        EXPECT_TRUE(d.invoices.isEmpty());
        EXPECT_TRUE(d.error.contains(QString::fromUtf8(c.reason))) << d.error.toStdString();
        // Never a word of what an entity would have fetched.
        EXPECT_FALSE(d.error.contains(QStringLiteral("root:")));
    }
}

TEST(InvoiceZip, ReadsEveryMemberAndListsWhatItCannot)
{
    QTemporaryDir dir;
    // Results are checked by position: 0 to 49 are plain files, 50 is the signed one, 51 the PDF
    // and 52 the inner zip.
    QList<Member> members;
    for (int i = 1; i <= 50; ++i) {
        // Numbers the invoices F1 to F50 with totals from 1.00 to 50.00. The file name pads the
        // number to five digits, so 1 becomes 00001.
        const QByteArray n = QByteArray::number(i);
        members << Member{QStringLiteral("IT09876543210_%1.xml").arg(i, 5, 10, QLatin1Char('0')),
                          document(supplier(), own(), {{"F" + n, "2024-03-01", n + ".00"}})};
    }
    members << Member{QStringLiteral("IT09876543210_00051.xml.p7m"), envelope(twoInstalments())};
    members << Member{QStringLiteral("leggimi.pdf"), "%PDF-1.4 nulla"};
    members << Member{QStringLiteral("interno.zip"), zipOf({{QStringLiteral("a.xml"), "<a/>"}})};
    const QString path = write(dir.path(), QStringLiteral("fatture.zip"), zipOf(members));
    const QList<InvoiceDocument> docs = InvoiceFiles::readFile(path);
    // Members that cannot be read are listed too, each with its own error, so the count is 50 plus
    // 3.
    ASSERT_EQ(docs.size(), 53);
    int invoices = 0;
    for (int i = 0; i < 51; ++i) {
        EXPECT_TRUE(docs[i].ok()) << docs[i].error.toStdString();
        invoices += int(docs[i].invoices.size());
    }
    EXPECT_EQ(invoices, 51);
    EXPECT_TRUE(docs[50].signedEnvelope);
    // A member's name is shown after that of the zip it came from.
    EXPECT_EQ(docs[0].name, QStringLiteral("fatture.zip: IT09876543210_00001.xml"));
    EXPECT_TRUE(docs[51].error.contains(QStringLiteral("non è una fattura")))
        << docs[51].error.toStdString();
    EXPECT_TRUE(docs[52].error.contains(QStringLiteral("zip dentro")))
        << docs[52].error.toStdString();
}

TEST(InvoiceZip, HoldsItsLimitsWhateverTheHeadersSay)
{
    // 64 MB of blanks deflate to some 64 KB: the member is stopped as it expands.
    const QByteArray bomb = zipOf({{QStringLiteral("bomba.xml"), QByteArray(64 << 20, ' ')},
                                   {QStringLiteral("buona.xml"), twoInstalments()}});
    // Makes sure the sample is small when packed, so the size of the zip itself cannot be what
    // stops it.
    ASSERT_LT(bomb.size(), 1 << 20);
    const InvoiceZip::Result r = InvoiceZip::read(bomb);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.members.size(), 2);
    // An oversized member gets its own error and no bytes, while the read as a whole succeeds and
    // the next member is still delivered.
    EXPECT_TRUE(r.members[0].error.contains(QStringLiteral("supera 10 MB")));
    EXPECT_TRUE(r.members[0].bytes.isEmpty());
    EXPECT_TRUE(r.members[1].error.isEmpty());

    InvoiceZip::Limits small;
    // The zip has two members, so this limit fails the whole read.
    small.members = 1;
    EXPECT_FALSE(InvoiceZip::read(bomb, small).ok());
    // Back to the default limits, so that only the total is tightened.
    small = InvoiceZip::Limits();
    // Each blank member of 6 MB stays under the 10 MB allowed for one, but together they make 12
    // MB, over the 11 set here.
    small.totalBytes = 11 << 20;
    const QByteArray many = zipOf({{QStringLiteral("a.xml"), QByteArray(6 << 20, ' ')},
                                   {QStringLiteral("b.xml"), QByteArray(6 << 20, ' ')}});
    const InvoiceZip::Result over = InvoiceZip::read(many, small);
    EXPECT_FALSE(over.ok());
    // Past the total limit nothing is handed out, not even the first member, which fitted.
    EXPECT_TRUE(over.members.isEmpty());
    // Starts with the signature of a zip entry, which alone must not be enough.
    EXPECT_FALSE(InvoiceZip::read("PK\x03\x04 non proprio uno zip").ok());
}

} // namespace
