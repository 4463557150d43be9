// The contacts registry with 10,000 contacts: a letter button, a keystroke in the
// name box and a change of type, each timed from the user's action until the grid
// shows the new rows. Every figure is printed next to the time of fetching the same
// rows with one plain statement in the same run, so the ratio says what the window
// adds to the fetch.
//
//   bench_contacts [folder]   (default /tmp/taccuro-bench-contacts; the archive is kept)

#include "benchsupport.h"
#include "contacts/contactsfilter.h"
#include "contacts/tfanagrafica.h"
#include "contacts/tfelencoanagrafiche.h"
#include "forms/listpanel.h"
#include "store/query.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "widgets/datagrid.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

using BenchSupport::median;
using BenchSupport::msSince;

constexpr int kContacts = 10000;
constexpr int kRounds = 15;

// People and firms as an office's address book holds them: surnames with first
// names, firms with their legal form, a few names beginning with a digit or an
// accented capital, most fields filled, notes on some.
void fillContacts(const QString &archive, const Settings &settings)
{
    static const char *const kSurnames[] = {
        "Rossi",   "Russo",   "Ferrari",  "Esposito",  "Bianchi",    "Romano",     "Colombo",
        "Ricci",   "Marino",  "Greco",    "Bruno",     "Gallo",      "Conti",      "De Luca",
        "Mancini", "Costa",   "Giordano", "Rizzo",     "Lombardi",   "Moretti",    "Barbieri",
        "Fontana", "Santoro", "Mariani",  "Rinaldi",   "Caruso",     "Ferrara",    "Galli",
        "Martini", "Leone",   "Longo",    "Gentile",   "Martinelli", "Vitale",     "Serra",
        "Coppola", "D'Amico", "D'Angelo", "Villa",     "Parisi",     "Pellegrini", "Testa",
        "Neri",    "Orlando", "Amato",    "Silvestri", "Zanetti",    "Úbaldi",     "Èrcoli",
        "Ughi",    "Quadri",  "Ippoliti", "Nani",      "Olivieri",   "Tosi",       "Henry",
        "Yates",   "Kramer",  "Wagner",   "Jacobs",    "Xenia"};
    static const char *const kNames[] = {"Mario", "Luca", "Giulia",  "Anna",  "Marco",
                                         "Paola", "Sara", "Giorgio", "Elena", "Franco"};
    static const char *const kForms[] = {"S.r.l.", "S.p.A.", "& C. s.n.c.", "s.a.s."};
    static const char *const kTowns[] = {"Milano",  "Roma",    "Torino", "Napoli",
                                         "Bologna", "Firenze", "Genova", "Verona"};
    static const char *const kProvinces[] = {"MI", "RM", "TO", "NA", "BO", "FI", "GE", "VR"};
    const QStringList types = TFAnagrafica::types();

    std::mt19937 rng(20240611);
    auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    auto phone = [&] { return QStringLiteral("0%1 %2").arg(pick(90) + 10).arg(pick(999999)); };
    const QVariant null;
    BenchSupport::bulkInsert(
        archive, settings,
        QStringLiteral("INSERT INTO TRUBRICA (ID, DENOMINAZIONE, INDIRIZZO, CITTA, PROVINCIA, "
                       "CAP, TELLAVORO, TELCASA, FAX, CEL1, CEL2, EMAIL1, EMAIL2, "
                       "INSTANTMESSENGER, EXTRA, WEB, TIPO) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        kContacts, [&](int i) {
            const QString surname = QString::fromUtf8(kSurnames[pick(std::size(kSurnames))]);
            QString name;
            switch (pick(10)) {
            case 0:
                name = QStringLiteral("%1 %2").arg(pick(999) + 1).arg(surname); // "12 Rossi"
                break;
            case 1:
            case 2:
            case 3:
                name = surname + QLatin1Char(' ') + QString::fromLatin1(kForms[pick(4)]);
                break;
            default:
                name = surname + QLatin1Char(' ') + QString::fromLatin1(kNames[pick(10)]);
            }
            const int town = pick(8);
            const QString mail = surname.toLower().remove(QLatin1Char('\'')) +
                                 QStringLiteral("%1@esempio.it").arg(i);
            return QVariantList{i + 1,
                                name,
                                QStringLiteral("Via Roma %1").arg(pick(200) + 1),
                                QString::fromLatin1(kTowns[town]),
                                QString::fromLatin1(kProvinces[town]),
                                QStringLiteral("%1").arg(10000 + pick(89999)),
                                phone(),
                                phone(),
                                pick(3) ? null : QVariant(phone()),
                                phone(),
                                null,
                                mail,
                                pick(4) ? null : QVariant(mail),
                                null,
                                pick(5) ? null
                                        : QVariant(QStringLiteral("Cliente dal 2010.\nPaga a 60 "
                                                                  "giorni.")),
                                pick(3) ? null
                                        : QVariant(QStringLiteral("www.esempio%1.it").arg(i)),
                                pick(40) ? QVariant(types[pick(6)]) : null};
        });
}

void line(const char *what, double ms, double baseMs, int rows)
{
    BenchSupport::printFigure(what, ms, baseMs,
                              QStringLiteral("  (median of %1, ~%2 rows)").arg(kRounds).arg(rows),
                              {40, 8, 8});
}

class Bench
{
public:
    Bench(TDM &dm, TFElencoAnagrafiche &window) : m_dm(dm), m_window(window) {}

    // The baseline: the rows the grid is about to show, read with one plain statement,
    // every column, every value.
    double fetch(const ContactsFilter::Condition &c, int *rows)
    {
        QElapsedTimer t;
        t.start();
        const TableView &v = *m_dm.TRubrica;
        Query q(v.transaction(), QStringLiteral("SELECT %1 FROM TRUBRICA WHERE %2 ORDER BY "
                                                "DENOMINAZIONE")
                                     .arg(v.config().columns.join(QStringLiteral(", ")), c.sql));
        q.bindAll(c.params);
        q.execute();
        int n = 0;
        const int columns = int(v.config().columns.size());
        while (q.next()) {
            for (int i = 0; i < columns; ++i)
                q.value(i);
            ++n;
        }
        *rows = n;
        return msSince(t);
    }

    // The user's action, until the grid holds the new rows and its footer counts
    // them; then the painting of the window that follows, apart.
    double act(const std::function<void()> &action, double *painted)
    {
        QElapsedTimer t;
        t.start();
        action();
        const double ms = msSince(t);
        m_window.contacts()->grid()->viewport()->repaint();
        QCoreApplication::processEvents();
        *painted = msSince(t);
        return ms;
    }

    // Runs `action` and its baseline `rounds` times; `prepare` sets the state each
    // round starts from and `expected` the filter the action leads to.
    void measure(const char *what, const std::function<void(int)> &prepare,
                 const std::function<ContactsFilter::Condition(int)> &expected,
                 const std::function<void(int)> &action)
    {
        std::vector<double> ms, painted, base;
        int rows = 0;
        for (int r = 0; r < kRounds; ++r) {
            prepare(r);
            QCoreApplication::processEvents();
            const ContactsFilter::Condition c = expected(r);
            double withPaint = 0;
            ms.push_back(act([&] { action(r); }, &withPaint));
            painted.push_back(withPaint);
            const int shown = m_window.contacts()->grid()->rows();
            base.push_back(fetch(c, &rows));
            if (rows != shown)
                std::printf("  ! %s: the grid shows %d rows, the statement %d\n", what, shown,
                            rows);
        }
        line(what, median(ms), median(base), rows);
        std::printf("  %-38s %8.2f ms                       ratio %5.2f\n", "with the painting",
                    median(painted), median(painted) / median(base));
    }

private:
    TDM &m_dm;
    TFElencoAnagrafiche &m_window;
};

// The plainest statement for the same rows: the prefix and the type compared as
// they are spelt (the bench's names are capitalised and its types spelt as the card
// writes them, and each round checks that the row counts agree).
ContactsFilter::Condition plain(const QString &prefix, const QString &type)
{
    ContactsFilter::Condition c;
    QStringList parts{QStringLiteral("ID <> 0")};
    if (!prefix.isEmpty()) {
        parts << QStringLiteral("DENOMINAZIONE STARTING WITH ?");
        c.params << prefix;
    }
    if (type != ContactsFilter::allTypes()) {
        parts << QStringLiteral("TIPO = ?");
        c.params << type;
    }
    c.sql = parts.join(QStringLiteral(" AND "));
    return c;
}

} // namespace

int main(int argc, char **argv)
{
    const BenchSupport::Application app(argc, argv, "/tmp/taccuro-bench-contacts");
    const QString &folder = app.folder();
    BenchSupport::ensureArchive(folder, QStringLiteral("contacts-%1.ok").arg(kContacts),
                                QStringLiteral("%1 contacts").arg(kContacts), fillContacts);
    const std::unique_ptr<TDM> opened = BenchSupport::openArchive(folder);
    if (!opened)
        return 1;
    TDM &dm = *opened;

    QElapsedTimer opening;
    opening.start();
    TFElencoAnagrafiche window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the registry window was not shown\n");
        return 1;
    }
    std::printf("window opened on %d contacts in %.1f ms\n", window.contacts()->grid()->rows(),
                msSince(opening));
    Bench bench(dm, window);
    const QString letters = QStringLiteral("RBCMGDSPLFTAVNEO");
    const QString tutti = ContactsFilter::allTypes();

    bench.measure(
        "letter button (plain -> bold)", [](int) {},
        [&](int r) { return plain(letters.mid(r % letters.size(), 1), tutti); },
        [&](int r) { window.letterButton(letters[r % letters.size()])->click(); });

    // One keystroke each: "R" after an empty box, then "o", "s", "s", "i".
    const QString typed = QStringLiteral("Rossi");
    bench.measure(
        "name box keystroke",
        [&](int r) {
            const int n = r % typed.size();
            const QSignalBlocker quiet(window.nameBox());
            window.nameBox()->setText(typed.left(n));
            ContactsFilter::current().setLetterFilter(typed.left(n));
        },
        [&](int r) { return plain(typed.left(r % typed.size() + 1), tutti); },
        [&](int r) { QTest::keyClick(window.nameBox(), typed[r % typed.size()].toLatin1()); });

    // A type change over the whole registry, then with a letter active.
    window.allButton()->click();
    const QStringList types = TFAnagrafica::types();
    bench.measure(
        "type change, no letter", [](int) {},
        [&](int r) { return plain(QString(), types[r % types.size()]); },
        [&](int r) { window.typeBox()->setCurrentIndex(1 + r % types.size()); });
    window.letterButton(QLatin1Char('M'))->click();
    bench.measure(
        "type change, letter M", [](int) {},
        [&](int r) { return plain(QStringLiteral("M"), types[(r + 1) % types.size()]); },
        [&](int r) { window.typeBox()->setCurrentIndex(1 + (r + 1) % types.size()); });
    bench.measure(
        "type back to \"Tutti\", letter M",
        [&](int r) {
            const QSignalBlocker quiet(window.typeBox());
            window.typeBox()->setCurrentIndex(1 + r % types.size());
        },
        [&](int) { return plain(QStringLiteral("M"), tutti); },
        [&](int) { window.typeBox()->setCurrentIndex(0); });
    return 0;
}
