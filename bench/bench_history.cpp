// What the history costs on an archive of a million history rows (200,000 entries
// over 20 years, five history rows each): "Storico" of one entry, "Movimenti
// eliminati" of a month and an audit query joining the history to the entries, each
// against the plain indexed read of the same rows in the same run; and the check of
// the history's keyed chain at an opening, against the opening itself.
//
//   bench_history [folder]   (default /tmp/taccuro-bench-history)

#include "benchsupport.h"
#include "journalcore/entryhistory.h"
#include "store/dberror.h"
#include "store/historyseal.h"
#include "store/query.h"
#include "store/settings.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/scripteddialogs.h"

#include <cstdio>
#include <random>
#include <vector>

namespace {

using BenchSupport::median;
using BenchSupport::timedMs;

constexpr int kEntries = 200000;
constexpr int kHistoryRows = 1000000;
constexpr int kRounds = 30;
const QDate kFirst(2005, 1, 1);
const QDate kLast(2024, 12, 31);

void fill(const QString &folder, const QString &archive, const Settings &settings)
{
    BenchSupport::fillJournal(
        archive, settings, 7, kEntries, kFirst, kLast, BenchSupport::counterparts(),
        [](int i, const BenchSupport::Pick &) { return QStringLiteral("Movimento %1").arg(i); });
    // The program's upgrade first, so the history has its columns and indexes.
    {
        TDM dm(folder, std::make_shared<ScriptedDialogs>());
        dm.connectArchive(archive);
        dm.upgradeSchema();
    }
    const int days = int(kFirst.daysTo(kLast)) + 1;
    BenchSupport::bulkInsert(
        archive, settings,
        QStringLiteral("INSERT INTO TSTORICO (ID, IDPNOTA, AZIONE, MOMENTO, UTENTE, DATA, "
                       "DESCRIZIONE, CASSAAVERE, UTENTESO, MACCHINA) VALUES (NEXT VALUE FOR "
                       "TSTORICO_ID, ?, ?, CURRENT_TIMESTAMP, 'SYSDBA', ?, ?, ?, 'mario', "
                       "'ufficio')"),
        kHistoryRows, [&](int i) {
            const int entry = i % kEntries + 1;
            // One entry in ten ends deleted: its last row.
            const bool deleted = i >= kHistoryRows - kEntries && entry % 10 == 0;
            return QVariantList{entry, deleted ? "ELIMINATO" : "MODIFICATO",
                                kFirst.addDays(qint64(entry - 1) * days / kEntries),
                                QStringLiteral("Movimento %1").arg(entry), double(i % 1000)};
        });
}

} // namespace

int main(int argc, char **argv)
{
    const BenchSupport::Application app(argc, argv, "/tmp/taccuro-bench-history");
    const QString &folder = app.folder();
    BenchSupport::ensureArchive(
        folder, QStringLiteral("history-1m.done"),
        QStringLiteral("%1 entries and %2 history rows").arg(kEntries).arg(kHistoryRows),
        [&](const QString &archive, const Settings &settings) { fill(folder, archive, settings); });
    try {
        const Settings settings(folder);
        const QString password = settings.initialPassword();
        // The first opening seals every row there is (once per archive), not counted.
        {
            auto dm = BenchSupport::openArchive(folder);
            if (!dm)
                return 1;
            const double first = timedMs([&] { HistorySeal(*dm).unlock(password); });
            std::printf("seal opened (made and every row sealed the first time): %.0f ms\n", first);
            // An archive a bench of an older build sealed: taken as it is, once.
            if (!HistorySeal(*dm).check().isEmpty())
                HistorySeal(*dm).acknowledge(password);
            HistorySeal::forget();
        }
        std::vector<double> opening, unlock, check, entry, entryBase, deleted, deletedBase, audit,
            auditBase;
        std::mt19937 rng(11);
        for (int round = 0; round < kRounds; ++round) {
            std::unique_ptr<TDM> dm;
            opening.push_back(timedMs([&] { dm = BenchSupport::openArchive(folder); }));
            if (!dm)
                return 1;
            HistorySeal seal(*dm);
            unlock.push_back(timedMs([&] { seal.unlock(password); }));
            check.push_back(timedMs([&] {
                const QStringList problems = seal.check();
                if (!problems.isEmpty())
                    std::fprintf(stderr, "%s\n", qPrintable(problems.join('\n')));
            }));
            const int id = int(rng() % kEntries) + 1;
            entry.push_back(timedMs([&] { EntryHistory(*dm).ofEntry(id); }));
            entryBase.push_back(timedMs([&] {
                Query q(*dm->TSGenerico,
                        QStringLiteral("SELECT * FROM TSTORICO WHERE IDPNOTA = ?"));
                q.bindAll({id});
                q.execute();
                while (q.next()) {
                }
            }));
            const QDate month(2005 + int(rng() % 20), 1 + int(rng() % 12), 1);
            const QDate end = month.addMonths(1).addDays(-1);
            deleted.push_back(timedMs([&] { EntryHistory(*dm).deletedIn(month, end); }));
            deletedBase.push_back(timedMs([&] {
                Query q(*dm->TSGenerico, QStringLiteral("SELECT * FROM TSTORICO WHERE AZIONE = "
                                                        "'ELIMINATO' AND DATA BETWEEN ? AND ?"));
                q.bindAll({month, end});
                q.execute();
                while (q.next()) {
                }
            }));
            // The audit question: every change of the month's entries, with the entry
            // as it is now; the baseline reads the month's entries alone.
            audit.push_back(timedMs([&] {
                Query q(*dm->TSGenerico,
                        QStringLiteral("SELECT P.ID, P.DESCRIZIONE, S.AZIONE, S.MOMENTO, "
                                       "S.UTENTESO, S.CASSAAVERE FROM TPNOTA P JOIN TSTORICO S "
                                       "ON S.IDPNOTA = P.ID WHERE P.DATA BETWEEN ? AND ? ORDER "
                                       "BY P.ID, S.ID"));
                q.bindAll({month, end});
                q.execute();
                while (q.next()) {
                }
            }));
            auditBase.push_back(timedMs([&] {
                Query q(*dm->TSGenerico, QStringLiteral("SELECT P.ID, P.DESCRIZIONE FROM TPNOTA P "
                                                        "WHERE P.DATA BETWEEN ? AND ? ORDER BY "
                                                        "P.ID"));
                q.bindAll({month, end});
                q.execute();
                while (q.next()) {
                }
            }));
            HistorySeal::forget();
        }
        std::printf("%d entries, %d history rows; medians of %d rounds\n", kEntries, kHistoryRows,
                    kRounds);
        const QString tail;
        BenchSupport::printFigure("Storico of one entry (plain indexed read)", median(entry),
                                  median(entryBase), tail);
        BenchSupport::printFigure("Movimenti eliminati of a month (plain read)", median(deleted),
                                  median(deletedBase), tail);
        BenchSupport::printFigure("audit: month's entries with history (entries)", median(audit),
                                  median(auditBase), tail);
        BenchSupport::printFigure("chain check at opening (the opening)", median(check),
                                  median(opening), tail);
        BenchSupport::printFigure("key from the password (the opening)", median(unlock),
                                  median(opening), tail);
        // How far one opening's slice of the older rows reaches.
        auto dm = BenchSupport::openArchive(folder);
        HistorySeal seal(*dm);
        seal.unlock(password);
        const auto cursor = [&] {
            return Query::scalar(*dm->TSGenerico,
                                 QStringLiteral("SELECT VERIFICATO FROM TSIGILLO WHERE ID = 1"))
                .toLongLong();
        };
        const qint64 from = cursor();
        const double sliceMs = timedMs([&] { seal.check(); });
        dm->TSGenerico->commit();
        dm->TSGenerico->start();
        qint64 reached = cursor();
        if (reached <= from)
            reached += kHistoryRows;
        std::printf("one opening's check: %.0f ms, %lld older rows checked (the whole chain in "
                    "about %lld openings)\n",
                    sliceMs, static_cast<long long>(reached - from),
                    static_cast<long long>(kHistoryRows / std::max<qint64>(1, reached - from) + 1));
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
