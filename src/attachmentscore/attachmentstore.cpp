/*
 * Keeps the documents of journal entries and due dates in TALLEGATI. readFile() turns a path into
 * a checked AttachmentFile without touching the database, and add() stores it later, checking
 * again what may have changed. add() and remove() work inside the RecordWrite given to the
 * constructor and leave its commit to the caller; without one they open and commit their own. Most
 * reads follow the same choice, so within a write they see its uncommitted rows. What the user can
 * put right is thrown as AttachmentRefusal, before any row is inserted.
 */
#include "attachmentscore/attachmentstore.h"

#include "attachmentscore/attachmentkind.h"
#include "store/closingschema.h"
#include "store/query.h"
#include "store/recordwrite.h"
#include "store/settings.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/win1252.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

const QString kTable = QStringLiteral("TALLEGATI");
constexpr int kNameLimit = 255; // the width of NOME

// valueOf() reads these by position, so the order here and its indexes must change together.
// listIn() also relies on the exact ", " between the names.
const QString kColumns = QStringLiteral("ID, TABELLA, IDTABELLA, NOME, TIPO, DIMENSIONE, "
                                        "IMPRONTA, DATA");

// The query must select kColumns in its order. A TABELLA other than "TSCADENZE" reads as an entry.
Attachment valueOf(Query &q)
{
    Attachment a;
    a.id = q.value(0).toInt();
    a.owner = q.value(1).toString() == QLatin1String("TSCADENZE") ? AttachmentOwner::DueDate
                                                                  : AttachmentOwner::Entry;
    a.ownerId = q.value(2).toInt();
    a.name = q.value(3).toString();
    a.kind = AttachmentKinds::fromWord(q.value(4).toString());
    a.size = q.value(5).toLongLong();
    a.sha256 = q.value(6).toString();
    a.added = q.value(7).toDateTime();
    return a;
}

// The condition on the owner's date that counts() and names() share.
QString dateBounds(const QDate &from, const QDate &to, QVariantList &params)
{
    // Both bounds are inclusive and each may be missing; with neither, the text stays empty. The
    // values are appended in the order of their question marks, so the caller must put this text
    // after its own placeholders.
    QString where;
    if (from.isValid()) {
        where += QStringLiteral(" AND O.DATA >= ?");
        params << from;
    }
    if (to.isValid()) {
        where += QStringLiteral(" AND O.DATA <= ?");
        params << to;
    }
    return where;
}

} // namespace

// The write is kept as a pointer and not owned: it must outlive the store. Null makes each change
// a write of its own.
AttachmentStore::AttachmentStore(TDM &dm, RecordWrite *write) : m_dm(dm), m_write(write) {}

// The name serves both as the value of TABELLA and as the table joined in the SQL. It is
// concatenated there, which works because it is one of two constants.
QString AttachmentStore::tableOf(AttachmentOwner owner)
{
    return owner == AttachmentOwner::DueDate ? QStringLiteral("TSCADENZE")
                                             : QStringLiteral("TPNOTA");
}

Transaction &AttachmentStore::readTransaction() const
{
    // Read committed: a read never starts the snapshot an editor or a list of the
    // owners then works in.
    return m_write ? m_write->transaction() : *m_dm.TSGenerico;
}

// The transaction for a change made without a shared write: the one that belongs to the owner's
// table.
Transaction &AttachmentStore::ownTransaction(AttachmentOwner owner) const
{
    return owner == AttachmentOwner::DueDate ? *m_dm.TSTScadenze : *m_dm.TSTPNota;
}

// An owner without documents gives an empty list. IDs set the order, so the list is stable from
// one read to the next.
QVector<Attachment> AttachmentStore::list(AttachmentOwner owner, int ownerId) const
{
    Query q(readTransaction(), QStringLiteral("SELECT ") + kColumns +
                                   QStringLiteral(" FROM TALLEGATI WHERE TABELLA = ? AND "
                                                  "IDTABELLA = ? ORDER BY ID"));
    q.bindAll({tableOf(owner), ownerId});
    q.execute();
    QVector<Attachment> out;
    while (q.next())
        out << valueOf(q);
    return out;
}

QByteArray AttachmentStore::content(int id) const
{
    Query q(readTransaction(),
            QStringLiteral("SELECT CONTENUTO, DIMENSIONE FROM TALLEGATI WHERE ID = ?"));
    q.bind(0, id);
    q.execute();
    if (!q.next())
        throw DbError(QStringLiteral("Il documento non è più nell'archivio: un altro utente "
                                     "lo ha eliminato."));
    QByteArray bytes = q.value(0).toByteArray();
    // DIMENSIONE was stored from the byte count in add(), so a difference means the content did
    // not come back whole; it is refused rather than shown or saved cut short.
    if (bytes.size() != q.value(1).toLongLong())
        throw DbError(QStringLiteral("Il documento nell'archivio non è integro: sono stati "
                                     "letti %1 byte dei %2 attesi.")
                          .arg(bytes.size())
                          .arg(q.value(1).toLongLong()));
    return bytes;
}

// Returns quietly when the change is allowed. add() and remove() both call it before they touch
// the table.
void AttachmentStore::refuseClosed(Transaction &tr, AttachmentOwner owner, int ownerId) const
{
    // The closing applies to journal entries; the documents of a due date can change at any time.
    if (owner != AttachmentOwner::Entry)
        return;
    // The closing as committed now, whatever the write's snapshot; the entry's date as
    // this write sees it (a new entry of the same save included). A deleted entry's
    // documents stay in its history and are no longer in a period.
    const QDate closed =
        Query::scalar(*m_dm.TSGenerico, QStringLiteral("SELECT DATA FROM TCHIUSURA WHERE ID = 1"))
            .toDate();
    // With no closing date recorded, no period is closed.
    if (!closed.isValid())
        return;
    const QDate day =
        Query::scalar(tr, QStringLiteral("SELECT DATA FROM TPNOTA WHERE ID = ?"), {ownerId})
            .toDate();
    // The closing day itself is closed: with a closing on 31 December, an entry of that day is
    // refused and one of 1 January passes. No row for the entry gives an invalid date, which
    // passes.
    if (day.isValid() && day <= closed)
        throw AttachmentRefusal(ClosingSchema::closedMessage(closed));
}

// An empty result means the size is accepted, and a file of exactly the limit is. Shared by
// readFile() and add() so that both give the same message.
QString AttachmentStore::sizeRefusal(const QString &name, qint64 bytes, qint64 limit)
{
    if (bytes <= limit)
        return {};
    return QStringLiteral("Il file \"%1\" è di %2, oltre il limite di %3 per un documento: non è "
                          "stato allegato.")
        .arg(name, AttachmentKinds::sizeText(bytes), AttachmentKinds::sizeText(limit));
}

// The checks go from cheap to costly: the name first, then existence and measured size, and the
// content last. Each refusal throws, so a returned file has passed them all.
AttachmentFile AttachmentStore::readFile(const QString &path, qint64 limit)
{
    const QFileInfo info(path);
    AttachmentFile file;
    file.name = info.fileName();
    if (file.name.size() > kNameLimit)
        throw AttachmentRefusal(
            QStringLiteral("Il nome del file \"%1…\" è troppo lungo (%2 caratteri, al massimo "
                           "%3): rinominarlo e allegarlo di nuovo.")
                .arg(file.name.left(40))
                .arg(file.name.size())
                .arg(kNameLimit));
    // Called for its exception alone, the encoded text is dropped: a name the archive cannot hold
    // is refused when the user picks the file and not at the later save.
    try {
        Win1252::encode(file.name);
    } catch (const EncodingError &) {
        throw AttachmentRefusal(QStringLiteral("Il nome del file \"%1\" contiene caratteri che "
                                               "l'archivio non può conservare: rinominarlo e "
                                               "allegarlo di nuovo.")
                                    .arg(file.name));
    }
    QFile in(path);
    if (!info.exists())
        throw AttachmentRefusal(
            QStringLiteral("Il file \"%1\" non esiste più: non è stato allegato.").arg(file.name));
    if (info.isDir() || !in.open(QIODevice::ReadOnly))
        throw AttachmentRefusal(QStringLiteral("Il file \"%1\" non può essere letto (%2): non è "
                                               "stato allegato.")
                                    .arg(file.name, info.isDir() ? QStringLiteral("è una cartella")
                                                                 : in.errorString()));
    // Refused by its measured size first, so that a huge file is not read into memory.
    if (const QString r = sizeRefusal(file.name, in.size(), limit); !r.isEmpty())
        throw AttachmentRefusal(r);
    // One byte more than the limit: a file that grew since it was measured is refused
    // rather than cut short.
    file.bytes = in.read(limit + 1);
    // read() gives back what it got before an error, and without this test that part would pass as
    // a complete, smaller document.
    if (in.error() != QFileDevice::NoError)
        throw AttachmentRefusal(QStringLiteral("Il file \"%1\" non può essere letto (%2): non è "
                                               "stato allegato.")
                                    .arg(file.name, in.errorString()));
    // Measures what was really read: with a limit of 1000, a file that has grown meanwhile gives
    // 1001 bytes and is refused here.
    if (const QString r = sizeRefusal(file.name, file.bytes.size(), limit); !r.isEmpty())
        throw AttachmentRefusal(r);
    file.kind = AttachmentKinds::sniff(file.bytes);
    file.sha256 = QString::fromLatin1(
        QCryptographicHash::hash(file.bytes, QCryptographicHash::Sha256).toHex());
    return file;
}

// Returns the stored row, with its new ID. In a shared write the row becomes final when the caller
// commits.
Attachment AttachmentStore::add(AttachmentOwner owner, int ownerId, const AttachmentFile &file)
{
    // The limit is read again from the settings, since it may have changed after readFile() was
    // given its own, and an AttachmentFile can be built without readFile().
    const qint64 limit = m_dm.settings().attachmentLimitBytes();
    if (const QString r = sizeRefusal(file.name, file.bytes.size(), limit); !r.isEmpty())
        throw AttachmentRefusal(r);
    std::optional<RecordWrite> own;
    // emplace() opens a write of its own just when none was shared. It is held in the optional so
    // that the end of the method can tell whether the commit is its task.
    RecordWrite &write = m_write ? *m_write : own.emplace(m_dm, ownTransaction(owner));
    Transaction &tr = write.transaction();
    refuseClosed(tr, owner, ownerId);
    // Uses the hash readFile() computed and hashes here just for a file that came without one.
    const QString sha =
        file.sha256.isEmpty()
            ? QString::fromLatin1(
                  QCryptographicHash::hash(file.bytes, QCryptographicHash::Sha256).toHex())
            : file.sha256;
    // Duplicates are found by content and within one owner: the same bytes under another name are
    // refused, while another owner may hold them, and two different files may share a name. The
    // query runs in the write's transaction, so it also finds documents added earlier in the same
    // save.
    const QVariant same = Query::scalar(tr,
                                        QStringLiteral("SELECT NOME FROM TALLEGATI WHERE TABELLA "
                                                       "= ? AND IDTABELLA = ? AND IMPRONTA = ?"),
                                        {tableOf(owner), ownerId, sha});
    if (same.isValid())
        throw AttachmentRefusal(QStringLiteral("Il documento \"%1\" è già allegato: ha lo stesso "
                                               "contenuto di \"%2\".")
                                    .arg(file.name, same.toString()));
    Attachment a;
    // The ID is taken after the refusals above, so a refused document uses none.
    a.id = write.nextId(kTable);
    a.owner = owner;
    a.ownerId = ownerId;
    a.name = file.name;
    // Kind and size come from the bytes being stored, not from the fields of `file`, so the row
    // describes its own content.
    a.kind = AttachmentKinds::sniff(file.bytes);
    a.size = file.bytes.size();
    a.sha256 = sha;
    // Whole seconds: what the TIMESTAMP gives back compares equal.
    const QDateTime now = QDateTime::currentDateTime();
    // For example 10:15:30.250 minus its 250 milliseconds gives 10:15:30.000.
    a.added = now.addMSecs(-now.time().msec());
    try {
        // The values follow the column list of this statement, which is that of kColumns with
        // CONTENUTO added at the end.
        Query::run(tr,
                   QStringLiteral("INSERT INTO TALLEGATI (ID, TABELLA, IDTABELLA, NOME, TIPO, "
                                  "DIMENSIONE, IMPRONTA, DATA, CONTENUTO) VALUES (?, ?, ?, ?, ?, "
                                  "?, ?, ?, ?)"),
                   {a.id, tableOf(owner), ownerId, a.name, AttachmentKinds::word(a.kind), a.size,
                    a.sha256, a.added, file.bytes});
    } catch (const EncodingError &) {
        throw AttachmentRefusal(QStringLiteral("Il nome del file \"%1\" contiene caratteri che "
                                               "l'archivio non può conservare: rinominarlo e "
                                               "allegarlo di nuovo.")
                                    .arg(file.name));
    }
    // Noted after the insert succeeded and before the commit, so that the write knows of the
    // change when it is committed.
    write.note({kTable, RecordChange::Kind::Added, a.id});
    if (own)
        own->commit();
    return a;
}

// The period check trusts the owner in `attachment` while the delete goes by ID, so pass a value
// read from the store and not one put together by hand.
void AttachmentStore::remove(const Attachment &attachment)
{
    std::optional<RecordWrite> own;
    RecordWrite &write = m_write ? *m_write : own.emplace(m_dm, ownTransaction(attachment.owner));
    Transaction &tr = write.transaction();
    refuseClosed(tr, attachment.owner, attachment.ownerId);
    Query::run(tr, QStringLiteral("DELETE FROM TALLEGATI WHERE ID = ?"), {attachment.id});
    write.note({kTable, RecordChange::Kind::Removed, attachment.id});
    if (own)
        own->commit();
}

// Owners without documents are not in the result, so a lookup with value() gives 0 for them.
QHash<int, int> AttachmentStore::counts(AttachmentOwner owner, const QDate &from,
                                        const QDate &to) const
{
    // Two ways, by the length of the period. A short one is read from its owners (by
    // their date), each looking up its documents in the owner index: a month costs a
    // few hundred probes whatever the archive holds. A long one (years, the whole
    // journal) would probe for every owner: the documents are read once instead, all
    // of them, which is a short scan of small rows (the contents lie elsewhere), and
    // the caller looks up only the owners it shows.
    constexpr qint64 kShortPeriodDays = 400;
    // Both dates are needed for the short way. January to December of one year is at most 365 days
    // apart and takes it; two full years are about 730 and take the other.
    const bool shortPeriod = from.isValid() && to.isValid() && from.daysTo(to) <= kShortPeriodDays;
    QVariantList params{tableOf(owner)};
    QString sql;
    if (shortPeriod) {
        // "+ 0": the owner's ID is no way in, so the period's index leads.
        sql = QStringLiteral("SELECT A.IDTABELLA, COUNT(*) FROM ") + tableOf(owner) +
              QStringLiteral(" O JOIN TALLEGATI A ON A.TABELLA = ? AND A.IDTABELLA = O.ID + 0 "
                             "WHERE O.DATA >= ? AND O.DATA <= ? GROUP BY A.IDTABELLA");
        // The dates come after the table name because the join's placeholder stands before those
        // of the WHERE.
        params << from << to;
    } else {
        // No date condition here: the result may hold owners outside the period, so its entries
        // must not be summed as the period's total.
        sql = QStringLiteral("SELECT IDTABELLA, COUNT(*) FROM TALLEGATI WHERE TABELLA = ? "
                             "GROUP BY IDTABELLA");
    }
    Query q(readTransaction(), sql);
    q.bindAll(params);
    q.execute();
    QHash<int, int> out;
    while (q.next())
        out.insert(q.value(0).toInt(), q.value(1).toInt());
    return out;
}

// Gives each owner's document names in the order of their IDs.
QHash<int, QStringList> AttachmentStore::names(AttachmentOwner owner, const QDate &from,
                                               const QDate &to) const
{
    QVariantList params{tableOf(owner)};
    const QString bounds = dateBounds(from, to, params);
    // Without bounds no join is made, and documents whose owner row is gone are included; with a
    // bound the join leaves them out.
    const QString sql =
        bounds.isEmpty()
            ? QStringLiteral("SELECT A.IDTABELLA, A.NOME FROM TALLEGATI A WHERE A.TABELLA = ? "
                             "ORDER BY A.ID")
            : QStringLiteral("SELECT A.IDTABELLA, A.NOME FROM TALLEGATI A JOIN ") + tableOf(owner) +
                  QStringLiteral(" O ON O.ID + 0 = A.IDTABELLA WHERE A.TABELLA = ?") + bounds +
                  QStringLiteral(" ORDER BY A.ID");
    Query q(readTransaction(), sql);
    q.bindAll(params);
    q.execute();
    QHash<int, QStringList> out;
    // operator[] makes an empty list the first time an owner appears, and later rows append to it.
    while (q.next())
        out[q.value(0).toInt()] << q.value(1).toString();
    return out;
}

// Joins the owners' table even without bounds, unlike names(), so documents whose owner no longer
// exists are left out.
QVector<Attachment> AttachmentStore::listIn(AttachmentOwner owner, const QDate &from,
                                            const QDate &to) const
{
    QVariantList params{tableOf(owner)};
    const QString bounds = dateBounds(from, to, params);
    QString columns = kColumns;
    // Turns "ID, TABELLA" into "A.ID, A.TABELLA". The prefix is needed because the joined table
    // has ID and DATA columns too, and the bare names would be ambiguous.
    columns.replace(QStringLiteral(", "), QStringLiteral(", A.")).prepend(QStringLiteral("A."));
    Query q(readTransaction(),
            QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM TALLEGATI A JOIN ") +
                tableOf(owner) +
                QStringLiteral(" O ON O.ID + 0 = A.IDTABELLA WHERE A.TABELLA = ?") + bounds +
                QStringLiteral(" ORDER BY A.ID"));
    q.bindAll(params);
    q.execute();
    QVector<Attachment> out;
    while (q.next())
        out << valueOf(q);
    return out;
}

// Reads outside a shared write even when there is one, so what that write has added and not
// committed is not counted. The sum uses the stored sizes and loads no content; COALESCE gives 0
// for an empty table, where SUM alone gives null.
qint64 AttachmentStore::archiveTotal() const
{
    return Query::scalar(*m_dm.TSGenerico,
                         QStringLiteral("SELECT COALESCE(SUM(DIMENSIONE), 0) FROM TALLEGATI"))
        .toLongLong();
}
