/*
 * Turns the invoices of the files read into the rows of the import window and decides which of
 * them start ticked. build() starts afresh on each call: for each invoice it first finds the side
 * the business is on, because counterpart() and so the key depend on it, then looks the key up in
 * TFATTURE and among the rows already built. The flags set there drive state(), canImport() and
 * the ticks. setTicked() later changes a tick within the same limits.
 */
#include "einvoices/invoicepreview.h"

#include "einvoices/contactfiscal.h"
#include "einvoices/decimaltext.h"
#include "einvoices/ownbusiness.h"
#include "formats/formats.h"
#include "store/query.h"

#include <QCryptographicHash>
#include <QSet>

QString PreviewInvoice::state() const
{
    // This comes first because build() looks up no key for an unplaced row, so its other two flags
    // stay false.
    if (!placed)
        return QStringLiteral("non riguarda l'archivio");
    if (alreadyImported)
        return QStringLiteral("già importata");
    if (repeated)
        return QStringLiteral("ripetuta");
    return {};
}

QString PreviewInvoice::directionText() const
{
    return received ? QStringLiteral("Da pagare") : QStringLiteral("Da incassare");
}

// The key is compared with TFATTURE.CHIAVE, so a change to its recipe would make invoices already
// stored look new. Number "12/a " and "12/A" give the same key, through the trimming and upper
// case. The 0x1F between the parts keeps "1" + "23" apart from "12" + "3".
QString InvoicePreview::invoiceKey(const EInvoiceParty &counterpart, const EInvoice &invoice)
{
    QString who = ContactFiscalStore::normalise(counterpart.vatNumber());
    if (who.isEmpty())
        who = ContactFiscalStore::normalise(counterpart.taxCode);
    if (who.isEmpty())
        who = counterpart.name.trimmed().toUpper();
    const QString identity = QStringList{who, invoice.number.trimmed().toUpper(),
                                         invoice.date.toString(Qt::ISODate), invoice.type}
                                 .join(QChar(0x1F));
    return QString::fromLatin1(
        QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha1).toHex());
}

void InvoicePreview::build(Transaction &tr, const QList<InvoiceDocument> &documents,
                           const QString &ownVat)
{
    m_documents = documents;
    m_ownVat = ownVat;
    m_invoices.clear();
    Query known(tr, QStringLiteral("SELECT COUNT(*) FROM TFATTURE WHERE CHIAVE = ?"));
    QSet<QString> seen;
    for (int d = 0; d < m_documents.size(); ++d) {
        for (const EInvoice &inv : m_documents[d].invoices) {
            PreviewInvoice p;
            p.document = d;
            p.invoice = inv;
            // The buyer is tested first, so an invoice with the business on both sides counts as
            // received. With it on neither side, `received` keeps its default true and
            // counterpart() is the seller.
            if (OwnBusiness::isParty(ownVat, inv.buyer)) {
                p.placed = true;
                p.received = true;
            } else if (OwnBusiness::isParty(ownVat, inv.seller)) {
                p.placed = true;
                p.received = false;
            }
            p.key = invoiceKey(p.counterpart(), inv);
            if (p.placed) {
                known.bind(0, p.key);
                known.execute();
                p.alreadyImported = known.next() && known.value(0).toInt() > 0;
                // `seen` lives for one build: of two equal new invoices the first stays importable
                // and the second is marked repeated. One the archive already has is not called
                // repeated as well.
                p.repeated = !p.alreadyImported && seen.contains(p.key);
                seen.insert(p.key);
            }
            // A difference is a note for the user and does not block the row: instalments of 50,00
            // and 40,00 against 100,00 to pay fill `mismatch`, yet the row still starts ticked.
            if (!inv.instalments.isEmpty() && inv.instalmentSum() != inv.amountToPay()) {
                p.mismatch = QStringLiteral("le rate sommano %1, il totale da pagare è %2")
                                 .arg(Formats::money(inv.instalmentSum()),
                                      Formats::money(inv.amountToPay()));
            }
            p.ticked = p.placed && !p.alreadyImported && !p.repeated;
            m_invoices << p;
        }
    }
}

QList<int> InvoicePreview::unreadable() const
{
    QList<int> out;
    for (int d = 0; d < m_documents.size(); ++d) {
        if (!m_documents[d].ok())
            out << d;
    }
    return out;
}

void InvoicePreview::setTicked(int invoice, bool ticked)
{
    if (invoice < 0 || invoice >= m_invoices.size())
        return;
    PreviewInvoice &p = m_invoices[invoice];
    // Unticking works on all rows; ticking one that cannot be imported leaves it unticked.
    p.ticked = ticked && p.canImport();
}

int InvoicePreview::tickedCount() const
{
    int n = 0;
    for (const PreviewInvoice &p : m_invoices)
        n += p.ticked ? 1 : 0;
    return n;
}
