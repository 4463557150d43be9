// The journal report, its spreadsheet and its PDF for the mail, made by the real
// register window on a real archive and read back by other programs: poppler's
// pdftotext, pdffonts and pdfinfo, qpdf, and LibreOffice for the spreadsheet.

#include "formats/formats.h"
#include "journal/journalreport.h"
#include "journal/tfelencopnota.h"
#include "journal/tfmail.h"
#include "journalcore/vttotali.h"
#include "registerdriver.h"
#include "reports/reportpreview.h"
#include "store/settings.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"
#include "support/localserver.h"
#include "support/pdftools.h"
#include "support/printcheck.h"
#include "support/typing.h"
#include "support/windowdriver.h"
#include "widgets/datebox.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>

namespace {

// A file that cannot be opened reads as empty bytes, so a missing output shows up as a failed
// content check in the calling test.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An empty text goes on as an invalid QVariant, Qt's way of saying NULL, and not as an empty
// string.
QVariant text(const QString &s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// Runs `act` on the modal window the next step opens; a window still open after it
// is closed, so the step returns whatever happens.
template <class W> void onModal(std::function<void(W &)> act, bool *seen = nullptr)
{
    // Queue this before the click that opens the window: the click sits in the modal loop until
    // the window closes, and the zero timer fires inside that loop. If no modal window opens, the
    // timer waits for the next event processing. Whatever `act` captures and `seen` points to must
    // therefore live until then.
    QTimer::singleShot(0, qApp, [act = std::move(act), seen] {
        QWidget *top = QApplication::activeModalWidget();
        auto *w = qobject_cast<W *>(top);
        // Written in both cases, so a flag that starts as true turns false when no window, or one
        // of another type, was open.
        if (seen)
            *seen = w != nullptr;
        if (w)
            act(*w);
        // Hides any modal window, even one of the wrong type on which `act` did not run. Hiding a
        // QDialog ends its exec(), which lets the blocked click return.
        if (top && top->isVisible())
            top->hide();
    });
}

} // namespace

// Tests here add entries first, then open the register, then choose the period; the report is
// taken from what the register shows at that moment. Files made on the way land in m_out.
class JournalReportTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without
        // its output folder.
        ASSERT_TRUE(m_out.isValid());
    }
    void TearDown() override
    {
        // The register works on the archive, so it goes first. Left to the member's destructor, it
        // would outlive the base class's TearDown.
        m_register.reset();
        ArchiveFixture::TearDown();
    }

    struct Entry
    {
        QDate date;
        QString operation;
        QString counterpart;
        QString bank;
        // Amounts going in land in the AVERE columns and amounts going out in the DARE columns.
        // The tests fill this struct by position, so the order of the fields must stay.
        double cashIn = 0, cashOut = 0, bankIn = 0, bankOut = 0, offCash = 0;
    };

    // Inserts straight into the table, bypassing the register window, and commits once after the
    // whole list.
    void add(const QList<Entry> &entries)
    {
        for (const Entry &e : entries)
            exec(archive(),
                 "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, CONTROPARTE, GRUPPO, BANCA, "
                 "CASSAAVERE, CASSADARE, BANCAAVERE, BANCADARE, FUORICASSA) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {++m_lastId, e.date, text(e.operation), text(e.counterpart), "Varie", text(e.bank),
                  e.cashIn, e.cashOut, e.bankIn, e.bankOut, e.offCash});
        dm->TSTPNota->commit();
    }

    // Balances brought forward from February, and `count` entries of March 2010,
    // the first worth € 1.234,56, one with a text long enough to wrap.
    void addMarch(int count)
    {
        // By position this is 500 into cash, 2000 into the bank and 75.50 off-cash, which the
        // March report must show as € 75,50, € 500,00 and € 2.000,00 brought forward.
        add({{QDate(2010, 2, 10), "Apertura", "", "", 500, 0, 2000, 0, 75.5}});
        QList<Entry> march;
        for (int i = 0; i < count; ++i) {
            // Days run from 1 to 28 and start again, so i = 28 falls on 1 March once more and any
            // count stays within the month. Every third entry from the first has no counterpart,
            // and odd values of i carry the bank.
            Entry e{QDate(2010, 3, 1 + i % 28), QStringLiteral("Movimento %1").arg(i + 1),
                    i % 3 == 0 ? QString() : QStringLiteral("Rossi S.r.l."),
                    i % 2 ? QStringLiteral("UniCredit") : QString()};
            // One amount column per entry: i = 1 takes 10.25 out of the bank, i = 2 takes 6.00 out
            // of cash.
            if (i == 0)
                e.cashIn = 1234.56;
            else if (i % 2)
                e.bankOut = 10 + i * 0.25;
            else
                e.cashOut = 5 + i * 0.5;
            // Replaces the text "Movimento 5", so that name is not there to be searched for once
            // count reaches 5.
            if (i == 4)
                e.operation = QStringLiteral("Acquisto di materiale di consumo per l'ufficio e "
                                             "per il magazzino di via Roma");
            // The one off-cash amount of March, present only from seven entries up. It is why the
            // 80-entry report must total € 12,30.
            if (i == 6)
                e.offCash = 12.3;
            march << e;
        }
        add(march);
    }

    TFElencoPNota *openRegister()
    {
        m_register = std::make_unique<TFElencoPNota>();
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and
        // cannot stand in a function that returns one.
        EXPECT_TRUE(showActive(m_register.get()));
        return m_register.get();
    }

    // The leading :: is needed here and in the next helpers: without it the name would find the
    // member itself and not the free function.
    template <class T> T *child(const char *name) const { return ::child<T>(*m_register, name); }

    // The index counts months from 1, as the tests show: 3 gives March and 7 gives July.
    void choose(int monthIndex, int yearValue) { ::choose(*m_register, monthIndex, yearValue); }
    void typeDate(const char *box, const char *digits) { ::typeDate(*m_register, box, digits); }
    void click(const char *button) { child<QPushButton>(button)->click(); }

    // The spreadsheet as LibreOffice reads it, one list per row: raw values, so an
    // amount reads as a bare number only when the cell holds a number.
    QList<QStringList> sheetRows(const QString &path)
    {
        const QString out = m_out.filePath("csv");
        // The first filter option, 59, is the character code of the semicolon, which the split
        // below relies on. LibreOffice gets a profile folder of its own inside m_out.
        const PdfTools::Run csv = PdfTools::officeConvert(
            path, "csv:Text - txt - csv (StarCalc):59,34,76,1,,1033,false,true,false", out,
            m_out.filePath("lo-profile"));
        // Does not stop the helper: after a failed conversion the rows may come back empty, so
        // callers check the number of rows before they index them.
        EXPECT_EQ(csv.exitCode, 0) << csv.err.toStdString();
        const QString name = QFileInfo(path).completeBaseName() + ".csv";
        QList<QStringList> rows;
        // A plain split that knows nothing of quoting: a semicolon or line break inside a cell
        // breaks it into several pieces. Blank lines vanish, while rows made of separators alone
        // stay and count.
        for (const QString &line :
             QString::fromUtf8(readAll(QDir(out).filePath(name))).split('\n', Qt::SkipEmptyParts))
            rows << line.split(';');
        return rows;
    }

    QTemporaryDir m_out;
    std::unique_ptr<TFElencoPNota> m_register;
    // Runs on across calls of add() within a test, so after addMarch() the February entry has ID 1
    // and March starts at 2.
    int m_lastId = 0;
};

TEST_F(JournalReportTest, ThreePagePdfShowsEveryBandWhereItBelongs)
{
    addMarch(80);
    TFElencoPNota *r = openRegister();
    choose(3, 2010);
    ASSERT_EQ(r->rowSet().size(), 80);
    const QString path = m_out.filePath("prima nota.pdf");
    const JournalReport report = r->report();
    ASSERT_TRUE(report.writePdf(path).ok);
    // Keeps a copy to look at when the variable names a folder. QFile::copy does not replace an
    // existing file, so a copy from an earlier run stays as it was.
    if (const QString shots = qEnvironmentVariable("TACCURO_SCREENSHOTS"); !shots.isEmpty())
        QFile::copy(path, shots + "/journal-3pages.pdf");

    const QStringList pages = PdfTools::layoutPages(path);
    ASSERT_EQ(pages.size(), 3);
    // The pages are joined so that a text meant to appear once in the whole document can be
    // counted: the title stands on the first page alone, the footer on the last.
    const QString all = pages.join(QString());
    EXPECT_EQ(all.count("Prima Nota"), 1);
    EXPECT_TRUE(pages[0].contains("Prima Nota"));
    const QString today = Formats::date(QDate::currentDate());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        const QString &p = pages[i];
        EXPECT_TRUE(p.contains(QRegularExpression("Periodo :\\s+01/03/2010 - 31/03/2010")));
        EXPECT_TRUE(p.contains(QRegularExpression("Banca :\\s+Tutte")));
        EXPECT_TRUE(p.contains(QRegularExpression("CASSA\\s+BANCA\\s+SALDO")));
        EXPECT_TRUE(p.contains(QRegularExpression(
            "Data\\s+Operazione\\s+Banca\\s+Fuori Cassa\\s+Entrate\\s+Uscite\\s+Entrate\\s+"
            "Uscite\\s+Cassa\\s+Banca")));
        // The balances brought forward from February, in every header.
        EXPECT_TRUE(p.contains(QRegularExpression(
            "Riporti del periodo precedente :\\s+€ 75,50\\s+€ 500,00\\s+€ 2.000,00")));
        EXPECT_TRUE(p.contains(QStringLiteral("%1 di 3").arg(i + 1)));
        EXPECT_TRUE(p.contains(today));
    }
    EXPECT_TRUE(pages[0].contains(QStringLiteral("€ 1.234,56")));
    // Movimento 1 has no counterpart, yet the dash after the operation is still printed.
    EXPECT_TRUE(pages[0].contains(QRegularExpression("01/03/2010\\s+Movimento 1 -")));
    // The long text wraps within its column and keeps every word.
    EXPECT_TRUE(all.contains("Acquisto")) << all.toStdString();
    EXPECT_TRUE(all.contains("di via Roma"));
    // The footer once, after the last row, with the register's totals.
    EXPECT_EQ(all.count("MOVIMENTI :"), 1);
    EXPECT_EQ(all.count("SALDO TOTALE :"), 1);
    EXPECT_GT(pages[2].indexOf("MOVIMENTI : 80"), pages[2].indexOf("Movimento 80 -"));
    const VTTotali::Totals &t = r->rowSet().totals();
    // Cut from the footer's first word on, so that the patterns below cannot match amounts in the
    // rows above it.
    const QString footer = pages[2].mid(pages[2].indexOf("MOVIMENTI"));
    // Expected figures come from the register itself, in the order off-cash, cash in, cash out,
    // bank in, bank out, closing cash, closing bank. They are escaped because the dot in an amount
    // such as 1.234,56 would otherwise match any character.
    EXPECT_TRUE(footer.contains(QRegularExpression(
        QStringLiteral("MOVIMENTI : 80\\s+%1\\s+%2\\s+%3\\s+%4\\s+%5\\s+%6\\s+%7")
            .arg(QRegularExpression::escape(Formats::money(t.FuoriCassa)),
                 QRegularExpression::escape(Formats::money(t.AvereC)),
                 QRegularExpression::escape(Formats::money(t.DareC)),
                 QRegularExpression::escape(Formats::money(t.AvereB)),
                 QRegularExpression::escape(Formats::money(t.DareB)),
                 QRegularExpression::escape(Formats::money(r->balances().closing.cash)),
                 QRegularExpression::escape(Formats::money(r->balances().closing.bank))))))
        << footer.toStdString();
    // The off-cash sum of March alone; the opening off-cash stands in the header.
    EXPECT_EQ(Formats::money(t.FuoriCassa), QStringLiteral("€ 12,30"));
    EXPECT_TRUE(footer.contains(QRegularExpression(
        "SALDO TOTALE :\\s+" + QRegularExpression::escape(r->totalBalanceText()))));

    // Every font embedded; the document's properties; not encrypted.
    ASSERT_NO_FATAL_FAILURE(PdfTools::checkFontsEmbedded(path));
    const PdfTools::Run info = PdfTools::run("pdfinfo", {path});
    ASSERT_EQ(info.exitCode, 0);
    EXPECT_TRUE(info.out.contains(QRegularExpression("Author:\\s+Taccuro\n")));
    EXPECT_TRUE(info.out.contains(QRegularExpression("Encrypted:\\s+no")));
    // A4 lying on its side: 297 mm / 25.4 * 72 is about 842 points, and 210 mm gives about 595.
    EXPECT_TRUE(info.out.contains(QRegularExpression("Page size:\\s+842 x 595 pts \\(A4\\)")))
        << info.out.toStdString();
    EXPECT_TRUE(
        PdfTools::run("qpdf", {"--show-encryption", path}).out.contains("File is not encrypted"));
}

TEST_F(JournalReportTest, BankChoiceAndPasswordReachThePdf)
{
    addMarch(10);
    TFElencoPNota *r = openRegister();
    choose(3, 2010);
    QTest::mouseClick(child<QRadioButton>("bankOnlyButton"), Qt::LeftButton);
    auto *bank = child<QComboBox>("bankBox");
    bank->setFocus();
    // Selects whatever the box holds, so the typed name replaces it and is not added to it; Return
    // then confirms the choice.
    QTest::keyClick(bank, Qt::Key_A, Qt::ControlModifier);
    typeText(bank, "UniCredit");
    QTest::keyClick(bank, Qt::Key_Return);
    ASSERT_EQ(r->filter().bank, "UniCredit");
    // Of the ten March entries, those with i = 1, 3, 5, 7 and 9 carry UniCredit.
    ASSERT_EQ(r->rowSet().size(), 5);

    const QString path = m_out.filePath("protetto.pdf");
    ASSERT_TRUE(r->report().writePdf(path, "segreto").ok);
    // The password must be needed to open the file at all: pdfinfo has to fail without one and
    // with a wrong one before the right one counts as proof.
    EXPECT_NE(PdfTools::run("pdfinfo", {path}).exitCode, 0);
    EXPECT_NE(PdfTools::run("pdfinfo", {"-upw", "sbagliata", path}).exitCode, 0);
    ASSERT_EQ(PdfTools::run("pdfinfo", {"-upw", "segreto", path}).exitCode, 0);
    const QStringList pages = PdfTools::layoutPages(path, {"-upw", "segreto"});
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QRegularExpression("Banca :\\s+UniCredit")));
    EXPECT_FALSE(pages[0].contains("Tutte"));
    EXPECT_TRUE(pages[0].contains("1 di 1"));
    EXPECT_TRUE(pages[0].contains("MOVIMENTI : 5"));

    ASSERT_NO_FATAL_FAILURE(PdfTools::checkEncryption(path, "segreto"));
    const PdfTools::Run json =
        PdfTools::run("qpdf", {"--json", "--json-key=encrypt", "--password=segreto", path});
    EXPECT_TRUE(json.out.contains(QRegularExpression("\"bits\":\\s*128")))
        << json.out.toStdString();
}

TEST_F(JournalReportTest, PrintOpensThePreviewOnlyWithRows)
{
    addMarch(80);
    TFElencoPNota *r = openRegister();
    choose(4, 2010);
    ASSERT_TRUE(r->rowSet().isEmpty());
    // Starts as true so that false afterwards proves the timer ran and found no modal window.
    bool opened = true;
    onModal<QWidget>([](QWidget &) {}, &opened);
    click("BStampa");
    // With no modal loop to run it, the queued timer would still be pending and could fire on the
    // preview opened further down.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened) << "nothing on an empty selection";
    EXPECT_TRUE(user->errors.isEmpty());
    EXPECT_TRUE(user->notices.isEmpty());

    choose(3, 2010);
    ASSERT_EQ(r->rowSet().size(), 80);
    int pages = 0;
    int hits = 0;
    QString firstHit;
    onModal<ReportPreview>(
        [&](ReportPreview &p) {
            pages = p.pageCount();
            hits = p.find("Movimento 41 ");
            if (hits > 0) {
                // A hit names page, item and line by index. The page and item lead to the placed
                // text, whose laid-out lines then give the full line around the match.
                const TextHit &h = p.hits().front();
                const PlacedItem &placed = p.laidOut().pages[size_t(h.page)].items[size_t(h.item)];
                firstHit = p.laidOut().linesOf(h.page, placed).value(h.line);
            }
            const QString shots = qEnvironmentVariable("TACCURO_SCREENSHOTS");
            if (!shots.isEmpty()) {
                // Gives the preview time to paint before the screen is grabbed.
                QTest::qWait(300);
                QGuiApplication::primaryScreen()->grabWindow(0).save(shots +
                                                                     "/journal-preview.png");
            }
        },
        &opened);
    click("BStampa");
    EXPECT_TRUE(opened);
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(hits, 1);
    // Movimento 41 is i = 40, which does not divide by 3, so it has the counterpart after the
    // dash.
    EXPECT_EQ(firstHit, "Movimento 41 - Rossi S.r.l.");
    EXPECT_EQ(user->errors, QStringList());
}

TEST_F(JournalReportTest, SpreadsheetHoldsTheRegistersRowsWithNumbers)
{
    addMarch(12);
    TFElencoPNota *r = openRegister();
    choose(3, 2010);
    ASSERT_EQ(r->rowSet().size(), 12);
    // The answer must be queued before the click, since an export without one counts as cancelled.
    // The name has no extension, and the file checked below is marzo.xls.
    user->fileAnswers.enqueue(m_out.filePath("marzo"));
    click("BEsporta");
    ASSERT_TRUE(user->errors.isEmpty()) << user->errors.join('\n').toStdString();
    const QString path = m_out.filePath("marzo.xls");
    ASSERT_TRUE(QFile::exists(path));
    if (const QString shots = qEnvironmentVariable("TACCURO_SCREENSHOTS"); !shots.isEmpty())
        QFile::copy(path, shots + "/journal-marzo.xls");
    const QByteArray xml = readAll(path);
    // Despite its .xls name the file is XML in Microsoft's spreadsheet format, which is why its
    // text can be searched directly.
    EXPECT_TRUE(xml.contains("urn:schemas-microsoft-com:office:spreadsheet"));

    const QList<QStringList> rows = sheetRows(path);
    ASSERT_GE(rows.size(), 5 + 12) << rows.size();
    // Finds the first row by its first cell, or returns -1. Each use asserts a result of at least
    // 0 before indexing with it.
    auto find = [&](const QString &first) {
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].value(0) == first)
                return i;
        return -1;
    };
    EXPECT_EQ(rows[0].value(0), "Prima Nota");
    const int period = find("Periodo :");
    ASSERT_GE(period, 0);
    EXPECT_TRUE(rows[period].contains("01/03/2010 - 31/03/2010"))
        << rows[period].join('|').toStdString();
    // No bank chosen: the spreadsheet's bank is empty, not "Tutte".
    const int bank = find("Banca :");
    ASSERT_GE(bank, 0);
    EXPECT_FALSE(rows[bank].join(QString()).contains("Tutte"));
    EXPECT_FALSE(xml.contains("Tutte"));
    const int titles = find("Data");
    ASSERT_GE(titles, 0);
    QStringList shownTitles = rows[titles];
    // Empty cells are dropped so that only the titles and their order are compared, not the exact
    // columns they stand in.
    shownTitles.removeAll(QString());
    EXPECT_EQ(shownTitles, (QStringList{"Data", "Operazione", "Banca", "Fuori Cassa", "Entrate",
                                        "Uscite", "Entrate", "Uscite", "Cassa", "Banca"}));
    const int openings = find("Riporti del periodo precedente :");
    ASSERT_GE(openings, 0);
    QStringList openingValues = rows[openings].mid(1);
    openingValues.removeAll(QString());
    EXPECT_EQ(openingValues, (QStringList{"75.5", "500", "2000"}));

    // One row per entry, as the register holds them; amounts as numbers.
    auto number = [](double v) { return QString::number(Formats::roundCents(v), 'g', 15); };
    for (int i = 0; i < r->rowSet().size(); ++i) {
        const VTTotali::Row &e = r->rowSet().row(i);
        // Entries start two rows below the titles, after the row of balances brought forward.
        // value() gives an empty list past the end, so a missing row fails the comparison and does
        // not crash.
        QStringList cells = rows.value(titles + 2 + i);
        cells.removeAll(QString());
        // A date cell reads in the converter's own (American) order: it is a date.
        QStringList expected{e.Data.toString("MM/dd/yyyy"), e.OperazioneControparte};
        // A missing bank leaves an empty cell, which was removed above. Zero amounts do stay in
        // the list, so the sheet must hold 0 for them and not a blank.
        if (!e.Banca.isEmpty())
            expected << e.Banca;
        expected << number(e.FuoriCassa) << number(e.AvereC) << number(e.DareC) << number(e.AvereB)
                 << number(e.DareB) << number(e.SaldoCassa) << number(e.SaldoBanca);
        EXPECT_EQ(cells, expected) << i;
    }
    EXPECT_EQ(rows.size(), titles + 2 + 12) << "no totals, no page footer";
}

TEST_F(JournalReportTest, SpreadsheetNamesAndWriteErrors)
{
    addMarch(3);
    TFElencoPNota *r = openRegister();
    choose(3, 2010);
    struct Case
    {
        const char *proposed;
        const char *answer; // empty: cancelled
        const char *written;
    };
    // The extension is added even to a name that already ends in it: "scelto.xls" is written as
    // "scelto.xls.xls".
    const Case cases[] = {
        {"Prima Nota 2010 MARZO", "Prima Nota 2010 MARZO", "Prima Nota 2010 MARZO.xls"},
        {"Prima Nota 2010 MARZO", "scelto.xls", "scelto.xls.xls"},
        {"Prima Nota 2010 MARZO", "", nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        // Emptied for each case so that exactly one question to the picker can be checked, even
        // when it is cancelled.
        user->fileDirs.clear();
        if (*c.answer)
            user->fileAnswers.enqueue(m_out.filePath(c.answer));
        click("BEsporta");
        ASSERT_EQ(user->fileDirs.size(), 1);
        // A bare name: the picker proposes it in the last folder used, not in any
        // folder of the program's own.
        EXPECT_EQ(user->fileDirs[0], c.proposed);
        if (c.written) {
            EXPECT_TRUE(QFile::exists(m_out.filePath(c.written)));
            EXPECT_EQ(user->savedFiles.value(user->savedFiles.size() - 1),
                      QStringLiteral("Il file \"%1\" è stato salvato nella cartella:\n%2")
                          .arg(c.written, QDir::toNativeSeparators(m_out.path())));
        }
    }
    EXPECT_EQ(user->savedFiles.size(), 2) << "a cancelled export tells nothing";
    EXPECT_EQ(user->fileQuestions.value(0), "Esporta in XLS");
    // QDir's default order is by name without regard to case, which is also why "periodo.xls"
    // comes before "Prima Nota 2010 MARZO.xls" in the later list.
    EXPECT_EQ(QDir(m_out.path()).entryList(QDir::Files),
              (QStringList{"Prima Nota 2010 MARZO.xls", "scelto.xls.xls"}));

    // A free period: its two dates with hyphens; an empty selection still exported.
    typeDate("toBox", "15032010");
    // With the end on the 15th and the start on the 16th, the month box already reads <PERIODO>.
    // The start then goes back to the 1st, and both dates are checked before the export.
    typeDate("fromBox", "16032010");
    QTest::keyClick(child<DateBox>("fromBox"), Qt::Key_Tab);
    ASSERT_EQ(r->monthText(), "<PERIODO>");
    typeDate("fromBox", "01032010");
    QTest::keyClick(child<DateBox>("fromBox"), Qt::Key_Tab);
    ASSERT_EQ(r->fromText(), "01/03/2010");
    ASSERT_EQ(r->toText(), "15/03/2010");
    user->fileDirs.clear();
    user->fileAnswers.enqueue(m_out.filePath("periodo"));
    click("BEsporta");
    ASSERT_EQ(user->fileDirs.size(), 1);
    // fileName() keeps what follows the last slash, so dates left with their slashes would cut the
    // proposed name short and fail here.
    EXPECT_EQ(QFileInfo(user->fileDirs[0]).fileName(), "Prima Nota 01-03-2010 - 15-03-2010");

    // A folder that is a file: even root cannot write beneath it.
    QFile blocker(m_out.filePath("non-cartella"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    user->fileAnswers.enqueue(m_out.filePath("non-cartella/prima nota"));
    click("BEsporta");
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_TRUE(user->errors[0].startsWith("Impossibile scrivere il file"))
        << user->errors[0].toStdString();
    EXPECT_TRUE(user->errors[0].contains("prima nota.xls"));
    // The blocker is the one new file besides periodo.xls: the failed export leaves nothing
    // behind.
    EXPECT_EQ(QDir(m_out.path()).entryList(QDir::Files),
              (QStringList{"non-cartella", "periodo.xls", "Prima Nota 2010 MARZO.xls",
                           "scelto.xls.xls"}));

    // The empty selection: title and header, no rows.
    choose(7, 2010);
    ASSERT_TRUE(r->rowSet().isEmpty());
    user->fileAnswers.enqueue(m_out.filePath("vuoto"));
    click("BEsporta");
    const QList<QStringList> rows = sheetRows(m_out.filePath("vuoto.xls"));
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows[0].value(0), "Prima Nota");
    EXPECT_EQ(rows.last().value(0), "Riporti del periodo precedente :")
        << rows.last().join('|').toStdString();
    bool period = false;
    for (const QStringList &row : rows)
        period = period || row.contains("01/07/2010 - 31/07/2010");
    EXPECT_TRUE(period);
}

TEST_F(JournalReportTest, MailSendsTheJournalReport)
{
    addMarch(6);
    TFElencoPNota *r = openRegister();
    choose(3, 2010);
    LocalServer smtp;
    QString error;
    // Started before the settings are written, because the port to store is known only once it
    // runs. It gets m_out as its folder, where mail-1.json is read later.
    ASSERT_TRUE(smtp.start("smtpserver.py", {m_out.path()}, &error)) << error.toStdString();
    Settings &s = dm->settings();
    s.setValue("Smtp/Host", "127.0.0.1");
    s.setValue("Smtp/Port", smtp.port());
    s.setValue("Smtp/User", "");
    s.setValue("Smtp/Timeout", "15");
    s.setValue("Net/ConnectTimeout", "3");

    bool opened = false;
    onModal<TFMail>(
        [](TFMail &mail) {
            mail.addressBox()->setText("consulente@studio.example");
            QTest::keyClicks(mail.passwordBox(), "Chiave");
            // The mail window's own send button; the click further down presses the register's
            // button of the same name, which opens this window.
            mail.findChild<QPushButton *>("BInvia")->click();
        },
        &opened);
    click("BInvia");
    ASSERT_TRUE(opened);
    // The success message also arrives through the list of errors, so this one entry means that
    // nothing else was reported.
    EXPECT_EQ(user->errors, QStringList{"E-Mail inviata correttamente!"});
    QFile f(m_out.filePath("mail-1.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject a =
        QJsonDocument::fromJson(f.readAll()).object()["attachments"].toArray().at(0).toObject();
    EXPECT_EQ(a["filename"].toString(), "Prima Nota 2010 MARZO.pdf");
    const QString attached = a["path"].toString();
    EXPECT_NE(PdfTools::run("pdfinfo", {attached}).exitCode, 0);
    // The password was typed as "Chiave" with a capital, yet the attachment must open with the
    // lower-case form.
    const QStringList pages = PdfTools::layoutPages(attached, {"-upw", "chiave"});
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains("Prima Nota"));
    EXPECT_TRUE(pages[0].contains(QRegularExpression("Periodo :\\s+01/03/2010 - 31/03/2010")));
    EXPECT_TRUE(pages[0].contains(QRegularExpression("Banca :\\s+Tutte")));
    EXPECT_TRUE(pages[0].contains("Movimento 6 -"));
    EXPECT_TRUE(pages[0].contains("MOVIMENTI : 6"));
    EXPECT_TRUE(pages[0].contains(r->totalBalanceText()));
}

// Texts another program stored with control characters XML cannot hold (pasted
// \x01, \x1b, \x0b) still export: those characters become U+FFFD, tabs, line breaks
// and everything else stay, and the spreadsheet opens in LibreOffice.
TEST_F(JournalReportTest, TextsWithControlCharactersStillExport)
{
    // The space after each escape matters: a hex escape takes in all hex digits that follow, so
    // \x0b directly before "del" would swallow the "de".
    const QString pasted = QStringLiteral("Riga1\nRiga2\x01 esc\x1b vt\x0b del\x7f tab\tfine");
    add({{QDate(2010, 3, 2), pasted, QStringLiteral("Rossi\x01"), "", 10, 0, 0, 0, 0}});
    TFElencoPNota *r = openRegister();
    choose(3, 2010);
    ASSERT_EQ(r->rowSet().size(), 1);
    user->fileAnswers.enqueue(m_out.filePath("controllo"));
    click("BEsporta");
    EXPECT_TRUE(user->errors.isEmpty()) << user->errors.join('\n').toStdString();
    const QString path = m_out.filePath("controllo.xls");
    ASSERT_TRUE(QFile::exists(path));
    const QString xml = QString::fromUtf8(readAll(path));
    // DEL (\x7f) is allowed in XML 1.0 and stays. The line break and the tab must stand in the
    // file as plain characters too.
    const QString shown = QStringLiteral("Riga1\nRiga2\uFFFD esc\uFFFD vt\uFFFD del\x7f tab\tfine");
    EXPECT_TRUE(xml.contains(shown.toHtmlEscaped().replace("&quot;", "\"")));
    const QList<QStringList> rows = sheetRows(path);
    // The line break in the operation splits its row in two when the CSV is read, so the
    // counterpart is looked for in any row and not at a fixed place.
    EXPECT_TRUE(std::any_of(rows.cbegin(), rows.cend(), [](const QStringList &row) {
        return row.join(QString()).contains(QStringLiteral("Rossi\uFFFD"));
    })) << "Rossi not in the sheet LibreOffice read";
}

// Printed through QPrinter (as to "Print to File (PDF)"), the landscape journal comes
// out on the same wide pages as its PDF, with the same text: nothing cut on the right.
TEST_F(JournalReportTest, PrintoutLiesWideAsThePdf)
{
    addMarch(80);
    TFElencoPNota *r = openRegister();
    choose(3, 2010);
    ASSERT_EQ(r->rowSet().size(), 80);
    // Compares the printout with the export of the same journal; with 80 entries both run over
    // several pages.
    PrintCheck::expectPrintoutEqualsExport(r->report().journal(), *user, m_out.path(), true);
}

// Nine-digit amounts and their sums are drawn smaller to fit their columns: no figure
// crosses the rule at its column's side, nor the page's margin.
TEST_F(JournalReportTest, NineDigitAmountsStayWithinTheirColumns)
{
    // The balances grow as large as the entries: cash closes at 123.193.356,90 - 99.193.356,90 =
    // 24.000.000,00, the bank at 99.999.999,99, and together they make 123.999.999,99.
    add({{QDate(2010, 3, 2), "Cessione immobile", "Rossi S.r.l.", "UniCredit", 123193356.90, 0,
          623193356.90, 0, 998877665.43},
         {QDate(2010, 3, 3), "Acquisto impianto", "", "UniCredit", 0, 99193356.90, 0, 523193356.91,
          0}});
    TFElencoPNota *r = openRegister();
    choose(3, 2010);
    ASSERT_EQ(r->rowSet().size(), 2);
    const QString path = m_out.filePath("grandi.pdf");
    ASSERT_TRUE(r->report().writePdf(path).ok);
    // The amount columns (mm from the page's edge) and the rules midway between them.
    const double left[7] = {117, 140.2, 162.8, 186.3, 208.9, 232.3, 254.9};
    const std::vector<PrintCheck::Word> words = PrintCheck::words(path);
    // "SALDO TOTALE :" has a wide box of its own up to the right margin.
    double totalLine = -100;
    for (const PrintCheck::Word &w : words)
        if (w.text == "TOTALE")
            totalLine = w.top;
    int figures = 0;
    // Starts at 1 because each figure looks back at the word before it for its euro sign.
    for (size_t i = 1; i < words.size(); ++i) {
        const PrintCheck::Word &w = words[i];
        // At least two groups of thousands, so amounts from 1.000.000,00 up are measured and
        // smaller ones, zeros included, are passed over.
        if (!w.text.contains(QRegularExpression("^\\d{1,3}(\\.\\d{3}){2,},\\d\\d$")))
            continue;
        // The figure from its euro sign on.
        const PrintCheck::Word &sign = words[i - 1];
        ASSERT_TRUE(sign.text.endsWith(QString::fromUtf8("€"))) << sign.text;
        ++figures;
        // On the grand total's line, within 1 mm, only the right margin counts: 297 - 10 = 287 mm.
        if (qAbs(w.top - totalLine) < 1) {
            EXPECT_LE(w.right, 287) << w.text;
            continue;
        }
        // Its column: the one its right side stands in.
        int column = 6;
        // Goes down from the last column until the figure's right side lies past the column's left
        // edge. A right side at 160 mm is 150 inside the margin, between 140.2 and 162.8, hence
        // column 1.
        while (column > 0 && w.right - 10 < left[column])
            --column;
        // Columns are 22 mm wide, and the rule lies halfway across the gap to the next one. For
        // column 0 that is 10 + (117 + 22 + 140.2) / 2 = 149.6 mm.
        const double rule = column < 6 ? 10 + (left[column] + 22 + left[column + 1]) / 2 : 287;
        const double ruleBefore =
            column > 0 ? 10 + (left[column - 1] + 22 + left[column]) / 2 : 10 + 117 - 1;
        EXPECT_LE(w.right, rule) << w.text << " in column " << column;
        // Catches what the check on the right side cannot: a figure that runs far into the next
        // column is assigned to that column, but its euro sign then starts before that column's
        // left rule.
        EXPECT_GE(sign.left, ruleBefore) << w.text << " in column " << column;
    }
    // Rows (two with four figures each), the totals and the balances brought on.
    EXPECT_GE(figures, 12);
}
