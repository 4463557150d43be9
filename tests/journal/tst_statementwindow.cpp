/*
 * Drives the bank statement import window with real clicks and key presses, then checks the grid,
 * the messages shown to the user and the rows written to the archive. Some tests reach the window
 * through the register's button, so they can also see the register change; others show it alone
 * and hand it a path with openFile. Answers to the file and confirmation questions are queued on
 * the user object, and have to be there before the click that asks for them. The fixture puts one
 * bank and one earlier entry in each test's archive.
 */
#include "../statements/statementsamples.h"
#include "journal/importrowsmodel.h"
#include "journal/tfelencopnota.h"
#include "journal/tfimportaestratto.h"
#include "journalcore/vttotali.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"
#include "support/printers.h"
#include "support/typing.h"
#include "support/windowdriver.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace StatementSamples;

namespace {

// One test spells this name out inside the question it expects, so the two texts have to change
// together.
const QString kBank = QStringLiteral("Banca Popolare");
const QString kTitle = QStringLiteral("Importazione Estratto Conto");

// The import as the user runs it from the journal register.
class StatementWindowTest : public ArchiveFixture
{
protected:
    // The earlier entry takes ID 1 and brings in 1000, so a query for what an import wrote can
    // leave it out with ID > 1.
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        exec(archive(), "INSERT INTO TBANCHE (ID, BANCA) VALUES (1, ?)", {kBank});
        // An entry of the month before gives the bank its opening balance.
        exec(archive(),
             "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, BANCA, BANCAAVERE, BANCADARE) "
             "VALUES (1, ?, 'Saldo iniziale', ?, 1000, 0)",
             {m_first.addDays(-1), kBank});
        // The session opens after both inserts, so the bank and the opening entry are there from
        // its first read.
        openSession();
    }
    void TearDown() override
    {
        // The register goes before the base fixture is taken down. Left to the destructor it would
        // outlive TearDown, and with it the session it was opened on.
        m_register.reset();
        ArchiveFixture::TearDown();
    }
    // The fixture keeps ownership of the returned window, and a second call would replace and
    // delete the first. The check is an EXPECT because an ASSERT cannot be used in a function that
    // returns a value.
    TFElencoPNota *openRegister()
    {
        m_register = std::make_unique<TFElencoPNota>();
        EXPECT_TRUE(showActive(m_register.get()));
        return m_register.get();
    }
    // A statement of this month, so the register shows what it brings.
    QString statement()
    {
        // Days count from 0: day(0) is the 1st and day(2) the 3rd, so the dates exist in every
        // month. The temporary byte arrays live until the end of the return statement, which keeps
        // the constData pointers below valid while the document is built.
        auto day = [this](int d) { return m_first.addDays(d).toString(Qt::ISODate).toLatin1(); };
        return write(
            folder(), QStringLiteral("estratto.xml"),
            camtDocument(camtStatement(
                "S", camtEntry("250.00", "CRDT", day(0).constData(), "Incasso fattura", "R1") +
                         camtEntry("40.00", "DBIT", day(1).constData(), "Bolletta gas", "R2") +
                         camtEntry("1.50", "DBIT", day(2).constData(), "Commissioni", "R3"))));
    }
    // Runs the register's import button; `act` works in the import window.
    void throughImport(const std::function<void(TFImportaEstratto &)> &act)
    {
        // The first lambda opens the window and the second works in it. The cast below is
        // unchecked, so this title must belong to a TFImportaEstratto.
        throughWindow(
            kTitle, [this] { clickButton(*m_register, QStringLiteral("Im&porta Estratto Conto")); },
            [&](QWidget &w) {
                // An ASSERT that fails inside act returns from act alone: the window is still
                // closed below, and the test body goes on after throughImport.
                act(static_cast<TFImportaEstratto &>(w));
                // act may have closed the window itself, and then there is nothing left to click.
                if (w.isVisible())
                    clickButton(w, QStringLiteral("&Chiudi"));
            });
    }
    static QTableView *grid(QWidget &w) { return child<QTableView>(w, "importGrid"); }

    // All dates that must fall in the register's period start from here. On 15 May this is 1 May,
    // and the opening entry, one day earlier, falls on 30 April.
    const QDate m_first = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    std::unique_ptr<TFElencoPNota> m_register;
};

TEST_F(StatementWindowTest, ImportedRowsShowInTheRegisterWithTheirBalances)
{
    openRegister();
    // Queued before the browse button is clicked, since that click takes its path from this list.
    user->fileAnswers << statement();
    throughImport([&](TFImportaEstratto &w) {
        clickButton(w, QStringLiteral("&Sfoglia..."));
        QTableView *g = grid(w);
        // An ASSERT, because the steps below index rows up to 2.
        ASSERT_EQ(g->model()->rowCount(), 3);
        EXPECT_EQ(columnTexts(g->model(), ImportRowsModel::ColTesto),
                  (QStringList{"Incasso fattura", "Bolletta gas", "Commissioni"}));
        EXPECT_EQ(g->model()->index(0, ImportRowsModel::ColEntrate).data().toString(),
                  QStringLiteral("€ 250,00"));
        EXPECT_EQ(g->model()->index(1, ImportRowsModel::ColUscite).data().toString(),
                  QStringLiteral("€ 40,00"));
        // The user unticks the commissions with the space bar...
        g->setFocus();
        // The space bar acts on the current cell, so the tick cell has to be made current first.
        g->setCurrentIndex(g->model()->index(2, ImportRowsModel::ColTick));
        QTest::keyClick(g, Qt::Key_Space);
        EXPECT_EQ(g->model()->index(2, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
        // ...and picks a category for the gas bill from the entry editor's list.
        g->setCurrentIndex(g->model()->index(1, ImportRowsModel::ColCategoria));
        // F2 opens the cell's editor as a child of the grid, which is why it can be found there
        // only after this key.
        QTest::keyClick(g, Qt::Key_F2);
        auto *editor = g->findChild<QComboBox *>("nameListEditor");
        ASSERT_NE(editor, nullptr);
        EXPECT_NE(editor->findText("Utenze"), -1);
        clearBox(editor->lineEdit());
        typeText(editor->lineEdit(), QStringLiteral("Utenze"));
        // Return hands the typed text to the model; the next check reads the model, not the
        // editor.
        QTest::keyClick(editor->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(g->model()->index(1, ImportRowsModel::ColCategoria).data().toString(), "Utenze");
        // Three rows less the unticked commissions leave two.
        EXPECT_TRUE(child<QLabel>(w, "summary")->text().contains("2 da importare"));
        clickButton(w, QStringLiteral("&Importa"));
        EXPECT_EQ(user->infos, QStringList{"Importazione completata: 2 movimenti importati, "
                                           "1 scartati."}); // a success: no warning icon
        EXPECT_TRUE(user->notices.isEmpty());
        // Imported rows stay in the grid and change state, so the same list shows what is already
        // in the journal.
        EXPECT_EQ(g->model()->index(0, ImportRowsModel::ColStato).data().toString(),
                  "già presente");
    });
    QStringList operations;
    QList<double> balances;
    // The test asks for no refresh here: the import itself must have brought the register up to
    // date.
    for (const VTTotali::Row &r : m_register->rowSet().rows()) {
        operations << r.Operazione;
        balances << r.SaldoBanca;
    }
    ASSERT_EQ(operations, (QStringList{"Incasso fattura", "Bolletta gas"}));
    // From the opening 1000, the incoming 250 gives 1250 and the outgoing 40 gives 1210. With the
    // commissions imported too, a third row would show 1208.50. Whole numbers have exact doubles,
    // so plain equality is enough.
    EXPECT_EQ(balances, (QList<double>{1250.0, 1210.0}));
    EXPECT_EQ(m_register->rowSet().row(1).Gruppo, "Utenze");
    EXPECT_EQ(m_register->rowSet().row(1).Banca, kBank);
}

// A movement that pays an open due date says so in its row, and importing it
// completes the due date.
TEST_F(StatementWindowTest, AMovementSettlesTheDueDateItPays)
{
    // The due date and the movement below agree on the amount 40, the day and the number 4471,
    // while their descriptions differ in wording.
    exec(archive(),
         "INSERT INTO TSCADENZE (ID, DESCRIZIONE, CONTROPARTE, DATA, COMPLETATO, IMPORTO) "
         "VALUES (7, 'Gas fattura n. 4471', 'Gas Ovest', ?, 0, 40)",
         {m_first});
    openRegister();
    user->fileAnswers << write(
        folder(), QStringLiteral("estratto.xml"),
        camtDocument(
            camtStatement("S", camtEntry("40.00", "DBIT", m_first.toString(Qt::ISODate).toLatin1(),
                                         "Bolletta gas fatt. 4471", "R9"))));
    throughImport([&](TFImportaEstratto &w) {
        clickButton(w, QStringLiteral("&Sfoglia..."));
        QTableView *g = grid(w);
        ASSERT_EQ(g->model()->rowCount(), 1);
        EXPECT_EQ(g->model()->index(0, ImportRowsModel::ColStato).data().toString(),
                  "salda: " + m_first.toString("dd/MM/yyyy") + " Gas fattura n. 4471 - Gas Ovest");
        // The statement never names Gas Ovest, so this text can only have come from the due date.
        EXPECT_EQ(g->model()->index(0, ImportRowsModel::ColControparte).data().toString(),
                  "Gas Ovest");
        clickButton(w, QStringLiteral("&Importa"));
        EXPECT_TRUE(user->notices.isEmpty()) << user->notices.join('\n').toStdString();
    });
    // The row was inserted with COMPLETATO 0, so the 1 is the import's doing; the count after it
    // checks that exactly one payment was recorded.
    EXPECT_EQ(firstRow(archive(), "SELECT COMPLETATO FROM TSCADENZE WHERE ID = 7").value(0), 1);
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TPAGAMENTI WHERE SCADENZA = 7").value(0),
              1);
}

TEST_F(StatementWindowTest, AnnullaImportazioneTakesTheImportBack)
{
    openRegister();
    user->fileAnswers << statement();
    throughImport([&](TFImportaEstratto &w) {
        // The button is looked up once and kept, so the same object is seen disabled before the
        // import and enabled after it.
        auto *undo =
            qobject_cast<QPushButton *>(buttonCaptioned(w, QStringLiteral("Annulla importazione")));
        EXPECT_FALSE(undo->isEnabled()); // nothing imported yet
        clickButton(w, QStringLiteral("&Sfoglia..."));
        clickButton(w, QStringLiteral("&Importa"));
        ASSERT_TRUE(undo->isEnabled());
        // The answer must be waiting before the click, which asks for confirmation before it
        // deletes.
        user->confirmAnswers << true;
        clickButton(w, QStringLiteral("Annulla importazione"));
        ASSERT_EQ(user->confirmations.size(), 1);
        EXPECT_TRUE(user->confirmations[0].contains("dal file \"estratto.xml\" (3 movimenti)"))
            << user->confirmations[0];
        // Entry 0 is the message of the import, entry 1 that of the undo. value() gives an empty
        // string when the second is absent, so the test fails with a message instead of reading
        // past the list.
        EXPECT_EQ(user->infos.value(1),
                  "Importazione annullata: 3 movimenti eliminati dalla Prima Nota.");
        // After the undo the row is ticked again, ready for another import.
        EXPECT_EQ(grid(w)->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    });
    // The opening entry is still in the archive, but its date lies before the month the register
    // shows.
    EXPECT_TRUE(m_register->rowSet().isEmpty());
}

TEST_F(StatementWindowTest, CsvLayoutIsShownForTheUserToCorrect)
{
    const QString path = write(folder(), QStringLiteral("conto.csv"),
                               italianCsv("02/01/2024;02/01/2024;Bonifico Rossi;;100,00\r\n"
                                          "03/01/2024;03/01/2024;Spesa;20,00;\r\n"));
    auto window = shownWindow<TFImportaEstratto>();
    window->openFile(path);
    EXPECT_TRUE(child<QGroupBox>(*window, "csvBox")->isVisible());
    EXPECT_EQ(child<QSpinBox>(*window, "skipRows")->value(), 5);
    // Columns count from 1. In "02/01/2024;02/01/2024;Bonifico Rossi;;100,00" the empty fourth
    // field is the money out and the fifth the money in.
    EXPECT_EQ(child<QSpinBox>(*window, "dareColumn")->value(), 4);
    EXPECT_EQ(child<QSpinBox>(*window, "avereColumn")->value(), 5);
    // A column the file lacks reads as its caption asks: "Importo : nessuno".
    auto *amount = child<QSpinBox>(*window, "amountColumn");
    // 0 stands for no column. It is the box's minimum, the one value for which a spin box shows
    // its special text instead of the number.
    EXPECT_EQ(amount->value(), 0);
    EXPECT_EQ(amount->text(), "nessuno");
    EXPECT_EQ(child<QSpinBox>(*window, "dateColumn")->specialValueText(), "nessuna"); // "Data :"
    QTableView *g = grid(*window);
    EXPECT_EQ(columnTexts(g->model(), ImportRowsModel::ColTesto),
              (QStringList{"Bonifico Rossi", "Spesa"}));
    // The user moves the text to the value date's column: the rows follow at once.
    auto *text = child<QSpinBox>(*window, "textColumn");
    text->setFocus();
    // One step down takes the text from column 3 to column 2, so the dates appear where the
    // descriptions were.
    QTest::keyClick(text, Qt::Key_Down);
    EXPECT_EQ(columnTexts(g->model(), ImportRowsModel::ColTesto),
              (QStringList{"02/01/2024", "03/01/2024"}));
}

// The movements of two accounts in one file: nothing is offered until the user says
// which account is the bank's, then only that account's movements.
TEST_F(StatementWindowTest, AFileOfSeveralAccountsAsksWhich)
{
    QByteArray other =
        camtStatement("S2", camtEntry("7.00", "DBIT", "2024-03-03", "Altro conto", "A1"));
    // Both sample statements come with the same account number, so the second needs another one.
    // If the sample's number changes, this replace finds nothing and the file holds a single
    // account.
    other.replace("IT60X0542811101000000123456", "IT02A0306909606100000063529");
    const QString path = write(
        folder(), QStringLiteral("due.xml"),
        camtDocument(
            camtStatement("S1", camtEntry("10.00", "CRDT", "2024-03-01", "Nostro", "N1") +
                                    camtEntry("4.00", "DBIT", "2024-03-02", "Nostro 2", "N2")) +
            other));
    auto window = shownWindow<TFImportaEstratto>();
    window->openFile(path);
    const QString question = "Il file contiene i movimenti di 2 conti: scegliere in \"Conto :\" "
                             "quello della banca \"Banca Popolare\".";
    // The same sentence is given as a notice and kept in the summary, so it can still be read once
    // the notice is gone.
    EXPECT_EQ(user->notices, QStringList{question});
    EXPECT_EQ(grid(*window)->model()->rowCount(), 0);
    EXPECT_EQ(window->summaryText(), question);
    EXPECT_FALSE(child<QPushButton>(*window, "BImporta")->isEnabled());
    auto *account = child<QComboBox>(*window, "CBConto");
    ASSERT_TRUE(account->isVisible());
    account->setFocus();
    // The box starts on neither account: the first key press reaches the first account, the second
    // the other one.
    QTest::keyClick(account, Qt::Key_Down);
    QTest::keyClick(account, Qt::Key_Down);
    EXPECT_EQ(account->currentText(), "IT02A0306909606100000063529");
    EXPECT_EQ(columnTexts(grid(*window)->model(), ImportRowsModel::ColTesto),
              QStringList{"Altro conto"});
    QTest::keyClick(account, Qt::Key_Up);
    EXPECT_EQ(columnTexts(grid(*window)->model(), ImportRowsModel::ColTesto),
              (QStringList{"Nostro", "Nostro 2"}));
    clickButton(*window, QStringLiteral("&Importa"));
    // ID > 1 skips the opening entry. What remains must be the chosen account's two movements and
    // nothing of the other's.
    EXPECT_EQ(rows(archive(), "SELECT DESCRIZIONE FROM TPNOTA WHERE ID > 1 ORDER BY ID"),
              (QList<QVariantList>{{"Nostro"}, {"Nostro 2"}}));
}

TEST_F(StatementWindowTest, TheUserPicksTheDebitCreditColumn)
{
    const QString path = write(folder(), QStringLiteral("segno.csv"),
                               "Data;Descrizione;Importo;Segno\r\n"
                               "02/01/2024;Spesa;20,00;D\r\n"
                               "03/01/2024;Incasso;30,00;C\r\n");
    auto window = shownWindow<TFImportaEstratto>();
    window->openFile(path);
    QTableView *g = grid(*window);
    auto *sign = child<QSpinBox>(*window, "signColumn");
    // The header names Segno as the fourth field, and the window has found it without help.
    EXPECT_EQ(sign->value(), 4);
    EXPECT_EQ(columnTexts(g->model(), ImportRowsModel::ColUscite),
              (QStringList{QStringLiteral("€ 20,00"), ""}));
    // Without the column every amount is money in; picked again, it tells them apart.
    sign->setFocus();
    // The box is emptied and typed into as a user would do, so the rows must follow the typed
    // value and not only the arrow keys.
    clearBox(sign->findChild<QLineEdit *>());
    typeText(sign->findChild<QLineEdit *>(), QStringLiteral("0"));
    EXPECT_EQ(columnTexts(g->model(), ImportRowsModel::ColUscite), (QStringList{"", ""}));
    // Four steps lead from 0 back to 4, passing through the date, description and amount columns
    // on the way.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(sign, Qt::Key_Up);
    EXPECT_EQ(window->csvOptions().signColumn, 4);
    EXPECT_EQ(columnTexts(g->model(), ImportRowsModel::ColUscite),
              (QStringList{QStringLiteral("€ 20,00"), ""}));
    EXPECT_EQ(columnTexts(g->model(), ImportRowsModel::ColEntrate),
              (QStringList{"", QStringLiteral("€ 30,00")}));
    if (const QString shots = qEnvironmentVariable("TACCURO_SCREENSHOTS"); !shots.isEmpty())
        window->grab().save(shots + "/tfimportaestratto-csv.png");
}

// A CSV line with a 10 MB description: the window shows its beginning at once and
// the rest only when asked.
TEST_F(StatementWindowTest, AHugeTextIsShownInPartsOnDemand)
{
    // "Bonifico " has 9 characters and the rest 10 x 1024 x 1024 = 10,485,760, which makes the
    // 10,485,769 expected in the note below.
    const QString huge = QStringLiteral("Bonifico ") + QString(10 * 1024 * 1024, QLatin1Char('x'));
    const QString path = write(folder(), QStringLiteral("enorme.csv"),
                               "Data;Descrizione;Importo\r\n02/01/2024;" + huge.toLatin1() +
                                   ";10,00\r\n03/01/2024;Breve;5,00\r\n");
    auto window = shownWindow<TFImportaEstratto>();
    QElapsedTimer clock;
    clock.start();
    window->openFile(path);
    // Lets pending events run, so the first painting counts in the time measured on the next line.
    QTest::qWait(0); // painted with the first row current
    EXPECT_LT(clock.elapsed(), 20000);
    QTableView *g = grid(*window);
    ASSERT_EQ(g->model()->rowCount(), 2);
    // The cell and its tooltip hold shortened texts, so the grid never has to lay out the whole
    // description.
    EXPECT_LE(g->model()->index(0, ImportRowsModel::ColTesto).data().toString().size(), 300);
    EXPECT_LE(
        g->model()->index(0, ImportRowsModel::ColTesto).data(Qt::ToolTipRole).toString().size(),
        1000);
    auto *detail = child<QPlainTextEdit>(*window, "detail");
    // Kept as the base for measuring how much one click on the button for more adds.
    const qsizetype first = detail->toPlainText().size();
    EXPECT_TRUE(detail->toPlainText().startsWith("Bonifico xxx"));
    EXPECT_LT(first, TFImportaEstratto::kDetailChars + 1200);
    EXPECT_EQ(child<QLabel>(*window, "detailNote")->text(),
              QStringLiteral("Testo di 10.485.769 caratteri: ne sono mostrati 4.000."));
    // Under a real display: TACCURO_SCREENSHOTS names a folder for a picture of it.
    if (const QString shots = qEnvironmentVariable("TACCURO_SCREENSHOTS"); !shots.isEmpty())
        window->grab().save(shots + "/tfimportaestratto-long-text.png");
    clickButton(*window, QStringLiteral("Mostra &altro"));
    EXPECT_GT(detail->toPlainText().size(), first + TFImportaEstratto::kDetailStep - 10);
    clickButton(*window, QStringLiteral("Copia testo intero"));
    // The copy must be the full text, though the box still shows only a part of it.
    EXPECT_EQ(QGuiApplication::clipboard()->text().size(), huge.size());
    // A short text is whole, with nothing more to show.
    g->setCurrentIndex(g->model()->index(1, ImportRowsModel::ColTesto));
    EXPECT_EQ(detail->toPlainText(), "Breve");
    EXPECT_FALSE(child<QPushButton>(*window, "BMostraAltro")->isVisible());
    EXPECT_LT(clock.elapsed(), 30000);
}

TEST_F(StatementWindowTest, FileOfNoKnownFormatSaysSoAndOffersNothing)
{
    auto window = shownWindow<TFImportaEstratto>();
    // The file has no bytes at all, so the message is about its being empty, whatever its
    // extension.
    window->openFile(write(folder(), QStringLiteral("vuoto.ofx"), QByteArray()));
    EXPECT_EQ(user->notices, QStringList{"Il file \"vuoto.ofx\" è vuoto."});
    EXPECT_EQ(grid(*window)->model()->rowCount(), 0);
    EXPECT_FALSE(buttonCaptioned(*window, QStringLiteral("&Importa"))->isEnabled());
}

// On a small screen the state of every row and the bank's name show whole: their
// widths come from their texts, and the statement's own text takes what is left.
TEST_F(StatementWindowTest, StateColumnAndBankBoxShowTheirTextsWhole)
{
    const QString longBank = QStringLiteral("Banca Popolare di Sondrio e della Valtellina");
    exec(archive(), "INSERT INTO TBANCHE (ID, BANCA) VALUES (2, ?)", {longBank});
    // The session was opened before this second bank was inserted. Ending its journal transaction
    // here lets the windows opened below read in a new one.
    dm->TSTPNota->commit();
    const QString file = statement();
    openRegister();
    // The path is queued twice because the browse button is clicked twice, and each click uses up
    // one answer.
    user->fileAnswers << file << file;
    throughImport([&](TFImportaEstratto &w) {
        w.resize(1000, 700); // a 1024x768 screen
        auto *bank = child<QComboBox>(w, "CBBanca");
        // With two banks in the archive the choice is made explicitly, so both rounds concern the
        // same bank.
        bank->setCurrentIndex(bank->findText(kBank));
        clickButton(w, QStringLiteral("&Sfoglia..."));
        clickButton(w, QStringLiteral("&Importa"));
        clickButton(w, QStringLiteral("&Sfoglia...")); // again: every row is there already
        // Column widths and layout settle in pending events, so these run before anything is
        // measured.
        QCoreApplication::processEvents();
        QTableView *g = grid(w);
        ASSERT_EQ(g->model()->rowCount(), 3);
        const int state = ImportRowsModel::ColStato;
        const QFontMetrics fm = g->fontMetrics();
        for (int row = 0; row < 3; ++row) {
            const QString text = g->model()->index(row, state).data().toString();
            EXPECT_EQ(text, "già presente");
            EXPECT_GE(g->columnWidth(state), fm.horizontalAdvance(text) + 8) << row;
        }
        // The section's left edge plus its width is its right edge. Staying within the viewport
        // means the column is seen without scrolling.
        EXPECT_LE(g->horizontalHeader()->sectionViewportPosition(state) + g->columnWidth(state),
                  g->viewport()->width())
            << "the state column on the screen";
        EXPECT_GE(g->columnWidth(ImportRowsModel::ColTesto), 150);

        bank->setCurrentIndex(bank->findText(longBank));
        EXPECT_GE(bank->width(), bank->fontMetrics().horizontalAdvance(longBank) + 20);
    });
}

TEST_F(StatementWindowTest, RegisterButtonsKeepOneAltLetterEachAndTheirWholeCaptions)
{
    TFElencoPNota *reg = openRegister();
    // The smallest allowed size is the hardest case for the captions: a button that fits here is
    // not cut at a larger size.
    reg->resize(reg->minimumSize());
    QTest::qWait(50);
    // A multimap keeps every caption filed under a letter, so two that share one are both there to
    // be seen.
    QMultiMap<QChar, QString> letters;
    for (QAbstractButton *b : reg->findChildren<QAbstractButton *>()) {
        const QString caption = b->text();
        const int amp = int(caption.indexOf(QLatin1Char('&')));
        if (amp >= 0 && amp + 1 < caption.size())
            letters.insert(caption[amp + 1].toUpper(), caption);
        // Only visible push buttons are measured, while the letters above are gathered from hidden
        // buttons too.
        if (qobject_cast<QPushButton *>(b) && b->isVisible()) {
            EXPECT_GE(b->width(), b->sizeHint().width()) << caption.toStdString();
        }
    }
    for (const QLabel *l : reg->findChildren<QLabel *>()) {
        const int amp = int(l->text().indexOf(QLatin1Char('&')));
        // In a label "&&" is a plain ampersand and gives no Alt letter.
        if (amp >= 0 && amp + 1 < l->text().size() && l->text()[amp + 1] != QLatin1Char('&'))
            letters.insert(l->text()[amp + 1].toUpper(), l->text());
    }
    // The list holds every button and label that claims P. A second one would make it longer and
    // fail the test, since Alt+P would then no longer belong to the import alone.
    EXPECT_EQ(letters.values(QLatin1Char('P')), QStringList{"Im&porta Estratto Conto"});
}

} // namespace
