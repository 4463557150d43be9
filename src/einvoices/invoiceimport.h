#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class InvoicePreview;
class RecordWrite;
class TDM;
struct EInvoice;
struct PreviewInvoice;

// Writing the ticked invoices of a preview as contacts and due dates, and taking an
// import back. Both run in the schedule's transaction `TSTScadenze` and are all or
// nothing.
namespace InvoiceImport {

struct Result
{
    int invoices = 0; // written
    int dueDates = 0; // written
    int contacts = 0; // made
    int skipped = 0;  // invoices listed but not written
    int importId = 0;
    QString error; // the Italian reason nothing was written; empty on success

    // "Importate 3 fatture e 4 scadenze (2 nuovi contatti); 1 fattura non importata."
    QString message() const;
};

Result write(TDM &dm, const InvoicePreview &preview);

struct Summary
{
    int id = 0;
    QDateTime when;
    int invoices = 0;
    int dueDates = 0;
};

// The most recent import still there to be taken back.
std::optional<Summary> lastImport(TDM &dm);

// Deletes the due dates of the import, the contacts it made (unless changed since or
// named by another import's invoices) and its invoices, unless any of its due dates
// was changed or deleted since: then nothing changes and the Italian reason comes back.
// `beforeRemove` runs for each due date before it goes, in the same transaction (the
// links of the entries that paid it in part).
QString undo(TDM &dm, int importId,
             const std::function<void(RecordWrite &write, int dueDate)> &beforeRemove = {});

// The description of one instalment's due date: "Da pagare: Fattura n. 123 del
// 15/03/2024 - rata 1 di 2" (no "rata" when there is one).
QString dueDateDescription(const PreviewInvoice &invoice, int instalment, int instalments);

// The original file of an imported due date, and which body of it: empty when the due
// date came from no invoice.
struct Original
{
    QByteArray bytes;
    QString name;
    int body = 0;
};
std::optional<Original> originalOf(TDM &dm, int dueDateId);

} // namespace InvoiceImport
