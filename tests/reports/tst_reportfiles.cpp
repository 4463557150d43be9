// The files a report writes, read back by other programs: poppler's pdftotext,
// pdffonts and pdfinfo, qpdf, and LibreOffice for the spreadsheet.

#include "reports/pdfwriter.h"
#include "reports/reportlayouter.h"
#include "reports/spreadsheetwriter.h"
#include "samplereport.h"
#include "support/filesizelimit.h"
#include "support/pdftools.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QWidget>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Writes sample reports with PdfWriter and SpreadsheetWriter into a temporary folder and judges
// what is then on disk: the text, properties and encryption of the PDF, the cells of the sheet,
// and what a failed or cancelled writing leaves behind. A test builds its report with
// Sample::report, often swaps the data source to bring about a failure or a delay, calls a writer
// and checks both the ExportResult and the folder. Two helpers look at the disk: one lists the
// files, the other reads one whole and gives an empty array for a file that cannot be opened, so
// callers compare with non-empty bytes or check for emptiness.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden files are listed too, so a temporary file left under a dotted name would show up.
// Subfolders are not listed. QDir sorts by name unless told otherwise, which is why the expected
// lists below are alphabetical.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// GoogleTest builds a new fixture for each test, so a test starts with an empty folder, and
// QTemporaryDir removes it with its contents at the end. file() only joins the path: it creates
// nothing, and a folder named in it may well be missing.
class ReportFiles : public ::testing::Test
{
protected:
    QString file(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ReportFiles, PdfShowsEachBandWhereItBelongs)
{
    auto report = Sample::report(120);
    const LaidOutReport laid = ReportLayouter::layout(report);
    ASSERT_EQ(laid.pageCount(), 3);
    const QString path = file("registro.pdf");
    ASSERT_TRUE(PdfWriter::write(laid, path).ok);

    // pdftotext ends a page with a form feed, so three pages split into four parts, the last one
    // empty and dropped. A page without any text would be dropped as well and fail the count.
    const QStringList pages = PdfTools::text(path).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 3);
    const QString all = pages.join(QString());
    // One occurrence in the whole text, found on the first page, proves that the title is not
    // repeated on the others.
    EXPECT_EQ(all.count("Registro di prova"), 1);
    EXPECT_TRUE(pages[0].contains("Registro di prova"));
    EXPECT_EQ(all.count("Totale movimenti : 120"), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(pages[i].contains("Descrizione")) << "page header on page " << i + 1;
        EXPECT_TRUE(pages[i].contains(QStringLiteral("%1 di 3").arg(i + 1))) << i + 1;
        EXPECT_TRUE(pages[i].contains("02/04/2024")) << "printing date on page " << i + 1;
        EXPECT_TRUE(pages[i].contains("www.taccuro.it"));
    }
    // The footer follows the last row, on the last page only.
    EXPECT_TRUE(pages[2].contains("Totale movimenti"));
    // The 120 rows are numbered from 0, so "Fornitore 119" is the last one.
    EXPECT_GT(pages[2].indexOf("Totale movimenti"), pages[2].indexOf("Fornitore 119"));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("€ 1.234,56")));
    EXPECT_TRUE(pages[0].contains("01/03/2024"));
    // The wrapped description keeps all its words.
    EXPECT_TRUE(all.simplified().contains("fa crescere la riga"));

    // Every font is embedded.
    ASSERT_NO_FATAL_FAILURE(PdfTools::checkFontsEmbedded(path));

    // The document's properties; not encrypted, no outline.
    const PdfTools::Run info = PdfTools::run("pdfinfo", {path});
    ASSERT_EQ(info.exitCode, 0);
    // pdfinfo pads its labels with blanks, hence \s+. The closing \n pins the end of the value, so
    // a longer name that begins the same way fails.
    EXPECT_TRUE(info.out.contains(QRegularExpression("Author:\\s+Taccuro\n")));
    EXPECT_TRUE(info.out.contains(QRegularExpression("Subject:\\s+Taccuro\n")));
    EXPECT_TRUE(info.out.contains(QRegularExpression("Creator:\\s+Taccuro\n")));
    EXPECT_TRUE(info.out.contains(QRegularExpression("Encrypted:\\s+no")));
    EXPECT_TRUE(info.out.contains(QRegularExpression("Pages:\\s+3\n")));
    // A4 is 595.28 x 841.89 points. The pattern takes only the sizes rounded to whole points, so a
    // page written with the decimals would fail here.
    EXPECT_TRUE(info.out.contains(QRegularExpression("Page size:\\s+595 x 842 pts \\(A4\\)")))
        << info.out.toStdString();
    const PdfTools::Run enc = PdfTools::run("qpdf", {"--show-encryption", path});
    EXPECT_TRUE(enc.out.contains("File is not encrypted")) << enc.out.toStdString();
    const PdfTools::Run json = PdfTools::run("qpdf", {"--json", "--json-key=outlines", path});
    EXPECT_TRUE(json.out.contains(QRegularExpression("\"outlines\":\\s*\\[\\]")))
        << json.out.toStdString();
}

TEST_F(ReportFiles, PasswordEncryptsWithRevisionThreeAndTheFourPermissions)
{
    const QString path = file("cifrato.pdf");
    PdfOptions options;
    // The blank and the accented letter put the password through the character encoding of the
    // writer and of the reading programs, which plain ASCII would not try.
    options.userPassword = QStringLiteral("segreto è");
    ASSERT_TRUE(PdfWriter::write(Sample::report(20), path, options).ok);

    // Without a password the file must not open at all. A file protected by an owner password
    // alone would still open here.
    EXPECT_NE(PdfTools::run("pdfinfo", {path}).exitCode, 0);
    EXPECT_NE(PdfTools::run("pdfinfo", {"-upw", "sbagliata", path}).exitCode, 0);
    const PdfTools::Run ok = PdfTools::run("pdfinfo", {"-upw", options.userPassword, path});
    // The right password opens the same file, so the two refusals above come from the password and
    // not from a damaged PDF.
    ASSERT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_TRUE(ok.out.contains(QRegularExpression("Encrypted:\\s+yes")));
    EXPECT_TRUE(ok.out.contains(QRegularExpression("Author:\\s+Taccuro\n")));
    EXPECT_TRUE(PdfTools::text(path, {"-upw", options.userPassword}).contains("Registro di prova"));

    // An ASSERT inside a helper leaves only that helper. The macro ends this test as well if the
    // helper failed fatally.
    ASSERT_NO_FATAL_FAILURE(PdfTools::checkEncryption(path, options.userPassword));
    // 128-bit: the key is 16 bytes, shown as 32 hex digits.
    const PdfTools::Run key = PdfTools::run("qpdf", {"--show-encryption-key", "--show-encryption",
                                                     "--password=" + options.userPassword, path});
    const QRegularExpressionMatch m =
        QRegularExpression("Encryption key = ([0-9a-f]+)").match(key.out);
    // Checked before the capture is used: without a match captured(1) is an empty string.
    ASSERT_TRUE(m.hasMatch()) << key.out.toStdString();
    EXPECT_EQ(m.captured(1).size(), 32);
    const PdfTools::Run json = PdfTools::run(
        "qpdf", {"--json", "--json-key=encrypt", "--password=" + options.userPassword, path});
    EXPECT_TRUE(json.out.contains(QRegularExpression("\"bits\":\\s*128")))
        << json.out.toStdString();
}

// The second argument of Sample::report asks for the outline. The opposite case, an empty outlines
// array for a report without one, is checked in the first test.
TEST_F(ReportFiles, OutlineOnlyWhenTheReportHasOne)
{
    const QString path = file("indice.pdf");
    auto report = Sample::report(120, true);
    // A precondition: without an outline in the report itself the check on the file would say
    // nothing about the writer.
    ASSERT_TRUE(report->hasOutline());
    ASSERT_TRUE(PdfWriter::write(report, path).ok);
    const PdfTools::Run json = PdfTools::run("qpdf", {"--json", "--json-key=outlines", path});
    EXPECT_TRUE(json.out.contains("\"title\": \"Registro\"")) << json.out.toStdString();
    EXPECT_TRUE(PdfTools::run("pdfinfo", {path}).exitCode == 0);
}

TEST_F(ReportFiles, FailedWriteLeavesNoFileAndTellsWhy)
{
    // A folder that is a regular file: even root cannot write beneath it.
    QFile blocker(file("non-cartella"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Two targets lie beneath a regular file and one in a folder that does not exist, so the
    // writers must not create missing parent folders. "manca" is made nowhere in this test.
    const struct
    {
        const char *name;
        bool pdf;
    } cases[] = {{"non-cartella/registro.pdf", true},
                 {"non-cartella/registro.xls", false},
                 {"manca/registro.pdf", true}};
    for (const auto &c : cases) {
        const QString path = file(c.name);
        // The spreadsheet writer takes a reference to the report. The temporary shared pointer
        // behind it lives until the end of the full expression, so the report outlasts the call.
        const ExportResult r = c.pdf ? PdfWriter::write(Sample::report(10), path)
                                     : SpreadsheetWriter::write(*Sample::report(10), path);
        EXPECT_FALSE(r.ok) << c.name;
        // This has to hold for the check on the message below to mean something, as every string
        // contains the empty one.
        EXPECT_FALSE(r.error.isEmpty()) << c.name;
        EXPECT_TRUE(r.message.startsWith(QStringLiteral("Impossibile scrivere il file"))) << c.name;
        EXPECT_TRUE(r.message.contains(r.error));
        EXPECT_FALSE(QFile::exists(path));
    }
    // Only the blocking file is left, so no temporary file was dropped in the folder above the
    // target either.
    EXPECT_EQ(entries(m_dir.path()), QStringList{"non-cartella"});
}

TEST_F(ReportFiles, ExistingFileIsReplacedWholeOrNotAtAll)
{
    const QString pdf = file("registro.pdf");
    const QString xls = file("registro.xls");
    for (const QString &path : {pdf, xls}) {
        // The QFile closes at the end of each round, so the old bytes are on disk before a writer
        // runs.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(200000, 'x'));
    }
    // A failure in the middle (a row that cannot be read, a picture that cannot be
    // drawn) keeps the old files as they were and leaves nothing else.
    auto failing = Sample::report(120);
    // Rows 0 to 79 can be read and row 80 throws, so the failure comes when much of the sheet has
    // been produced. The bands stay those of the sample; only their data changes.
    failing->layouts[0].data = std::make_shared<TableDataSource>(
        QStringList{"Data", "Descrizione", "Importo", "Saldo"}, 120, [](int row, int) -> QVariant {
            if (row == 80)
                throw std::runtime_error("lettura interrotta");
            return row;
        });
    // The exception must not leave the writer: its text comes back as r.error.
    ExportResult r = SpreadsheetWriter::write(*failing, xls);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "lettura interrotta");
    auto badPicture = Sample::report(120);
    // The item throws when it is drawn, not when it is laid out, so the failure comes while the
    // PDF's pages are being painted.
    badPicture->layouts[0].bands.back().add(
        ReportItem::custom({0, 0, 1, 1}, [](QPainter &, const QRectF &, int) {
            throw std::runtime_error("disegno interrotto");
        }));
    r = PdfWriter::write(badPicture, pdf);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "disegno interrotto");
    EXPECT_EQ(readAll(pdf), QByteArray(200000, 'x'));
    EXPECT_EQ(readAll(xls), QByteArray(200000, 'x'));
    EXPECT_EQ(entries(m_dir.path()), (QStringList{"registro.pdf", "registro.xls"}));

    ASSERT_TRUE(PdfWriter::write(Sample::report(120), pdf).ok);
    ASSERT_TRUE(SpreadsheetWriter::write(*Sample::report(120), xls).ok);
    const QByteArray newPdf = readAll(pdf);
    // The old files were 200000 bytes of "x". Had a shorter new file been written over the old one
    // in place, it would still end in "x" instead of its own closing mark.
    EXPECT_TRUE(newPdf.startsWith("%PDF-"));
    EXPECT_TRUE(newPdf.trimmed().endsWith("%%EOF"));
    EXPECT_TRUE(readAll(xls).trimmed().endsWith("</Workbook>"));
    EXPECT_EQ(entries(m_dir.path()), (QStringList{"registro.pdf", "registro.xls"}));
}

TEST_F(ReportFiles, SpreadsheetReadsBackInLibreOffice)
{
    const QString path = file("registro.xls");
    ASSERT_TRUE(SpreadsheetWriter::write(*Sample::report(30), path).ok);
    const QByteArray xml = readAll(path);
    EXPECT_TRUE(xml.contains("xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\""));
    // The stored value has a decimal point and no thousands separator, whatever the style shows,
    // and the date below is in ISO form.
    EXPECT_TRUE(xml.contains("<Data ss:Type=\"Number\">1234.56</Data>"));
    EXPECT_TRUE(xml.contains("<Data ss:Type=\"DateTime\">2024-03-01T00:00:00.000</Data>"));

    // Both conversions share these two folders, which lie in the temporary one and go away with
    // it.
    const QString profile = file("lo-profile");
    const QString out = file("out");
    // Flat OpenDocument keeps each cell's type: numbers stay numbers, dates dates.
    const PdfTools::Run conv = PdfTools::officeConvert(path, "fods", out, profile);
    ASSERT_EQ(conv.exitCode, 0) << conv.err.toStdString();
    const QString fods = QString::fromUtf8(readAll(out + "/registro.fods"));
    // The exit code alone does not prove that a file was written. readAll gives an empty array for
    // a missing one, and this stops the test there with the converter's output.
    ASSERT_FALSE(fods.isEmpty()) << conv.out.toStdString() << conv.err.toStdString();
    EXPECT_TRUE(fods.contains("office:value-type=\"float\" office:value=\"1234.56\""));
    EXPECT_TRUE(fods.contains("office:value-type=\"date\" office:date-value=\"2024-03-01"));
    EXPECT_TRUE(fods.contains("Registro di prova"));
    EXPECT_TRUE(fods.contains("Fornitore 29"));
    EXPECT_TRUE(fods.contains("Totale movimenti : 30"));
    EXPECT_TRUE(fods.contains("fo:font-weight=\"bold\""));
    EXPECT_TRUE(fods.contains("fo:background-color=\"#e1dfd5\""));

    // As text: the same rows, the amounts in their two-decimal style.
    const PdfTools::Run csv = PdfTools::officeConvert(
        path, "csv:Text - txt - csv (StarCalc):59,34,76,1,,1040,false,true,true", out, profile);
    ASSERT_EQ(csv.exitCode, 0) << csv.err.toStdString();
    const QStringList rows =
        QString::fromUtf8(readAll(out + "/registro.csv")).split('\n', Qt::SkipEmptyParts);
    // Title, headings, 30 rows, the total and the page footer make 34 lines. Blank lines were
    // dropped by the split.
    ASSERT_GE(rows.size(), 34);
    EXPECT_TRUE(rows[0].startsWith("Registro di prova"));
    // Columns at the distinct left edges: 0, 26, 70 (page number), 127, 150 (date), 158.
    EXPECT_EQ(rows[1], "Data;Descrizione;;Importo;;Saldo") << rows[1].toStdString();
    // The separators follow the converter's locale, so 1.234,56 and 1,234.56 both pass.
    EXPECT_TRUE(rows[2].contains(
        QRegularExpression("^01/03/2024;Fornitore 0;;1[.,]234[.,]56;;1[.,]234[.,]56$")))
        << rows[2].toStdString();
    EXPECT_TRUE(rows.last().contains("02/04/2024")) << rows.last().toStdString();
}

// The progress dialog comes only for a writing that lasts beyond half a second,
// and stopping it leaves no file.
TEST_F(ReportFiles, SpreadsheetProgressOnlyWhenSlowAndItsCancelWritesNothing)
{
    // The parent given to the writer. The progress dialog is looked for among its children.
    QWidget window;
    // At 700 microseconds a row the slow report takes at least 1200 x 0.7 = 840 ms, beyond the
    // half second after which the dialog appears.
    const int rows = 1200;
    auto slowReport = [&](bool slow, bool cancel, bool *seen) {
        auto report = Sample::report(rows);
        auto source = Sample::rows(rows);
        report->layouts[0].data = std::make_shared<TableDataSource>(
            QStringList{"Data", "Descrizione", "Importo", "Saldo"}, rows,
            [=, &window](int row, int column) {
                // One sleep a row, at the first column, so the delay does not depend on the number
                // of columns.
                if (column == 0 && slow)
                    QThread::usleep(700);
                // The dialog is looked for at the last row, when the whole delay has passed. A
                // cancel given here comes when almost everything has been read, and the writer
                // must still heed it before the file takes its name.
                if (column == 0 && row == rows - 1) {
                    QProgressDialog *d = window.findChild<QProgressDialog *>();
                    *seen = d && d->isVisible();
                    if (d && cancel)
                        d->cancel();
                }
                return source->value(row, column);
            });
        return report;
    };
    // Starts true so that the false expected below proves that the last row was really reached and
    // found no dialog.
    bool seen = true;
    ASSERT_TRUE(SpreadsheetWriter::write(*slowReport(false, false, &seen), file("a.xls"), &window));
    EXPECT_FALSE(seen) << "a quick export shows no progress";
    ASSERT_TRUE(SpreadsheetWriter::write(*slowReport(true, false, &seen), file("b.xls"), &window));
    EXPECT_TRUE(seen);
    // findChild also finds hidden widgets, so the dialog must have been deleted by the time the
    // writer returns, not just closed.
    EXPECT_EQ(window.findChild<QProgressDialog *>(), nullptr) << "gone once written";
    const ExportResult r =
        SpreadsheetWriter::write(*slowReport(true, true, &seen), file("c.xls"), &window);
    // A cancel has its own flag and an empty message, so the caller can tell it from a failure and
    // show nothing.
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(r.message.isEmpty());
    EXPECT_EQ(entries(m_dir.path()), (QStringList{"a.xls", "b.xls"}));
}

// A full disk while the file is written, whether the writer's buffered tail or an
// earlier write fails: the user is told, the old file stays whole and nothing is
// left under the target's name or beside it.
TEST_F(ReportFiles, AFullDiskKeepsTheOldFileAndSaysSo)
{
    const QByteArray old(1700, 'x');
    // The two spreadsheets differ in rows so that the limit of 4096 bytes is met at different
    // stages of the writing.
    const struct
    {
        const char *name;
        bool pdf;
        int rows;
    } cases[] = {{"foglio.xls", false, 10}, {"foglio.xls", false, 400}, {"registro.pdf", true, 60}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.rows));
        const QString existing = file(c.name);
        {
            // The block closes the file, so the old content is on disk before the limit is set.
            QFile f(existing);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        const QString fresh = file(QStringLiteral("nuovo-") + c.name);
        auto report = Sample::report(c.rows);
        for (const QString &path : {existing, fresh}) {
            // Declared outside the block to outlive it. The limit ends with the block, so the
            // checks and their own output run without it.
            ExportResult r;
            {
                const FileSizeLimit full(4096);
                r = c.pdf ? PdfWriter::write(report, path)
                          : SpreadsheetWriter::write(*report, path);
            }
            EXPECT_FALSE(r.ok);
            EXPECT_FALSE(r.error.isEmpty());
            EXPECT_TRUE(r.message.startsWith(QStringLiteral("Impossibile scrivere il file")));
        }
        EXPECT_EQ(readAll(existing), old);
        EXPECT_FALSE(QFile::exists(fresh));
        EXPECT_EQ(entries(m_dir.path()), QStringList{c.name});
        // The next case expects a single file in the folder, and two cases share the same name.
        QFile::remove(existing);
    }
}

// Every stored text XML 1.0 can hold is written as it is; each character it cannot
// hold (a control character, a noncharacter, half a surrogate pair) becomes U+FFFD
// instead of breaking the file, in the cells and in the sheet's name.
TEST_F(ReportFiles, SpreadsheetWritesWhatXmlHoldsAndReplacesTheRest)
{
    // Outside the basic plane, so QString holds it as two surrogates: at(0) is the high half and
    // at(1) the low one, used singly in the last case.
    const QString smile = QString::fromUtf8("\U0001F600");
    // The first text is split into pieces because a hex escape takes in all the hex digits that
    // follow: "\x01b" in one piece would be a single character. Tab, newline and DEL are allowed
    // by XML 1.0 and must come back unchanged.
    const struct
    {
        QString stored;
        QString written;
    } cases[] = {
        {QStringLiteral("a\x01"
                        "b\x1b"
                        "c\x0b"
                        "d\x0c"
                        "e"),
         QStringLiteral("a\uFFFDb\uFFFDc\uFFFDd\uFFFDe")},
        {QStringLiteral("tab\tcapo\nfine"), QStringLiteral("tab\tcapo\nfine")},
        {QStringLiteral("del\x7f è € ") + smile, QStringLiteral("del\x7f è € ") + smile},
        {QStringLiteral("non\uFFFEcarattere"), QStringLiteral("non\uFFFDcarattere")},
        {QStringLiteral("mezza") + smile.at(0) + QStringLiteral("coppia") + smile.at(1),
         QStringLiteral("mezza\uFFFDcoppia\uFFFD")},
    };
    auto data =
        std::make_shared<TableDataSource>(QStringList{"Data", "Descrizione", "Importo", "Saldo"});
    for (const auto &c : cases)
        data->addRow({QDate(2024, 3, 1), c.stored, 1.0, 1.0});
    auto report = Sample::report(0);
    report->layouts[0].data = data;
    // The sheet takes its name from the title, so the control character reaches an attribute as
    // well as the cells.
    report->title = QStringLiteral("Registro\x01");
    const QString path = file("controllo.xls");
    const ExportResult r = SpreadsheetWriter::write(*report, path);
    ASSERT_TRUE(r.ok) << r.message.toStdString();

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    QStringList strings;
    QString sheetName;
    // atEnd() also turns true on a parse error, so malformed XML ends the loop and is told apart
    // by hasError() below.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("Worksheet"))
            sheetName = xml.attributes().value(QStringLiteral("ss:Name")).toString();
        // name() comes without its prefix, whereas the attribute is asked for with it.
        // readElementText() stops at the closing tag, from which the loop goes on.
        if (xml.name() == QLatin1String("Data") &&
            xml.attributes().value(QStringLiteral("ss:Type")) == QLatin1String("String"))
            strings << xml.readElementText();
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(sheetName, QStringLiteral("Registro\uFFFD"));
    // Looked for in any position, as the title and the headings are string cells too.
    for (const auto &c : cases)
        EXPECT_TRUE(strings.contains(c.written)) << c.written.toStdString();
}
