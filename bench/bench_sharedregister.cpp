// The journal register on a server archive while a busy office writes it: the register
// shows the whole journal (200,000 entries over 20 years) on the Firebird server of this
// machine (127.0.0.1:3050) while 8 other programs commit one entry at a time as fast as
// they can. Measured with the writers and, as the baseline, with the same program idle
// for as long: the month change and the whole journal again, an arrow key on the grid
// (from the moment it is due to its handling, waiting for a refresh included), the
// refreshes per second that the others' notices cause, and the resident memory.
//
//   bench_sharedregister [folder] [--seconds N] [--writers N]
//       folder: default /tmp/taccuro-bench (the archive of bench_register, copied for
//       the server into its "server" folder); N seconds per phase, default 60.
//   bench_sharedregister --writer <server path> <seconds>  (one of the writers)

#include "benchsupport.h"
#include "registerwindowdriver.h"
#include "store/archiveconnection.h"
#include "store/dberror.h"
#include "store/settings.h"
#include "support/archivefixture.h"
#include "widgets/changefollower.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace RegisterBench;

constexpr int kKeyEveryMs = 100;

double residentMb()
{
    return BenchSupport::PeakMemory::mb("VmRSS:");
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size() - 1) * p + 0.5))];
}

// One of the other programs: one entry per transaction, committed at once, for
// `seconds`; prints how many it committed.
int runWriter(const QString &path, int seconds)
{
    const Settings settings(QDir::tempPath());
    ArchiveConnection db;
    db.connect(path, settings.adminUser(), settings.adminPassword());
    Transaction tr(db,
                   {QStringLiteral("write"), QStringLiteral("nowait"),
                    QStringLiteral("read_committed"), QStringLiteral("rec_version")},
                   QStringLiteral("writer"));
    Query insert(
        tr,
        QStringLiteral("INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, GRUPPO, CONTROPARTE, "
                       "CASSAAVERE, CASSADARE, BANCAAVERE, BANCADARE, FUORICASSA) VALUES "
                       "(GEN_ID(TACCURO_ID_TPNOTA, 1), ?, ?, 'Varie', 'Generica', ?, 0, 0, 0, 0)"));
    QElapsedTimer t;
    t.start();
    int n = 0;
    while (t.elapsed() < seconds * 1000LL) {
        insert.bindAll({QDate(2024, 1 + n % 12, 1 + n % 28),
                        QStringLiteral("Dall'altro programma %1").arg(n), 1 + n % 90});
        insert.execute();
        tr.commit();
        ++n;
    }
    db.disconnect();
    std::printf("%d\n", n);
    return 0;
}

struct Phase
{
    double monthMs = 0;
    double wholeMs = 0;
    double keyMedianMs = 0;
    double keyP95Ms = 0;
    double keyMaxMs = 0;
    double refreshesPerSecond = 0;
    double residentMb = 0;
    double peakMb = 0;
    int committed = 0;
    int rows = 0;
};

// `seconds` of the register over the whole journal, an arrow key due every 100 ms and a
// month change and the whole journal again half way.
Phase measure(Window &w, int seconds, const std::function<int()> &finish)
{
    Phase p;
    BenchSupport::PeakMemory::reset();
    const ChangeFollower *follower = w.w->changeFollower();
    const int refreshesBefore = follower->refreshCount();
    std::vector<double> keys;
    QElapsedTimer clock;
    clock.start();
    qint64 due = kKeyEveryMs;
    bool down = true;
    bool monthDone = false;
    while (clock.elapsed() < seconds * 1000LL) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (clock.elapsed() < due)
            continue;
        // Late by as long as the window was busy, plus the key's own handling.
        const qint64 late = clock.elapsed() - due;
        const double handled =
            timed([&] { QTest::keyClick(w.grid, down ? Qt::Key_Down : Qt::Key_Up); });
        keys.push_back(double(late) + handled);
        down = !down;
        if (!monthDone && clock.elapsed() > seconds * 500LL) {
            monthDone = true;
            p.monthMs = timed([&] { w.chooseMonth(3, 2023); });
            p.wholeMs = w.wholeJournal();
            w.w->setCurrentRow(w.rows() / 2);
        }
        due = clock.elapsed() + kKeyEveryMs; // the user's own steps are timed above
    }
    const double elapsed = double(clock.elapsed()) / 1000;
    p.refreshesPerSecond = (follower->refreshCount() - refreshesBefore) / elapsed;
    p.keyMedianMs = BenchSupport::median(keys);
    p.keyP95Ms = percentile(keys, 0.95);
    p.keyMaxMs = percentile(keys, 1);
    p.residentMb = residentMb();
    p.peakMb = BenchSupport::PeakMemory::mb("VmHWM:");
    p.committed = finish();
    p.rows = w.rows();
    return p;
}

bool serverListening()
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("localhost"), 3050);
    return s.waitForConnected(1000);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && QByteArray(argv[1]) == "--writer") {
        QCoreApplication core(argc, argv);
        return runWriter(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    }
    int seconds = 60;
    int writers = 8;
    std::vector<char *> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if ((a == "--seconds" || a == "--writers") && i + 1 < argc)
            (a == "--seconds" ? seconds : writers) = std::max(1, QByteArray(argv[++i]).toInt());
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    const BenchSupport::Application app(restCount, rest.data(), "/tmp/taccuro-bench");
    if (!serverListening()) {
        std::fprintf(stderr, "no Firebird server listens on 127.0.0.1:3050\n");
        return 1;
    }
    BenchSupport::ensureJournalArchive(app.folder());
    // The archive as an office shares it: a copy the server opens, named in
    // "percorso.txt" of a program folder of the bench's own.
    const QString home = QDir(app.folder()).filePath(QStringLiteral("server"));
    const QString shared = QDir(home).filePath(QStringLiteral("archivio"));
    QDir().mkpath(shared);
    QDir().mkpath(QDir(home).filePath(QStringLiteral("Database/Archivi")));
    const QString file = QDir(shared).filePath(QStringLiteral("Archivio 1.TCRDB"));
    QFile::remove(file); // the last run's writers' entries go with it
    if (!QFile::copy(BenchSupport::archiveOf(app.folder()), file)) {
        std::fprintf(stderr, "cannot copy the archive to %s\n", qPrintable(file));
        return 1;
    }
    const QString path = QStringLiteral("localhost:") + file;
    auto dm = std::make_unique<TDM>(home, std::make_shared<ScriptedDialogs>());
    try {
        openAllViews(*dm, path);
    } catch (const DbError &e) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), qPrintable(e.message()));
        return 1;
    }

    Window w;
    w.open();
    QCoreApplication::processEvents();
    const double firstWhole = w.wholeJournal();
    w.w->setCurrentRow(w.rows() / 2);
    std::printf("whole journal shown: %d rows in %.0f ms; %d s per phase, %d writers\n", w.rows(),
                firstWhole, seconds, writers);

    const Phase idle = measure(w, seconds, [] { return 0; });

    std::vector<std::unique_ptr<QProcess>> others;
    for (int i = 0; i < writers; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--writer"), path, QString::number(seconds)});
        others.push_back(std::move(p));
    }
    for (auto &p : others)
        p->waitForStarted();
    const Phase load = measure(w, seconds, [&] {
        int committed = 0;
        for (auto &p : others) {
            p->waitForFinished(seconds * 1000 + 60000);
            committed += p->readAllStandardOutput().trimmed().toInt();
        }
        return committed;
    });
    // The last notices of the writers, taken once they are done.
    const int expected = idle.rows + load.committed;
    QElapsedTimer settle;
    settle.start();
    while (w.rows() != expected && settle.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double settledMs = BenchSupport::msSince(settle);

    std::printf("%d entries committed by the writers (%.0f a second)\n", load.committed,
                load.committed / double(seconds));
    BenchSupport::printFigure("month change (March 2023)", load.monthMs, idle.monthMs, {});
    BenchSupport::printFigure("whole journal again", load.wholeMs, idle.wholeMs, {});
    BenchSupport::printFigure("arrow key, median", load.keyMedianMs, idle.keyMedianMs, {});
    BenchSupport::printFigure("arrow key, 95th percentile", load.keyP95Ms, idle.keyP95Ms, {});
    BenchSupport::printFigure("arrow key, slowest", load.keyMaxMs, idle.keyMaxMs, {});
    std::printf("refreshes a second: %.2f under load, %.2f idle\n", load.refreshesPerSecond,
                idle.refreshesPerSecond);
    std::printf("resident memory: %.0f MB under load (peak %.0f), %.0f MB idle (peak %.0f): "
                "%+.0f MB\n",
                load.residentMb, load.peakMb, idle.residentMb, idle.peakMb,
                load.residentMb - idle.residentMb);
    const int shown = w.rows();
    std::printf("register after the writers: %d rows of %d, %.0f ms after they ended\n", shown,
                expected, settledMs);
    std::fflush(stdout);
    w.w.reset();
    dm.reset();
    QFile::remove(file);
    return shown == expected ? 0 : 1;
}
