/*
 * Turns the ticked rows of a preview into journal entries and can take such an import back.
 * write() stores a row for the import, the entries, and for each entry its key and a fingerprint
 * of its columns; undo() computes the fingerprints again and deletes only if all still match. Both
 * change data through a RecordWrite on `TSTPNota`, whereas the lookups of past imports, kept CSV
 * layouts and colliding keys read through `TSGenerico`. A DbError raised while writing or undoing
 * is caught here and becomes Italian text for the caller; other exceptions pass through.
 */
#include "statementimport.h"

#include "formats/formats.h"
#include "journalcore/journalstore.h"
#include "statements/importpreview.h"
#include "store/archiveconnection.h"
#include "store/closingschema.h"
#include "store/dberror.h"
#include "store/journalcolumns.h"
#include "store/query.h"
#include "store/recordwrite.h"
#include "store/tdm.h"
#include "store/transaction.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <cmath>

namespace StatementImport {

namespace {

// An absent text is stored as NULL, not as an empty string.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

// The position in the list, not the type, says which values are amounts, so `values` must keep the
// order of the columns. The results are stored with each import: a change to how the text is built
// would make undo() see every earlier entry as modified.
QString fingerprint(const QVariantList &values)
{
    QStringList parts;
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values[i];
        // Amounts are compared as whole cents, so a tiny difference in the double does not count:
        // 12.3 and 12.300000001 both give "1230". A NULL amount gives "0", the same as a stored
        // zero.
        if (JournalColumns::isAmount(i))
            parts << QString::number(v.isNull() ? 0 : std::llround(v.toDouble() * 100.0));
        else if (v.metaType().id() == QMetaType::QDate)
            parts << v.toDate().toString(Qt::ISODate);
        else
            parts << v.toString();
    }
    // The separator keeps neighbouring columns apart: without it "ab" and "c" would hash like "a"
    // and "bc". The result is 40 hexadecimal digits.
    return QString::fromLatin1(
        QCryptographicHash::hash(parts.join(QChar(0x1F)).toUtf8(), QCryptographicHash::Sha1)
            .toHex());
}

namespace {

// The journal entry of a movement: its amount in the bank's column of its sign.
JournalEntry entryOf(const ImportPreview &preview, const ImportRow &row)
{
    // The sign chooses the column and the amount itself is stored positive: -1250 cents becomes
    // 12.50 in `bankOut`, with `bankIn` left at its default.
    const qint64 cents = row.movement.cents;
    const Money amount = Money::fromCents(cents < 0 ? -cents : cents);
    JournalEntry e;
    e.operation = row.operation;
    e.counterpart = row.counterpart.isEmpty() ? QStringLiteral("Generica") : row.counterpart;
    e.bank = preview.bank();
    e.bankIn = cents > 0 ? amount : Money();
    e.bankOut = cents < 0 ? amount : Money();
    e.date = row.movement.booking;
    e.category = row.category.isEmpty() ? preview.defaultCategory() : row.category;
    return e;
}

// The ticked movements as journal entries, written by the journal's writer, each with
// its key under the import.
void writeEntries(RecordWrite &write, const ImportPreview &preview, int importId,
                  const SettleStep &settle)
{
    // The two lists grow together, so rows[i] is the row that entries[i] came from. The loops
    // below rely on this to match each written entry with its key and its due date.
    QVector<JournalEntry> entries;
    QVector<const ImportRow *> rows;
    for (const ImportRow &row : preview.rows()) {
        if (!row.ticked)
            continue;
        entries << entryOf(preview, row);
        rows << &row;
    }
    // The entries come back with the IDs they were given, and are taken to be in the order they
    // were passed.
    const QVector<JournalEntry> written = JournalStore(write.dm(), &write).import(entries);
    Query key(write.transaction(), QStringLiteral("INSERT INTO TIMPORTATI (IMPORTAZIONE, ID, "
                                                  "CHIAVE, RIFERIMENTO, IMPRONTA) VALUES (?, ?, "
                                                  "?, ?, ?)"));
    for (int i = 0; i < written.size(); ++i) {
        const ImportRow &row = *rows[i];
        // The fingerprint is made from the entry as the writer returned it, not as it was asked
        // for, because undo() will compare it with the row in the archive.
        key.bindAll({importId, written[i].id, row.key, textOrNull(row.movement.reference.left(255)),
                     fingerprint(JournalStore::columns(written[i]))});
        key.execute();
    }
    // Runs only after all the keys are in, so a key that is refused stops the import before any
    // due date is touched. A `settles` of 0 means the row settles none.
    if (settle)
        for (int i = 0; i < written.size(); ++i)
            if (rows[i]->settles != 0)
                settle(write, rows[i]->settles, written[i]);
}

// The bank's CSV options, kept for its next import.
void keepCsvOptions(Transaction &tr, const QString &bank, const CsvOptions &csv)
{
    // Deleting first leaves one layout per bank, whether or not one was there. Both statements
    // belong to the import's transaction, so a failed import keeps the earlier layout.
    Query::run(tr, QStringLiteral("DELETE FROM TIMPORTAZIONICSV WHERE BANCA = ?"), {bank});
    Query::run(tr, QStringLiteral("INSERT INTO TIMPORTAZIONICSV (BANCA, OPZIONI) VALUES (?, ?)"),
               {bank, csv.toText()});
}

// Why a key of the ticked rows is in the archive already: the import that has it,
// read after the refused write.
QString keyCollision(TDM &dm, const ImportPreview &preview)
{
    // This only explains a refusal that has already happened, so an error of the lookup itself is
    // dropped and the general reason at the end is given instead.
    try {
        Query q(*dm.TSGenerico,
                QStringLiteral("SELECT FIRST 1 i.DATA, i.NOMEFILE FROM TIMPORTATI t JOIN "
                               "TIMPORTAZIONI i ON i.ID = t.IMPORTAZIONE WHERE t.CHIAVE = ?"));
        for (const ImportRow &row : preview.rows()) {
            if (!row.ticked)
                continue;
            // The same prepared query is run again for each ticked row; the first key found gives
            // the message, even if others collide too.
            q.bind(0, row.key);
            q.execute();
            if (!q.next())
                continue;
            const StatementMovement &m = row.movement;
            const QString reference =
                m.reference.isEmpty()
                    ? QString()
                    : QStringLiteral(" (riferimento della banca %1)").arg(m.reference.left(60));
            return QStringLiteral("il movimento del %1 di %2%3 risulta già importato il %4 dal "
                                  "file \"%5\"; rileggere il file.")
                .arg(Formats::date(m.booking), Formats::money(double(m.cents) / 100.0), reference,
                     q.value(0).toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")),
                     q.value(1).toString());
        }
    } catch (const DbError &) {
    }
    // Not committed yet: another program is writing the same movements right now.
    return QStringLiteral("un'altra postazione sta importando gli stessi movimenti; "
                          "rileggere il file al termine.");
}

} // namespace

Result write(TDM &dm, const ImportPreview &preview, const std::optional<CsvOptions> &csv,
             const SettleStep &settle)
{
    Result result;
    // With 10 rows and 7 ticked, 7 are imported and 3 skipped; the same figures go into the
    // import's row below.
    result.imported = preview.tickedCount();
    result.skipped = preview.size() - result.imported;
    if (result.imported == 0) {
        result.error = QStringLiteral("Nessun movimento selezionato da importare.");
        return result;
    }
    Transaction &tr = *dm.TSTPNota;
    try {
        // The due dates it settles as they are now, whatever the journal's snapshot
        // began with (the journal's own writes are always committed at once).
        if (settle && tr.isActive())
            tr.commit();
        // Declared inside the try, so it is already destroyed when the handler runs, and the
        // handler finds its unfinished work taken back.
        RecordWrite write(dm, tr);
        result.importId = write.nextId(QStringLiteral("TIMPORTAZIONI"));
        // Written before the entries' keys, which carry its ID; undo() deletes in the opposite
        // order. Only the file's name is kept, without its folder.
        Query::run(tr,
                   QStringLiteral("INSERT INTO TIMPORTAZIONI (ID, DATA, BANCA, NOMEFILE, FORMATO, "
                                  "IMPORTATI, SCARTATI) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {result.importId, QDateTime::currentDateTime(), preview.bank(),
                    QFileInfo(preview.fileName()).fileName().left(255), preview.format(),
                    result.imported, result.skipped});
        writeEntries(write, preview, result.importId, settle);
        // Before the commit, so that the layout is kept only together with a successful import.
        if (csv)
            keepCsvOptions(tr, preview.bank(), *csv);
        write.commit();
    } catch (const DbError &e) {
        // Taken back to its savepoint, the transaction goes on; the journal's writer
        // has cleared the history's action, so what it writes next is no import.
        result.imported = 0;
        // Nothing was written, so every row counts as skipped, ticked or not: 10 rows with 7
        // ticked give 0 and 10.
        result.skipped = preview.size();
        result.importId = 0;
        // A closed period's refusal in its own words.
        QString reason = ClosingSchema::readableEngineText(e.message());
        // This name in the engine's text is the sign that a movement's key is already stored; the
        // raw message is then replaced by one that says which movement and which file.
        if (reason.contains(QLatin1String("TIMPORTATI_CHIAVE")))
            reason = keyCollision(dm, preview);
        result.error = QStringLiteral("Importazione non eseguita, nessun movimento è stato "
                                      "scritto:\n%1")
                           .arg(reason);
    }
    return result;
}

std::optional<Summary> lastImport(TDM &dm, const QString &bank)
{
    // The latest import is the one with the highest ID, whatever its date. The entries are counted
    // from the keys stored, not taken from the IMPORTATI column.
    Query q(*dm.TSGenerico,
            QStringLiteral("SELECT FIRST 1 i.ID, i.DATA, i.BANCA, i.NOMEFILE, i.FORMATO, "
                           "(SELECT COUNT(*) FROM TIMPORTATI t WHERE t.IMPORTAZIONE = i.ID) "
                           "FROM TIMPORTAZIONI i WHERE i.BANCA = ? ORDER BY i.ID DESC"));
    q.bind(0, bank);
    q.execute();
    if (!q.next())
        return std::nullopt;
    Summary s;
    s.id = q.value(0).toInt();
    s.when = q.value(1).toDateTime();
    s.bank = q.value(2).toString();
    s.fileName = q.value(3).toString();
    s.format = q.value(4).toString();
    s.entries = q.value(5).toInt();
    return s;
}

QString undo(TDM &dm, int importId, const RemoveStep &beforeRemove)
{
    Transaction &tr = *dm.TSTPNota;
    try {
        // The entries as they are now, changes committed since the journal's snapshot
        // began included (the journal's own writes are always committed at once).
        if (tr.isActive())
            tr.commit();
        RecordWrite write(dm, tr);
        int changed = 0;
        int entries = 0;
        // Collects the IDs first and deletes later, so that a single changed entry can still stop
        // the undo before anything is removed.
        QList<qlonglong> ids;
        {
            // The LEFT JOIN keeps the keys whose entry has been deleted: their ID comes back NULL
            // and they count as changed. An inner join would drop them, and the undo would go
            // ahead without noticing.
            Query q(tr, QStringLiteral("SELECT t.IMPRONTA, p.%1 FROM TIMPORTATI t LEFT JOIN "
                                       "TPNOTA p ON p.ID = t.ID WHERE t.IMPORTAZIONE = ?")
                            .arg(JournalColumns::names().join(QStringLiteral(", p."))));
            q.bind(0, importId);
            q.execute();
            while (q.next()) {
                ++entries;
                QVariantList values;
                // Column 0 is the stored fingerprint, so the journal's columns start at 1; they
                // follow the order of names(), which fingerprint() needs.
                for (int c = 1; c < q.columnCount(); ++c)
                    values << q.value(c);
                // Moved by one for the same reason: an ID at index 9 of the journal's columns is
                // column 10 here.
                const QVariant id = q.value(1 + JournalColumns::Id);
                if (id.isNull() || fingerprint(values) != q.value(0).toString())
                    ++changed;
                else
                    ids << id.toLongLong();
            }
        }
        // Returns before any deletion. An import with no keys left gives 0 changed of 0, passes
        // this check and has just its own row removed.
        if (changed > 0) {
            return QStringLiteral("L'importazione non può essere annullata: %1 dei suoi %2 "
                                  "movimenti sono stati modificati o eliminati dopo "
                                  "l'importazione.")
                .arg(changed)
                .arg(entries);
        }
        // One entry at a time by its ID, through the journal's writer: the journal's ID
        // index finds each at once.
        JournalStore journal(dm, &write);
        for (const qlonglong id : ids) {
            // Called while the entry still exists, so that the rows depending on it can be
            // released first.
            if (beforeRemove)
                beforeRemove(write, int(id));
            journal.remove(int(id));
        }
        // Removing the keys also lets the same movements be imported again, since write() is
        // refused when a key is still stored.
        Query::run(tr, QStringLiteral("DELETE FROM TIMPORTATI WHERE IMPORTAZIONE = ?"), {importId});
        Query::run(tr, QStringLiteral("DELETE FROM TIMPORTAZIONI WHERE ID = ?"), {importId});
        write.commit();
    } catch (const DbError &e) {
        return QStringLiteral("L'importazione non è stata annullata, la Prima Nota è rimasta "
                              "com'era:\n%1")
            .arg(ClosingSchema::readableEngineText(e.message()));
    }
    return {};
}

std::optional<CsvOptions> csvOptions(TDM &dm, const QString &bank)
{
    // A null answer is taken as no layout kept for this bank; otherwise the text is the one
    // keepCsvOptions() wrote with toText().
    const QVariant text = Query::scalar(
        *dm.TSGenerico,
        QStringLiteral("SELECT FIRST 1 OPZIONI FROM TIMPORTAZIONICSV WHERE BANCA = ?"), {bank});
    if (text.isNull())
        return std::nullopt;
    return CsvOptions::fromText(text.toString());
}

} // namespace StatementImport
