// The printed list of contacts on a real archive: printed from the "Rubrica" window
// with the filter in force, written as PDF and read back with poppler's pdftotext
// and pdftoppm; the bands placed as laid out.

#include "contacts/reprubrica.h"
#include "contacts/tfelencoanagrafiche.h"
#include "forms/listpanel.h"
#include "reports/pdfwriter.h"
#include "reports/reportlayouter.h"
#include "reports/reportunits.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/pdftools.h"
#include "support/previewcatcher.h"
#include "support/printcheck.h"
#include "support/typing.h"
#include "support/windowdriver.h"
#include "widgets/datagrid.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

const QString kLongNotes =
    QStringLiteral("Ritira la merce il martedi, consegna solo al mattino. Chiedere di Giulia in "
                   "amministrazione per le fatture; il magazzino chiude alle diciotto.\n"
                   "Sconto del tre per cento sui pagamenti anticipati, concordato a gennaio; "
                   "il listino nuovo arriva a marzo e vale fino a dicembre, salvo accordi diversi "
                   "presi per iscritto con il responsabile commerciale.\n"
                   "Telefonare prima delle dieci.\n"
                   "Ultima parola delle note: fineNote");

} // namespace

class RepRubricaTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        addContact(1, "3M Italia", "Fornitori");
        addContact(2, "0-Zero", "Generico");
        addContact(3, "Rossi Mario", "Clienti");
        exec(archive(),
             "UPDATE TRUBRICA SET INDIRIZZO = ?, CAP = ?, CITTA = ?, PROVINCIA = ?, "
             "TELLAVORO = ?, TELCASA = ?, FAX = ?, CEL1 = ?, EMAIL1 = ?, EMAIL2 = ?, "
             "INSTANTMESSENGER = ?, WEB = ?, EXTRA = ? WHERE ID = 1",
             {"Via Roma 12", "20100", "Milano", "MI", "02 1111111", "02 2222222", "02 3333333",
              "333 4444444", "ordini@3m.example", "info@3m.example", "3m.chat", "www.3m.example",
              "Consegne il lunedi"});
    }
    void TearDown() override
    {
        window.reset();
        ArchiveFixture::TearDown();
    }
    void addContact(int id, const QString &name, const QVariant &type)
    {
        exec(archive(), "INSERT INTO TRUBRICA (ID, DENOMINAZIONE, TIPO) VALUES (?, ?, ?)",
             {id, name, type});
    }
    void showWindow()
    {
        openSession();
        window = std::make_unique<TFElencoAnagrafiche>();
        ASSERT_TRUE(showExposed(window.get()));
    }
    QStringList shown() const { return columnTexts(window->contacts()->grid()->model()); }
    // Prints from the window and hands back the report its preview showed.
    std::shared_ptr<const Report> print()
    {
        PreviewCatcher previews;
        window->printButton()->click();
        if (previews.reports.size() != 1) {
            ADD_FAILURE() << "no single preview opened";
            return {};
        }
        return previews.reports[0];
    }
    QString pdf(const std::shared_ptr<const Report> &report, const QString &name)
    {
        const QString path = QDir(folder()).filePath(name);
        EXPECT_TRUE(PdfWriter::write(report, path).ok);
        return path;
    }

    std::unique_ptr<TFElencoAnagrafiche> window;
};

// "123...": the contacts whose name begins with a digit, printed with "Tutte" as the
// name filter, one band each with all of its fields in their places.
TEST_F(RepRubricaTest, DigitsSelectionPrintsTutteAndOneBandPerContact)
{
    showWindow();
    QTest::mouseClick(window->digitsButton(), Qt::LeftButton);
    ASSERT_EQ(shown(), (QStringList{"0-Zero", "3M Italia"}));
    const auto report = print();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->variable("Des").toString(), "Tutte");
    EXPECT_EQ(report->variable("Tipo").toString(), "Tutti");
    const ReportLayout &layout = report->layouts.at(0);
    EXPECT_EQ(layout.page.sizeMm(), QSizeF(210, 297));
    EXPECT_EQ(layout.data->rowCount(), 2);

    const QStringList pages = PdfTools::foldedPages(pdf(report, "digits.pdf"));
    ASSERT_EQ(pages.size(), 1);
    const QString &text = pages[0];
    for (const char *expected :
         {"Rubrica", "Elenco Filtrato per:", "Denominazione : Tutte", "Tipologia : Tutti",
          "0-Zero - Generico", "3M Italia - Fornitori", "Via Roma 12 - 20100 Milano (MI)",
          "Lavoro : 02 1111111 Casa : 02 2222222 Fax : 02 3333333 Cellulare : 333 4444444",
          "E-Mail 1 : ordini@3m.example Instant Messaging : 3m.chat",
          "E-Mail 2 : info@3m.example Web : www.3m.example", "Extra : Consegne il lunedi",
          "1 di 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << text.toStdString();
    EXPECT_FALSE(text.contains("Rossi"));
    // The grid's order: "0-Zero" first.
    EXPECT_LT(text.indexOf("0-Zero"), text.indexOf("3M Italia"));
    EXPECT_EQ(text.count("Lavoro :"), 2);

    // Page 1 as printed: the beige heading of the first contact where it belongs.
    const int dpi = 100;
    const QImage page = PdfTools::pageImage(pdf(report, "digits.pdf"), 1, "reprubrica-digits", dpi);
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.width(), qRound(210 / 25.4 * dpi));
    const double headingTopMm = 10 + 10 + 18.3; // margin, title, filter header
    const QPoint inHeading(qRound(150 / 25.4 * dpi), qRound((headingTopMm + 1) / 25.4 * dpi));
    EXPECT_EQ(page.pixelColor(inHeading), QColor(225, 223, 213));
}

// The name box's prefix and a type; a contact's band is 44.8 mm, five on the first
// page and six on the next, page numbers of all; long notes are printed whole,
// their band growing.
TEST_F(RepRubricaTest, BandsFollowEachOtherOverThePagesAndLongNotesGrowTheirs)
{
    for (int i = 0; i < 12; ++i)
        addContact(10 + i, QString::asprintf("Bianchi %02d", i), "Clienti");
    addContact(30, "Bianchi Amico", "Amici");
    exec(archive(), "UPDATE TRUBRICA SET EXTRA = ? WHERE ID = 12", {kLongNotes});
    showWindow();
    typeText(window->nameBox(), "bia");
    window->typeBox()->setCurrentIndex(window->typeBox()->findText("Clienti"));
    ASSERT_EQ(shown().size(), 12);
    const auto report = print();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->variable("Des").toString(), "bia");
    EXPECT_EQ(report->variable("Tipo").toString(), "Clienti");

    const LaidOutReport laid = ReportLayouter::layout(report);
    ASSERT_EQ(laid.pageCount(), 3);
    // The tops of the name headings, page by page, in millimetres.
    std::vector<std::vector<double>> tops(3);
    QStringList order;
    for (int p = 0; p < laid.pageCount(); ++p)
        for (const PlacedItem &placed : laid.pages[p].items)
            if (placed.row >= 0 && placed.item->text == "INTESTAZIONE") {
                tops[p].push_back(ReportUnits::toMm(placed.rect.top()));
                order << placed.lines.value(0);
            }
    QStringList expectedOrder;
    for (const QString &name : shown())
        expectedOrder << name + " - Clienti";
    EXPECT_EQ(order, expectedOrder);
    ASSERT_EQ(tops[0].size(), 5u);
    EXPECT_NEAR(tops[0][0], 38.3, 0.01);
    // "Bianchi 02", the third, carries the long notes: its band alone is taller.
    for (size_t i = 1; i < tops[0].size(); ++i) {
        if (i == 3)
            EXPECT_GT(tops[0][i] - tops[0][i - 1], 44.8 + 3) << i;
        else
            EXPECT_NEAR(tops[0][i] - tops[0][i - 1], 44.8, 0.01) << i;
    }
    // Its silver rule stays under the notes.
    double notesBottom = 0;
    double ruleTop = 0;
    for (const PlacedItem &placed : laid.pages[0].items) {
        if (placed.row != 2)
            continue;
        if (placed.item->text == "EXTRA")
            notesBottom = ReportUnits::toMm(placed.rect.bottom());
        if (placed.item->kind == ReportItem::Kind::Line)
            ruleTop = ReportUnits::toMm(placed.rect.top());
    }
    EXPECT_GT(ruleTop, notesBottom);
    EXPECT_NEAR(tops[0][3] - ruleTop, 44.8 - 43.7, 0.01);
    EXPECT_NEAR(tops[1][0], 10, 0.01);
    EXPECT_EQ(tops[1].size() + tops[2].size(), 7u);

    const QStringList pages = PdfTools::foldedPages(pdf(report, "prefix.pdf"));
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains("Denominazione : bia Tipologia : Clienti"));
    EXPECT_TRUE(pages[0].contains("fineNote")); // the notes' last word
    for (int p = 0; p < 3; ++p)
        EXPECT_TRUE(pages[p].contains(QStringLiteral("%1 di 3").arg(p + 1))) << p;
    // The title and the filter once, on the first page.
    EXPECT_FALSE(pages[1].contains("Elenco Filtrato per:"));
    EXPECT_FALSE(pages.join(' ').contains("Bianchi Amico"));
    PdfTools::pageImage(pdf(report, "prefix.pdf"), 1, "reprubrica-prefix", 100);
}

// Printing nothing: the button does nothing while the list is empty.
TEST_F(RepRubricaTest, EmptyListPrintsNothing)
{
    showWindow();
    typeText(window->nameBox(), "zzz");
    ASSERT_TRUE(shown().isEmpty());
    PreviewCatcher previews;
    window->printButton()->click();
    QTest::qWait(50);
    EXPECT_TRUE(previews.reports.empty());
}

// Long values stay inside their boxes (drawn smaller): none runs under the next label
// or past the page's margin.
TEST_F(RepRubricaTest, LongValuesStayInsideTheirWidths)
{
    exec(archive(),
         "UPDATE TRUBRICA SET TELLAVORO = ?, TELCASA = ?, EMAIL1 = ?, WEB = ?, "
         "INSTANTMESSENGER = ? WHERE ID = 3",
         {"LAV012345678901", "CAS012345678901",
          "EMAILaaaaaaaaaa.bbbbbbbbbbbbbbbb.ccccccccccccccccccc@dddddddddddddddddd.example",
          "WEBhttps://www.esempio-molto-lungo.example/percorso/ancora/piu/lungo/pagina.html",
          "IMMutente.con.un.nome.davvero.lunghissimo@chat.esempio.example"});
    showWindow();
    const auto report = print();
    ASSERT_TRUE(report);
    const QString path = pdf(report, "lunghi.pdf");
    // The value boxes' right sides, mm from the page's edge (10 mm margin).
    const struct
    {
        const char *prefix;
        double right;
    } boxes[] = {{"LAV", 10 + 13 + 35},
                 {"CAS", 10 + 59 + 35},
                 {"EMAIL", 10 + 15.2 + 75},
                 {"WEB", 200},
                 {"IMM", 200}};
    int found = 0;
    for (const PrintCheck::Word &w : PrintCheck::words(path))
        for (const auto &box : boxes)
            if (w.text.startsWith(QLatin1String(box.prefix))) {
                ++found;
                EXPECT_LE(w.right, box.right + 0.2) << w.text;
            }
    EXPECT_EQ(found, 5);
}
