#include "statementimport.h"

#include "formats/formats.h"
#include "statements/importpreview.h"
#include "store/archiveconnection.h"
#include "store/closingschema.h"
#include "store/dberror.h"
#include "store/query.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/writeguard.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <cmath>

namespace StatementImport {

namespace {

const QString kColumns = QStringLiteral("DESCRIZIONE, CONTROPARTE, BANCA, CASSAAVERE, CASSADARE, "
                                        "BANCAAVERE, BANCADARE, DATA, TIPO, ID, FUORICASSA, "
                                        "GRUPPO");

QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

const QString kSetAction =
    QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', '%1', ?) FROM RDB$DATABASE")
        .arg(QLatin1String(ClosingSchema::kActionVariable));

} // namespace

QString fingerprint(const QVariantList &values)
{
    QStringList parts;
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values[i];
        if ((i >= 3 && i <= 6) || i == 10)
            parts << QString::number(v.isNull() ? 0 : std::llround(v.toDouble() * 100.0));
        else if (v.metaType().id() == QMetaType::QDate)
            parts << v.toDate().toString(Qt::ISODate);
        else
            parts << v.toString();
    }
    return QString::fromLatin1(
        QCryptographicHash::hash(parts.join(QChar(0x1F)).toUtf8(), QCryptographicHash::Sha1)
            .toHex());
}

namespace {

// The TPNOTA row of a movement: its amount in the bank's column of its sign.
QVariantList entryValues(const ImportPreview &preview, const ImportRow &row, int id)
{
    const qint64 cents = row.movement.cents;
    const double amount = double(cents < 0 ? -cents : cents) / 100.0;
    const QString category = row.category.isEmpty() ? preview.defaultCategory() : row.category;
    const QString counterpart =
        row.counterpart.isEmpty() ? QStringLiteral("Generica") : row.counterpart;
    return {textOrNull(row.operation),
            textOrNull(counterpart),
            textOrNull(preview.bank()),
            0.0,
            0.0,
            cents > 0 ? amount : 0.0,
            cents < 0 ? amount : 0.0,
            row.movement.booking,
            QVariant(),
            id,
            0.0,
            textOrNull(category)};
}

// The ticked movements as journal entries, each with its key under the import.
void writeEntries(TDM &dm, Transaction &tr, const ImportPreview &preview, int importId)
{
    Query entry(tr, QStringLiteral("INSERT INTO TPNOTA (") + kColumns +
                        QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    Query key(tr, QStringLiteral("INSERT INTO TIMPORTATI (IMPORTAZIONE, ID, CHIAVE, "
                                 "RIFERIMENTO, IMPRONTA) VALUES (?, ?, ?, ?, ?)"));
    // The next-ID rule hands out IDs other programs draw from too: asked for every
    // entry, never less than one past the import's own last.
    int id = dm.ProssimoID(QStringLiteral("TPNOTA"));
    bool first = true;
    for (const ImportRow &row : preview.rows()) {
        if (!row.ticked)
            continue;
        if (!first)
            id = std::max(id, dm.ProssimoID(QStringLiteral("TPNOTA")));
        first = false;
        const QVariantList values = entryValues(preview, row, id);
        entry.bindAll(values);
        entry.execute();
        key.bindAll({importId, id, row.key, textOrNull(row.movement.reference.left(255)),
                     fingerprint(values)});
        key.execute();
        ++id;
    }
}

// The bank's CSV options, kept for its next import.
void keepCsvOptions(Transaction &tr, const QString &bank, const CsvOptions &csv)
{
    Query::run(tr, QStringLiteral("DELETE FROM TIMPORTAZIONICSV WHERE BANCA = ?"), {bank});
    Query::run(tr, QStringLiteral("INSERT INTO TIMPORTAZIONICSV (BANCA, OPZIONI) VALUES (?, ?)"),
               {bank, csv.toText()});
}

// Why a key of the ticked rows is in the archive already: the import that has it,
// read after the refused write.
QString keyCollision(TDM &dm, const ImportPreview &preview)
{
    try {
        Query q(*dm.TSGenerico,
                QStringLiteral("SELECT FIRST 1 i.DATA, i.NOMEFILE FROM TIMPORTATI t JOIN "
                               "TIMPORTAZIONI i ON i.ID = t.IMPORTAZIONE WHERE t.CHIAVE = ?"));
        for (const ImportRow &row : preview.rows()) {
            if (!row.ticked)
                continue;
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

Result write(TDM &dm, const ImportPreview &preview, const std::optional<CsvOptions> &csv)
{
    Result result;
    result.imported = preview.tickedCount();
    result.skipped = preview.size() - result.imported;
    if (result.imported == 0) {
        result.error = QStringLiteral("Nessun movimento selezionato da importare.");
        return result;
    }
    Transaction &tr = *dm.TSTPNota;
    try {
        WriteGuard write(tr);
        // What the journal's history records of the entries written below.
        Query::scalar(tr, kSetAction, {QString::fromLatin1(ClosingSchema::kImported)});
        result.importId = dm.ProssimoID(QStringLiteral("TIMPORTAZIONI"));
        Query::run(tr,
                   QStringLiteral("INSERT INTO TIMPORTAZIONI (ID, DATA, BANCA, NOMEFILE, FORMATO, "
                                  "IMPORTATI, SCARTATI) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {result.importId, QDateTime::currentDateTime(), preview.bank(),
                    QFileInfo(preview.fileName()).fileName().left(255), preview.format(),
                    result.imported, result.skipped});
        writeEntries(dm, tr, preview, result.importId);
        if (csv)
            keepCsvOptions(tr, preview.bank(), *csv);
        write.commit();
    } catch (const DbError &e) {
        // Taken back to its savepoint, the transaction goes on: what it writes next is
        // no import.
        try {
            Query::scalar(tr, kSetAction, {QVariant()});
        } catch (const DbError &) {
        }
        result.imported = 0;
        result.skipped = preview.size();
        result.importId = 0;
        // A closed period's refusal in its own words.
        QString reason = ClosingSchema::readableEngineText(e.message());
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

QString undo(TDM &dm, int importId)
{
    Transaction &tr = *dm.TSTPNota;
    try {
        // The entries as they are now, changes committed since the journal's snapshot
        // began included (the journal's own writes are always committed at once).
        if (tr.isActive())
            tr.commit();
        WriteGuard write(tr);
        int changed = 0;
        int entries = 0;
        QList<qlonglong> ids;
        {
            Query q(tr, QStringLiteral("SELECT t.IMPRONTA, p.DESCRIZIONE, p.CONTROPARTE, p.BANCA, "
                                       "p.CASSAAVERE, p.CASSADARE, p.BANCAAVERE, p.BANCADARE, "
                                       "p.DATA, p.TIPO, p.ID, p.FUORICASSA, p.GRUPPO FROM "
                                       "TIMPORTATI t LEFT JOIN TPNOTA p ON p.ID = t.ID WHERE "
                                       "t.IMPORTAZIONE = ?"));
            q.bind(0, importId);
            q.execute();
            while (q.next()) {
                ++entries;
                QVariantList values;
                for (int c = 1; c < q.columnCount(); ++c)
                    values << q.value(c);
                if (q.value(10).isNull() || fingerprint(values) != q.value(0).toString())
                    ++changed;
                else
                    ids << q.value(10).toLongLong();
            }
        }
        if (changed > 0) {
            return QStringLiteral("L'importazione non può essere annullata: %1 dei suoi %2 "
                                  "movimenti sono stati modificati o eliminati dopo "
                                  "l'importazione.")
                .arg(changed)
                .arg(entries);
        }
        // One entry at a time by its ID: the journal's ID index finds each at once,
        // where a subquery would be asked again for every entry of the journal.
        Query remove(tr, QStringLiteral("DELETE FROM TPNOTA WHERE ID = ?"));
        for (const qlonglong id : ids) {
            remove.bind(0, id);
            remove.execute();
        }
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
    const QVariant text = Query::scalar(
        *dm.TSGenerico,
        QStringLiteral("SELECT FIRST 1 OPZIONI FROM TIMPORTAZIONICSV WHERE BANCA = ?"), {bank});
    if (text.isNull())
        return std::nullopt;
    return CsvOptions::fromText(text.toString());
}

} // namespace StatementImport
