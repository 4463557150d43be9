/*
 * Drives the import of electronic invoices through its real windows: files are opened, the
 * business's VAT number decides which invoices are received or issued, the ticked ones become due
 * dates, and the last import can be taken back. Sample invoices are built in memory and written to
 * the fixture's folder. Answers to the file picker and to confirmations are queued on the user
 * object before the click that needs them. Results are checked in the window's lists and notices
 * and by SQL on the archive.
 */
#include "duedates/tfelencoscadenze.h"
#include "duedates/tfimportafatture.h"
#include "duedatescore/duedatestore.h"
#include "einvoices/invoicesamples.h"
#include "forms/listpanel.h"
#include "paymentscore/duedatepayments.h"
#include "store/query.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"
#include "support/windowdriver.h"
#include "widgets/datagrid.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

#include <memory>

using namespace InvoiceSamples;

namespace {

// The import of electronic invoices as the user meets it: from the schedule, with
// the files picked and the ticks set by the user.
class InvoiceWindowTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
    }
    void TearDown() override
    {
        // The window goes first: as a member it would otherwise live until the fixture object is
        // destroyed, which is after ArchiveFixture::TearDown() has run.
        m_window.reset();
        ArchiveFixture::TearDown();
    }
    TFElencoScadenze *openSchedule()
    {
        m_window = std::make_unique<TFElencoScadenze>();
        // EXPECT and not ASSERT, because a failing ASSERT returns with no value and cannot stand
        // in a function that returns one. The fixture keeps ownership, so the pointer is good
        // until TearDown() or the next call.
        EXPECT_TRUE(showActive(m_window.get()));
        return m_window.get();
    }
    // A zip as the portals hand them out: three received invoices, an issued one, a
    // file that is no invoice.
    QString portalZip()
    {
        // The received invoices, numbered 101 to 103, carry two instalments apiece and the issued
        // one carries one: four invoices and seven due dates if all were imported. The counts in
        // the test below rest on these numbers.
        QList<Member> members;
        for (int i = 1; i <= 3; ++i)
            members << Member{QStringLiteral("IT09876543210_0000%1.xml").arg(i),
                              twoInstalments(QByteArray::number(100 + i))};
        // Own business first, customer second: the archive's owner is the seller here, which is
        // what makes the invoice an issued one.
        members << Member{
            QStringLiteral("IT01234567890_00001.xml.p7m"),
            envelope(document(own(), customer(),
                              {{"1/E", "2024-03-31", "244.00", {{"244.00", "2024-04-30"}}}}))};
        members << Member{QStringLiteral("ricevuta.pdf"), "%PDF-1.4"};
        return write(folder(), QStringLiteral("fatture.zip"), zipOf(members));
    }

    std::unique_ptr<TFElencoScadenze> m_window;
};

// Each letter after "&" of the window's buttons and labels, once.
void expectOwnAccelerators(const QWidget &window)
{
    QStringList letters;
    for (QWidget *w : window.findChildren<QWidget *>()) {
        QString text;
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            text = b->text();
        else if (auto *l = qobject_cast<QLabel *>(w))
            text = l->text();
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        if (amp >= 0 && amp + 1 < text.size() && w->isVisible())
            letters << text.mid(amp + 1, 1).toLower();
    }
    // A set drops repeats, so the sizes differ as soon as two captions share a letter, whatever
    // its case.
    EXPECT_EQ(QSet<QString>(letters.begin(), letters.end()).size(), letters.size())
        << window.windowTitle().toStdString() << ": "
        << letters.join(QLatin1Char(' ')).toStdString();
}

// At the window's smallest size every button still shows its whole caption.
void expectWholeCaptionsAtSmallestSize(QWidget &window)
{
    // Takes the larger of the two minimums in each direction, since either may be the one that
    // limits the window.
    window.resize(window.minimumSizeHint().expandedTo(window.minimumSize()));
    // The new size reaches the buttons through the event loop; without these turns the widths read
    // below could be the old ones.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    for (QAbstractButton *b : window.findChildren<QAbstractButton *>()) {
        if (!b->isVisible() || b->text().isEmpty())
            continue;
        // The ampersand only marks the shortcut and is not drawn, so "&Importa" is measured as
        // "Importa".
        const int needed =
            b->fontMetrics().horizontalAdvance(QString(b->text()).remove(QLatin1Char('&')));
        EXPECT_GE(b->width(), needed) << b->text().toStdString();
    }
}

TEST_F(InvoiceWindowTest, ImportsTheTickedInvoicesOfAZipFromTheSchedule)
{
    TFElencoScadenze *schedule = openSchedule();
    // The caption is checked first because the Alt+F key press below opens the window through its
    // accelerator.
    ASSERT_EQ(schedule->importButton()->text(), QStringLiteral("Importa &Fatture"));
    expectOwnAccelerators(*schedule);
    user->fileAnswers.enqueue(portalZip());
    throughWindow(
        QStringLiteral("Importazione Fatture Elettroniche"),
        [&] { QTest::keyClick(schedule, Qt::Key_F, Qt::AltModifier); },
        [&](QWidget &w) {
            auto &window = static_cast<TFImportaFatture &>(w);
            expectOwnAccelerators(window);
            expectWholeCaptionsAtSmallestSize(window);
            // Without the business's VAT number no invoice can be placed.
            clickButton(window, QStringLiteral("&Scegli file..."));
            QTreeWidget *list = window.invoiceList();
            ASSERT_EQ(list->topLevelItemCount(), 4);
            EXPECT_EQ(window.preview().tickedCount(), 0);
            EXPECT_EQ(list->topLevelItem(0)->text(8), QStringLiteral("non riguarda l'archivio"));

            // Storing the number places the files already opened; the user does not pick them
            // again.
            window.vatBox()->setText(QStringLiteral("IT01234567890"));
            clickButton(window, QStringLiteral("&Memorizza"));
            ASSERT_EQ(list->topLevelItemCount(), 4);
            QTreeWidgetItem *first = list->topLevelItem(0);
            EXPECT_EQ(first->text(1), QStringLiteral("Ricevuta"));
            EXPECT_EQ(first->text(2), QStringLiteral("Forniture Bianchi S.p.A."));
            EXPECT_EQ(first->text(3), QStringLiteral("IT09876543210"));
            EXPECT_EQ(first->text(4), QStringLiteral("Fattura"));
            EXPECT_EQ(first->text(5), QStringLiteral("101"));
            EXPECT_EQ(first->text(6), QStringLiteral("15/03/2024"));
            EXPECT_EQ(first->text(7), QStringLiteral("€ 1.220,00"));
            ASSERT_EQ(first->childCount(), 2);
            EXPECT_EQ(first->child(0)->text(0),
                      QStringLiteral("Rata 1 di 2: scadenza 15/04/2024, € 610,00, bonifico, IBAN "
                                     "IT60X0542811101000000123456"));
            EXPECT_EQ(list->topLevelItem(3)->text(1), QStringLiteral("Emessa"));
            ASSERT_EQ(window.unreadableList()->topLevelItemCount(), 1);
            EXPECT_TRUE(window.unreadableList()->topLevelItem(0)->text(0).endsWith(
                QStringLiteral("ricevuta.pdf")));

            // The user leaves the second invoice out.
            QTreeWidgetItem *second = list->topLevelItem(1);
            // visualItemRect() is in viewport coordinates, so the click goes to the viewport; 12
            // pixels from the left edge aims at the tick box.
            const QRect box = list->visualItemRect(second);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(box.left() + 12, box.center().y()));
            if (second->checkState(0) == Qt::Checked)
                second->setCheckState(0, Qt::Unchecked); // a style with its box elsewhere
            EXPECT_EQ(window.preview().tickedCount(), 3);
            clickButton(window, QStringLiteral("&Importa"));
            // Two received invoices with two instalments and the issued one with one make 5 due
            // dates; the received ones share a supplier, so supplier and customer are the 2 new
            // contacts.
            EXPECT_EQ(user->notices.value(0),
                      QStringLiteral("Importate 3 fatture e 5 scadenze (2 nuovi contatti in "
                                     "Rubrica); 1 fattura non importata."));
            // Read again: the three are known, the one left out is still offered.
            EXPECT_EQ(window.preview().tickedCount(), 1);
            EXPECT_EQ(list->topLevelItem(0)->text(8), QStringLiteral("già importata"));
            clickButton(window, QStringLiteral("&Chiudi"));
        });
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TSCADENZE")[0].toInt(), 5);
    EXPECT_EQ(firstRow(archive(), "SELECT PARTITAIVA FROM TFATTUREAZIENDA")[0].toString(),
              QStringLiteral("IT01234567890"));

    // The schedule shows an imported due date's invoice in a readable form.
    schedule->periodFrom()->setDate(QDate(2024, 4, 1));
    schedule->periodTo()->setDate(QDate(2024, 4, 30));
    // April holds the instalment of 15/04/2024 of invoice 101, whose text is looked for below.
    ASSERT_GE(DM->TScadenze->rowCount(), 1);
    throughWindow(
        QStringLiteral("Fattura Elettronica"),
        [&] { clickButton(*schedule, QStringLiteral("&Vedi Fattura")); },
        [&](QWidget &w) {
            // Plain text leaves the markup out, so the parts are compared as the user reads them.
            const QString text = w.findChild<QTextBrowser *>()->toPlainText();
            for (const char *part :
                 {"Fattura n. 101 del 15/03/2024", "Forniture Bianchi S.p.A.",
                  "Bottega Verdi S.r.l.", "Carta per stampanti A4", "Riepilogo IVA",
                  "Totale documento", "€ 1.220,00", "bonifico", "IT60X0542811101000000123456"})
                EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
            clickButton(w, QStringLiteral("&Chiudi"));
        });
}

TEST_F(InvoiceWindowTest, TakesTheLastImportBack)
{
    // Opened without the schedule, and openFiles() takes the path directly, so no file answer is
    // queued.
    TFImportaFatture window;
    ASSERT_TRUE(showActive(&window));
    window.vatBox()->setText(QString::fromLatin1(kOwnVat));
    clickButton(window, QStringLiteral("&Memorizza"));
    window.openFiles({write(folder(), QStringLiteral("a.xml"), twoInstalments())});
    clickButton(window, QStringLiteral("&Importa"));
    ASSERT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TSCADENZE")[0].toInt(), 2);
    user->confirmAnswers.enqueue(true);
    clickButton(window, QStringLiteral("&Annulla importazione"));
    // Notice 0 is the one from the import itself, so the cancellation's is at index 1.
    EXPECT_EQ(user->notices.value(1),
              QStringLiteral("Importazione annullata: 2 scadenze eliminate."));
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TSCADENZE")[0].toInt(), 0);
    // With the only import taken back there is nothing left to cancel, so the button is disabled.
    EXPECT_FALSE(
        window.findChild<QPushButton *>(QStringLiteral("BAnnullaImportazione"))->isEnabled());
    // Read again, the invoice is offered once more.
    EXPECT_EQ(window.preview().tickedCount(), 1);
}

// An instalment paid in part goes with its import; the entry that paid it stays,
// with no link to a due date that is no more.
TEST_F(InvoiceWindowTest, TakingBackAnImportPaidInPartKeepsTheEntry)
{
    TFImportaFatture window;
    ASSERT_TRUE(showActive(&window));
    window.vatBox()->setText(QString::fromLatin1(kOwnVat));
    clickButton(window, QStringLiteral("&Memorizza"));
    window.openFiles({write(folder(), QStringLiteral("a.xml"), twoInstalments())});
    clickButton(window, QStringLiteral("&Importa"));
    const int first = firstRow(archive(), "SELECT MIN(ID) FROM TSCADENZE")[0].toInt();
    const DueDate instalment = *DueDateStore(*DM).load(first);
    JournalEntry part;
    part.date = instalment.date;
    part.operation = instalment.description;
    part.category = "Varie";
    // 10000 cents are € 100,00 of an instalment of € 610,00, so the due date is paid only in part
    // when the import is taken back.
    part.bankOut = Money::fromCents(10000);
    part.bank = "Banca";
    payDueDate(*DM, instalment, part);
    // Counted after the payment, so the figure includes its entry and must not change below.
    const int entries = firstRow(archive(), "SELECT COUNT(*) FROM TPNOTA")[0].toInt();

    user->confirmAnswers.enqueue(true);
    clickButton(window, QStringLiteral("&Annulla importazione"));
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TSCADENZE")[0].toInt(), 0);
    // The payment row ties the entry to the due date, so it has to go with the due date.
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TPAGAMENTI")[0].toInt(), 0);
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TPNOTA")[0].toInt(), entries);
}

TEST_F(InvoiceWindowTest, SaysWhenADueDateCameFromNoInvoice)
{
    // Written straight to the table, so no invoice stands behind it; today's date puts it in the
    // period the schedule opens with.
    Query::run(*DM->TSTScadenze,
               QStringLiteral("INSERT INTO TSCADENZE (ID, DESCRIZIONE, DATA, COMPLETATO, IMPORTO) "
                              "VALUES (1, 'Affitto', ?, 0, 800)"),
               {QDate::currentDate()});
    DM->TSTScadenze->commit();
    DM->TSTScadenze->start();
    TFElencoScadenze *schedule = openSchedule();
    ASSERT_EQ(DM->TScadenze->rowCount(), 1);
    clickButton(*schedule, QStringLiteral("&Vedi Fattura"));
    EXPECT_EQ(user->notices, QStringList{QStringLiteral(
                                 "La scadenza non viene da una fattura elettronica importata.")});
}

TEST_F(InvoiceWindowTest, RefusesAVatNumberThatCannotBeOne)
{
    TFImportaFatture window;
    ASSERT_TRUE(showActive(&window));
    window.vatBox()->setText(QStringLiteral("123"));
    clickButton(window, QStringLiteral("&Memorizza"));
    EXPECT_EQ(user->notices.size(), 1);
    // The refused number must not reach the table; the notice alone would not prove that.
    EXPECT_TRUE(firstRow(archive(), "SELECT COUNT(*) FROM TFATTUREAZIENDA")[0].toInt() == 0);
}

} // namespace
