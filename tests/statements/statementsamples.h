/*
 * Builds bank statements as byte strings and saves them to disk for an import to read. The helpers
 * nest: entries or transactions are joined with +, wrapped by the statement or document function
 * of the same format, and the result goes to write(). Text is inserted as given, without escaping
 * or re-encoding, so callers pass bytes that already suit the format, such as &amp; for an
 * ampersand in XML. Account, period and balance are fixed and do not follow the movements passed
 * in.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// Statement files as banks give them, written for the tests.
namespace StatementSamples {

// Returns the full path for the reader. The file is closed when f leaves scope, so all bytes are
// on disk before the caller opens it. Without the Text flag the line ends stay as given, and a
// file of the same name is replaced.
inline QString write(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(folder).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// One camt.053 entry; an empty reference leaves AcctSvcrRef out.
inline QByteArray camtEntry(const char *amount, const char *cdtDbt, const char *bookingDate,
                            const QByteArray &text, const char *reference = "",
                            const char *status = "BOOK", const QByteArray &party = {})
{
    // The amount has no sign of its own, since the direction is in CdtDbtInd. One date serves as
    // both booking and value date.
    QByteArray e = QByteArray("<Ntry><Amt Ccy=\"EUR\">") + amount + "</Amt><CdtDbtInd>" + cdtDbt +
                   "</CdtDbtInd><Sts><Cd>" + status + "</Cd></Sts><BookgDt><Dt>" + bookingDate +
                   "</Dt></BookgDt><ValDt><Dt>" + bookingDate + "</Dt></ValDt>";
    // Tests the first character, so "" leaves the element out; a null pointer is not allowed here.
    if (*reference)
        e += QByteArray("<AcctSvcrRef>") + reference + "</AcctSvcrRef>";
    e += "<BkTxCd/><NtryDtls><TxDtls>";
    // The party is the other side of the movement: money going out ("DBIT") names a creditor,
    // Cdtr, and money coming in ("CRDT") a debtor, Dbtr. The same test picks the closing tag, so
    // the two must change together.
    if (!party.isEmpty())
        e += QByteArray("<RltdPties><") + (cdtDbt[0] == 'D' ? "Cdtr" : "Dbtr") + "><Pty><Nm>" +
             party + "</Nm></Pty></" + (cdtDbt[0] == 'D' ? "Cdtr" : "Dbtr") + "></RltdPties>";
    e += "<RmtInf><Ustrd>" + text + "</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>";
    return e;
}

// The IBAN is the same in each statement, so only the id and the entries tell two statements
// apart.
inline QByteArray camtStatement(const char *id, const QByteArray &entries)
{
    return QByteArray("<Stmt><Id>") + id +
           "</Id><Acct><Id><IBAN>IT60X0542811101000000123456</IBAN></Id></Acct>" + entries +
           "</Stmt>";
}

// Takes one or more statements joined together. The default namespace on the root covers the
// elements inside it, which is why the fragments carry no prefix.
inline QByteArray camtDocument(const QByteArray &statements)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\">\n"
           "<BkToCstmrStmt><GrpHdr><MsgId>M1</MsgId><CreDtTm>2024-03-31T10:00:00</CreDtTm>"
           "</GrpHdr>\n" +
           statements + "\n</BkToCstmrStmt></Document>\n";
}

// OFX 1.x as SGML, Windows-1252, tags left open as the format allows.
inline QByteArray ofxSgml(const QByteArray &transactions)
{
    // The empty line ends the header and starts the SGML body. Values such as CODE stay open,
    // while groups such as STATUS are closed.
    return "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\n"
           "ENCODING:USASCII\r\nCHARSET:1252\r\nCOMPRESSION:NONE\r\nOLDFILEUID:NONE\r\n"
           "NEWFILEUID:NONE\r\n\r\n"
           "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>"
           "<DTSERVER>20240331120000<LANGUAGE>ITA</SONRS></SIGNONMSGSRSV1>"
           "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>"
           "<STMTRS><CURDEF>EUR<BANKACCTFROM><BANKID>05428<ACCTID>123456<ACCTTYPE>CHECKING"
           "</BANKACCTFROM><BANKTRANLIST><DTSTART>20240301<DTEND>20240331\r\n" +
           transactions +
           "</BANKTRANLIST><LEDGERBAL><BALAMT>100.00<DTASOF>20240331</LEDGERBAL>"
           "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
}

// The sign belongs in the amount, as "-80.50" for money going out; the type does not change it.
// Each open value ends at its line break, so name and memo must not contain one.
inline QByteArray ofxSgmlTransaction(const char *type, const char *date, const char *amount,
                                     const char *fitid, const QByteArray &name,
                                     const QByteArray &memo = {})
{
    QByteArray t = QByteArray("<STMTTRN><TRNTYPE>") + type + "\r\n<DTPOSTED>" + date +
                   "\r\n<TRNAMT>" + amount + "\r\n<FITID>" + fitid + "\r\n<NAME>" + name + "\r\n";
    if (!memo.isEmpty())
        t += "<MEMO>" + memo + "\r\n";
    return t + "</STMTTRN>\r\n";
}

// OFX 2.x: XML, UTF-8, every element closed.
inline QByteArray ofxXml(const QByteArray &transactions)
{
    // Holds the same account, period and balance as the SGML form, so the two formats can be
    // compared on equal movements.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
           "<?OFX OFXHEADER=\"200\" VERSION=\"211\" SECURITY=\"NONE\" OLDFILEUID=\"NONE\" "
           "NEWFILEUID=\"NONE\"?>\n"
           "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY>"
           "</STATUS><DTSERVER>20240331120000</DTSERVER><LANGUAGE>ITA</LANGUAGE></SONRS>"
           "</SIGNONMSGSRSV1><BANKMSGSRSV1><STMTTRNRS><TRNUID>1</TRNUID><STATUS><CODE>0</CODE>"
           "<SEVERITY>INFO</SEVERITY></STATUS><STMTRS><CURDEF>EUR</CURDEF><BANKACCTFROM>"
           "<BANKID>05428</BANKID><ACCTID>123456</ACCTID><ACCTTYPE>CHECKING</ACCTTYPE>"
           "</BANKACCTFROM><BANKTRANLIST><DTSTART>20240301</DTSTART><DTEND>20240331</DTEND>\n" +
           transactions +
           "</BANKTRANLIST><LEDGERBAL><BALAMT>100.00</BALAMT><DTASOF>20240331</DTASOF>"
           "</LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
}

inline QByteArray ofxXmlTransaction(const char *type, const char *date, const char *amount,
                                    const char *fitid, const QByteArray &name)
{
    return QByteArray("<STMTTRN><TRNTYPE>") + type + "</TRNTYPE><DTPOSTED>" + date +
           "</DTPOSTED><TRNAMT>" + amount + "</TRNAMT><FITID>" + fitid + "</FITID><NAME>" + name +
           "</NAME></STMTTRN>\n";
}

// The CSV of an Italian home-banking site: a heading of several lines about the
// account, semicolons, decimal comma, "Dare" and "Avere", Windows-1252.
inline QByteArray italianCsv(const QByteArray &rows)
{
    // The column titles come on the fifth line, after three lines of text and an empty one. Each
    // row needs five fields and its own line end: "01/03/2024;01/03/2024;Bonifico;;10,00" leaves
    // Dare empty and puts 10,00 under Avere.
    return QByteArray("Banca Popolare Esempio\r\n"
                      "Conto corrente n. 000123456 intestato a Studio Rossi\r\n"
                      "Movimenti dal 01/03/2024 al 31/03/2024\r\n"
                      "\r\n"
                      "Data contabile;Data valuta;Descrizione;Dare;Avere\r\n") +
           rows;
}

} // namespace StatementSamples
