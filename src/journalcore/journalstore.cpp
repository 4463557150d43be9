#include "journalcore/journalstore.h"

#include "journalcore/entryhistory.h"
#include "store/closingschema.h"
#include "store/dberror.h"
#include "store/journalcolumns.h"
#include "store/recordchanges.h"
#include "store/recordstore.h"
#include "store/recordtable.h"
#include "store/recordwrite.h"
#include "store/tdm.h"

namespace {

const QString kTable = QStringLiteral("TPNOTA");

const RecordTable &table()
{
    QVector<RecordTable::Column> columns;
    const QStringList names = JournalColumns::names();
    for (int i = 0; i < names.size(); ++i) {
        RecordTable::Kind kind = RecordTable::Kind::Text;
        if (JournalColumns::isAmount(i))
            kind = RecordTable::Kind::AmountOrZero;
        else if (i == JournalColumns::Data || i == JournalColumns::Id)
            kind = RecordTable::Kind::Plain;
        columns.append({names[i], kind});
    }
    static const RecordTable t(kTable, columns);
    return t;
}

std::optional<QVariantList> rowOf(const std::optional<JournalEntry> &e)
{
    return e ? std::optional<QVariantList>(JournalStore::columns(*e)) : std::nullopt;
}

// Names the action of the inserts that follow, or (null) no action any more.
class Action final
{
public:
    Action(Transaction &tr, const char *action, const QVariant &origin = {}) : m_tr(tr)
    {
        EntryHistory::setContext(m_tr, ClosingSchema::kActionVariable, QString::fromLatin1(action));
        if (origin.isValid())
            EntryHistory::setContext(m_tr, ClosingSchema::kOriginVariable, origin);
    }
    ~Action()
    {
        try {
            EntryHistory::setContext(m_tr, ClosingSchema::kActionVariable, {});
            EntryHistory::setContext(m_tr, ClosingSchema::kOriginVariable, {});
        } catch (const DbError &) {
        }
    }
    Action(const Action &) = delete;
    Action &operator=(const Action &) = delete;

private:
    Transaction &m_tr;
};

} // namespace

QVariantList JournalStore::columns(const JournalEntry &e)
{
    QVariantList row;
    row.reserve(JournalColumns::Count);
    // The archive's edge: the entry's money becomes the DOUBLE columns here only.
    row << e.operation << e.counterpart << e.bank << e.cashIn.toDouble() << e.cashOut.toDouble()
        << e.bankIn.toDouble() << e.bankOut.toDouble()
        << (e.date.isValid() ? QVariant(e.date) : QVariant())
        << (e.type.isEmpty() ? QVariant() : QVariant(e.type)) << e.id << e.offCash.toDouble()
        << e.category;
    return row;
}

JournalEntry JournalStore::fromColumns(const QVariantList &row)
{
    using namespace JournalColumns;
    const auto money = [&](int i) { return Money::fromDouble(row.value(i).toDouble()); };
    JournalEntry e;
    e.operation = row.value(Descrizione).toString();
    e.counterpart = row.value(Controparte).toString();
    e.bank = row.value(Banca).toString();
    e.cashIn = money(CassaAvere);
    e.cashOut = money(CassaDare);
    e.bankIn = money(BancaAvere);
    e.bankOut = money(BancaDare);
    e.date = row.value(Data).toDate();
    e.type = row.value(Tipo).toString();
    e.id = row.value(Id).toInt();
    e.offCash = money(FuoriCassa);
    e.category = row.value(Gruppo).toString();
    return e;
}

JournalStore::JournalStore(TDM &dm, RecordWrite *write) : m_dm(dm), m_write(write) {}

// The day sums follow each row this writer changes in the journal's transaction.
RecordStore JournalStore::records() const
{
    RecordStore records(m_dm, *m_dm.TSTPNota, m_write, table());
    records.announceRows();
    return records;
}

std::optional<JournalEntry> JournalStore::load(int id) const
{
    const std::optional<QVariantList> row = records().load(id);
    return row ? std::optional<JournalEntry>(fromColumns(*row)) : std::nullopt;
}

JournalEntry JournalStore::save(const JournalEntry &entry,
                                const std::optional<JournalEntry> &asRead)
{
    // The value as given with its ID, not read back from the columns: the amounts'
    // DOUBLE columns need not give the same millionths back.
    JournalEntry saved = entry;
    saved.id = records().save(columns(entry), rowOf(asRead)).value(JournalColumns::Id).toInt();
    return saved;
}

void JournalStore::remove(int id, const std::optional<JournalEntry> &asRead)
{
    records().remove(id, rowOf(asRead));
}

qint64 JournalStore::restore(const HistoryRow &h, bool newId)
{
    std::optional<RecordWrite> own;
    RecordWrite &write = m_write ? *m_write : own.emplace(m_dm, *m_dm.TSTPNota);
    QVariantList row(JournalColumns::Count);
    row[JournalColumns::Descrizione] = h.descrizione;
    row[JournalColumns::Controparte] = h.controparte;
    row[JournalColumns::Banca] = h.banca;
    row[JournalColumns::CassaAvere] = h.cassaAvere;
    row[JournalColumns::CassaDare] = h.cassaDare;
    row[JournalColumns::BancaAvere] = h.bancaAvere;
    row[JournalColumns::BancaDare] = h.bancaDare;
    row[JournalColumns::Data] = h.data.isValid() ? QVariant(h.data) : QVariant();
    row[JournalColumns::Tipo] = h.tipo;
    const qint64 id = newId ? write.nextId(kTable) : h.entryId;
    row[JournalColumns::Id] = id;
    row[JournalColumns::FuoriCassa] = h.fuoriCassa;
    row[JournalColumns::Gruppo] = h.gruppo;
    {
        // The action names this insert only: later writes of the transaction are the
        // user's own changes again.
        const Action action(write.transaction(), ClosingSchema::kRestored, QString::number(h.id));
        // Not announced: the view does not hold the entry, so the journal's figures
        // are read again rather than moved.
        table().insert(write.transaction(), row);
    }
    write.note({kTable, RecordChange::Kind::Added, int(id)});
    if (own)
        own->commit();
    return id;
}

QVector<JournalEntry> JournalStore::import(const QVector<JournalEntry> &entries)
{
    std::optional<RecordWrite> own;
    RecordWrite &write = m_write ? *m_write : own.emplace(m_dm, *m_dm.TSTPNota);
    QVector<JournalEntry> saved;
    saved.reserve(entries.size());
    {
        const Action action(write.transaction(), ClosingSchema::kImported);
        QVector<QVariantList> rows;
        rows.reserve(entries.size());
        // One block of IDs: the rule is asked once, not once an entry.
        int next = entries.isEmpty() ? 0 : write.nextId(kTable, int(entries.size()));
        for (JournalEntry e : entries) {
            e.id = next++;
            rows << columns(e);
            write.note({kTable, RecordChange::Kind::Added, e.id});
            saved << e;
        }
        // Not announced row by row: following each would cost the journal's figures
        // three reads an entry; they are read again after an import.
        table().insert(write.transaction(), rows);
    }
    if (own)
        own->commit();
    return saved;
}
