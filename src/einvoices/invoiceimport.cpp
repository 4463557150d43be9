/*
 * Writes the ticked invoices of a preview to the database as due dates, contacts, invoice rows and
 * stored files, and can take such an import back. Both jobs work on the TSTScadenze transaction:
 * they commit what is open on it, do their work through RecordWrite and finish with one commit. An
 * import saves a fingerprint of the due dates and contacts it creates, and undo compares these
 * with the rows as they are now to find later changes. The two lookups, for the last import and
 * for the original file of a due date, read through TSGenerico instead.
 */
#include "einvoices/invoiceimport.h"

#include "einvoices/contactfiscal.h"
#include "einvoices/invoicepreview.h"
#include "einvoices/schedulewrites.h"
#include "formats/formats.h"
#include "formats/money.h"
#include "store/closingschema.h"
#include "store/dberror.h"
#include "store/query.h"
#include "store/recordwrite.h"
#include "store/tdm.h"
#include "store/transaction.h"

#include <QHash>
#include <QSet>

namespace InvoiceImport {

namespace {

// Empty text becomes an invalid QVariant, the null value, so a missing VAT number or tax code is
// not stored as an empty string.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// RDB$DATABASE has exactly one row in Firebird, so the select moves the sequence one step and
// gives one value. Sequences do not roll back: an import that fails leaves a gap in the numbers.
// The name becomes part of the statement, so pass only a constant of the code.
int nextValue(Transaction &tr, const char *sequence)
{
    return Query::scalar(tr, QStringLiteral("SELECT NEXT VALUE FOR %1 FROM RDB$DATABASE")
                                 .arg(QLatin1String(sequence)))
        .toInt();
}

// Only 1 takes the singular; 0 gives the plural, as in "0 fatture".
QString plural(int n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// The due dates of one invoice: one per instalment, or one for the amount to pay on
// the invoice's date when the file has no payment data.
struct Instalment
{
    QDate date;
    Money amount;
};

// The list is never empty, so an imported invoice has at least one due date. Both branches pass
// the amount through withSign, so instalments and the fallback follow the same sign rule.
QList<Instalment> instalmentsOf(const EInvoice &inv)
{
    QList<Instalment> out;
    for (const EInvoiceInstalment &i : inv.instalments)
        out << Instalment{i.dueDate(inv.date), inv.withSign(i.amount)};
    if (out.isEmpty())
        out << Instalment{inv.date, inv.withSign(inv.amountToPay())};
    return out;
}

// Finds the counterpart among the contacts, by VAT number or tax code, then by name,
// or makes it; the contact's ID, its name, and whether it was made here.
class Contacts
{
public:
    // Transaction and writer are kept by reference and must outlive this object; write() declares
    // them before it.
    Contacts(Transaction &tr, ScheduleWrites::Writer &writer, int importId)
        : m_tr(tr), m_writer(writer), m_importId(importId)
    {
    }

    int made() const { return m_madeCount; }

    // Returns the name as the contact has it, which can differ from the name in the file; the due
    // dates then carry the contact's name. A counterpart met before in this run is answered from
    // m_known, with no further search or write.
    std::pair<int, QString> contactFor(const PreviewInvoice &p)
    {
        const EInvoiceParty &c = p.counterpart();
        // The bars keep the fields apart: without them "12" with "3" and "1" with "23" would give
        // one key. The name is in upper case, so "Rossi Srl" and "ROSSI SRL" with equal numbers
        // share an entry.
        const QString key =
            c.vatNumber() + QLatin1Char('|') + c.taxCode + QLatin1Char('|') + c.name.toUpper();
        if (const auto it = m_known.constFind(key); it != m_known.cend())
            return *it;
        ContactFiscal fiscal;
        fiscal.vatNumber = c.vatNumber();
        fiscal.taxCode = c.taxCode;
        // On a received invoice the counterpart is the seller, while recipient code and PEC belong
        // to the buyer, so copying them would give the supplier someone else's address.
        if (!p.received) {
            // The buyer's address on the exchange system, when the file names one.
            if (p.invoice.recipientCode != QLatin1String("0000000"))
                fiscal.recipientCode = p.invoice.recipientCode;
            fiscal.pec = p.invoice.recipientPec;
        }
        // No match becomes 0, which stands for "no contact yet" in the steps below.
        int id = ContactFiscalStore::find(m_tr, fiscal.vatNumber, fiscal.taxCode).value_or(0);
        if (id == 0) {
            // A contact found by name that already has a fiscal record keeps it unchanged, even if
            // its numbers differ from those in the file.
            id = m_writer.contactByName(c.name.left(255));
            // A contact typed by hand before learns its fiscal data from the file.
            if (id != 0 && !ContactFiscalStore::read(m_tr, id))
                ContactFiscalStore::write(m_tr, id, fiscal);
        }
        std::pair<int, QString> found;
        // A contact that was found gets no row in TFATTURECONTATTI, so undo does not count it
        // among the import's own and leaves it in place.
        if (id != 0) {
            found = {id, m_writer.contactName(id)};
        } else {
            Contact n;
            n.name = c.name.left(255);
            n.address = c.address.left(255);
            n.town = c.town.left(100);
            n.postCode = c.postalCode.left(5);
            n.province = c.province.left(2);
            n.type = p.received ? QStringLiteral("Fornitori") : QStringLiteral("Clienti");
            const Contact stored = m_writer.addContact(n);
            id = stored.id;
            ContactFiscalStore::write(m_tr, id, fiscal);
            // Prepared at the first new contact and reused for the next ones; an import that finds
            // all its counterparts never prepares it.
            if (!m_made)
                m_made = std::make_unique<Query>(
                    m_tr, QStringLiteral("INSERT INTO TFATTURECONTATTI (IMPORTAZIONE, ID, "
                                         "IMPRONTA) VALUES (?, ?, ?)"));
            // The fingerprint is of the contact as addContact returned it, not of n, because undo
            // compares it with the contact read back from the database.
            m_made->bindAll({m_importId, id, ScheduleWrites::fingerprint(stored)});
            m_made->execute();
            ++m_madeCount;
            found = {id, stored.name};
        }
        m_known.insert(key, found);
        return found;
    }

private:
    Transaction &m_tr;
    ScheduleWrites::Writer &m_writer;
    int m_importId;
    int m_madeCount = 0;
    std::unique_ptr<Query> m_made;
    QHash<QString, std::pair<int, QString>> m_known;
};

} // namespace

// An error replaces the counts altogether. With 2 invoices, 3 due dates, 1 new contact and none
// skipped, the text is "Importate 2 fatture e 3 scadenze (1 nuovo contatto in Rubrica); 0 fatture
// non importate."
QString Result::message() const
{
    if (!error.isEmpty())
        return error;
    QString text =
        QStringLiteral("Importate %1 e %2")
            .arg(plural(invoices, "fattura", "fatture"), plural(dueDates, "scadenza", "scadenze"));
    if (contacts > 0)
        text += QStringLiteral(" (%1 in Rubrica)")
                    .arg(plural(contacts, "nuovo contatto", "nuovi contatti"));
    text += QStringLiteral("; %1 non %2.")
                .arg(plural(skipped, "fattura", "fatture"),
                     QLatin1String(skipped == 1 ? "importata" : "importate"));
    return text;
}

// instalment counts from 1. The second of three ends in " - rata 2 di 3", while a single one gets
// no suffix. The cut to 255 characters comes last and takes from the end of the text.
QString dueDateDescription(const PreviewInvoice &p, int instalment, int instalments)
{
    QString text = QStringLiteral("%1: %2 n. %3 del %4")
                       .arg(p.directionText(), EInvoiceCodes::typeName(p.invoice.type),
                            p.invoice.number, Formats::date(p.invoice.date));
    if (instalments > 1)
        text += QStringLiteral(" - rata %1 di %2").arg(instalment).arg(instalments);
    return text.left(255);
}

// The result holds either the counts and the import's ID or an error, not a mixture.
Result write(TDM &dm, const InvoicePreview &preview)
{
    Result result;
    // This count also sizes the block of IDs reserved below, so the loop has to use one ID for
    // each ticked invoice and no more.
    const int ticked = preview.tickedCount();
    if (ticked == 0) {
        result.error = QStringLiteral("Nessuna fattura selezionata da importare.");
        return result;
    }
    Transaction &tr = *dm.TSTScadenze;
    try {
        // Contacts and due dates as they are now, whatever another program committed
        // since this transaction's snapshot began (the schedule commits at once).
        if (tr.isActive())
            tr.commit();
        RecordWrite write(dm, tr);
        const int importId = nextValue(tr, "TFATTUREIMPORTAZIONI_ID");
        ScheduleWrites::Writer writer(dm, write);
        Contacts contacts(tr, writer, importId);
        // The invoices' IDs in one block of the sequence.
        // (The engine takes no parameter for the step: the count, a number of ours, is
        // written into the statement.)
        int invoiceId =
            Query::scalar(
                tr, QStringLiteral("SELECT GEN_ID(TFATTURE_ID, %1) FROM RDB$DATABASE").arg(ticked))
                .toInt() -
            ticked;
        Query invoiceRow(tr, QStringLiteral("INSERT INTO TFATTURE (ID, IMPORTAZIONE, CHIAVE, "
                                            "DIREZIONE, TIPO, NUMERO, DATA, PARTITAIVA, "
                                            "CODICEFISCALE, CONTROPARTE, RUBRICA, TOTALE, "
                                            "IMPRONTAFILE, CORPO) VALUES "
                                            "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        Query dueRow(tr, QStringLiteral("INSERT INTO TFATTURESCADENZE (FATTURA, ID, RATA, "
                                        "IMPRONTA) VALUES (?, ?, ?, ?)"));
        Query fileRow(tr, QStringLiteral("INSERT INTO TFATTUREFILE (IMPRONTA, NOMEFILE, FIRMATO, "
                                         "CONTENUTO) VALUES (?, ?, ?, ?)"));
        Query knownFile(tr, QStringLiteral("SELECT COUNT(*) FROM TFATTUREFILE WHERE IMPRONTA = ?"));
        auto fileKnown = [&](const QString &hash) {
            knownFile.bind(0, hash);
            knownFile.execute();
            return knownFile.next() && knownFile.value(0).toInt() > 0;
        };
        QSet<QString> files;
        int dueDates = 0;
        for (const PreviewInvoice &p : preview.invoices()) {
            if (!p.ticked)
                continue;
            const InvoiceDocument &doc = preview.documents()[p.document];
            // The contact comes first because the invoice row stores its ID and the due dates its
            // name.
            const auto [contactId, contactName] = contacts.contactFor(p);
            // GEN_ID returns the value after the step. With the sequence at 40 and 3 invoices
            // ticked it gives 43; less 3 that is 40, and this increment hands out 41, 42 and 43.
            ++invoiceId;
            const EInvoiceParty &c = p.counterpart();
            // Several invoices can come from one file, so the file's hash alone does not identify
            // an invoice's source; CORPO adds which body it was. CONTROPARTE keeps the name from
            // the file, whatever the linked contact is called.
            invoiceRow.bindAll({invoiceId, importId, p.key,
                                p.received ? QStringLiteral("RICEVUTA") : QStringLiteral("EMESSA"),
                                p.invoice.type.left(4), p.invoice.number.left(20), p.invoice.date,
                                textOrNull(ContactFiscalStore::normalise(c.vatNumber()).left(30)),
                                textOrNull(c.taxCode.left(16)), c.name.left(255), contactId,
                                p.invoice.signedTotal().toDouble(), doc.hash, p.invoice.body});
            invoiceRow.execute();
            // A file is stored once per hash, so it is skipped when this run has already met it or
            // an earlier import left it there. The set is tested first, which spares the query for
            // the second and later bodies of one file.
            if (!files.contains(doc.hash) && !fileKnown(doc.hash)) {
                // Compressed: XML shrinks to a fifth or less, and the commit writes that
                // many fewer pages.
                fileRow.bindAll({doc.hash, doc.name.left(255), doc.signedEnvelope ? 1 : 0,
                                 qCompress(doc.original)});
                fileRow.execute();
            }
            files.insert(doc.hash);
            const QList<Instalment> parts = instalmentsOf(p.invoice);
            for (int i = 0; i < parts.size(); ++i) {
                DueDate d;
                d.date = parts[i].date;
                d.description = dueDateDescription(p, i + 1, int(parts.size()));
                d.counterpart = contactName;
                d.amount = parts[i].amount;
                // ID and fingerprint are taken from the due date the writer returns, not from d;
                // undo checks that print against what writer.dueDate reads.
                const DueDate stored = writer.addDueDate(d);
                dueRow.bindAll({invoiceId, stored.id, i + 1, ScheduleWrites::fingerprint(stored)});
                dueRow.execute();
                ++dueDates;
            }
            ++result.invoices;
        }
        result.dueDates = dueDates;
        result.contacts = contacts.made();
        // Counts whatever the preview lists and this run did not write, for whatever reason it was
        // not ticked: 5 listed and 3 written give 2.
        result.skipped = int(preview.invoices().size()) - result.invoices;
        // Comes last because it needs the final counts. The rows above already carry importId,
        // which was taken from the sequence at the start.
        Query::run(
            tr,
            QStringLiteral("INSERT INTO TFATTUREIMPORTAZIONI (ID, DATA, FATTURE, SCADENZE, "
                           "SCARTATE) VALUES (?, ?, ?, ?, ?)"),
            {importId, QDateTime::currentDateTime(), result.invoices, dueDates, result.skipped});
        write.commit(true);
        // Set only once the commit has gone through, so a failed import does not hand out an ID to
        // undo.
        result.importId = importId;
    } catch (const DbError &e) {
        QString reason = ClosingSchema::readableEngineText(e.message());
        // An engine message that names TFATTURE_CHIAVE is replaced by advice the user can act on:
        // the invoices were imported meanwhile from another workstation and the files have to be
        // read again.
        if (reason.contains(QLatin1String("TFATTURE_CHIAVE")))
            reason = QStringLiteral("alcune fatture sono state importate nel frattempo da "
                                    "un'altra postazione; rileggere i file.");
        // The counts may be partly filled when the error comes; they are dropped because they
        // describe rows that were not committed.
        result = Result();
        result.error = QStringLiteral("Importazione non eseguita, nessuna scadenza è stata "
                                      "scritta:\n%1")
                           .arg(reason);
    }
    return result;
}

// The highest ID is the latest import, as the IDs come from a rising sequence. Undo deletes the
// import's row, so the one before it then becomes the last. Gives nullopt when there is none, and
// does not catch DbError, unlike write and undo.
std::optional<Summary> lastImport(TDM &dm)
{
    Query q(*dm.TSGenerico, QStringLiteral("SELECT FIRST 1 ID, DATA, FATTURE, SCADENZE FROM "
                                           "TFATTUREIMPORTAZIONI ORDER BY ID DESC"));
    q.execute();
    if (!q.next())
        return std::nullopt;
    return Summary{q.value(0).toInt(), q.value(1).toDateTime(), q.value(2).toInt(),
                   q.value(3).toInt()};
}

// Returns an empty string on success and the reason otherwise. All the due dates are checked
// before the first is removed. beforeRemove may be empty; it gets the same RecordWrite, so what it
// writes there belongs to the same commit as the removals.
QString undo(TDM &dm, int importId,
             const std::function<void(RecordWrite &write, int dueDate)> &beforeRemove)
{
    Transaction &tr = *dm.TSTScadenze;
    try {
        // The due dates as they are now, changes committed since this transaction's
        // snapshot began included.
        if (tr.isActive())
            tr.commit();
        RecordWrite write(dm, tr);
        ScheduleWrites::Writer writer(dm, write);
        QList<DueDate> dueDates;
        int changed = 0;
        int total = 0;
        {
            Query q(tr, QStringLiteral("SELECT s.ID, s.IMPRONTA FROM TFATTURESCADENZE s JOIN "
                                       "TFATTURE f ON f.ID = s.FATTURA WHERE f.IMPORTAZIONE = ?"));
            q.bind(0, importId);
            q.execute();
            // The rows are collected first, so the reads through writer do not run in the middle
            // of this query.
            QList<std::pair<int, QString>> rows;
            while (q.next())
                rows << std::pair{q.value(0).toInt(), q.value(1).toString()};
            total = int(rows.size());
            for (const auto &[id, print] : rows) {
                // A due date that is gone counts as changed, like one whose fingerprint differs.
                // The loop does not stop at the first, since the message gives the number, such as
                // 2 of 7.
                const std::optional<DueDate> now = writer.dueDate(id);
                if (!now || ScheduleWrites::fingerprint(*now) != print)
                    ++changed;
                else
                    dueDates << *now;
            }
        }
        // Leaves before anything has been removed or committed, so one changed due date keeps the
        // whole import in place.
        if (changed > 0) {
            return QStringLiteral("L'importazione non può essere annullata: %1 delle sue %2 "
                                  "scadenze sono state modificate o eliminate dopo "
                                  "l'importazione.")
                .arg(changed)
                .arg(total);
        }
        // Each as it was read: one changed meanwhile by another user stops it all.
        for (const DueDate &d : std::as_const(dueDates)) {
            // Called while the due date still exists, so the callback can deal with what depends
            // on it.
            if (beforeRemove)
                beforeRemove(write, d.id);
            writer.removeDueDate(d);
        }
        // The contacts it made go too, unless changed since or named by invoices of
        // another import.
        QList<std::pair<int, QString>> made;
        {
            Query q(tr, QStringLiteral("SELECT c.ID, c.IMPRONTA FROM TFATTURECONTATTI c WHERE "
                                       "c.IMPORTAZIONE = ? AND NOT EXISTS (SELECT 1 FROM TFATTURE "
                                       "f WHERE f.RUBRICA = c.ID AND f.IMPORTAZIONE <> ?)"));
            q.bindAll({importId, importId});
            q.execute();
            while (q.next())
                made << std::pair{q.value(0).toInt(), q.value(1).toString()};
        }
        for (const auto &[id, print] : made) {
            const std::optional<Contact> now = writer.contact(id);
            // A contact that was changed or deleted since does not stop the undo, as a due date
            // would; it is just passed over.
            if (now && ScheduleWrites::fingerprint(*now) == print) {
                writer.removeContact(*now);
                ContactFiscalStore::remove(tr, id);
            }
        }
        // Removes the rows of the contacts that stay as well. From here on they belong to no
        // import, and no later undo will take them away.
        Query::run(tr, QStringLiteral("DELETE FROM TFATTURECONTATTI WHERE IMPORTAZIONE = ?"),
                   {importId});
        // Has to run before the invoices are deleted: it finds its rows through TFATTURE and would
        // match nothing afterwards.
        Query::run(tr,
                   QStringLiteral("DELETE FROM TFATTURESCADENZE WHERE FATTURA IN (SELECT ID FROM "
                                  "TFATTURE WHERE IMPORTAZIONE = ?)"),
                   {importId});
        // The files of this import that no other invoice keeps, before its invoices go.
        Query::run(tr,
                   QStringLiteral("DELETE FROM TFATTUREFILE x WHERE x.IMPRONTA IN (SELECT "
                                  "f.IMPRONTAFILE FROM TFATTURE f WHERE f.IMPORTAZIONE = ?) AND "
                                  "NOT EXISTS (SELECT 1 FROM TFATTURE o WHERE o.IMPRONTAFILE = "
                                  "x.IMPRONTA AND o.IMPORTAZIONE <> ?)"),
                   {importId, importId});
        Query::run(tr, QStringLiteral("DELETE FROM TFATTURE WHERE IMPORTAZIONE = ?"), {importId});
        Query::run(tr, QStringLiteral("DELETE FROM TFATTUREIMPORTAZIONI WHERE ID = ?"), {importId});
        write.commit(true);
    } catch (const DbError &e) {
        return QStringLiteral("L'importazione non è stata annullata, lo scadenzario è rimasto "
                              "com'era:\n%1")
            .arg(ClosingSchema::readableEngineText(e.message()));
    }
    return {};
}

// Follows the due date to its invoice and on to the stored file. Gives nullopt for a due date that
// no import wrote. The bytes are those received, so a signed file comes back in its envelope, and
// the body number tells which invoice in it is meant.
std::optional<Original> originalOf(TDM &dm, int dueDateId)
{
    Query q(*dm.TSGenerico,
            QStringLiteral("SELECT x.CONTENUTO, x.NOMEFILE, f.CORPO FROM TFATTURESCADENZE s JOIN "
                           "TFATTURE f ON f.ID = s.FATTURA JOIN TFATTUREFILE x ON x.IMPRONTA = "
                           "f.IMPRONTAFILE WHERE s.ID = ?"));
    q.bind(0, dueDateId);
    q.execute();
    if (!q.next())
        return std::nullopt;
    // qUncompress expects the length header that qCompress puts before the data, so CONTENUTO must
    // be written with qCompress, as write() does.
    return Original{qUncompress(q.value(0).toByteArray()), q.value(1).toString(),
                    q.value(2).toInt()};
}

} // namespace InvoiceImport
