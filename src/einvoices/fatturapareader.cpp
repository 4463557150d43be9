/*
 * Reads an electronic invoice in one forward pass over its XML and gives back one EInvoice per
 * body, or an error text and no invoices. The open elements are kept on a stack; when one closes,
 * its text is sent by its path to a party, a header field or the last body. After the pass each
 * body is checked, receives the header's data and has its texts fitted to the archive. A value
 * that cannot be read is thrown as BadValue and caught in run, so a file is taken whole or not at
 * all.
 */
#include "einvoices/fatturapareader.h"

#include "einvoices/archivetext.h"
#include "einvoices/decimaltext.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace FatturaPaReader {

namespace {

const QString kRoot = QStringLiteral("FatturaElettronica");
const QString kHeader = QStringLiteral("FatturaElettronicaHeader");
const QString kBody = QStringLiteral("FatturaElettronicaBody");

// A value that cannot be read: the whole file is refused with its words.
struct BadValue
{
    // Becomes the result's error as it is, so it has to name the body and the field by itself.
    QString reason;
};

// Good for one file: its state grows during run and is not reset. The parties and the recipient
// are held here because the header comes once for all the bodies; run copies them into each.
class Parser
{
public:
    explicit Parser(const QByteArray &xml) : m_xml(xml) {}

    Result run();

private:
    void start();
    void end();
    void leaf(const QString &path, const QString &text);
    void party(EInvoiceParty &p, const QString &path, const QString &text);
    void body(EInvoice &inv, const QString &path, const QString &text);
    // The path below the root, such as "FatturaElettronicaBody/DatiGenerali"; empty while only the
    // root is open.
    QString path() const { return m_stack.mid(1).join(QLatin1Char('/')); }
    QString where() const
    {
        // The count of bodies begun so far is the number of the one being read; in a header that
        // precedes them there is no prefix.
        return m_bodies.isEmpty() ? QString() : QStringLiteral("corpo %1: ").arg(m_bodies.size());
    }
    Money amount(const QString &text, const QString &field) const;
    QDate date(const QString &text, const QString &field) const;

    QXmlStreamReader m_xml;
    QStringList m_stack;
    // The text since the last opening or closing tag.
    QString m_text;
    QString m_format;
    EInvoiceParty m_seller;
    EInvoiceParty m_buyer;
    QString m_recipientCode;
    QString m_recipientPec;
    QList<EInvoice> m_bodies;
    bool m_sawHeader = false;
};

Money Parser::amount(const QString &text, const QString &field) const
{
    if (const auto c = DecimalText::cents(text))
        return Money::fromCents(*c);
    // The file is refused either way; a comma, as in "1220,00", only gets a clearer message.
    if (text.contains(QLatin1Char(',')))
        throw BadValue{where() + QStringLiteral("importo «%1» con la virgola (%2): gli importi "
                                                "della fattura elettronica usano il punto")
                                     .arg(text.left(40), field)};
    throw BadValue{where() +
                   QStringLiteral("importo non valido «%1» (%2)").arg(text.left(40), field)};
}

QDate Parser::date(const QString &text, const QString &field) const
{
    // The pattern admits just the plain year-month-day form, so a date followed by a time zone is
    // refused. fromString then rejects days that do not exist, such as 30 February.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QString t = text.trimmed();
    const QDate d = shape.match(t).hasMatch() ? QDate::fromString(t, Qt::ISODate) : QDate();
    if (!d.isValid())
        throw BadValue{where() +
                       QStringLiteral("data non valida «%1» (%2)").arg(text.left(40), field)};
    return d;
}

// `rest` is the path below the party's element; paths not listed are ignored. Given name and
// surname are joined in that order whichever is read first, and so are street and house number: a
// "5" read before the street still ends up after it.
void Parser::party(EInvoiceParty &p, const QString &rest, const QString &text)
{
    const QString t = text.trimmed();
    if (rest == QLatin1String("DatiAnagrafici/IdFiscaleIVA/IdPaese"))
        p.vatCountry = t.toUpper();
    else if (rest == QLatin1String("DatiAnagrafici/IdFiscaleIVA/IdCodice"))
        p.vatCode = t.toUpper();
    else if (rest == QLatin1String("DatiAnagrafici/CodiceFiscale"))
        p.taxCode = t.toUpper();
    else if (rest == QLatin1String("DatiAnagrafici/Anagrafica/Denominazione"))
        p.name = t;
    else if (rest == QLatin1String("DatiAnagrafici/Anagrafica/Nome"))
        p.name = p.name.isEmpty() ? t : t + QLatin1Char(' ') + p.name;
    else if (rest == QLatin1String("DatiAnagrafici/Anagrafica/Cognome"))
        p.name = p.name.isEmpty() ? t : p.name + QLatin1Char(' ') + t;
    else if (rest == QLatin1String("Sede/Indirizzo"))
        p.address = p.address.isEmpty() ? t : t + QStringLiteral(", ") + p.address;
    else if (rest == QLatin1String("Sede/NumeroCivico"))
        p.address = p.address.isEmpty() ? t : p.address + QStringLiteral(", ") + t;
    else if (rest == QLatin1String("Sede/CAP"))
        p.postalCode = t;
    else if (rest == QLatin1String("Sede/Comune"))
        p.town = t;
    else if (rest == QLatin1String("Sede/Provincia"))
        p.province = t.toUpper();
    else if (rest == QLatin1String("Sede/Nazione"))
        p.country = t.toUpper();
    else if (rest == QLatin1String("Contatti/Email"))
        p.email = t;
}

// Stores one value in the invoice by its path. Lines, VAT rows and instalments repeat, so their
// values go to the last item of the list, which start() appended at the group's opening tag.
void Parser::body(EInvoice &inv, const QString &rest, const QString &text)
{
    const QString t = text.trimmed();
    // Each prefix ends with a slash: what follows it is the field's path inside the group, and the
    // blanks of the group element itself do not match.
    static const QString doc = QStringLiteral("DatiGenerali/DatiGeneraliDocumento/");
    static const QString line = QStringLiteral("DatiBeniServizi/DettaglioLinee/");
    static const QString summary = QStringLiteral("DatiBeniServizi/DatiRiepilogo/");
    static const QString payment = QStringLiteral("DatiPagamento/DettaglioPagamento/");
    if (rest.startsWith(doc)) {
        // Reasons are collected and withholdings added up, as both may occur more than once; for
        // the other fields a repeated value replaces the earlier one.
        const QString f = rest.mid(doc.size());
        if (f == QLatin1String("TipoDocumento"))
            inv.type = t.toUpper();
        else if (f == QLatin1String("Divisa"))
            inv.currency = t.toUpper();
        else if (f == QLatin1String("Data"))
            inv.date = date(t, f);
        else if (f == QLatin1String("Numero"))
            inv.number = t;
        else if (f == QLatin1String("ImportoTotaleDocumento")) {
            // The flag is needed beside the value: a given total of 0.00 must not be replaced in
            // run by the sum of the VAT rows.
            inv.total = amount(t, f);
            inv.totalGiven = true;
        } else if (f == QLatin1String("Causale"))
            inv.reasons << t;
        else if (f == QLatin1String("DatiRitenuta/ImportoRitenuta"))
            inv.withholding += amount(t, QStringLiteral("ImportoRitenuta"));
    } else if (rest.startsWith(line) && !inv.lines.isEmpty()) {
        EInvoiceLine &l = inv.lines.last();
        const QString f = rest.mid(line.size());
        // Of a line's values only PrezzoTotale is parsed, so an odd quantity or unit price does
        // not refuse the file.
        if (f == QLatin1String("NumeroLinea"))
            l.number = t;
        else if (f == QLatin1String("Descrizione"))
            l.description = t;
        else if (f == QLatin1String("Quantita"))
            l.quantity = t;
        else if (f == QLatin1String("UnitaMisura"))
            l.unit = t;
        else if (f == QLatin1String("PrezzoUnitario"))
            l.unitPrice = t;
        else if (f == QLatin1String("PrezzoTotale"))
            l.total = amount(t, f);
        else if (f == QLatin1String("AliquotaIVA"))
            l.vatRate = t;
        else if (f == QLatin1String("Natura"))
            l.nature = t;
    } else if (rest.startsWith(summary) && !inv.vat.isEmpty()) {
        EInvoiceVatRow &v = inv.vat.last();
        const QString f = rest.mid(summary.size());
        if (f == QLatin1String("AliquotaIVA"))
            v.rate = t;
        else if (f == QLatin1String("Natura"))
            v.nature = t;
        else if (f == QLatin1String("ImponibileImporto"))
            v.taxable = amount(t, f);
        else if (f == QLatin1String("Imposta"))
            v.tax = amount(t, f);
        else if (f == QLatin1String("EsigibilitaIVA"))
            v.chargeability = t.toUpper();
    } else if (rest == QLatin1String("DatiPagamento/CondizioniPagamento")) {
        inv.paymentTerms = t;
    } else if (rest.startsWith(payment) && !inv.instalments.isEmpty()) {
        EInvoiceInstalment &p = inv.instalments.last();
        const QString f = rest.mid(payment.size());
        if (f == QLatin1String("ModalitaPagamento"))
            p.mode = t.toUpper();
        else if (f == QLatin1String("DataScadenzaPagamento"))
            p.due = date(t, f);
        else if (f == QLatin1String("DataRiferimentoTerminiPagamento"))
            p.termsFrom = date(t, f);
        else if (f == QLatin1String("GiorniTerminiPagamento")) {
            bool ok = false;
            // toInt() accepts a minus sign, so the range is checked as well, which also keeps -1
            // free for "not given". An element holding only blanks is refused here, while an empty
            // one never gets this far and leaves -1.
            p.termDays = t.toInt(&ok);
            if (!ok || p.termDays < 0 || p.termDays > 999)
                throw BadValue{
                    where() +
                    QStringLiteral("giorni di pagamento non validi «%1»").arg(text.left(40))};
        } else if (f == QLatin1String("ImportoPagamento"))
            p.amount = amount(t, f);
        else if (f == QLatin1String("IBAN"))
            p.iban = t.toUpper();
        else if (f == QLatin1String("IstitutoFinanziario"))
            p.bank = t;
        else if (f == QLatin1String("Beneficiario"))
            p.beneficiary = t;
    }
}

void Parser::leaf(const QString &p, const QString &text)
{
    static const QString seller = kHeader + QStringLiteral("/CedentePrestatore/");
    static const QString buyer = kHeader + QStringLiteral("/CessionarioCommittente/");
    static const QString trasm = kHeader + QStringLiteral("/DatiTrasmissione/");
    // The order of the tests does not matter, as the paths exclude each other. The blanks between
    // tags come through here too and are dropped because no field has their path.
    if (p.startsWith(seller))
        party(m_seller, p.mid(seller.size()), text);
    else if (p.startsWith(buyer))
        party(m_buyer, p.mid(buyer.size()), text);
    else if (p == trasm + QLatin1String("CodiceDestinatario"))
        m_recipientCode = text.trimmed().toUpper();
    else if (p == trasm + QLatin1String("PECDestinatario"))
        m_recipientPec = text.trimmed();
    else if (p.startsWith(kBody + QLatin1Char('/')) && !m_bodies.isEmpty())
        body(m_bodies.last(), p.mid(kBody.size() + 1), text);
}

void Parser::start()
{
    // The name without its namespace prefix, so the root matches with any prefix or none.
    const QString name = m_xml.name().toString();
    if (m_stack.isEmpty()) {
        if (name != kRoot)
            throw BadValue{QStringLiteral("non è una fattura elettronica FatturaPA (il documento "
                                          "è «%1»)")
                               .arg(name.left(60))};
        m_format = m_xml.attributes().value(QLatin1String("versione")).toString().trimmed();
        if (m_format != QLatin1String("FPR12") && m_format != QLatin1String("FPA12"))
            throw BadValue{QStringLiteral("versione «%1» della fattura elettronica non gestita "
                                          "(si leggono FPR12 e FPA12)")
                               .arg(m_format.left(20))};
    }
    m_stack << name;
    // Drops the blanks between the parent's tag and this one.
    m_text.clear();
    // Only two depths matter: 2 for the header and the bodies, 4 for the repeated groups (root,
    // body, DatiBeniServizi, DettaglioLinee). A group to be collected at another depth needs that
    // depth added here.
    if (m_stack.size() != 2 && m_stack.size() != 4)
        return;
    const QString p = path();
    if (p == kHeader) {
        m_sawHeader = true;
    } else if (p == kBody) {
        // Appended at the opening tag, so that the values inside find their invoice as the last
        // one.
        m_bodies.append(EInvoice());
    } else if (!m_bodies.isEmpty()) {
        EInvoice &inv = m_bodies.last();
        if (p == kBody + QLatin1String("/DatiBeniServizi/DettaglioLinee"))
            inv.lines.append(EInvoiceLine());
        else if (p == kBody + QLatin1String("/DatiBeniServizi/DatiRiepilogo"))
            inv.vat.append(EInvoiceVatRow());
        else if (p == kBody + QLatin1String("/DatiPagamento/DettaglioPagamento"))
            inv.instalments.append(EInvoiceInstalment());
    }
}

void Parser::end()
{
    // Has to run before the element leaves the stack, since path() must still end with its name.
    // An element without text is skipped and its field keeps its default.
    if (!m_text.isEmpty())
        leaf(path(), m_text);
    // Otherwise the parent's closing tag would hand on the same text under the parent's path.
    m_text.clear();
    m_stack.removeLast();
}

Result Parser::run()
{
    Result result;
    try {
        // atEnd() is also true after an error, so broken XML ends the loop and is told apart
        // below.
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::DTD:
                // Entities are the one way an XML file makes its reader do more than
                // read it: a document that declares any is not an invoice of ours.
                throw BadValue{QStringLiteral("il file contiene una dichiarazione DTD (entità "
                                              "XML), che una fattura elettronica non ha: non "
                                              "letto")};
            // The predefined entities, such as the one for the ampersand, arrive already resolved
            // as Characters and are not refused.
            case QXmlStreamReader::EntityReference:
                throw BadValue{QStringLiteral("il file usa un'entità XML non dichiarata («%1»)")
                                   .arg(m_xml.name().toString().left(40))};
            case QXmlStreamReader::StartElement:
                start();
                break;
            case QXmlStreamReader::EndElement:
                end();
                break;
            case QXmlStreamReader::Characters:
                // Appended, because one value can arrive in several pieces, for instance around a
                // CDATA section. Text outside the root belongs to no element.
                if (!m_stack.isEmpty())
                    m_text += m_xml.text();
                break;
            default:
                break;
            }
        }
        // Comes before the checks on the content, so a damaged file is reported as damaged and not
        // as lacking a header. Bodies read up to that point are discarded.
        if (m_xml.hasError()) {
            const bool truncated = m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError;
            if (truncated)
                throw BadValue{
                    QStringLiteral("il file è troncato (riga %1)").arg(m_xml.lineNumber())};
            throw BadValue{QStringLiteral("XML non valido alla riga %1: %2")
                               .arg(m_xml.lineNumber())
                               .arg(m_xml.errorString())};
        }
        if (!m_sawHeader)
            throw BadValue{QStringLiteral("manca l'intestazione (FatturaElettronicaHeader)")};
        if (m_bodies.isEmpty())
            throw BadValue{QStringLiteral("nessun corpo di fattura (FatturaElettronicaBody)")};
        // Waits for the end of the file because only now are the number of bodies and all the
        // header's data known.
        for (int i = 0; i < m_bodies.size(); ++i) {
            EInvoice &inv = m_bodies[i];
            // where() would name the last body here, whichever one is being checked.
            const QString w = QStringLiteral("corpo %1: ").arg(i + 1);
            if (inv.type.isEmpty() || inv.number.isEmpty() || !inv.date.isValid())
                throw BadValue{w + QStringLiteral("mancano il tipo, il numero o la data del "
                                                  "documento")};
            // A missing currency passes as euro. One body in another currency refuses the whole
            // file, even if the others are in euro.
            if (!inv.currency.isEmpty() && inv.currency != QLatin1String("EUR"))
                throw BadValue{w + QStringLiteral("importi in %1: si importano solo fatture in "
                                                  "euro")
                                       .arg(inv.currency.left(3))};
            inv.format = m_format;
            inv.body = i + 1;
            inv.bodies = int(m_bodies.size());
            inv.seller = m_seller;
            inv.buyer = m_buyer;
            inv.recipientCode = m_recipientCode;
            inv.recipientPec = m_recipientPec;
            // With one VAT row of 1000.00 taxable and 220.00 tax the total becomes 1220.00.
            // totalGiven stays false, so it still shows that the total was worked out.
            if (!inv.totalGiven) {
                for (const EInvoiceVatRow &v : std::as_const(inv.vat))
                    inv.total += v.taxable + v.tax;
            }
            // Comes after the parties and the recipient's address are copied in, since these are
            // fitted too; each body therefore carries its own warnings about them.
            ArchiveText::fitInvoice(inv);
        }
        // Reached only when every body has passed, so a result never holds both invoices and an
        // error.
        result.invoices = m_bodies;
    } catch (const BadValue &bad) {
        result.error = bad.reason;
    }
    return result;
}

} // namespace

// Judges by the first bytes, without parsing: after an optional UTF-8 mark and blanks there must
// be a "<". An HTML page passes as well and is refused later by the parser.
bool looksLikeXml(const QByteArray &bytes)
{
    QByteArrayView v(bytes);
    if (v.startsWith("\xEF\xBB\xBF"))
        v = v.sliced(3);
    else if (v.startsWith("\xFF\xFE") || v.startsWith("\xFE\xFF"))
        return true; // UTF-16
    // The test for empty comes first because front() needs at least one byte. Empty or blank input
    // ends up as not XML.
    while (!v.isEmpty() &&
           (v.front() == ' ' || v.front() == '\t' || v.front() == '\r' || v.front() == '\n'))
        v = v.sliced(1);
    return v.startsWith("<");
}

Result read(const QByteArray &xml)
{
    if (!looksLikeXml(xml))
        return {{}, QStringLiteral("non è un documento XML")};
    // A new parser for each file, since it keeps what it has read.
    Parser parser(xml);
    return parser.run();
}

} // namespace FatturaPaReader
