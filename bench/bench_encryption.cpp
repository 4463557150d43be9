// The journal register on the large archive (200,000 entries over 20 years) encrypted
// at rest, against the same archive not encrypted, both in this run: a month changed
// and the whole journal shown in the window, driven as the user drives it offscreen,
// and an entry saved while the window shows its month. The encrypted copy is made once
// beside the bench's folder ("<folder>-cifrato"); the two are measured in turns so the
// machine's moods fall on both. The ratio is encrypted over plain.
//
//   bench_encryption [folder]   (default /tmp/taccuro-bench, the archive of bench_register)

#include "benchsupport.h"
#include "journal/tfelencopnota.h"
#include "store/archiveconnection.h"
#include "store/archiveencryption.h"
#include "store/archivepassword.h"
#include "store/query.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/scripteddialogs.h"
#include "widgets/datebox.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSpinBox>
#include <QTest>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using BenchSupport::median;
using BenchSupport::msSince;

const QString kPassword = QStringLiteral("Bench-Cifrato-1");

template <typename Step> double timed(Step &&step)
{
    QElapsedTimer t;
    t.start();
    step();
    QCoreApplication::processEvents();
    return msSince(t);
}

// The plain folder copied once, its archive encrypted with the program's own steps.
bool ensureEncryptedCopy(const QString &plain, const QString &sealed)
{
    const QString marker = QDir(sealed).filePath(QStringLiteral("encrypted.done"));
    if (QFile::exists(marker))
        return true;
    std::printf("making the encrypted copy in %s\n", qPrintable(sealed));
    QDir(sealed).removeRecursively();
    QDirIterator files(plain, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString from = files.next();
        const QString to = sealed + from.mid(plain.size());
        QDir().mkpath(QFileInfo(to).path());
        if (!QFile::copy(from, to))
            return false;
    }
    {
        TDM dm(sealed, std::make_shared<ScriptedDialogs>());
        dm.connectArchive(BenchSupport::archiveOf(sealed));
        dm.upgradeSchema();
        ArchivePassword(dm).change(kPassword, true, [&](const QString &) {
            ArchiveEncryption(*dm.Database).waitUntilDone();
        });
    }
    QFile done(marker);
    return done.open(QIODevice::WriteOnly);
}

struct Figures
{
    std::vector<double> month, whole, save;
};

// One turn on one archive: the window opened on 2023, each month chosen, the whole
// journal typed in, then entries saved while it shows December.
bool measure(const QString &folder, const QString &password, Figures &out, int *rows)
{
    const std::unique_ptr<TDM> dm = BenchSupport::openArchive(folder, password);
    if (!dm)
        return false;
    auto w = std::make_unique<TFElencoPNota>();
    w->resize(1200, 700);
    w->show();
    QCoreApplication::processEvents();
    auto *month = w->findChild<QComboBox *>(QStringLiteral("monthBox"));
    auto *year = w->findChild<QSpinBox *>(QStringLiteral("yearBox"));
    auto *from = w->findChild<DateBox *>(QStringLiteral("fromBox"));
    auto *to = w->findChild<DateBox *>(QStringLiteral("toBox"));
    year->setValue(2023);
    month->setCurrentIndex(1);
    QCoreApplication::processEvents();
    for (int m = 1; m <= 12; ++m)
        out.month.push_back(timed([&] { month->setCurrentIndex(m); }));
    for (int i = 0; i < 3; ++i) {
        month->setCurrentIndex(6);
        QCoreApplication::processEvents();
        to->setFocus();
        to->selectAll();
        QTest::keyClicks(to, BenchSupport::kJournalLastDay.toString(QStringLiteral("ddMMyyyy")));
        from->setFocus();
        from->selectAll();
        const QString digits = BenchSupport::kJournalFirstDay.toString(QStringLiteral("ddMMyyyy"));
        QTest::keyClicks(from, digits.left(7));
        out.whole.push_back(timed([&] { QTest::keyClick(from, digits.at(7).toLatin1()); }));
    }
    *rows = w->rowSet().size();
    month->setCurrentIndex(12);
    QCoreApplication::processEvents();
    const int firstId =
        Query::scalar(*dm->TSGenerico, QStringLiteral("SELECT MAX(ID) FROM TPNOTA")).toInt() + 1;
    for (int i = 0; i < 8; ++i) {
        out.save.push_back(timed([&] {
            TableView &v = *dm->TPNota;
            v.append();
            v.setValue("ID", firstId + i);
            v.setValue("DATA", QDate(2023, 12, 28));
            v.setValue("DESCRIZIONE", "Incasso fattura n. 1");
            v.setValue("GRUPPO", "Incassi");
            v.setValue("CASSAAVERE", 12.34);
            v.post();
            dm->TSTPNota->commit();
        }));
    }
    w->close();
    QCoreApplication::processEvents();
    return true;
}

void line(const char *what, const std::vector<double> &sealed, const std::vector<double> &plain)
{
    BenchSupport::printFigure(what, median(sealed), median(plain), QString());
}

} // namespace

int main(int argc, char **argv)
{
    const BenchSupport::Application app(argc, argv, "/tmp/taccuro-bench");
    const QString plain = QDir(app.folder()).absolutePath();
    BenchSupport::ensureJournalArchive(plain);
    const QString sealed = plain + QStringLiteral("-cifrato");
    if (!ensureEncryptedCopy(plain, sealed)) {
        std::fprintf(stderr, "cannot make the encrypted copy in %s\n", qPrintable(sealed));
        return 1;
    }
    Figures plainFigures, sealedFigures;
    int plainRows = 0;
    int sealedRows = 0;
    for (int turn = 0; turn < 2; ++turn) {
        if (!measure(plain, QString(), plainFigures, &plainRows) ||
            !measure(sealed, kPassword, sealedFigures, &sealedRows))
            return 1;
    }
    std::printf("encrypted (AES-256-XTS) against plain, %d rows in the whole journal%s; "
                "baseline = the same on the plain archive\n",
                sealedRows, sealedRows == plainRows ? "" : " (the plain one differs)");
    line("month changed (median over 2023)", sealedFigures.month, plainFigures.month);
    line("whole journal in the window", sealedFigures.whole, plainFigures.whole);
    line("save an entry (post, commit, window)", sealedFigures.save, plainFigures.save);
    return 0;
}
