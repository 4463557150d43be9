// The journal register window on the large mixed archive (200,000 entries over 20
// years, 10,000 contacts, 20,000 due dates), driven as the user drives it on the
// offscreen platform: the entry editor opened for a new entry, the whole journal
// left for one month, and the resident memory before the window opens, with the
// whole journal in it, back on one month, over saves with the whole journal shown,
// after it closes and after a new window has shown one month.
// Each time stands next to a baseline doing the same work with plain statements in
// the same run.
//
//   bench_registerwindow [folder] [--entries N]   (default /tmp/taccuro-bench, the archive of
//   bench_register)

#include "benchsupport.h"
#include "contacts/tfelencoanagrafiche.h"
#include "duedates/tfelencoscadenze.h"
#include "registerwindowdriver.h"

#include <QCoreApplication>

#include <malloc.h>

#include <cstdio>
#include <vector>

namespace {

using BenchSupport::median;
using namespace RegisterBench;

double residentMb()
{
    return BenchSupport::PeakMemory::mb("VmRSS:");
}

RegisterFilter period(const QDate &from, const QDate &to)
{
    RegisterFilter f;
    f.periodStart = from;
    f.periodEnd = to;
    return f;
}

void line(const char *what, double ms, double baseMs, int rows)
{
    BenchSupport::printFigure(what, ms, baseMs, QStringLiteral("  (%1 rows)").arg(rows));
}

// The editor opened for a new entry and left with "&Annulla", with a month shown.
double openEditor(Window &w)
{
    EditorRun run = runEditor(w.button("BNuovo"), [](QWidget &editor) {
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("BAnnulla")),
                          Qt::LeftButton);
    });
    return run.opening;
}

// A window of the main menu made and shown, to its first paint done.
template <typename W> double openWindow()
{
    return timed([] {
        W w;
        w.show();
        QCoreApplication::processEvents();
    });
}

// The baseline of a list window: its table's rows read with one plain statement.
double plainRows(TDM &dm, const char *sql)
{
    return timed([&] {
        Query q(*dm.TSGenerico, QLatin1String(sql));
        q.execute();
        while (q.next())
            for (int i = 0; i < q.columnCount(); ++i)
                q.value(i);
    });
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
    const RegisterFilter march = period({2023, 3, 1}, {2023, 3, 31});
    BenchSupport::fetchJournal(dm, march, &rows); // warms the page cache
    malloc_trim(0);
    const double before = residentMb();

    double during = 0;
    {
        Window w;
        w.open();
        w.chooseMonth(3, 2023);
        QCoreApplication::processEvents();
        std::vector<double> editor, editorBase;
        for (int i = 0; i < 7; ++i) {
            editor.push_back(openEditor(w));
            editorBase.push_back(plainEditorStatements(dm));
        }
        line("entry editor opened for a new entry", median(editor), median(editorBase), w.rows());

        const double monthMb = residentMb();
        std::vector<double> contacts, contactsBase, schedule, scheduleBase;
        for (int i = 0; i < 5; ++i) {
            contacts.push_back(openWindow<TFElencoAnagrafiche>());
            contactsBase.push_back(plainRows(dm, "SELECT * FROM TRUBRICA ORDER BY DENOMINAZIONE"));
            schedule.push_back(openWindow<TFElencoScadenze>());
            scheduleBase.push_back(plainRows(dm, "SELECT * FROM TSCADENZE ORDER BY DATA"));
        }
        line("contacts window opened", median(contacts), median(contactsBase),
             BenchSupport::kJournalContacts);
        line("schedule window opened", median(schedule), median(scheduleBase),
             BenchSupport::kJournalDueDates);
        std::vector<double> leave, leaveBase;
        for (int i = 0; i < 5; ++i) {
            w.wholeJournal();
            leave.push_back(timed([&] { w.chooseMonth(3, 2023); }));
            leaveBase.push_back(BenchSupport::fetchJournal(dm, march, &rows));
        }
        line("whole journal left for one month", median(leave), median(leaveBase), rows);

        w.wholeJournal();
        during = residentMb();
        std::printf("the rows' own data (texts, amounts, dates, IDs) %.0f MB, the row set %.0f MB; "
                    "resident size with them above one month's %.0f MB, %.2f times their data\n",
                    w.w->rowSet().dataBytes() / 1048576.0, w.w->rowSet().bytesUsed() / 1048576.0,
                    during - monthMb, (during - monthMb) * 1048576.0 / w.w->rowSet().dataBytes());
        w.chooseMonth(3, 2023);
        QCoreApplication::processEvents();
        const double backToMonth = residentMb();
        w.wholeJournal();
        QCoreApplication::processEvents();
        // Edits with the whole journal shown: a new entry saved each time, all of them
        // deleted afterwards with one statement so the archive stays as it was made.
        const double beforeEdits = residentMb();
        constexpr int kEdits = 10;
        for (int i = 0; i < kEdits; ++i)
            runEditor(w.button("BNuovo"), [&](QWidget &editor) {
                fillNewEntry(editor, QDate(2015, 6, 15), QStringLiteral("Bench edit %1").arg(i));
            });
        const double afterEdits = residentMb();
        std::printf("resident memory: whole journal shown %.0f MB, back to one month in the "
                    "same window %.0f MB; %d saves with the whole journal shown %+.1f MB "
                    "(%+.2f MB each)\n",
                    during, backToMonth, kEdits, afterEdits - beforeEdits,
                    (afterEdits - beforeEdits) / kEdits);
        w.w->close();
        QCoreApplication::processEvents();
    }
    const double closed = residentMb();
    {
        Window w;
        w.open();
        w.chooseMonth(3, 2023);
        QCoreApplication::processEvents();
        const double reopened = residentMb();
        std::printf("resident memory: before %.0f MB, whole journal shown %.0f MB, "
                    "after closing %.0f MB, reopened on one month %.0f MB\n",
                    before, during, closed, reopened);
    }
    Query::run(*dm.TSGenerico,
               QStringLiteral("DELETE FROM TPNOTA WHERE DESCRIZIONE LIKE 'Bench edit %'"));
    dm.TSGenerico->commit();
    return 0;
}
