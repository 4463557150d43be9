#pragma once

#include <QString>

struct EInvoice;

// An invoice in a readable form, as HTML for a text browser: the parties, the lines,
// the VAT summary, the totals and the payment data. Every text of the file is
// escaped, so nothing in it can add markup, links or pictures.
namespace InvoiceHtml {

// `fileName` and `signatures` say where it came from.
QString page(const EInvoice &invoice, const QString &fileName, int signatures);

} // namespace InvoiceHtml
