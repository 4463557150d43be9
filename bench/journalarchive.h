/*
 * Builds a large test archive in a benchmark's folder, once, and reuses it afterwards.
 * ensureArchive decides whether the archive must be made, sets up a fresh program folder, then
 * hands the archive to fillJournal, which inserts generated rows in a single transaction on a
 * connection of its own. The marker file is created last, after the filling has returned, and a
 * later run skips the work when both marker and archive exist.
 */
#pragma once

// The large archive the journal benchmarks share: 200,000 entries over 20 years,
// made once in the benchmark's folder and kept there.

#include "store/archiveconnection.h"
#include "store/programfolder.h"
#include "store/query.h"
#include "store/settings.h"
#include "store/transaction.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <random>

namespace BenchJournal {

inline constexpr int kEntries = 200000;
inline const QDate kFirstDay(2005, 1, 1);
inline const QDate kLastDay(2024, 12, 31);

inline QString archiveOf(const QString &folder)
{
    return ProgramFolder::archivesFolder(folder) + QStringLiteral("Archivio 1.TCRDB");
}

// Entries in date order, IDs in creation order, as years of real use leave them:
// mostly cash or bank movements with cents, a few off-cash amounts, some NULLs.
inline void fillJournal(const QString &archive, const Settings &settings)
{
    static const char *const kCategories[] = {
        "Acquisti",        "Affitti", "Carburante",     "Compensi",
        "Imposte e tasse", "Incassi", "Spese bancarie", "Spese generali",
        "Stipendi",        "Utenze",  "Varie"};
    static const char *const kBanks[] = {"Banca Intesa", "UniCredit", "BPER Banca", "Banco BPM",
                                         "Poste Italiane"};
    static const char *const kOperations[] = {
        "Incasso fattura",      "Pagamento fornitore", "Acquisto materiale",  "Rifornimento",
        "Bolletta luce",        "Bolletta gas",        "Canone affitto",      "F24 imposte",
        "Commissioni bancarie", "Stipendio",           "Versamento contanti", "Prelievo"};
    // Four kinds by ten names give forty texts. The kinds go through fromUtf8 because one of them
    // holds an accented letter.
    QStringList counterparts;
    const char *const names[] = {"Rossi",   "Bianchi", "Verdi",  "Esposito", "Romano",
                                 "Colombo", "Ricci",   "Marino", "Greco",    "Bruno"};
    const char *const kinds[] = {"S.r.l.", "S.p.A.", "& C. s.n.c.", "Caffè"};
    for (const char *n : names)
        for (const char *k : kinds)
            counterparts << QString::fromUtf8(k) + QLatin1Char(' ') + QLatin1String(n);

    ArchiveConnection db;
    db.connect(archive, settings.adminUser(), settings.adminPassword());
    {
        // The inner block ends the query and then the transaction before db.disconnect() runs.
        Transaction tr(db, {}, QStringLiteral("fill"));
        Query ins(tr, QStringLiteral(
                          "INSERT INTO TPNOTA (DESCRIZIONE, CONTROPARTE, BANCA, CASSAAVERE, "
                          "CASSADARE, BANCAAVERE, BANCADARE, DATA, TIPO, ID, FUORICASSA, GRUPPO) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // The fixed seed gives the same sequence of numbers on each run; adding or removing a draw
        // shifts the ones after it.
        std::mt19937 rng(20240501);
        auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
        // Whole cents and never zero: cents(800) draws 1 to 80000, so 0.01 to 800.00.
        auto cents = [&](int maxEuro) { return (pick(maxEuro * 100) + 1) / 100.0; };
        // Both end days count: 7304 days apart, so 7305.
        const int days = int(kFirstDay.daysTo(kLastDay)) + 1;
        const QVariant null;
        for (int i = 0; i < kEntries; ++i) {
            // Spreads the entries evenly in date order, about 27 a day: entries 0 to 27 fall on
            // the first day, and entry 199999 gives offset 7304, the last day.
            const QDate day = kFirstDay.addDays(qint64(i) * days / kEntries);
            QVariant ca, cd, ba, bd, fc;
            // Exactly one amount is filled per entry: out of 20 draws, 6 go to ca, 6 to cd, 3 to
            // ba, 4 to bd and 1 to fc.
            const int kind = pick(20);
            if (kind < 6)
                ca = cents(800);
            else if (kind < 12)
                cd = cents(300);
            else if (kind < 15)
                ba = cents(5000);
            else if (kind < 19)
                bd = cents(2000);
            else
                fc = cents(500);
            // Must follow the choice above, since it looks for the empty column: with ca filled
            // the 0 goes to cd, otherwise to ca, so no drawn amount is overwritten.
            if (pick(4) == 0) // many entries write an explicit 0 in the other columns
                (ca.isNull() ? ca : cd) = 0.0;
            const bool banked = !ba.isNull() || !bd.isNull();
            const QString operation = QString::fromLatin1(kOperations[pick(12)]) +
                                      QStringLiteral(" n. ") + QString::number(pick(999) + 1);
            const QVariant party =
                pick(10) == 0 ? null : QVariant(counterparts[pick(counterparts.size())]);
            const QVariant bank = banked ? QVariant(QString::fromLatin1(kBanks[pick(5)])) : null;
            const QString category = QString::fromLatin1(kCategories[pick(11)]);
            // The order must match the column list of the INSERT; TIPO stays NULL and the IDs run
            // from 1 to kEntries.
            ins.bindAll({operation, party, bank, ca, cd, ba, bd, day, null, i + 1, fc, category});
            ins.execute();
        }
        tr.commit();
    }
    db.disconnect();
}

// Makes the archive once; a marker says the filling ran to its end.
inline void ensureArchive(const QString &folder)
{
    // The count is part of the name, so a changed kEntries finds no marker and makes the archive
    // anew; other changes to the data do not.
    const QString marker = QDir(folder).filePath(QStringLiteral("journal-%1.done").arg(kEntries));
    if (QFile::exists(marker) && QFile::exists(archiveOf(folder)))
        return;
    QDir().mkpath(folder);
    QFile::remove(archiveOf(folder));
    const Settings settings(folder);
    ProgramFolder::setUp(folder, settings.adminUser(), settings.adminPassword());
    std::printf("making %d entries in %s ...\n", kEntries, qPrintable(archiveOf(folder)));
    std::fflush(stdout);
    QElapsedTimer t;
    t.start();
    fillJournal(archiveOf(folder), settings);
    std::printf("  done in %.1f s\n", t.elapsed() / 1000.0);
    QFile f(marker);
    f.open(QIODevice::WriteOnly);
}

} // namespace BenchJournal
