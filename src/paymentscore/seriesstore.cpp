/*
 * Stores the repetitions of due dates and makes their next occurrences. A series row holds the
 * rule, and a link row gives one due date its number in the series; advance() starts from the
 * highest number and adds due dates until one is open and not yet past. It finds a series through
 * its links, so a new series needs its first occurrence linked before it can go on. Methods work
 * in the RecordWrite given to the constructor, while the static advanceToday() and read() open
 * their own, and only advanceToday() commits.
 */
#include "paymentscore/seriesstore.h"

#include "duedatescore/duedatestore.h"
#include "paymentscore/paymentrefused.h"
#include "store/dberror.h"
#include "store/query.h"
#include "store/recordchanges.h"
#include "store/recordwrite.h"
#include "store/tdm.h"

namespace {

const QString kSeries = QStringLiteral("TRIPETIZIONI");
const QString kLinks = QStringLiteral("TRIPETIZIONISCADENZE");

// However long nobody opened the archive, one opening makes no more than this of a
// series; the next opening goes on from there.
constexpr int kMostAtOnce = 400;

// `first` is the column of the series' ID, with MESI, INIZIO, FINE and VOLTE right after it: 1 in
// occurrenceOf(), 2 in advance(), whose queries must keep that order.
DueDateSeries seriesOf(const Query &q, int first)
{
    DueDateSeries s;
    s.id = q.value(first).toInt();
    s.months = q.value(first + 1).toInt();
    s.start = q.value(first + 2).toDate();
    s.until = q.value(first + 3).toDate();
    // A null must stay "no limit": read as a number it would be 0, and occurrence() would then
    // give no date at all.
    if (!q.value(first + 4).isNull())
        s.times = q.value(first + 4).toInt();
    return s;
}

// An invalid date means no end and is stored as null, which seriesOf() reads back as an invalid
// date.
QVariant orNull(const QDate &d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

} // namespace

SeriesStore::SeriesStore(TDM &dm, RecordWrite &write) : m_dm(dm), m_write(write) {}

std::optional<SeriesStore::Occurrence> SeriesStore::occurrenceOf(int dueDate) const
{
    Query q(m_write.transaction(),
            QStringLiteral("SELECT L.NUMERO, R.ID, R.MESI, R.INIZIO, R.FINE, R.VOLTE "
                           "FROM TRIPETIZIONISCADENZE L JOIN TRIPETIZIONI R ON R.ID = "
                           "L.RIPETIZIONE WHERE L.SCADENZA = ?"));
    q.bind(0, dueDate);
    q.execute();
    if (!q.next())
        return std::nullopt;
    Occurrence o;
    o.number = q.value(0).toInt();
    o.series = seriesOf(q, 1);
    return o;
}

DueDateSeries SeriesStore::save(const DueDateSeries &series)
{
    // Checked before anything is written, so a refused series changes nothing in the caller's
    // write.
    const QString refusal = series.refusal();
    if (!refusal.isEmpty())
        throw PaymentRefused(refusal);
    DueDateSeries saved = series;
    const bool isNew = saved.id == 0;
    const QVariantList values = {saved.months, saved.start, orNull(saved.until),
                                 saved.times ? QVariant(*saved.times) : QVariant()};
    if (isNew) {
        saved.id = m_write.nextId(kSeries);
        Query::run(m_write.transaction(),
                   QStringLiteral("INSERT INTO TRIPETIZIONI (ID, MESI, INIZIO, FINE, VOLTE) "
                                  "VALUES (?, ?, ?, ?, ?)"),
                   QVariantList{saved.id} + values);
    } else {
        Query::run(m_write.transaction(),
                   QStringLiteral("UPDATE TRIPETIZIONI SET MESI = ?, INIZIO = ?, FINE = ?, "
                                  "VOLTE = ? WHERE ID = ?"),
                   values + QVariantList{saved.id});
    }
    m_write.note(
        {kSeries, isNew ? RecordChange::Kind::Added : RecordChange::Kind::Changed, saved.id});
    return saved;
}

void SeriesStore::link(int dueDate, int series, int number)
{
    Query::run(m_write.transaction(),
               QStringLiteral("INSERT INTO TRIPETIZIONISCADENZE (SCADENZA, RIPETIZIONE, NUMERO) "
                              "VALUES (?, ?, ?)"),
               {dueDate, series, number});
    // A link is noted under its due date's ID, by which unlink() finds it too.
    m_write.note({kLinks, RecordChange::Kind::Added, dueDate});
}

// Due date 57 becomes -57 in its link. following() passes over negative IDs, and advance() takes
// one on the highest number as the end of the series.
void SeriesStore::unlink(int dueDate)
{
    // The row stays with no due date: its number is taken, and advance() finds the
    // last occurrence gone.
    Query::run(m_write.transaction(),
               QStringLiteral("UPDATE TRIPETIZIONISCADENZE SET SCADENZA = -SCADENZA "
                              "WHERE SCADENZA = ?"),
               {dueDate});
    m_write.note({kLinks, RecordChange::Kind::Removed, dueDate});
}

QVector<DueDate> SeriesStore::following(int series, int number) const
{
    Query q(m_write.transaction(),
            QStringLiteral("SELECT SCADENZA FROM TRIPETIZIONISCADENZE WHERE RIPETIZIONE = ? "
                           "AND NUMERO > ? AND SCADENZA > 0 ORDER BY NUMERO"));
    q.bind(0, series);
    q.bind(1, number);
    q.execute();
    // The IDs are gathered first and the due dates loaded after; one that can no longer be loaded
    // is left out.
    QVector<int> ids;
    while (q.next())
        ids << q.value(0).toInt();
    QVector<DueDate> out;
    const DueDateStore dueDates(m_dm, &m_write);
    for (int id : ids)
        if (const std::optional<DueDate> d = dueDates.load(id))
            out << *d;
    return out;
}

// Goes on with one series, or with all of them when `series` is 0, which is why the value is bound
// twice below. Returns the due dates it made, in the order made.
QVector<DueDate> SeriesStore::advance(const QDate &today, int series)
{
    struct Last
    {
        DueDateSeries series;
        int number = 0;
        int dueDate = 0;
    };
    // Read in full before anything is written, in a block that ends the query: the loop below adds
    // rows to the very table it reads.
    QVector<Last> lasts;
    {
        Query q(m_write.transaction(),
                QStringLiteral("SELECT L.NUMERO, L.SCADENZA, R.ID, R.MESI, R.INIZIO, R.FINE, "
                               "R.VOLTE FROM TRIPETIZIONI R JOIN TRIPETIZIONISCADENZE L ON "
                               "L.RIPETIZIONE = R.ID WHERE (R.ID = ? OR ? = 0) AND L.NUMERO = "
                               "(SELECT MAX(M.NUMERO) FROM TRIPETIZIONISCADENZE M WHERE "
                               "M.RIPETIZIONE = R.ID)"));
        q.bind(0, series);
        q.bind(1, series);
        q.execute();
        while (q.next()) {
            Last l;
            l.number = q.value(0).toInt();
            l.dueDate = q.value(1).toInt();
            l.series = seriesOf(q, 2);
            lasts << l;
        }
    }
    QVector<DueDate> made;
    DueDateStore dueDates(m_dm, &m_write);
    for (const Last &l : std::as_const(lasts)) {
        if (l.dueDate <= 0)
            continue; // its last occurrence was deleted: the series ends there
        std::optional<DueDate> last = dueDates.load(l.dueDate);
        int number = l.number;
        for (int i = 0; last && i < kMostAtOnce; ++i) {
            // Goes on from an occurrence that is completed, even ahead of its date, or whose date
            // has passed; one due today does not count as passed. On 10 May, a monthly series from
            // 31 January whose last is 31 March, still open, gets 30 April and then 31 May, where
            // it stops.
            if (!last->completed && !(last->date.isValid() && last->date < today))
                break;
            const std::optional<QDate> date = l.series.occurrence(number + 1);
            if (!date)
                break;
            // Copied from the occurrence before it, not from the first, so a changed amount or
            // description carries on to the later ones.
            DueDate next = *last;
            next.id = 0;
            next.date = *date;
            next.completed = false;
            // Saved before it is linked, because the link needs the new ID. It also becomes the
            // occurrence the next round looks at.
            last = dueDates.save(next);
            link(last->id, l.series.id, ++number);
            made << *last;
        }
    }
    return made;
}

void SeriesStore::advanceToday(TDM &dm)
{
    try {
        RecordWrite write(dm, *dm.TSTScadenze);
        // With nothing made there is nothing to commit, and the write is simply dropped.
        if (!SeriesStore(dm, write).advance(QDate::currentDate()).isEmpty())
            write.commit();
    } catch (const ConnectionLostError &) {
        // Handlers are tried in order, so a lost connection goes on to the caller whatever its
        // message says.
        throw;
    } catch (const RowConflictError &) {
        // Another program made or changed them first: what it wrote shows instead.
    } catch (const DbError &e) {
        // The occurrence's number is taken: another program made it at this moment.
        if (!e.message().contains(QLatin1String("TRIPETIZIONISCADENZE")))
            throw;
    }
}

std::optional<SeriesStore::Occurrence> SeriesStore::read(TDM &dm, int dueDate)
{
    // 0 is the ID of a due date not yet stored, which has no link to look up.
    if (dueDate == 0)
        return std::nullopt;
    // A write that writes nothing: it only lends its transaction to the read.
    RecordWrite look(dm, *dm.TSGenerico);
    return SeriesStore(dm, look).occurrenceOf(dueDate);
}
