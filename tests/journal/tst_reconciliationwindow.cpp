/*
 * Drives the bank reconciliation window the way a user reaches it, from the journal register, and
 * checks the result on screen and in the archive. The fixture stores one bank and then opens the
 * session; the tests add entries through the store or a camt statement, open the register, and
 * work in the windows through callbacks. Dates are offsets from the first of the current month, so
 * the register, which opens on that month, shows the entries without a choice of period. Answers
 * go into user->confirmAnswers before the action that asks, and the questions and messages raised
 * are read back afterwards.
 */
#include "../statements/statementsamples.h"
#include "journal/reconciliationreport.h"
#include "journal/reconciliationrowsmodel.h"
#include "journal/tfelencopnota.h"
#include "journal/tfpnota.h"
#include "journal/tfriconciliazione.h"
#include "journalcore/journalstore.h"
#include "journalcore/reconciliationstore.h"
#include "statements/importpreview.h"
#include "statements/statementfiles.h"
#include "statements/statementimport.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/pdftools.h"
#include "support/printers.h"
#include "support/typing.h"
#include "support/windowdriver.h"
#include "widgets/datebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace StatementSamples;

namespace {

const QString kBank = QStringLiteral("Banca Popolare");
const QString kTitle = QStringLiteral("Riconciliazione Banca");

// A button pressed by its Alt letter: it takes the focus and clicks a moment later.
void altKey(QWidget &window, Qt::Key key)
{
    QTest::keyClick(&window, key, Qt::AltModifier);
    // Qt releases a button pressed by its mnemonic on a timer, so the click happens inside this
    // wait. If the focus is on no button, the wait ends at once.
    EXPECT_TRUE(QTest::qWaitFor([] {
        auto *b = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        return !b || !b->isDown();
    }));
}

// A bank reconciled by the user from the journal register.
class ReconciliationWindowTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        // The archive must exist before the bank can be inserted, and the bank goes in before the
        // session opens, so whatever the session reads at its start already includes it.
        ArchiveFixture::SetUp();
        exec(archive(), "INSERT INTO TBANCHE (ID, BANCA) VALUES (1, ?)", {kBank});
        openSession();
    }
    void TearDown() override
    {
        // The register goes before the base class takes the session down, because it reads the
        // data module's views.
        m_register.reset();
        ArchiveFixture::TearDown();
    }
    TFElencoPNota *openRegister()
    {
        // The fixture owns the window; the pointer returned stays valid until TearDown or the next
        // call.
        m_register = std::make_unique<TFElencoPNota>();
        EXPECT_TRUE(showActive(m_register.get()));
        return m_register.get();
    }
    // The offset counts from zero: day(0) is the first of the month and day(20) the 21st, in the
    // ISO form that camt dates use. The array is a temporary, so constData() on it holds only
    // within the same full expression.
    QByteArray day(int d) const { return m_first.addDays(d).toString(Qt::ISODate).toLatin1(); }
    // Stores the entry through JournalStore without opening the editor, and returns its id. The
    // amounts are cents and go to the bank columns: (5, ..., 0, 1000) is a payment of € 10,00 on
    // the 6th.
    int typeByHand(int d, const char *operation, qint64 inCents, qint64 outCents)
    {
        JournalEntry e;
        e.date = m_first.addDays(d);
        e.operation = QString::fromUtf8(operation);
        e.counterpart = "Generica";
        e.category = "Varie";
        e.bank = kBank;
        e.bankIn = Money::fromCents(inCents);
        e.bankOut = Money::fromCents(outCents);
        return JournalStore(*dm).save(e).id;
    }
    // This month's statement, closing on the 21st; the fees are left out at import.
    void importStatement()
    {
        // The closing balance is the sum of all three movements: 250,00 - 40,00 - 3,50 = 206,50.
        // With the fees left out of the journal, the reconciliation must therefore be short by
        // exactly 3,50.
        const QByteArray balances =
            "<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">206.50</Amt>"
            "<CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>" +
            day(20) + "</Dt></Dt></Bal>";
        const QString path = write(
            folder(), QStringLiteral("estratto.xml"),
            camtDocument(
                "<Stmt><Id>S</Id><Acct><Id><IBAN>IT60X0542811101000000123456</IBAN>"
                "</Id></Acct>" +
                balances + camtEntry("250.00", "CRDT", day(0).constData(), "Incasso", "R1") +
                camtEntry("40.00", "DBIT", day(1).constData(), "Bolletta gas", "R2") +
                camtEntry("3.50", "DBIT", day(2).constData(), "Commissioni", "R3") + "</Stmt>"));
        ImportPreview p(*dm);
        p.build(kBank, path, StatementFiles::read(path, CsvOptions()));
        // Preview rows count from 0 in the order of the file, so row 2 is "Commissioni". The other
        // two become journal entries.
        p.setTicked(2, false);
        ASSERT_TRUE(StatementImport::write(*dm, p).error.isEmpty());
    }
    // Runs the register's button; `act` works in the reconciliation window.
    void throughReconciliation(const std::function<void(TFRiconciliazione &)> &act)
    {
        throughWindow(
            kTitle, [this] { altKey(*m_register, Qt::Key_Z); },
            [&](QWidget &w) {
                EXPECT_TRUE(waitActive(&w));
                // The cast relies on the title alone: the window caught under kTitle has to be a
                // TFRiconciliazione.
                act(static_cast<TFRiconciliazione &>(w));
                // The callback may have closed the window itself. An ASSERT that fails in the
                // callback returns from the callback only, so the window is still closed here.
                if (w.isVisible())
                    clickButton(w, QStringLiteral("C&hiudi"));
            });
    }
    static QStringList ticked(TFRiconciliazione &w)
    {
        // The ticks are read from the model, not from what is painted, so rows scrolled out of
        // sight count too.
        QAbstractItemModel *m = child<QTableView>(w, "reconciliationGrid")->model();
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, ReconciliationRowsModel::ColTick).data(Qt::CheckStateRole).toInt() ==
                Qt::Checked)
                out << m->index(r, ReconciliationRowsModel::ColOperazione).data().toString();
        return out;
    }
    static QStringList listed(TFRiconciliazione &w, const char *list)
    {
        QStringList out;
        auto *l = child<QListWidget>(w, list);
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    }
    // The register's reconciled rows: those whose date carries the check.
    QStringList marked() const
    {
        // The mark is looked up in the grid's model and the operation in rowSet() at the same
        // index, which needs both to keep the same row order.
        QAbstractItemModel *m = child<QTableView>(*m_register, "registerGrid")->model();
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            if (!m->index(r, VTTotali::ColData).data(Qt::DecorationRole).isNull())
                out << m_register->rowSet().row(r).Operazione;
        return out;
    }
    template <class T> T *inRegister(const char *name) const { return child<T>(*m_register, name); }

    // Origin of the day offsets. The largest offset in use is 27, the 28th, a day that February
    // has too.
    const QDate m_first = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    std::unique_ptr<TFElencoPNota> m_register;
};

// The statement closes at 206,50 and the two imported entries make 250,00 - 40,00 = 210,00, so the
// window opens with a difference of 206,50 - 210,00 = -3,50. Adding the fees from the window
// brings it to zero. The cheque of € 10,00 is in the journal but not in the statement, and must
// stay unticked to the end.
TEST_F(ReconciliationWindowTest, ImportedStatementReconcilesItselfAndTheRegisterMarksIt)
{
    typeByHand(5, "Assegno non incassato", 0, 1000);
    importStatement();
    openRegister();
    user->confirmAnswers << true; // "Aggiungere in Prima Nota …?"
    throughReconciliation([&](TFRiconciliazione &w) {
        EXPECT_EQ(child<QComboBox>(w, "CBBanca")->currentText(), kBank);
        // Nobody has typed anything yet: the date and the balance come from the imported closing
        // balance.
        EXPECT_EQ(child<DateBox>(w, "DBData")->date(), m_first.addDays(20));
        EXPECT_EQ(child<QLineEdit>(w, "ESaldo")->text(), "206,50");
        EXPECT_EQ(ticked(w), (QStringList{"Incasso", "Bolletta gas"}));
        EXPECT_EQ(child<QLabel>(w, "reconciled")->text(), "€ 210,00");
        EXPECT_EQ(w.differenceText(), "-€ 3,50");
        EXPECT_TRUE(child<QLabel>(w, "difference")->styleSheet().contains("#c00000"));
        const QStringList notInStatement = listed(w, "notInStatement");
        ASSERT_EQ(notInStatement.size(), 1);
        // Only the end of the item is compared, so the text before the amount may vary.
        EXPECT_TRUE(notInStatement[0].endsWith("-€ 10,00  Assegno non incassato"));
        const QStringList notInJournal = listed(w, "notInJournal");
        ASSERT_EQ(notInJournal.size(), 1);
        EXPECT_TRUE(notInJournal[0].endsWith("-€ 3,50  Commissioni"));

        // The cheque opens in the entry editor, as the archive holds it.
        onEditor<TFPNota>([](TFPNota &e) {
            EXPECT_EQ(e.edited().operation, "Assegno non incassato");
            // Leaving without saving keeps the cheque as it was, so the figures checked next still
            // hold.
            e.BAnnullaClick();
        });
        // The editor's handler has to be set before this click, which opens the editor.
        clickButton(w, QStringLiteral("&Apri movimento"));
        EXPECT_TRUE(waitActive(&w));

        clickButton(w, QStringLiteral("A&ggiungi in Prima Nota"));
        EXPECT_TRUE(user->confirmations.last().startsWith("Aggiungere in Prima Nota il movimento"));
        // The added entry is ticked at once, with no further action by the user.
        EXPECT_EQ(ticked(w), (QStringList{"Incasso", "Bolletta gas", "Commissioni"}));
        EXPECT_EQ(w.differenceText(), "€ 0,00");
        EXPECT_TRUE(listed(w, "notInJournal").isEmpty());
        altKey(w, Qt::Key_C); // "&Concludi": no question when the difference is zero
        // Compares the list with one made of its own first element, which holds only if exactly
        // one question was asked: the one about adding the fees.
        EXPECT_EQ(user->confirmations, QStringList{user->confirmations.value(0)});
        ASSERT_EQ(user->infos.size(), 1) << user->notices.join('|').toStdString();
        EXPECT_EQ(user->infos.last(),
                  QStringLiteral("Riconciliazione di Banca Popolare al %1 conclusa: 3 movimenti "
                                 "riconciliati.")
                      .arg(m_first.addDays(20).toString("dd/MM/yyyy")));
        EXPECT_TRUE(ticked(w).isEmpty()); // what is left: the cheque, unticked
        // The balance just concluded, 250,00 - 40,00 - 3,50, is now what was reconciled before.
        EXPECT_EQ(child<QLabel>(w, "previous")->text(), "€ 206,50");
    });
    // Read after the reconciliation window has closed: the register shows the marks without being
    // opened again.
    EXPECT_EQ(marked(), (QStringList{"Incasso", "Bolletta gas", "Commissioni"}));
    // The details panel says when.
    m_register->setCurrentRow(0);
    inRegister<QPushButton>("BDettagli")->click();
    auto *details = inRegister<QLabel>("detRiconciliato");
    EXPECT_TRUE(details->isVisibleTo(m_register.get()));
    EXPECT_EQ(details->text(),
              QStringLiteral("Riconciliato il %1").arg(m_first.addDays(20).toString("dd/MM/yyyy")));
    // The cheque is dated the 6th, after the other entries, so it is on the last row.
    m_register->setCurrentRow(m_register->rowSet().size() - 1); // the cheque
    EXPECT_FALSE(details->isVisibleTo(m_register.get()));
}

// No statement is imported here. The typed balance of 98,75 against one entry of 100,00 gives
// -1,25. The three queued answers are no to the first conclusion, yes to the second, and yes to
// undoing it.
TEST_F(ReconciliationWindowTest, ADifferenceIsConcludedOnlyOnceConfirmedAndUndoneAsAWhole)
{
    typeByHand(1, "Incasso", 10000, 0);
    openRegister();
    user->confirmAnswers << false << true << true;
    throughReconciliation([&](TFRiconciliazione &w) {
        EXPECT_TRUE(child<QLabel>(w, "source")->text().startsWith("Nessun estratto conto"));
        auto *day = child<DateBox>(w, "DBData");
        day->setFocus();
        day->selectAll();
        typeText(day, m_first.addDays(27).toString("ddMMyyyy"));
        auto *balance = child<QLineEdit>(w, "ESaldo");
        balance->setFocus();
        balance->selectAll();
        typeText(balance, "98,75");
        QTest::keyClick(balance, Qt::Key_Tab);
        QTableView *grid = child<QTableView>(w, "reconciliationGrid");
        grid->setFocus();
        // Space acts on the current cell, so the tick column has to be current first.
        grid->setCurrentIndex(grid->model()->index(0, ReconciliationRowsModel::ColTick));
        QTest::keyClick(grid, Qt::Key_Space);
        EXPECT_EQ(w.differenceText(), "-€ 1,25");
        clickButton(w, QStringLiteral("&Concludi"));
        ASSERT_EQ(user->confirmations.size(), 1) << user->notices.join('|').toStdString();
        EXPECT_EQ(user->confirmations.last(),
                  "La differenza tra l'estratto conto e il saldo riconciliato è di -€ 1,25: "
                  "concludere comunque la riconciliazione?");
        // The refusal must leave nothing in the archive.
        EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TRICONCILIAZIONI")[0].toInt(), 0);
        clickButton(w, QStringLiteral("&Concludi"));
        // Amounts are stored in cents: 98,75 is 9875 and 100,00 is 10000. The difference itself
        // does not alter either figure.
        EXPECT_EQ(firstRow(archive(), "SELECT SALDO, RICONCILIATO FROM TRICONCILIAZIONI"),
                  (QVariantList{9875, 10000}));
        clickButton(w, QStringLiteral("Annulla &ultima riconciliazione"));
        EXPECT_EQ(user->confirmations.last(),
                  QStringLiteral("Annullare la riconciliazione di Banca Popolare con l'estratto "
                                 "conto del %1 (1 movimenti)?")
                      .arg(m_first.addDays(27).toString("dd/MM/yyyy")));
        EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TRICONCILIAZIONI")[0].toInt(), 0);
        // Undoing gives the entry back to the list of those still to be reconciled.
        EXPECT_EQ(child<QTableView>(w, "reconciliationGrid")->model()->rowCount(), 1);
    });
    EXPECT_TRUE(marked().isEmpty());
}

// Both entries start out reconciled, at -500,00 + 200,00 = -300,00, so there is no difference to
// ask about. Changing an amount and deleting ask first; changing the description does not.
TEST_F(ReconciliationWindowTest, ChangingOrDeletingAReconciledEntryAsksFirst)
{
    const int kept = typeByHand(1, "Affitto", 0, 50000);
    typeByHand(2, "Bonifico", 20000, 0);
    Reconciliation r;
    r.bank = kBank;
    r.date = m_first.addDays(3);
    r.statementBalance = Money::fromCents(-30000);
    // Only the first id was kept; kept + 1 relies on the two entries having received consecutive
    // ids.
    const Reconciliation done = ReconciliationStore(*dm).conclude(r, {kept, kept + 1});
    openRegister();
    ASSERT_EQ(marked(), (QStringList{"Affitto", "Bonifico"}));
    const QString broken = QStringLiteral("la riconciliazione di Banca Popolare con l'estratto "
                                          "conto del %1")
                               .arg(r.date.toString("dd/MM/yyyy"));

    // The amount changed: asked, refused, the editor stays; then confirmed.
    m_register->setCurrentRow(0);
    user->confirmAnswers << false << true;
    onEditor<TFPNota>([&](TFPNota &e) {
        QLineEdit *out = e.findChild<QLineEdit *>("EUsciteBanca");
        out->selectAll();
        typeText(out, "520");
        e.saveButton()->click();
        // After the refusal the editor still holds the typed 520, so the second save asks again
        // and takes the queued yes.
        EXPECT_TRUE(e.isVisible());
        EXPECT_TRUE(user->confirmations.last().contains(broken))
            << user->confirmations.last().toStdString();
        e.saveButton()->click();
    });
    QTest::keyClick(inRegister<QTableView>("registerGrid"), Qt::Key_Return);
    EXPECT_EQ(m_register->rowSet().row(0).DareB, 520.0);
    // Only the changed entry loses its mark; the other one in the same reconciliation keeps it.
    EXPECT_EQ(marked(), QStringList{"Bonifico"});

    // The text alone: nothing asked.
    const int asked = int(user->confirmations.size());
    m_register->setCurrentRow(1);
    onEditor<TFPNota>([&](TFPNota &e) {
        auto *operation = e.findChild<QPlainTextEdit *>("EOperazione");
        // Ctrl+End puts the cursor after the existing text, so typing adds to it and does not
        // replace it.
        QTest::keyClick(operation, Qt::Key_End, Qt::ControlModifier);
        typeText(operation, " di marzo");
        e.saveButton()->click();
    });
    QTest::keyClick(inRegister<QTableView>("registerGrid"), Qt::Key_Return);
    EXPECT_EQ(user->confirmations.size(), asked);
    EXPECT_EQ(marked(), QStringList{"Bonifico di marzo"});

    // Deleted: the question names the reconciliation.
    m_register->setCurrentRow(1);
    user->confirmAnswers << true;
    QTest::keyClick(inRegister<QTableView>("registerGrid"), Qt::Key_Delete);
    EXPECT_TRUE(user->confirmations.last().contains("eliminandolo si rompe " + broken))
        << user->confirmations.last().toStdString();
    EXPECT_EQ(m_register->rowSet().size(), 1);
    // The reconciliation's rows outlive the break and carry its reason: the first entry was
    // changed, the second deleted.
    EXPECT_EQ(rows(archive(),
                   "SELECT MOTIVO FROM TRICONCILIATI WHERE RICONCILIAZIONE = ? ORDER "
                   "BY ID",
                   {done.id}),
              (QList<QVariantList>{{"MODIFICATO"}, {"ELIMINATO"}}));
}

// The opening balance of 10,00 plus the single movement of 250,00 makes 260,00, while the file
// claims a closing balance of 300,00. The preview must name both sums.
TEST_F(ReconciliationWindowTest, TheImportSaysWhenTheStatementDoesNotAddUp)
{
    const QByteArray balances =
        "<Bal><Tp><CdOrPrtry><Cd>OPBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">10.00</Amt>"
        "<CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>" +
        day(0) +
        "</Dt></Dt></Bal><Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt "
        "Ccy=\"EUR\">300.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>" +
        day(20) + "</Dt></Dt></Bal>";
    // The path is queued as the answer to the file dialog that "&Sfoglia..." opens later.
    user->fileAnswers << write(
        folder(), QStringLiteral("estratto.xml"),
        camtDocument("<Stmt><Id>S</Id><Acct><Id><IBAN>IT60X0542811101000000123456</IBAN></Id>"
                     "</Acct>" +
                     balances + camtEntry("250.00", "CRDT", day(1).constData(), "Incasso", "R1") +
                     "</Stmt>"));
    openRegister();
    throughWindow(
        QStringLiteral("Importazione Estratto Conto"),
        [this] { clickButton(*m_register, QStringLiteral("Im&porta Estratto Conto")); },
        [&](QWidget &w) {
            clickButton(w, QStringLiteral("&Sfoglia..."));
            const QString summary = child<QLabel>(w, "summary")->text();
            // The text looked for stops before the date, which changes with the month.
            EXPECT_TRUE(summary.contains("più i suoi movimenti (€ 250,00) fa € 260,00, non il "
                                         "saldo finale del file (€ 300,00 al"))
                << summary.toStdString();
            clickButton(w, QStringLiteral("&Chiudi"));
        });
}

// The two entries make 1.250,50 - 12,50 = 1.238,00 against a statement of 1.237,00, so the report
// must show a difference of -1,00.
TEST_F(ReconciliationWindowTest, TheReportReadsBackFromItsPdf)
{
    const int a = typeByHand(1, "Incasso fattura 7", 125050, 0);
    const int b = typeByHand(2, "Canone conto", 0, 1250);
    Reconciliation r;
    r.bank = kBank;
    r.date = m_first.addDays(5);
    r.statementBalance = Money::fromCents(123700);
    const Reconciliation done = ReconciliationStore(*dm).conclude(r, {a, b});
    // "&Stampa" shows the bank's last reconciliation in the reports' preview.
    openRegister();
    throughReconciliation([&](TFRiconciliazione &w) {
        // The preview opens from inside the reconciliation window, so one callback is nested in
        // the other; rejecting the preview returns to the outer one.
        throughWindow(
            QStringLiteral("Anteprima di stampa"),
            [&] { clickButton(w, QStringLiteral("&Stampa")); },
            [](QWidget &preview) { static_cast<QDialog &>(preview).reject(); });
    });
    const ReconciliationReport report = ReconciliationReport::of(*dm, done);
    // The date is written with hyphens here, as a slash would split the file name into folders.
    EXPECT_EQ(report.fileBaseName(),
              "Riconciliazione Banca Popolare " + r.date.toString("dd-MM-yyyy"));
    const QString pdf = QDir(folder()).filePath("riconciliazione.pdf");
    ASSERT_TRUE(report.writePdf(pdf).ok);
    // The -layout option keeps a label and its amount on one line, and simplified() folds the
    // padding between them into one space, so the expected strings can be written with single
    // spaces.
    const QString text = PdfTools::text(pdf, {"-layout"}).simplified();
    EXPECT_TRUE(text.contains("Estratto conto del : " + r.date.toString("dd/MM/yyyy")))
        << text.toStdString();
    for (const char *expected :
         {"Riconciliazione Banca", "Banca : Banca Popolare", "Saldo estratto conto : € 1.237,00",
          "Incasso fattura 7 € 1.250,50", "Canone conto € 12,50", "MOVIMENTI : 2",
          "Saldo riconciliato : € 1.238,00", "Differenza : -€ 1,00",
          "Riconciliato in precedenza : € 0,00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << text.toStdString();
}

} // namespace
