/*
 * Gives the benchmark programs their common ground: timing and memory readings, test archives
 * filled with repeatable random data, and plain reference work to compare the measured steps with.
 * A program builds an Application first, which settles the folder and the journal's entry count.
 * The archive is then made once per folder, through ensureArchive and bulkInsert, and kept for
 * later runs behind a marker file. The entry count is shared state that the constructor may change
 * and that the journal's making reads later, so the order matters. The rest times a PDF, a preview
 * or a plain read, or writes a bare spreadsheet as a baseline.
 */
#include "benchsupport.h"

#include "formats/formats.h"
#include "journalcore/registerfilter.h"
#include "reports/pdfwriter.h"
#include "reports/reportlayouter.h"
#include "reports/reportpreview.h"
#include "store/archiveconnection.h"
#include "store/dberror.h"
#include "store/programfolder.h"
#include "store/query.h"
#include "store/settings.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"
#include "support/scripteddialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>

namespace BenchSupport {

double msSince(const QElapsedTimer &t)
{
    // Taken from nanoseconds to keep the fraction of a millisecond, which elapsed() would cut off.
    return t.nsecsElapsed() / 1e6;
}

// Works on its own copy, so the caller's samples keep their order. At least one sample is
// required, as an empty vector has no middle to read. {9, 2, 4} gives 4, and {1, 9, 2, 4} gives (2
// + 4) / 2 = 3.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double timedMs(const std::function<void()> &step)
{
    QElapsedTimer t;
    t.start();
    step();
    return msSince(t);
}

double seconds(const std::function<void()> &step)
{
    QElapsedTimer t;
    t.start();
    step();
    return t.nsecsElapsed() / 1e9;
}

// Processor time of the whole process, summed over its threads, so a step that works in parallel
// can show more CPU time than wall time.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

Cost costOf(const std::function<void()> &step)
{
    QElapsedTimer t;
    const double cpu = cpuMs();
    t.start();
    step();
    // Braces evaluate left to right, so the wall clock is read before the second CPU reading and
    // does not include it.
    return {msSince(t), cpuMs() - cpu};
}

namespace {
// Changed only by the Application constructor, when "--entries" is given. Anything that reads it
// earlier gets the default.
int g_journalEntries = kJournalEntries;
} // namespace

int journalEntries()
{
    return g_journalEntries;
}

namespace PeakMemory {

void reset()
{
    // On Linux, writing 5 here sets the process's peak resident size (VmHWM) back to its current
    // size, so a later peak belongs to the step that follows. If the file cannot be opened, the
    // old peak stays.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The key is matched from the start of the line and must include the colon: "VmRSS:" on a line
// "VmRSS:   51200 kB" leaves "51200 kB" after trimming, hence 51200. An unreadable file or an
// unknown key gives 0.
long kb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return 0;
}

} // namespace PeakMemory

void printFigure(const char *what, double ms, double baseMs, const QString &tail,
                 FigureWidths widths)
{
    // The resident size is read while printing, so it shows the process as it is now and not
    // during the measured step. The ratio needs a baseline above zero to mean anything.
    std::printf("%-*s %*.2f ms  baseline %*.2f ms  ratio %5.2f  rss %4.0f MB%s\n", widths.name,
                what, widths.ms, ms, widths.base, baseMs, ms / baseMs, PeakMemory::mb("VmRSS:"),
                qPrintable(tail));
}

// Ten names times four kinds make 40 counterparts. The fills choose them by index, so changing
// their number or order changes the archives made from the same first draw.
QStringList counterparts()
{
    const char *const names[] = {"Rossi",   "Bianchi", "Verdi",  "Esposito", "Romano",
                                 "Colombo", "Ricci",   "Marino", "Greco",    "Bruno"};
    const char *const kinds[] = {"S.r.l.", "S.p.A.", "& C. s.n.c.", "Caffè"};
    QStringList out;
    for (const char *n : names)
        for (const char *k : kinds)
            out << QString::fromUtf8(k) + QLatin1Char(' ') + QLatin1String(n);
    return out;
}

QString archiveOf(const QString &folder)
{
    return ProgramFolder::archivesFolder(folder) + QStringLiteral("Archivio 1.TCRDB");
}

void ensureArchive(const QString &folder, const QString &marker, const QString &making,
                   const std::function<void(const QString &, const Settings &)> &fill)
{
    const QString done = QDir(folder).filePath(marker);
    const QString archive = archiveOf(folder);
    // Both files must exist for the archive to be reused. The marker's name should therefore
    // change whenever the contents do, or an older archive is taken as it is.
    if (QFile::exists(done) && QFile::exists(archive))
        return;
    QDir().mkpath(folder);
    // An archive without its marker may be only partly filled, so it is removed rather than added
    // to.
    QFile::remove(archive);
    const Settings settings(folder);
    ProgramFolder::setUp(folder, settings.adminUser(), settings.adminPassword());
    std::printf("making %s in %s ...\n", qPrintable(making), qPrintable(archive));
    // Shows the message before the long fill even when the output goes to a pipe or a file, where
    // it would otherwise wait in the buffer.
    std::fflush(stdout);
    QElapsedTimer t;
    t.start();
    fill(archive, settings);
    std::printf("  done in %.1f s\n", t.elapsed() / 1000.0);
    // Opening for writing is enough to create the marker, since only its existence is tested. It
    // comes after the fill, so a first making that is cut short leaves none and is started over.
    QFile f(done);
    f.open(QIODevice::WriteOnly);
}

// Calls row once for each index from 0 to count - 1, in order, which the random fills rely on to
// repeat their draws. All rows share one statement and one transaction, sparing a commit per row.
// The inner block ends the query and the transaction before the connection is closed.
void bulkInsert(const QString &archive, const Settings &settings, const QString &sql, int count,
                const std::function<QVariantList(int)> &row)
{
    ArchiveConnection db;
    db.connect(archive, settings.adminUser(), settings.adminPassword());
    {
        Transaction tr(db, {}, QStringLiteral("fill"));
        Query ins(tr, sql);
        for (int i = 0; i < count; ++i) {
            ins.bindAll(row(i));
            ins.execute();
        }
        tr.commit();
    }
    db.disconnect();
}

void fillJournal(const QString &archive, const Settings &settings, unsigned firstDraw, int count,
                 const QDate &first, const QDate &last, const QStringList &counterparts,
                 const std::function<QString(int, const Pick &)> &describe)
{
    static const char *const kCategories[] = {
        "Acquisti",        "Affitti", "Carburante",     "Compensi",
        "Imposte e tasse", "Incassi", "Spese bancarie", "Spese generali",
        "Stipendi",        "Utenze",  "Varie"};
    static const char *const kBanks[] = {"Banca Intesa", "UniCredit", "BPER Banca", "Banco BPM",
                                         "Poste Italiane"};
    std::mt19937 rng(firstDraw);
    // The C++ standard fixes the sequence of mt19937, and a plain remainder keeps the draws the
    // same with every standard library, which uniform_int_distribution does not promise. The
    // result runs from 0 to n - 1, so n must be above 0.
    const Pick pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    // The added 1 rules out a zero amount: cents(800) draws from 1 to 80000 and gives 0.01 to
    // 800.00.
    auto cents = [&](int maxEuro) { return (pick(maxEuro * 100) + 1) / 100.0; };
    const int days = int(first.daysTo(last)) + 1;
    const QVariant null;
    bulkInsert(
        archive, settings,
        QStringLiteral("INSERT INTO TPNOTA (DESCRIZIONE, CONTROPARTE, BANCA, CASSAAVERE, "
                       "CASSADARE, BANCAAVERE, BANCADARE, DATA, TIPO, ID, FUORICASSA, GRUPPO) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        count, [&](int i) {
            // Spreads the entries evenly and in date order over the period, both ends included.
            // With 7305 days and 200000 entries, the last index gives 199999 * 7305 / 200000 =
            // 7304, the last day. The product is taken in 64 bits because at 300000 entries it
            // would already exceed an int.
            const QDate day = first.addDays(qint64(i) * days / count);
            QVariant ca, cd, ba, bd, fc;
            // Exactly one amount is set per entry: out of 20 draws, 6 go to ca, 6 to cd, 3 to ba,
            // 4 to bd and 1 to fc.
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
            // The zero cannot overwrite an amount: if ca is taken, cd is still null because only
            // one amount was set, and otherwise ca itself is free.
            if (pick(4) == 0) // many entries write an explicit 0 in the other columns
                (ca.isNull() ? ca : cd) = 0.0;
            const bool banked = !ba.isNull() || !bd.isNull();
            // The draws stay in this order, so one first draw keeps making the same journal.
            const QString description = describe(i, pick);
            const QVariant party =
                pick(10) == 0 ? null : QVariant(counterparts[pick(counterparts.size())]);
            const QVariant bank = banked ? QVariant(QString::fromLatin1(kBanks[pick(5)])) : null;
            const QString category = QString::fromLatin1(kCategories[pick(11)]);
            // The values must follow the column list of the INSERT, since they are bound by
            // position. IDs start at 1 and rise with the date.
            return QVariantList{description, party, bank, ca,    cd, ba,
                                bd,          day,   null, i + 1, fc, category};
        });
}

// Returns null after printing the reason when the archive raises a DbError, so callers must test
// the result. Other exceptions pass through.
std::unique_ptr<TDM> openArchive(const QString &folder, const QString &archivePassword)
{
    auto dm = std::make_unique<TDM>(folder, std::make_shared<ScriptedDialogs>());
    try {
        openAllViews(*dm, archiveOf(folder), archivePassword);
    } catch (const DbError &e) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(archiveOf(folder)),
                     qPrintable(e.message()));
        return nullptr;
    }
    return dm;
}

Application::Application(int &argc, char **argv, const char *defaultFolder, Platform platform)
{
    // Qt reads this variable while QApplication is built, so it has to be set before that. Any
    // platform choice other than Offscreen respects a value already in the environment.
    if (platform == Platform::Offscreen || qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // "--entries N" out of the arguments before anything reads them.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        // The option and its number are both dropped, and the other arguments move down:
        // "--entries 5000 /tmp/x" leaves only "/tmp/x" after the program's name. An "--entries" in
        // last place has no number and stays as an ordinary argument.
        if (qstrcmp(argv[i], "--entries") == 0 && i + 1 < argc) {
            bool ok = false;
            const int n = QByteArray(argv[++i]).toInt(&ok);
            if (!ok || n <= 0) {
                std::fprintf(stderr, "--entries wants a number of entries above 0\n");
                std::exit(2);
            }
            g_journalEntries = n;
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    m_app = std::make_unique<QApplication>(argc, argv);
    // Read after QApplication has taken its own options out of argc and argv, so the first
    // argument left is the folder.
    m_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString::fromLocal8Bit(defaultFolder);
    // A count other than the default gets a folder of its own, such as "/tmp/taccuro-bench-5000",
    // so archives of different sizes do not replace each other. A folder named on the command line
    // gets the suffix too.
    if (g_journalEntries != kJournalEntries)
        m_folder += QStringLiteral("-%1").arg(g_journalEntries);
    QDir().mkpath(m_folder);
}

Application::~Application() = default;

// The total covers making the report, laying it out and writing the PDF, while layoutSeconds stops
// before the writing. The difference between the two is the writer's share.
EngineRun timeEnginePdf(const ReportMaker &report, const QString &path)
{
    EngineRun run;
    run.seconds = seconds([&] {
        QElapsedTimer t;
        t.start();
        const LaidOutReport laid = ReportLayouter::layout(report());
        run.layoutSeconds = t.nsecsElapsed() / 1e9;
        run.pages = laid.pageCount();
        PdfWriter::write(laid, path);
    });
    return run;
}

PreviewRun timePreview(const ReportMaker &report)
{
    PreviewRun run;
    QElapsedTimer t;
    t.start();
    ScriptedDialogs user;
    ReportPreview preview(report(), user);
    preview.resize(1200, 800);
    preview.show();
    QWidget *view = preview.findChild<QWidget *>("pageView");
    // repaint() paints at once instead of queueing, so the first page is really drawn before the
    // clock is read. The clock has run since before the report was made. The view is found by its
    // object name, which must stay "pageView".
    view->repaint();
    QApplication::processEvents();
    run.firstPage = t.nsecsElapsed() / 1e9;
    run.repaint = seconds([&] { view->repaint(); });
    // Counted only after both timings, so the cost of reaching the last page does not enter them.
    preview.countPages();
    run.pages = preview.pageCount();
    return run;
}

void printPdfSizes(const QString &folder)
{
    // Expects both PDFs to have been written to the folder already. A missing one shows as 0 KB,
    // and sizes are rounded down.
    std::printf("  sizes: engine %lld KB, baseline %lld KB\n",
                QFileInfo(folder + "/engine.pdf").size() / 1024,
                QFileInfo(folder + "/baseline.pdf").size() / 1024);
}

void ensureJournalArchive(const QString &folder)
{
    static const char *const kOperations[] = {
        "Incasso fattura",      "Pagamento fornitore", "Acquisto materiale",  "Rifornimento",
        "Bolletta luce",        "Bolletta gas",        "Canone affitto",      "F24 imposte",
        "Commissioni bancarie", "Stipendio",           "Versamento contanti", "Prelievo"};
    // The entry count is part of the marker's name, so an archive made with another count is not
    // mistaken for this one.
    ensureArchive(folder, QStringLiteral("journal-mixed-%1.done").arg(journalEntries()),
                  QStringLiteral("%1 entries, %2 contacts, %3 due dates")
                      .arg(journalEntries())
                      .arg(kJournalContacts)
                      .arg(kJournalDueDates),
                  [](const QString &archive, const Settings &settings) {
                      fillJournal(archive, settings, 20240501, journalEntries(), kJournalFirstDay,
                                  kJournalLastDay, counterparts(), [](int, const Pick &pick) {
                                      return QString::fromLatin1(kOperations[pick(12)]) +
                                             QStringLiteral(" n. ") +
                                             QString::number(pick(999) + 1);
                                  });
                      fillContactsAndDueDates(archive, settings);
                  });
}

std::unique_ptr<TDM> openJournalArchive(const QString &folder)
{
    ensureJournalArchive(folder);
    return openArchive(folder);
}

void fillContactsAndDueDates(const QString &archive, const Settings &settings)
{
    static const char *const kSurnames[] = {
        "Rossi", "Bianchi", "Esposito", "Colombo", "Ricci", "Marino",   "Greco", "Bruno",
        "Gallo", "Conti",   "De Luca",  "Mancini", "Costa", "Giordano", "Rizzo", "Lombardi"};
    static const char *const kDue[] = {"Bolletta luce", "F24 imposte", "Canone affitto",
                                       "Rata leasing",  "Stipendi",    "IVA trimestrale"};
    // A generator of its own keeps the contacts and due dates independent of how many draws the
    // journal took.
    std::mt19937 rng(20240611);
    auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    bulkInsert(archive, settings,
               QStringLiteral("INSERT INTO TRUBRICA (ID, DENOMINAZIONE, CITTA, EMAIL1, TIPO) "
                              "VALUES (?, ?, ?, ?, ?)"),
               kJournalContacts, [&](int i) {
                   const QString surname = QString::fromLatin1(kSurnames[pick(16)]);
                   return QVariantList{i + 1, QStringLiteral("%1 %2").arg(surname).arg(i + 1),
                                       QStringLiteral("Milano"),
                                       QStringLiteral("c%1@esempio.it").arg(i + 1),
                                       QStringLiteral("Cliente")};
               });
    const QStringList parties = counterparts();
    // Due dates run two years past the journal's last day, so that some can still lie ahead when
    // the archive is made.
    const int days = int(kJournalFirstDay.daysTo(kJournalLastDay.addYears(2))) + 1;
    const QDate today = QDate::currentDate();
    bulkInsert(archive, settings,
               QStringLiteral("INSERT INTO TSCADENZE (ID, DESCRIZIONE, CONTROPARTE, DATA, "
                              "COMPLETATO, IMPORTO) VALUES (?, ?, ?, ?, ?, ?)"),
               kJournalDueDates, [&](int i) {
                   const QDate day = kJournalFirstDay.addDays(pick(days));
                   // Nine in ten past due dates are completed, while those of today or later are
                   // all open. The extra draw happens only for past days, so the rows depend on
                   // the day the archive is made as well as on the first draw.
                   const int done = day < today ? (pick(10) < 9 ? 1 : 0) : 0;
                   return QVariantList{i + 1,
                                       QString::fromLatin1(kDue[pick(6)]) + QStringLiteral(" n. ") +
                                           QString::number(i + 1),
                                       parties[pick(parties.size())],
                                       day,
                                       done,
                                       (pick(300000) + 1) / 100.0};
               });
}

// The time includes building the filter's condition and running the query, not just fetching. rows
// may be null when the count is not wanted.
double fetchJournal(TDM &dm, const RegisterFilter &filter, int *rows)
{
    QElapsedTimer t;
    t.start();
    const RegisterFilter::Condition where = filter.rowCondition();
    Query q(*dm.TSTPNota, QStringLiteral("SELECT DESCRIZIONE, CONTROPARTE, BANCA, CASSAAVERE, "
                                         "CASSADARE, BANCAAVERE, BANCADARE, DATA, TIPO, ID, "
                                         "FUORICASSA, GRUPPO FROM TPNOTA WHERE %1 ORDER BY DATA,ID")
                              .arg(where.sql));
    q.bindAll(where.params);
    q.execute();
    int n = 0;
    while (q.next()) {
        // Reads each of the 12 selected columns, so the cost of handing over the values is
        // counted. The limit must follow the SELECT list.
        for (int i = 0; i < 12; ++i)
            q.value(i);
        ++n;
    }
    if (rows)
        *rows = n;
    return msSince(t);
}

BaselineSheet::BaselineSheet(const QString &path)
    : m_file(std::make_unique<QFile>(path)), m_xml(std::make_unique<QXmlStreamWriter>())
{
    // Leaves Workbook, Worksheet and Table open for the rows that follow. The destructor closes
    // them.
    m_file->open(QIODevice::WriteOnly);
    m_xml->setDevice(m_file.get());
    m_xml->writeStartDocument();
    m_xml->writeStartElement("Workbook");
    m_xml->writeAttribute("xmlns", "urn:schemas-microsoft-com:office:spreadsheet");
    m_xml->writeAttribute("xmlns:ss", "urn:schemas-microsoft-com:office:spreadsheet");
    m_xml->writeStartElement("Worksheet");
    m_xml->writeAttribute("ss:Name", "Prima Nota");
    m_xml->writeStartElement("Table");
}

BaselineSheet::~BaselineSheet()
{
    // Closes every element still open. The file is complete only once the object is gone, so its
    // size or the total writing time should be taken after that.
    m_xml->writeEndDocument();
}

void BaselineSheet::beginRow()
{
    m_xml->writeStartElement("Row");
}

void BaselineSheet::endRow()
{
    // Closes the innermost open element, so it must pair with beginRow(); an extra call would
    // close the Table instead.
    m_xml->writeEndElement();
}

void BaselineSheet::date(const QDate &day)
{
    cell("DateTime", "s20", day.toString(Qt::ISODate) + QStringLiteral("T00:00:00.000"));
}

void BaselineSheet::text(const QString &text)
{
    cell("String", "s21", text);
}

void BaselineSheet::number(double amount)
{
    // Rounded to cents first, then written with a point and two decimals whatever the locale:
    // 1234.5 becomes "1234.50".
    cell("Number", "s22", QString::number(Formats::roundCents(amount), 'f', 2));
}

void BaselineSheet::cell(const char *type, const char *style, const QString &value)
{
    m_xml->writeStartElement("Cell");
    m_xml->writeAttribute("ss:StyleID", style);
    m_xml->writeStartElement("Data");
    m_xml->writeAttribute("ss:Type", type);
    // Escapes markup characters, which the counterparts need: "& C. s.n.c." is written with
    // "&amp;".
    m_xml->writeCharacters(value);
    m_xml->writeEndElement();
    m_xml->writeEndElement();
}

} // namespace BenchSupport
