// The journal register on a large archive: 200,000 entries over 20 years. Every
// figure is printed next to the time of fetching the same rows with one plain
// statement in the same run, so the ratio says what the register adds to the fetch.
//
//   bench_register [folder]   (default /tmp/taccuro-bench; the archive is kept there)

#include "benchsupport.h"
#include "journalcore/journalbalances.h"
#include "journalcore/registerfilter.h"
#include "store/query.h"
#include "store/settings.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"

#include <QElapsedTimer>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <tuple>
#include <vector>

namespace {

using BenchSupport::median;
using BenchSupport::msSince;
using BenchSupport::PeakMemory::mb;

// A row of the register's row set, filled the way the register fills it.
struct RegisterRow
{
    int id;
    QDate data;
    double saldoCassa, saldoBanca;
    QString operazione, operazioneControparte;
    double dareC, avereC, dareB, avereB;
    QString controparte, banca;
    double fuoriCassa;
    QString gruppo;
};

class Bench
{
public:
    explicit Bench(TDM &dm) : m_dm(dm), m_balances(dm) {}

    // The baseline: the register's rows read with one plain statement, every column.
    double fetch(const RegisterFilter &f, int *rows = nullptr)
    {
        return BenchSupport::fetchJournal(m_dm, f, rows);
    }

    // The register's refresh: balances, and the row set built in the same pass.
    double refresh(const RegisterFilter &f)
    {
        QElapsedTimer t;
        t.start();
        TableView &v = *m_dm.TPNota;
        static const int col[] = {
            v.fieldIndex("ID"),          v.fieldIndex("DATA"),       v.fieldIndex("DESCRIZIONE"),
            v.fieldIndex("CONTROPARTE"), v.fieldIndex("CASSADARE"),  v.fieldIndex("CASSAAVERE"),
            v.fieldIndex("BANCADARE"),   v.fieldIndex("BANCAAVERE"), v.fieldIndex("BANCA"),
            v.fieldIndex("FUORICASSA"),  v.fieldIndex("GRUPPO")};
        m_rows = {};
        m_last = m_balances.refresh(f, [&](int r, const RunningValues &b) {
            if (r == 0) // the view has read every row before the pass starts
                m_rows.reserve(size_t(v.rowCount()));
            const QString op = v.value(r, col[2]).toString();
            const QString cp = v.value(r, col[3]).toString();
            m_rows.push_back({v.value(r, col[0]).toInt(), v.value(r, col[1]).toDate(), b.cash,
                              b.bank, op, op + QStringLiteral(" - ") + cp,
                              v.value(r, col[4]).toDouble(), v.value(r, col[5]).toDouble(),
                              v.value(r, col[6]).toDouble(), v.value(r, col[7]).toDouble(), cp,
                              v.value(r, col[8]).toString(), v.value(r, col[9]).toDouble(),
                              v.value(r, col[10]).toString()});
        });
        return msSince(t);
    }

    double partsOpenings(const RegisterFilter &f)
    {
        QElapsedTimer t;
        t.start();
        JournalBalances::referenceOpenings(m_dm, f);
        return msSince(t);
    }

    double save(const RegisterFilter &month, int id)
    {
        QElapsedTimer t;
        t.start();
        TableView &v = *m_dm.TPNota;
        v.append();
        v.setValue("ID", id);
        v.setValue("DATA", month.periodEnd);
        v.setValue("DESCRIZIONE", "Incasso fattura n. 1");
        v.setValue("GRUPPO", "Incassi");
        v.setValue("CASSAAVERE", 12.34);
        v.post();
        m_dm.TSTPNota->commit();
        refresh(month);
        return msSince(t);
    }

    // Changes the date and the amounts of a saved entry, as the editor does.
    double change(const RegisterFilter &month, int id)
    {
        QElapsedTimer t;
        t.start();
        TableView &v = *m_dm.TPNota;
        if (!v.locate("ID", id))
            return 0;
        v.edit();
        v.setValue("DATA", month.periodStart);
        v.setValue("CASSAAVERE", 43.21);
        v.setValue("BANCADARE", 5.5);
        v.post();
        m_dm.TSTPNota->commit();
        refresh(month);
        return msSince(t);
    }

    double remove(const RegisterFilter &month, int id)
    {
        QElapsedTimer t;
        t.start();
        TableView &v = *m_dm.TPNota;
        if (!v.locate("ID", id))
            return 0;
        v.remove();
        m_dm.TSTPNota->commit();
        refresh(month);
        return msSince(t);
    }

    // The baselines of the writes: the same statement alone, committed, in a
    // transaction of its own.
    double plainWrite(const QString &sql, const QVariantList &params)
    {
        QElapsedTimer t;
        t.start();
        Query::run(*m_dm.TSGenerico, sql, params);
        m_dm.TSGenerico->commit();
        return msSince(t);
    }

    JournalBalances &balances() { return m_balances; }
    const RegisterBalances &last() const { return m_last; }
    size_t rowCount() const { return m_rows.size(); }

private:
    TDM &m_dm;
    JournalBalances m_balances;
    RegisterBalances m_last;
    std::vector<RegisterRow> m_rows;
};

void line(const char *what, double ms, double baseMs, int rows)
{
    BenchSupport::printFigure(what, ms, baseMs, QStringLiteral("  (%1 rows)").arg(rows));
}

} // namespace

int main(int argc, char **argv)
{
    const BenchSupport::Application app(argc, argv, "/tmp/taccuro-bench");
    const QString &folder = app.folder();
    BenchSupport::ensureJournalArchive(folder);
    const std::unique_ptr<TDM> opened = BenchSupport::openArchive(folder);
    if (!opened)
        return 1;
    TDM &dm = *opened;
    Bench bench(dm);
    std::vector<RegisterFilter> months;
    for (int m = 1; m <= 12; ++m) {
        RegisterFilter f;
        std::tie(f.periodStart, f.periodEnd) = RegisterFilter::monthPeriod(m, 2023);
        months.push_back(f);
    }
    int rows = 0;
    bench.fetch(months[0]); // warms the engine's page cache like any earlier use would
    {
        QElapsedTimer t;
        t.start();
        bench.refresh(months[0]);
        const double first = msSince(t);
        const double base = bench.fetch(months[0], &rows);
        line("first refresh of a session (one pass)", first, base, rows);
    }

    std::vector<double> refresh, base;
    for (int round = 0; round < 3; ++round)
        for (const RegisterFilter &f : months) {
            refresh.push_back(bench.refresh(f));
            base.push_back(bench.fetch(f, &rows));
        }
    line("month changed (median over 2023)", median(refresh), median(base), rows);

    // The same month change done with three SUM statements over all earlier entries
    // before the rows are read, and the same three again for the labels.
    std::vector<double> parts;
    for (int i = 0; i < 9; ++i) {
        QElapsedTimer t;
        t.start();
        bench.partsOpenings(months[i % 12]);
        bench.refresh(months[i % 12]);
        bench.partsOpenings(months[i % 12]);
        parts.push_back(msSince(t));
    }
    line("month changed, openings by plain SUM statements", median(parts), median(base), rows);

    RegisterFilter year;
    year.periodStart = QDate(2023, 1, 1);
    year.periodEnd = QDate(2023, 12, 31);
    year.counterpart = QStringLiteral("rossi");
    std::vector<double> cold, warm, yearBase;
    for (int i = 0; i < 7; ++i) {
        bench.balances().dropCache();
        cold.push_back(bench.refresh(year));
        bench.refresh(months[i]); // away and back: the rows are read again, the sums kept
        warm.push_back(bench.refresh(year));
        yearBase.push_back(bench.fetch(year, &rows));
    }
    line("year, counterpart text typed (one pass)", median(cold), median(yearBase), rows);
    line("year, counterpart text, sums cached", median(warm), median(yearBase), rows);

    RegisterFilter all;
    all.periodStart = BenchSupport::kJournalFirstDay;
    all.periodEnd = BenchSupport::kJournalLastDay;
    bench.refresh(months[0]);
    const double rssBefore = mb("VmRSS:");
    BenchSupport::PeakMemory::reset();
    std::vector<double> whole, wholeBase;
    for (int i = 0; i < 5; ++i) {
        bench.refresh(months[i]); // from a month, so the whole journal is read each time
        whole.push_back(bench.refresh(all));
        wholeBase.push_back(bench.fetch(all, &rows));
    }
    const double peak = mb("VmHWM:");
    line("whole journal", median(whole), median(wholeBase), rows);
    std::printf("%-46s %9.0f MB  (resident before: %.0f MB)\n", "  peak resident memory", peak,
                rssBefore);

    const RegisterFilter &december = months[11];
    bench.refresh(december);
    const int firstId = dm.ProssimoID(QStringLiteral("TPNOTA"));
    // Each write of the register (post, commit, refresh of its month) next to the same
    // row written by one plain statement and committed. The plain rows get IDs of
    // their own, above the register's.
    const int plainId = firstId + 1000;
    std::vector<double> saves, saveBase, changes, changeBase, removes, removeBase;
    for (int i = 0; i < 7; ++i) {
        saves.push_back(bench.save(december, firstId + i));
        saveBase.push_back(bench.plainWrite(
            QStringLiteral("INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, GRUPPO, CASSAAVERE) "
                           "VALUES (?, ?, 'Incasso fattura n. 1', 'Incassi', 12.34)"),
            {plainId + i, december.periodEnd}));
    }
    for (int i = 0; i < 7; ++i) {
        changes.push_back(bench.change(december, firstId + i));
        changeBase.push_back(bench.plainWrite(
            QStringLiteral("UPDATE TPNOTA SET DATA = ?, CASSAAVERE = 43.21, BANCADARE = 5.5 "
                           "WHERE ID = ?"),
            {december.periodStart, plainId + i}));
    }
    for (int i = 0; i < 7; ++i) {
        removes.push_back(bench.remove(december, firstId + i));
        removeBase.push_back(
            bench.plainWrite(QStringLiteral("DELETE FROM TPNOTA WHERE ID = ?"), {plainId + i}));
    }
    line("save a new entry (post, commit, refresh)", median(saves), median(saveBase), 1);
    line("change date and amounts (post, commit, refresh)", median(changes), median(changeBase), 1);
    line("delete an entry (delete, commit, refresh)", median(removes), median(removeBase), 1);
    std::printf("%-46s %9d\n", "  grouped passes over the journal, in all",
                bench.balances().passCount());
    // Anything left of the writes goes, so the archive stays as it was made (in a new
    // snapshot: the plain deletes were committed after the view's last one).
    dm.TSTPNota->commit();
    Query::run(*dm.TSTPNota, QStringLiteral("DELETE FROM TPNOTA WHERE ID >= ?"), {firstId});
    dm.TSTPNota->commit();
    return 0;
}
