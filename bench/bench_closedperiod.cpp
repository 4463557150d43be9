// What the closing and history triggers on the journal cost the user: saving a new
// entry, changing it and deleting it from the register window on the large archive
// (200,000 entries over 20 years), each timed from the click that writes to the
// register shown again. The same steps run with the two triggers inactive, in the
// same run, round by round on the same archive; the ratio is the triggers' share. The bare writes
// (the journal view's post or delete and the commit) are timed the same way, as the closest look at
// the triggers themselves.
//
//   bench_closedperiod [folder]   (default /tmp/taccuro-bench, the journal benchmarks' archive)

#include "benchsupport.h"
#include "journal/tfelencopnota.h"
#include "journal/tfpnota.h"
#include "store/dberror.h"
#include "store/programfolder.h"
#include "store/query.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/scripteddialogs.h"
#include "support/typing.h"
#include "widgets/datebox.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using BenchSupport::median;
using BenchSupport::msSince;

// Each step takes a few milliseconds on a machine that others share: the medians
// need this many rounds to hold still.
constexpr int kRounds = 20;
constexpr int kCycles = 5;

struct Figures
{
    std::vector<double> save, change, remove, post, update, erase;
};

// Runs `act` on the entry editor the next step opens, once it is up.
void onEditor(const std::function<void(TFPNota &)> &act, int triesLeft = 500)
{
    QTimer::singleShot(triesLeft == 500 ? 0 : 5, qApp, [act, triesLeft] {
        auto *editor = qobject_cast<TFPNota *>(QApplication::activeModalWidget());
        if (editor)
            act(*editor);
        else if (triesLeft > 0)
            onEditor(act, triesLeft - 1);
    });
}

void typeInto(QWidget *box, const QString &text)
{
    box->setFocus();
    if (auto *line = qobject_cast<QLineEdit *>(box))
        line->selectAll();
    typeText(box, text);
}

// One round: the archive opened with its two triggers active or inactive, the
// register on December 2024, and `kCycles` times an entry added on its last day,
// changed and deleted through the windows, then the same three as bare writes.
void round(const QString &folder, const QString &archive, bool triggers, Figures &f)
{
    auto user = std::make_shared<ScriptedDialogs>();
    TDM dm(folder, user);
    dm.connectArchive(archive);
    dm.upgradeSchema();
    for (const char *t : {"TPNOTA_CHIUSURA", "TPNOTA_STORICO"})
        Query::run(*dm.TSDatabase,
                   QStringLiteral("ALTER TRIGGER %1 %2")
                       .arg(QLatin1String(t),
                            triggers ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE")));
    dm.TSDatabase->commit();
    dm.TSDatabase->start();
    dm.openViews();
    TFElencoPNota w;
    w.resize(1200, 700);
    w.show();
    QCoreApplication::processEvents();
    w.findChild<QSpinBox *>(QStringLiteral("yearBox"))->setValue(2024);
    w.findChild<QComboBox *>(QStringLiteral("monthBox"))->setCurrentIndex(12);
    QCoreApplication::processEvents();

    for (int cycle = 0; cycle < kCycles; ++cycle) {
        QElapsedTimer clock;
        onEditor([&](TFPNota &e) {
            typeInto(e.findChild<DateBox *>(QStringLiteral("DBDate")), QStringLiteral("31122024"));
            typeInto(e.findChild<QPlainTextEdit *>(QStringLiteral("EOperazione")),
                     QStringLiteral("Prova della chiusura"));
            typeInto(e.findChild<QLineEdit *>(QStringLiteral("EImporto")), QStringLiteral("12"));
            clock.start();
            e.saveButton()->click();
        });
        w.BNuovoClick();
        QCoreApplication::processEvents();
        f.save.push_back(msSince(clock));

        onEditor([&](TFPNota &e) {
            typeInto(e.findChild<QLineEdit *>(QStringLiteral("EImporto")), QStringLiteral("13"));
            clock.start();
            e.saveButton()->click();
        });
        w.BModificaClick();
        QCoreApplication::processEvents();
        f.change.push_back(msSince(clock));

        user->confirmAnswers.enqueue(true);
        clock.start();
        w.BEliminaClick();
        QCoreApplication::processEvents();
        f.remove.push_back(msSince(clock));

        // The bare writes, on the view the register left.
        TableView &v = *dm.TPNota;
        const int id = dm.ProssimoID(QStringLiteral("TPNOTA"));
        f.post.push_back(BenchSupport::timedMs([&] {
            v.append();
            v.setValue(QStringLiteral("ID"), id);
            v.setValue(QStringLiteral("DATA"), QDate(2024, 12, 31));
            v.setValue(QStringLiteral("DESCRIZIONE"), QStringLiteral("Prova"));
            v.setValue(QStringLiteral("CASSAAVERE"), 12.0);
            v.post();
            dm.TSTPNota->commit();
        }));
        f.update.push_back(BenchSupport::timedMs([&] {
            v.setValue(QStringLiteral("CASSAAVERE"), 13.0);
            v.post();
            dm.TSTPNota->commit();
        }));
        f.erase.push_back(BenchSupport::timedMs([&] {
            v.remove();
            dm.TSTPNota->commit();
        }));
        w.refresh();
    }
}

} // namespace

int main(int argc, char **argv)
{
    const BenchSupport::Application app(argc, argv, "/tmp/taccuro-bench");
    const QString &folder = app.folder();
    BenchSupport::ensureJournalArchive(folder);
    // A copy of the archive made fresh for the run; its triggers are switched on and
    // off between rounds, so both sides read the very same file.
    const QString base = BenchSupport::archiveOf(folder);
    const QString copy = ProgramFolder::archivesFolder(folder) + QStringLiteral("Prova.TCRDB");
    QFile::remove(copy);
    if (!QFile::copy(base, copy)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(base));
        return 1;
    }
    Figures on, off;
    try {
        round(folder, copy, true, on); // warms the page cache, not counted
        on = {};
        // Each goes first in every other round, so neither gains from the order.
        for (int i = 0; i < kRounds; ++i) {
            round(folder, copy, i % 2 == 0, i % 2 == 0 ? on : off);
            round(folder, copy, i % 2 != 0, i % 2 != 0 ? on : off);
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf(
        "Journal of %d entries; medians of %d rounds of %d; baseline: the triggers inactive\n",
        BenchSupport::journalEntries(), kRounds, kCycles);
    const QString tail;
    BenchSupport::printFigure("new entry saved, register shown again", median(on.save),
                              median(off.save), tail);
    BenchSupport::printFigure("entry changed, register shown again", median(on.change),
                              median(off.change), tail);
    BenchSupport::printFigure("entry deleted, register shown again", median(on.remove),
                              median(off.remove), tail);
    BenchSupport::printFigure("bare insert and commit", median(on.post), median(off.post), tail);
    BenchSupport::printFigure("bare update and commit", median(on.update), median(off.update),
                              tail);
    BenchSupport::printFigure("bare delete and commit", median(on.erase), median(off.erase), tail);
    QFile::remove(copy);
    return 0;
}
