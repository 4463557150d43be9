#pragma once

// What every benchmark does alike: the clock and the medians, the peak memory, the
// figure line with its ratio, the archive made once in the bench's folder, and the
// start of main(). Each bench keeps its own data and its own figures.

#include <QDate>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

class QApplication;
class QFile;
class QXmlStreamWriter;
class RegisterFilter;
class Report;
class Settings;
class TDM;

namespace BenchSupport {

double msSince(const QElapsedTimer &t);
double median(std::vector<double> v);

// How long `step` takes, in milliseconds and in seconds.
double timedMs(const std::function<void()> &step);
double seconds(const std::function<void()> &step);

// The processor time the whole process has used so far (every thread, the embedded
// engine's included), in milliseconds.
double cpuMs();
// What a step cost: its wall time and the processor time it used, in milliseconds.
// On a slow disk the wall time is mostly the sync; the processor time is the work.
struct Cost
{
    double wallMs = 0;
    double cpuMs = 0;
};
Cost costOf(const std::function<void()> &step);

// Peak resident memory of the process (Linux /proc): reset() starts a new peak at the
// present size; kb() reads a line of /proc/self/status ("VmRSS:", "VmHWM:").
namespace PeakMemory {
void reset();
long kb(const char *key);
inline double mb(const char *key)
{
    return double(kb(key)) / 1024;
}
} // namespace PeakMemory

// The column widths of a figure line.
struct FigureWidths
{
    int name = 46;
    int ms = 9;
    int base = 8;
};

// "<what> <ms> ms  baseline <base> ms  ratio <ms/base>  rss <n> MB", then `tail` and a
// line end; the resident size is the process's as the line is printed.
void printFigure(const char *what, double ms, double baseMs, const QString &tail,
                 FigureWidths widths = {});

// Forty counterpart names, firms and a café, in a fixed order.
QStringList counterparts();

// "Archivio 1" of the bench's program folder.
QString archiveOf(const QString &folder);

// Makes the bench's archive in `folder` once: the program folder set up with a fresh
// archive from the template, then `fill` on it. The file `marker` in the folder says
// the filling ran to its end, so a later run reuses the archive; `making` names what
// is made in the progress line ("200000 entries").
void ensureArchive(const QString &folder, const QString &marker, const QString &making,
                   const std::function<void(const QString &, const Settings &)> &fill);

// `count` rows written by one INSERT statement `sql` in one transaction on a connection
// of its own; `row(i)` gives the values of the i-th.
void bulkInsert(const QString &archive, const Settings &settings, const QString &sql, int count,
                const std::function<QVariantList(int)> &row);

// A draw from 0 to n - 1 of a bench's seeded generator.
using Pick = std::function<int(int)>;

// Fills the journal of `archive` with `count` entries from `first` to `last`, in date
// order, IDs in creation order, as years of real use leave them: mostly cash or bank
// movements with cents, a few off-cash amounts, many with an explicit 0 in the other
// cash column, one in ten without a counterpart, eleven categories. `firstDraw` fixes the
// draw; `describe(i, pick)` gives the i-th entry's description.
void fillJournal(const QString &archive, const Settings &settings, unsigned firstDraw, int count,
                 const QDate &first, const QDate &last, const QStringList &counterparts,
                 const std::function<QString(int, const Pick &)> &describe);

// The journal benchmarks' archive, as a business of ten and more years leaves it:
// 200,000 entries over 2005-2024 (or journalEntries(), the same years denser),
// 10,000 contacts and 20,000 due dates, made once in `folder` and kept there.
inline constexpr int kJournalEntries = 200000;
// The entries of the journal archive: kJournalEntries, or the `--entries N` of the
// bench's command line.
int journalEntries();
inline constexpr int kJournalContacts = 10000;
inline constexpr int kJournalDueDates = 20000;
inline const QDate kJournalFirstDay(2005, 1, 1);
inline const QDate kJournalLastDay(2024, 12, 31);
void ensureJournalArchive(const QString &folder);
// The contacts and due dates of the journal benchmarks' archive.
void fillContactsAndDueDates(const QString &archive, const Settings &settings);

// The journal benchmarks' baseline: the rows of a register filter read with one plain
// statement, every column, in the register's order; `rows` gets their count.
double fetchJournal(TDM &dm, const RegisterFilter &filter, int *rows = nullptr);

// The spreadsheet benchmarks' baseline: the cells written with QXmlStreamWriter
// alone, in the XML Spreadsheet 2003 form, one row after the other.
class BaselineSheet
{
public:
    explicit BaselineSheet(const QString &path);
    ~BaselineSheet();
    void beginRow();
    void endRow();
    void date(const QDate &day);    // ss:Type DateTime, style s20
    void text(const QString &text); // ss:Type String, style s21
    void number(double amount);     // ss:Type Number with two decimals, style s22

private:
    void cell(const char *type, const char *style, const QString &value);
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<QXmlStreamWriter> m_xml;
};

// The data module with every view open on "Archivio 1" of `folder`, as a session has
// it (encrypted archives with their password); null, with the reason on stderr, when
// the archive does not open.
std::unique_ptr<TDM> openArchive(const QString &folder, const QString &archivePassword = {});

// The journal benchmarks' archive made once in `folder` (ensureJournalArchive), then
// opened as openArchive opens it; null, with the reason on stderr, when it does not open.
std::unique_ptr<TDM> openJournalArchive(const QString &folder);

// The application of a bench: offscreen (or, with OffscreenUnlessSet, the platform
// the caller named), and its folder, the first argument or `defaultFolder`, made
// when missing. `--entries N` anywhere on the command line sets journalEntries() and
// is taken out of the arguments; with N other than kJournalEntries the folder gets
// "-N" appended, so that each size keeps its own archive.
class Application
{
public:
    enum class Platform { Offscreen, OffscreenUnlessSet };
    Application(int &argc, char **argv, const char *defaultFolder,
                Platform platform = Platform::Offscreen);
    ~Application();
    const QString &folder() const { return m_folder; }

private:
    std::unique_ptr<QApplication> m_app;
    QString m_folder;
};

// What a timed step makes the report from (the making is part of the time).
using ReportMaker = std::function<std::shared_ptr<const Report>()>;

// The report engine's PDF, timed: the report made, laid out, then written to `path`.
struct EngineRun
{
    double seconds = 0;
    double layoutSeconds = 0;
    int pages = 0;
};
EngineRun timeEnginePdf(const ReportMaker &report, const QString &path);

// The preview from the report's making to its first page painted on the screen, then
// one repaint of a page.
struct PreviewRun
{
    double firstPage = 0;
    double repaint = 0;
    int pages = 0;
};
PreviewRun timePreview(const ReportMaker &report);

// "  sizes: engine <n> KB, baseline <n> KB" of engine.pdf and baseline.pdf in `folder`.
void printPdfSizes(const QString &folder);

} // namespace BenchSupport
