// The journal register with documents in the archive: the month changed and the whole
// journal shown, on an archive of 50,000 entries of which 10,000 have a document of
// 200 KB (about 2 GB), against the same archive without the documents, in the same
// run. The register reads which entries have documents with one grouped statement as it
// opens (and again when a document changes), never a document's content, so changing
// the period should cost no more than without documents.
//
//   bench_attachments [folder]   (default: bench-attachments in the current folder; run
//                                 it in the build folder and remove the folder after)

#include "benchsupport.h"
#include "registerwindowdriver.h"

#include "store/programfolder.h"
#include "store/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <vector>

namespace {

using BenchSupport::median;
using namespace RegisterBench;

constexpr int kEntries = 50000;
constexpr int kDocuments = 10000;
constexpr int kDocumentBytes = 200 * 1024;

void fillEntries(const QString &archive, const Settings &settings)
{
    BenchSupport::fillJournal(archive, settings, 20270103, kEntries, BenchSupport::kJournalFirstDay,
                              BenchSupport::kJournalLastDay, BenchSupport::counterparts(),
                              [](int i, const BenchSupport::Pick &pick) {
                                  return QStringLiteral("Spesa n. %1-%2").arg(i).arg(pick(999));
                              });
}

// A document's bytes: a PDF header, then text that differs from one document to the next.
QByteArray documentBytes(int n)
{
    QByteArray out = "%PDF-1.4\n";
    out.reserve(kDocumentBytes);
    while (out.size() < kDocumentBytes)
        out +=
            "Documento " + QByteArray::number(n) + " riga " + QByteArray::number(out.size()) + '\n';
    out.truncate(kDocumentBytes);
    return out;
}

void addDocuments(const QString &folder)
{
    const std::unique_ptr<TDM> dm = BenchSupport::openArchive(folder);
    if (!dm)
        return;
    Query ids(*dm->TSGenerico, QStringLiteral("SELECT ID FROM TPNOTA ORDER BY ID"));
    ids.execute();
    QVector<int> owners;
    for (int i = 0; ids.next(); ++i)
        if (i % (kEntries / kDocuments) == 0 && owners.size() < kDocuments)
            owners << ids.value(0).toInt();
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < owners.size(); ++i) {
        Query::run(*dm->TSGenerico,
                   QStringLiteral("INSERT INTO TALLEGATI (ID, TABELLA, IDTABELLA, NOME, TIPO, "
                                  "DIMENSIONE, IMPRONTA, DATA, CONTENUTO) VALUES (?, 'TPNOTA', ?, "
                                  "?, 'PDF', ?, ?, ?, ?)"),
                   {i + 1, owners[i], QStringLiteral("fattura-%1.pdf").arg(i), kDocumentBytes,
                    QStringLiteral("%1").arg(i, 64, 10, QLatin1Char('0')), now, documentBytes(i)});
        if (i % 200 == 199)
            dm->TSGenerico->commit();
    }
    dm->TSGenerico->commit();
}

struct Figures
{
    std::vector<double> open, month, whole;
    int monthRows = 0, wholeRows = 0;
};

// One round on the archive of `folder`: the window opened, then the month changed and
// the whole journal shown, each timed.
void measure(const QString &folder, Figures &f)
{
    const std::unique_ptr<TDM> dm = BenchSupport::openArchive(folder);
    if (!dm)
        return;
    // The window reads which entries have documents once, as it opens.
    QElapsedTimer t;
    t.start();
    Window w;
    w.open();
    f.open.push_back(BenchSupport::msSince(t));
    w.chooseMonth(3, 2023);
    QCoreApplication::processEvents();
    for (int i = 0; i < 3; ++i) {
        f.month.push_back(timed([&] { w.chooseMonth(i % 2 ? 3 : 4, 2023); }));
        f.monthRows = w.rows();
        f.whole.push_back(w.wholeJournal());
        f.wholeRows = w.rows();
        w.chooseMonth(3, 2023);
    }
    w.w->close();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    const BenchSupport::Application app(argc, argv, "bench-attachments");
    const QString plain = QDir(app.folder()).filePath(QStringLiteral("senza"));
    const QString documents = QDir(app.folder()).filePath(QStringLiteral("con"));
    BenchSupport::ensureArchive(plain, QStringLiteral("entries.done"),
                                QStringLiteral("%1 entries").arg(kEntries), fillEntries);
    BenchSupport::ensureArchive(
        documents, QStringLiteral("documents.done"),
        QStringLiteral("%1 entries and %2 documents").arg(kEntries).arg(kDocuments),
        [&](const QString &archive, const Settings &settings) {
            fillEntries(archive, settings);
            addDocuments(documents);
        });

    Figures without, with;
    // Alternate rounds, so that a change of the machine's load falls on both.
    for (int round = 0; round < 3; ++round) {
        measure(plain, without);
        measure(documents, with);
    }
    BenchSupport::printFigure("register opened, 10,000 documents in the archive", median(with.open),
                              median(without.open), QStringLiteral("  (baseline: no documents)"));
    BenchSupport::printFigure(
        "month changed, 10,000 documents in the archive", median(with.month), median(without.month),
        QStringLiteral("  (%1 rows; baseline: no documents)").arg(with.monthRows));
    BenchSupport::printFigure(
        "whole journal, 10,000 documents in the archive", median(with.whole), median(without.whole),
        QStringLiteral("  (%1 rows; baseline: no documents)").arg(with.wholeRows));
    return 0;
}
