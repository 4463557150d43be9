// The journal register window on the large mixed archive (200,000 entries over 20
// years, 10,000 contacts, 20,000 due dates), driven as the user drives it on the
// offscreen platform: its first refresh, month changes, the whole journal, and an
// entry saved, changed and deleted through the entry editor with a month and with
// the whole journal shown. Each figure stands next to a baseline doing the same
// work with plain statements in the same run: the same rows fetched (a first
// refresh also sums the openings), the same row written and committed.
//
//   bench_register [folder] [--entries N]   (default /tmp/taccuro-bench; the archive is kept
//   there)

#include "benchsupport.h"
#include "registerwindowdriver.h"

#include <cstdio>
#include <vector>

namespace {

using BenchSupport::median;
using namespace RegisterBench;

void line(const char *what, double ms, double baseMs, int rows)
{
    BenchSupport::printFigure(what, ms, baseMs, QStringLiteral("  (%1 rows)").arg(rows));
}

RegisterFilter period(const QDate &from, const QDate &to)
{
    RegisterFilter f;
    f.periodStart = from;
    f.periodEnd = to;
    return f;
}

// New, changed and deleted entries through the window, each next to its plain
// statement; `day` is the new entries' date, inside the period shown.
void writes(TDM &dm, Window &w, const QDate &day, const char *shown, int round)
{
    // The plain rows lie outside every period the window shows, so they never reach it,
    // and take IDs below 0, which the next-ID rule never gives.
    const int plainId = -1000 * round;
    const QDate plainDay(2004, 6, 15);
    std::vector<double> saves, saveBase, changes, changeBase, removes, removeBase;
    std::vector<double> saveCpu, saveBaseCpu;
    for (int i = 0; i < 5; ++i) {
        const QString operation = QStringLiteral("Bench %1 %2").arg(round).arg(i);
        const EditorRun run = runEditor(
            w.button("BNuovo"), [&](QWidget &editor) { fillNewEntry(editor, day, operation); });
        saves.push_back(run.saving);
        saveCpu.push_back(run.savingCpu);
        const BenchSupport::Cost base = plainWriteCost(
            dm,
            QStringLiteral("INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, CONTROPARTE, GRUPPO, "
                           "CASSAAVERE, CASSADARE, BANCAAVERE, BANCADARE, FUORICASSA) VALUES "
                           "(?, ?, ?, 'Generica', 'Incassi', 12.34, 0, 0, 0, 0)"),
            {plainId - i, plainDay, operation});
        saveBase.push_back(base.wallMs);
        saveBaseCpu.push_back(base.cpuMs);
    }
    for (int i = 0; i < 5; ++i) {
        const QString operation = QStringLiteral("Bench %1 %2").arg(round).arg(i);
        w.w->setCurrentRow(w.rowOf(operation));
        changes.push_back(runEditor(w.button("BModifica"), [&](QWidget &editor) {
                              retype(editor, "EImporto", QStringLiteral("43,21"));
                          }).saving);
        changeBase.push_back(
            plainWrite(dm, QStringLiteral("UPDATE TPNOTA SET CASSAAVERE = 43.21 WHERE ID = ?"),
                       {plainId - i}));
    }
    for (int i = 0; i < 5; ++i) {
        const QString operation = QStringLiteral("Bench %1 %2").arg(round).arg(i);
        w.w->setCurrentRow(w.rowOf(operation));
        user(dm).confirmAnswers << true;
        removes.push_back(timed([&] { QTest::mouseClick(w.button("BElimina"), Qt::LeftButton); }));
        removeBase.push_back(
            plainWrite(dm, QStringLiteral("DELETE FROM TPNOTA WHERE ID = ?"), {plainId - i}));
    }
    const int rows = w.rows();
    std::printf("%s shown:\n", shown);
    line("  save a new entry (F10 to the row shown)", median(saves), median(saveBase), rows);
    line("    its processor time", median(saveCpu), median(saveBaseCpu), rows);
    line("  change its amount (F10 to the row shown)", median(changes), median(changeBase), rows);
    line("  delete it (answer to the row gone)", median(removes), median(removeBase), rows);
    if (w.rowOf(QStringLiteral("Bench %1").arg(round)) >= 0)
        std::printf("  the window still shows a bench entry\n");
    const QStringList said = user(dm).notices + user(dm).errors;
    if (!said.isEmpty())
        std::printf("  the window said: %s\n", qPrintable(said.join(QStringLiteral(" | "))));
    user(dm).notices.clear();
    user(dm).errors.clear();
}

} // namespace

int main(int argc, char **argv)
{
    const BenchSupport::Application app(argc, argv, "/tmp/taccuro-bench");
    const std::unique_ptr<TDM> opened = BenchSupport::openJournalArchive(app.folder());
    if (!opened)
        return 1;
    TDM &dm = *opened;
    int rows = 0;
    BenchSupport::fetchJournal(dm, period({2023, 1, 1}, {2023, 1, 31})); // warms the cache

    Window w;
    {
        const QDate today = QDate::currentDate();
        const RegisterFilter month =
            period(QDate(today.year(), today.month(), 1),
                   QDate(today.year(), today.month(), 1).addMonths(1).addDays(-1));
        const double first = w.open();
        const double base = plainFirstRefresh(dm, month, &rows);
        line("first refresh of a session (today's month)", first, base, rows);
    }

    std::vector<double> month, monthBase;
    for (int round = 0; round < 2; ++round)
        for (int m = 1; m <= 12; ++m) {
            month.push_back(timed([&] { w.chooseMonth(m, 2023); }));
            monthBase.push_back(BenchSupport::fetchJournal(
                dm, period(QDate(2023, m, 1), QDate(2023, m, 1).addMonths(1).addDays(-1)), &rows));
        }
    line("month changed (median over 2023)", median(month), median(monthBase), rows);

    std::vector<double> whole, wholeBase;
    const RegisterFilter all =
        period(BenchSupport::kJournalFirstDay, BenchSupport::kJournalLastDay);
    for (int i = 0; i < 5; ++i) {
        w.chooseMonth(6, 2023);
        whole.push_back(w.wholeJournal());
        wholeBase.push_back(BenchSupport::fetchJournal(dm, all, &rows));
    }
    if (w.rows() != rows)
        std::printf("the window shows %d rows, the statement %d\n", w.rows(), rows);
    line("whole journal typed (from a month)", median(whole), median(wholeBase), rows);

    w.chooseMonth(12, 2023);
    QCoreApplication::processEvents();
    writes(dm, w, QDate(2023, 12, 15), "December 2023", 1);
    w.wholeJournal();
    writes(dm, w, QDate(2015, 6, 15), "the whole journal", 2);

    // Anything left of the writes goes, so the archive stays as it was made.
    Query::run(*dm.TSGenerico,
               QStringLiteral("DELETE FROM TPNOTA WHERE DESCRIZIONE LIKE 'Bench %'"));
    dm.TSGenerico->commit();
    return 0;
}
