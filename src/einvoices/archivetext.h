#pragma once

#include <QString>
#include <QStringList>

struct EInvoice;

// The archive holds Windows-1252 texts; an invoice may carry any Unicode name. What
// cannot be held is replaced here, and said, before anything is shown or written.
namespace ArchiveText {

// The text with each character Windows-1252 lacks replaced: by its letter without the
// accent where it has one ("ő" becomes "o"), otherwise by "_".
QString fit(const QString &text);

// Fits every text of the invoice that may reach the archive or the preview; adds to
// its warnings what was replaced, as «before» → «after».
void fitInvoice(EInvoice &invoice);

} // namespace ArchiveText
