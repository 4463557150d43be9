// 1,000 electronic invoices in one zip (800 received from 100 suppliers, 200 issued
// to 50 customers, one to three instalments each) read, previewed in the real import
// window on the offscreen platform, and imported: contacts found or made, one due date
// per instalment, the invoice tables and the original files. The baseline writes the
// same contacts and due dates with plain prepared INSERTs in one transaction, in the
// same run. Each import is taken back afterwards, so the archive stays as it was.
//
//   bench_einvoices [folder]   (default /tmp/taccuro-bench-fatture)

#include "benchsupport.h"
#include "duedates/tfimportafatture.h"
#include "einvoices/invoicefiles.h"
#include "einvoices/invoiceimport.h"
#include "einvoices/invoicepreview.h"
#include "einvoices/invoicesamples.h"
#include "einvoices/ownbusiness.h"
#include "store/query.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/scripteddialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <vector>

using namespace InvoiceSamples;

namespace {

// The literals in make() assume this total: the first 800 are received and the last 200 issued,
// and day offsets are scaled by it so that they stay below 300.
constexpr int kInvoices = 1000;

// Reads the tables a run wrote and took away, in a transaction of its own: the engine
// then collects the deleted rows' versions, so that no run pays for the one before.
void collectGarbage(TDM &dm)
{
    // COUNT(*) without a condition visits every row of a table, which is what makes the engine
    // meet the deleted versions. The deletes have to be committed before this is called.
    Transaction tr(*dm.Database, {}, QStringLiteral("collect"));
    for (const char *table : {"TSCADENZE", "TRUBRICA", "TRUBRICAFISCALE", "TFATTURE",
                              "TFATTURESCADENZE", "TFATTUREFILE", "TFATTURECONTATTI"})
        Query::scalar(tr, QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table));
    tr.commit();
}

struct Due
{
    QDate day;
    // Whole cents, so that instalments multiply and add exactly; they become a decimal amount only
    // when bound or printed.
    qint64 cents;
    QString description;
    QString counterpart;
};

// Both sides of the comparison come from here: the zip feeds the import, while the baseline takes
// its rows from the dues and contacts of the same loop.
struct Made
{
    QByteArray zip;
    std::vector<Due> dues;
    QList<Party> contacts;
};

// The same arguments give the same party each time, so invoices that share a number share one
// contact. The leading digit keeps the two kinds apart: supplier 7 has VAT number 20000000007,
// customer 7 has 30000000007.
Party firm(int i, bool supplier)
{
    Party p;
    p.vatCode = QByteArray::number(supplier ? 20000000000LL + i : 30000000000LL + i);
    p.name = (supplier ? "Fornitore " : "Cliente ") + QByteArray::number(i) + " S.r.l.";
    p.town = "Padova";
    p.province = "PD";
    p.postalCode = "35100";
    return p;
}

Made make()
{
    Made m;
    QList<Member> members;
    for (int i = 0; i < 100; ++i)
        m.contacts << firm(i, true);
    for (int i = 0; i < 50; ++i)
        m.contacts << firm(i, false);
    for (int n = 0; n < kInvoices; ++n) {
        const bool received = n < 800;
        // Over 0..799 each supplier comes up eight times, and over 800..999 each customer four
        // times, so most invoices name a contact already met.
        const Party other = received ? firm(n % 100, true) : firm(n % 50, false);
        // Integer division spreads the invoices over 300 days in order: n = 4 falls on 2 January,
        // n = 999 on 27 October 2025.
        const QDate day = QDate(2025, 1, 1).addDays(n * 300 / kInvoices);
        // One, two or three instalments in turn, 1,999 due dates in all. The invoice total is the
        // instalment times their number, so they add up to it exactly: n = 4 gives two of 101.48
        // and a total of 202.96.
        const int parts = 1 + n % 3;
        const qint64 each = 10000 + (n * 37) % 90000;
        Body b{"F" + QByteArray::number(n), day.toString(Qt::ISODate).toLatin1(),
               QByteArray::number(double(each * parts) / 100.0, 'f', 2)};
        for (int r = 0; r < parts; ++r) {
            // Counted from the invoice day and not from the previous instalment, because addMonths
            // stops at the end of a short month: an invoice of 31 January falls due on 28 February
            // and then on 31 March.
            const QDate due = day.addMonths(r + 1);
            b.payments << Payment{QByteArray::number(double(each) / 100.0, 'f', 2),
                                  due.toString(Qt::ISODate).toLatin1()};
            m.dues.push_back(
                {due, each,
                 QStringLiteral("%1: Fattura n. F%2 del %3 - rata %4 di %5")
                     .arg(received ? QStringLiteral("Da pagare") : QStringLiteral("Da incassare"))
                     .arg(n)
                     .arg(day.toString(QStringLiteral("dd/MM/yyyy")))
                     .arg(r + 1)
                     .arg(parts),
                 QString::fromLatin1(other.name)});
        }
        // The five-digit number keeps the names distinct when one firm has several invoices, as in
        // IT20000000004_00004.xml. The order of the two parties passed to document() is what
        // separates received from issued.
        members << Member{QStringLiteral("IT%1_%2.xml")
                              .arg(QString::fromLatin1(other.vatCode))
                              .arg(n, 5, 10, QLatin1Char('0')),
                          received ? document(other, own(), {b}) : document(own(), other, {b})};
    }
    m.zip = zipOf(members);
    return m;
}

// The baseline: the same contacts and due dates, one prepared INSERT each, one
// transaction; taken away again after.
double plainInserts(TDM &dm, const Made &m)
{
    Transaction tr(*dm.Database, {}, QStringLiteral("baseline"));
    // The commit is inside the measured time, the deletes that follow are not.
    const double ms = BenchSupport::timedMs([&] {
        Query contact(tr,
                      QStringLiteral("INSERT INTO TRUBRICA (ID, DENOMINAZIONE, INDIRIZZO, "
                                     "CITTA, CAP, PROVINCIA, TIPO) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        // The next ID is asked for once per table and counted up here, which holds only while
        // nobody else inserts into the archive.
        int id = dm.ProssimoID(QStringLiteral("TRUBRICA"));
        for (const Party &p : m.contacts) {
            contact.bindAll({id++, QString::fromLatin1(p.name), QStringLiteral("Via Roma, 1"),
                             QString::fromLatin1(p.town), QString::fromLatin1(p.postalCode),
                             QString::fromLatin1(p.province), QStringLiteral("Fornitori")});
            contact.execute();
        }
        Query due(tr, QStringLiteral("INSERT INTO TSCADENZE (ID, DESCRIZIONE, CONTROPARTE, DATA, "
                                     "COMPLETATO, IMPORTO) VALUES (?, ?, ?, ?, 0, ?)"));
        id = dm.ProssimoID(QStringLiteral("TSCADENZE"));
        for (const Due &d : m.dues) {
            due.bindAll({id++, d.description, d.counterpart, d.day, double(d.cents) / 100.0});
            due.execute();
        }
        tr.commit();
    });
    // No WHERE: both tables are emptied, so the bench needs an archive with no other contacts or
    // due dates in it.
    Query::run(tr, QStringLiteral("DELETE FROM TSCADENZE"));
    Query::run(tr, QStringLiteral("DELETE FROM TRUBRICA"));
    tr.commit();
    collectGarbage(dm);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    const BenchSupport::Application app(argc, argv, "/tmp/taccuro-bench-fatture");
    const QString &folder = app.folder();
    BenchSupport::ensureArchive(folder, QStringLiteral("fatture.ok"),
                                QStringLiteral("an empty archive"),
                                [](const QString &, const Settings &) {});
    const std::unique_ptr<TDM> opened = BenchSupport::openArchive(folder);
    if (!opened)
        return 1;
    TDM &dm = *opened;
    // Set and committed before any import, since the other transactions of the bench see only
    // committed data.
    OwnBusiness::setVatNumber(*dm.TSGenerico, QString::fromLatin1(kOwnVat));
    dm.TSGenerico->commit();
    dm.TSGenerico->start();
    // Imports left by an interrupted run are taken back first, until none is recorded.
    while (const auto last = InvoiceImport::lastImport(dm))
        InvoiceImport::undo(dm, last->id);
    const Made m = make();
    const QString path = write(folder, QStringLiteral("fatture-1000.zip"), m.zip);

    std::vector<double> read, import, base, writing;
    for (int run = 0; run < 3; ++run) {
        base.push_back(plainInserts(dm, m));
        TFImportaFatture window;
        window.resize(1200, 700);
        window.show();
        // The empty window is painted before the clock starts, so that opening it is not counted.
        QCoreApplication::processEvents();
        // Running the pending events inside the measure counts the repainting too.
        const double readMs = BenchSupport::timedMs([&] {
            window.openFiles({path});
            QCoreApplication::processEvents();
        });
        const double writeMs = BenchSupport::timedMs([&] {
            window.BImportaClick();
            QCoreApplication::processEvents();
        });
        const auto &notices = static_cast<ScriptedDialogs &>(dm.dialogs()).notices;
        std::printf("run %d: read and previewed %.0f ms, imported %.0f ms: %s\n", run + 1, readMs,
                    writeMs, qPrintable(notices.isEmpty() ? QString() : notices.last()));
        read.push_back(readMs);
        import.push_back(readMs + writeMs);
        // The same zip is written again below, so the window's import has to go first.
        if (const auto last = InvoiceImport::lastImport(dm)) {
            const QString error = InvoiceImport::undo(dm, last->id);
            if (!error.isEmpty())
                std::printf("%s\n", qPrintable(error));
        }
        collectGarbage(dm);
        window.close();
        // The writing alone, without the window's reading again after it.
        InvoicePreview preview;
        // Reading and building stay outside the clock; only write() is timed.
        preview.build(*dm.TSGenerico, InvoiceFiles::readFiles({path}),
                      QString::fromLatin1(kOwnVat));
        writing.push_back(BenchSupport::timedMs([&] { InvoiceImport::write(dm, preview); }));
        if (const auto last = InvoiceImport::lastImport(dm))
            InvoiceImport::undo(dm, last->id);
        collectGarbage(dm);
    }
    std::printf("zip of %d invoices, %.1f MB, %zu due dates and %lld contacts; the baseline "
                "inserts the same due dates and contacts\n",
                kInvoices, double(m.zip.size()) / (1024 * 1024), m.dues.size(),
                qlonglong(m.contacts.size()));
    // All three figures are set against the same median baseline, which writes neither the invoice
    // tables nor the files.
    BenchSupport::printFigure("read and previewed (window)", BenchSupport::median(read),
                              BenchSupport::median(base), QString());
    BenchSupport::printFigure("read, previewed and imported (window)", BenchSupport::median(import),
                              BenchSupport::median(base), QString());
    BenchSupport::printFigure("imported (writing alone)", BenchSupport::median(writing),
                              BenchSupport::median(base), QString());
    return 0;
}
