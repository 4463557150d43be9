#pragma once

#include "einvoices/einvoice.h"
#include "einvoices/invoicefiles.h"

#include <QList>
#include <QString>

class Transaction;

// One invoice as the import window lists it.
struct PreviewInvoice
{
    int document = -1; // its file, in InvoicePreview::documents()
    EInvoice invoice;
    bool received = true; // the business is the buyer; false: it issued the invoice
    bool placed = false;  // the business is the seller or the buyer
    bool alreadyImported = false;
    bool repeated = false; // the same invoice came earlier in this import
    bool ticked = false;
    QString key;      // the invoice's identity (counterpart, number, date, type)
    QString mismatch; // the instalments do not sum to the amount to pay, in Italian

    const EInvoiceParty &counterpart() const { return received ? invoice.seller : invoice.buyer; }
    // Whether the row can be ticked at all.
    bool canImport() const { return placed && !alreadyImported && !repeated; }
    // "già importata", "ripetuta", "non riguarda l'archivio", or empty.
    QString state() const;
    // "Da pagare" for a received invoice, "Da incassare" for an issued one.
    QString directionText() const;
};

// The invoices of the files read, placed against the business's VAT number and the
// invoices the archive already has: the state of the import window, without widgets.
class InvoicePreview final
{
public:
    // Reads in `tr` which of the invoices the archive has already imported.
    void build(Transaction &tr, const QList<InvoiceDocument> &documents, const QString &ownVat);

    const QList<InvoiceDocument> &documents() const { return m_documents; }
    const QList<PreviewInvoice> &invoices() const { return m_invoices; }
    // The files that could not be read, with their reasons.
    QList<int> unreadable() const;
    QString ownVat() const { return m_ownVat; }

    void setTicked(int invoice, bool ticked);
    int tickedCount() const;

    // The identity by which an invoice is imported once: SHA-1 of the counterpart's
    // VAT number (else tax code, else name), number, date and type.
    static QString invoiceKey(const EInvoiceParty &counterpart, const EInvoice &invoice);

private:
    QList<InvoiceDocument> m_documents;
    QList<PreviewInvoice> m_invoices;
    QString m_ownVat;
};
