// A bank statement of 20,000 movements (CAMT.053) imported into the large archive
// (200,000 entries, 10,000 contacts) through the real preview window on the offscreen
// platform: the file read, the preview built (duplicates, proposals, the grid's
// model) and the ticked rows written. The baseline inserts the same 20,000 entries
// with one plain prepared INSERT in one transaction, in the same run. Each run is
// taken back afterwards, so the archive stays as it was.
//
//   bench_statementimport [folder]   (default /tmp/taccuro-bench, the journal archive)

#include "benchsupport.h"
#include "journal/tfimportaestratto.h"
#include "statements/importpreview.h"
#include "statements/statementimport.h"
#include "store/query.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/scripteddialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <random>
#include <vector>

namespace {

// Sets the length of the generated statement and the number of baseline rows. It also spreads the
// dates over the year: i * 365 is computed in int, which is ample at this size.
constexpr int kMovements = 20000;
const QString kBank = QStringLiteral("UniCredit");

// cents carries the sign: above zero is money in, below zero is money out. The generator does not
// produce zero, and plainInserts relies on that to fill exactly one bank column.
struct Movement
{
    QDate day;
    qint64 cents;
    QString text;
};

// Movements of 2025, after the journal's last day, as a bank lists them: transfers
// naming contacts, direct debits, card payments and fees, most with the bank's
// reference.
std::vector<Movement> movements(const QStringList &contacts)
{
    // The fixed first draw gives the same movements on every start for the same contacts, so
    // figures from different days compare the same work.
    std::mt19937 rng(2025);
    // Gives 0 to n - 1. n must be above zero, so the contact list passed in must hold at least one
    // name.
    auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    static const char *const kKinds[] = {
        "BONIFICO A FAVORE DI <who> RIF. <n>", "BONIFICO DA <who> SALDO FATTURA <n>",
        "ADDEBITO SDD ENEL ENERGIA N. <n>", "PAGAMENTO POS SUPERMERCATO <n>",
        "COMMISSIONI TENUTA CONTO <n>"};
    std::vector<Movement> out;
    out.reserve(kMovements);
    for (int i = 0; i < kMovements; ++i) {
        const int kind = pick(5);
        Movement m;
        // Whole-number division keeps the days in ascending order, about 55 movements a day: i = 0
        // gives 1 January, and i = 19999 gives 7299635 / 20000 = 364, which is 31 December.
        m.day = QDate(2025, 1, 1).addDays(i * 365 / kMovements);
        // Kind 1, the transfer received, is the one credit; the other four are debits. The amount
        // runs from 1 to 300000 cents, that is 0.01 to 3000.00.
        m.cents = (pick(300000) + 1) * (kind == 1 ? 1 : -1);
        // The contact is drawn even for kinds without <who>, so a movement takes three draws
        // whatever its kind. The number 100000 + i makes the texts differ from one another.
        m.text = QString::fromLatin1(kKinds[kind])
                     .replace(QStringLiteral("<who>"), contacts[pick(int(contacts.size()))])
                     .replace(QStringLiteral("<n>"), QString::number(100000 + i));
        out.push_back(m);
    }
    return out;
}

// Writes the XML by hand, one Ntry per movement in list order. The file closes when the function
// returns, so the caller can read its full size straight afterwards.
QString writeCamt(const QString &path, const std::vector<Movement> &list)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document xmlns=\"urn:iso:std:iso:"
            "20022:tech:xsd:camt.053.001.02\"><BkToCstmrStmt><GrpHdr><MsgId>B</MsgId>"
            "</GrpHdr><Stmt><Id>1</Id>\n");
    for (size_t i = 0; i < list.size(); ++i) {
        const Movement &m = list[i];
        // The amount is written without its sign, which goes into CdtDbtInd instead. For -1205
        // cents this gives 12.05 with DBIT; the padding turns a remainder of 5 into "05" and not
        // "5".
        const qint64 a = m.cents < 0 ? -m.cents : m.cents;
        QByteArray e = "<Ntry><Amt Ccy=\"EUR\">" + QByteArray::number(a / 100) + '.' +
                       QByteArray::number(a % 100).rightJustified(2, '0') + "</Amt><CdtDbtInd>" +
                       (m.cents < 0 ? "DBIT" : "CRDT") + "</CdtDbtInd><Sts>BOOK</Sts>" +
                       "<BookgDt><Dt>" + m.day.toString(Qt::ISODate).toLatin1() + "</Dt></BookgDt>";
        // Entries 0, 10, 20 and so on get no bank reference, 2,000 of the 20,000. The others carry
        // a unique one such as B17.
        if (i % 10 != 0)
            e += "<AcctSvcrRef>B" + QByteArray::number(qulonglong(i)) + "</AcctSvcrRef>";
        // Contact names may hold an ampersand or angle brackets, which would make the XML
        // malformed if they were not escaped.
        e += "<NtryDtls><TxDtls><RmtInf><Ustrd>" + m.text.toHtmlEscaped().toUtf8() +
             "</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>\n";
        f.write(e);
    }
    f.write("</Stmt></BkToCstmrStmt></Document>\n");
    return path;
}

// The baseline: the same entries, one prepared INSERT each, one transaction.
double plainInserts(TDM &dm, const std::vector<Movement> &list)
{
    // The clock covers preparing the statement, asking for the ID, the inserts and the commit.
    // Opening the transaction and taking the rows out again stay outside it.
    Transaction tr(*dm.Database, {}, QStringLiteral("baseline"));
    const double ms = BenchSupport::timedMs([&] {
        Query q(tr,
                QStringLiteral("INSERT INTO TPNOTA (DESCRIZIONE, CONTROPARTE, BANCA, "
                               "CASSAAVERE, CASSADARE, BANCAAVERE, BANCADARE, DATA, TIPO, ID, "
                               "FUORICASSA, GRUPPO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // The next ID is asked for once and counted up in the loop, so the baseline does not pay
        // for a look-up per row.
        int id = dm.ProssimoID(QStringLiteral("TPNOTA"));
        for (const Movement &m : list) {
            const double amount = double(m.cents < 0 ? -m.cents : m.cents) / 100.0;
            // The sign picks the column: 1205 cents puts 12.05 in BANCAAVERE, -1205 puts 12.05 in
            // BANCADARE, and the other amounts are an explicit 0.
            q.bindAll({m.text, QStringLiteral("Generica"), kBank, 0.0, 0.0,
                       m.cents > 0 ? amount : 0.0, m.cents < 0 ? amount : 0.0, m.day, QVariant(),
                       id++, 0.0, QStringLiteral("Varie")});
            q.execute();
        }
        tr.commit();
    });
    // Takes the rows out by date, which works because the journal ends before 2025. An entry of
    // the journal itself from that year on would be deleted too.
    Query::run(tr, QStringLiteral("DELETE FROM TPNOTA WHERE DATA >= '2025-01-01'"));
    tr.commit();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come first: it creates the QApplication that the windows below need, and the folder.
    const BenchSupport::Application app(argc, argv, "/tmp/taccuro-bench");
    const QString &folder = app.folder();
    // Null means the archive could not be opened; the reason is already on stderr.
    const std::unique_ptr<TDM> opened = BenchSupport::openJournalArchive(folder);
    if (!opened)
        return 1;
    TDM &dm = *opened;
    // The folder is kept between starts, so the bank is added just once and committed; later
    // starts find it in the list.
    if (!dm.bankNames().contains(kBank)) {
        Query::run(*dm.TSTBanche, QStringLiteral("INSERT INTO TBANCHE (ID, BANCA) VALUES (?, ?)"),
                   {dm.ProssimoID(QStringLiteral("TBANCHE")), kBank});
        dm.TSTBanche->commit();
    }
    // What a run stopped half-way left behind.
    for (const char *sql : {"DELETE FROM TIMPORTATI", "DELETE FROM TIMPORTAZIONI",
                            "DELETE FROM TPNOTA WHERE DATA >= '2025-01-01'"})
        Query::run(*dm.TSTPNota, QString::fromLatin1(sql));
    // plainInserts works in a transaction of its own, so the clean-up has to be committed before
    // the first run.
    dm.TSTPNota->commit();
    // Takes up to 400 names; a shorter contact list gives a smaller pool.
    const QStringList contacts = dm.contactNames().mid(0, 400);
    const std::vector<Movement> list = movements(contacts);
    const QString path =
        writeCamt(QDir(folder).filePath(QStringLiteral("estratto-20000.xml")), list);
    const qint64 size = QFileInfo(path).size();

    std::vector<double> import, read, base;
    int written = 0;
    // The baseline removes its rows before the window opens, and the import is undone at the end
    // of the run. All three runs therefore start from the same journal.
    for (int run = 0; run < 3; ++run) {
        base.push_back(plainInserts(dm, list));
        TFImportaEstratto window;
        // The window is built and shown before the clock starts, so its creation is not part of
        // the figures.
        window.resize(1200, 700);
        window.show();
        QCoreApplication::processEvents();
        // The pending events are handled inside the timing, so work the window has queued for
        // itself, such as painting, counts as well.
        const double readMs = BenchSupport::timedMs([&] {
            window.openFile(path);
            QCoreApplication::processEvents();
        });
        const double writeMs = BenchSupport::timedMs([&] {
            window.BImportaClick();
            QCoreApplication::processEvents();
        });
        // The cast holds because openArchive gives the TDM a ScriptedDialogs. It collects the
        // notices, and the last one is printed as the outcome of the run.
        const auto &notices = static_cast<ScriptedDialogs &>(dm.dialogs()).notices;
        std::printf("run %d: read and previewed %.0f ms, written %.0f ms: %s\n", run + 1, readMs,
                    writeMs, qPrintable(notices.isEmpty() ? QString() : notices.last()));
        read.push_back(readMs);
        import.push_back(readMs + writeMs);
        // Looks up the import just recorded for this bank, keeps its count and undoes it. With no
        // import recorded the count is 0 and nothing is undone.
        const auto last = StatementImport::lastImport(dm, kBank);
        written = last ? last->entries : 0;
        if (last)
            StatementImport::undo(dm, last->id);
        window.close();
    }
    std::printf("statement of %d movements, %.1f MB, %d written; the baseline inserts the "
                "same rows\n",
                kMovements, double(size) / (1024 * 1024), written);
    BenchSupport::printFigure("read and previewed (window)", BenchSupport::median(read),
                              BenchSupport::median(base), QString());
    BenchSupport::printFigure("read, previewed and imported (window)", BenchSupport::median(import),
                              BenchSupport::median(base), QString());
    return 0;
}
