// The session's start once the password is accepted, on the shared mixed archive
// (200,000 entries, 10,000 contacts, 20,000 due dates), driven through the real
// session offscreen: from the password's answer to the main window shown with its
// reminder list and banner (the splash's extra hold aside, the update service off).
// The baseline reads, with plain statements, what the main window shows: the due
// dates of the reminder, the banner's row, and the small lists every window may use
// (banks, categories, operations, the predefined category).
//
//   bench_startup [folder]   (default /tmp/taccuro-bench, the archive of bench_register)

#include "app/session.h"
#include "app/tfseldatabase.h"
#include "benchsupport.h"
#include "store/query.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"
#include "support/scripteddialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <malloc.h>

#include <cstdio>
#include <vector>

namespace {

using BenchSupport::median;
using BenchSupport::msSince;

// One start: the archive chosen, the password accepted, the clock run until the
// session has started and the main window has been painted.
double oneStart(const QString &folder, double *residentMb)
{
    TDM dm(folder, std::make_shared<ScriptedDialogs>());
    Session session(dm);
    session.setSplashHoldMs(0);
    QElapsedTimer clock;
    session.setPasswordGate([&clock](TDM &) {
        clock.start();
        return Session::PasswordAnswer{true, false, {}};
    });
    double ms = 0;
    QObject::connect(&session, &Session::sessionStartedSignal, [&] {
        QCoreApplication::processEvents();
        ms = msSince(clock);
        *residentMb = BenchSupport::PeakMemory::mb("VmRSS:");
    });
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TFSelDatabase *>(QApplication::activeModalWidget());
        if (dialog)
            dialog->openButton()->click();
    });
    if (!session.start())
        std::fprintf(stderr, "the session did not start\n");
    session.endProgram(0);
    QCoreApplication::processEvents();
    return ms;
}

// What the main window shows, read with plain statements.
double baseline(const QString &folder, int *dueDates)
{
    TDM dm(folder, std::make_shared<ScriptedDialogs>());
    dm.connectArchive(dm.resolveArchivePath(BenchSupport::archiveOf(folder)));
    QElapsedTimer clock;
    clock.start();
    auto read = [&](const QString &sql, const QVariantList &params = {}) {
        Query q(*dm.TSGenerico, sql);
        q.bindAll(params);
        q.execute();
        int n = 0;
        while (q.next()) {
            for (int i = 0; i < q.columnCount(); ++i)
                q.value(i);
            ++n;
        }
        return n;
    };
    *dueDates = read(QStringLiteral("SELECT * FROM TSCADENZE WHERE COMPLETATO = 0 AND DATA <= ? "
                                    "ORDER BY DATA"),
                     {QDate::currentDate().addDays(1)});
    for (const char *table : {"TCLIENTE", "TBANCHE", "TDESCRIZIONI", "TOPERAZIONI", "TDEF"})
        read(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)));
    return msSince(clock);
}

} // namespace

int main(int argc, char **argv)
{
    const BenchSupport::Application app(argc, argv, "/tmp/taccuro-bench");
    const QString &folder = app.folder();
    BenchSupport::ensureJournalArchive(folder);
    {
        // The update service off: no request leaves the machine.
        QSettings ini(folder + QStringLiteral("/taccuro.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Update/Server"), QString());
    }
    int dueDates = 0;
    baseline(folder, &dueDates); // warms the page cache
    std::vector<double> starts, bases;
    double resident = 0;
    for (int i = 0; i < 3; ++i) {
        malloc_trim(0);
        starts.push_back(oneStart(folder, &resident));
        bases.push_back(baseline(folder, &dueDates));
    }
    BenchSupport::printFigure("start-up after the password (median of 3)", median(starts),
                              median(bases),
                              QStringLiteral("  (%1 due dates in the reminder; resident %2 MB)")
                                  .arg(dueDates)
                                  .arg(resident, 0, 'f', 0));
    return 0;
}
