/*
 * Drives the journal register and the windows it opens by clicks and keys, over an archive holding
 * four known entries. Each test opens the register on a month, and throughWindow() clicks a button
 * there and works on the window that appears. Questions take their answers from a queue in user,
 * so an answer must be queued before the click or key that raises the question. Notices and
 * confirmations pile up in user, so their indexes count from the start of the test. Results are
 * checked on the controls and also by SQL on the archive, since a label alone doesn't prove that
 * anything was written.
 */
#include "journal/closeperioddialog.h"
#include "journal/deletedentriesdialog.h"
#include "journal/entryhistorydialog.h"
#include "journal/historymodel.h"
#include "journal/passwordtries.h"
#include "journal/tfelencopnota.h"
#include "journal/tfpnota.h"
#include "journalcore/closedperiod.h"
#include "journalcore/vttotali.h"
#include "registerdriver.h"
#include "store/closingschema.h"
#include "store/historyseal.h"
#include "store/settings.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"
#include "support/typing.h"
#include "support/windowdriver.h"
#include "widgets/datebox.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace {

QDate d(int y, int m, int day)
{
    return QDate(y, m, day);
}

// Built by ClosingSchema, so the tests check that this refusal appears and for which date, not its
// wording.
const QString kClosed = ClosingSchema::closedMessage(QDate(2024, 3, 31));

// The Alt letter of a caption ("&Chiusura periodo" gives 'C'), 0 without one.
QChar accelerator(const QString &caption)
{
    // Stops one short of the end, so a trailing '&' is never read past.
    for (int i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            if (caption[i + 1] != QLatin1Char('&'))
                return caption[i + 1].toUpper();
            // "&&" is a literal ampersand and is skipped as a pair: "&& &B" gives 'B', while
            // without the skip the second '&' would be taken with the space after it.
            ++i;
        }
    }
    return QChar();
}

} // namespace

// The register's closed periods and history, driven as the user drives them, over a
// journal with entries on both sides of the closing date 31/03/2024.
class ClosedPeriodWindowsTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
        const struct
        {
            int id;
            QDate date;
            const char *operation;
            // in goes to CASSAAVERE and out to CASSADARE. In minus out adds up to 1000 after
            // February, 750 after March and 250 after April.
            double in, out;
        } entries[] = {{1, d(2024, 2, 10), "Saldo iniziale", 1000, 0},
                       {2, d(2024, 3, 15), "Affitto marzo", 0, 500},
                       {3, d(2024, 3, 20), "Incasso marzo", 250, 0},
                       {4, d(2024, 4, 15), "Affitto aprile", 0, 500}};
        for (const auto &e : entries)
            exec(archive(),
                 "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, CONTROPARTE, GRUPPO, CASSAAVERE, "
                 "CASSADARE) VALUES (?, ?, ?, 'Rossi', 'Affitti', ?, ?)",
                 {e.id, e.date, QString::fromUtf8(e.operation), e.in, e.out});
        exec(archive(), "INSERT INTO TDESCRIZIONI (ID, DESCRIZIONE) VALUES (90, 'Affitti')");
        dm->TSTPNota->commit();
    }
    void TearDown() override
    {
        // The register is destroyed first, while the archive it shows is still up.
        m_register.reset();
        ArchiveFixture::TearDown();
    }

    // Replaces the register opened before, if there is one; m_register owns it, so the returned
    // pointer ends with the next reset. month is the index in the month box, where 3 is March.
    TFElencoPNota *openRegister(int month, int year)
    {
        m_register = std::make_unique<TFElencoPNota>();
        // EXPECT and not ASSERT, because an ASSERT can't return from a function that gives a
        // value.
        EXPECT_TRUE(showActive(m_register.get()));
        choose(*m_register, month, year);
        return m_register.get();
    }
    // Looks in the register only. It hides the free function of the same name, so controls of
    // other windows are reached with ::child.
    template <class T> T *child(const char *name) const { return ::child<T>(*m_register, name); }
    // Finds the entry among the rows of the period shown, so its month must be chosen first. A
    // missing entry fails the test but doesn't stop it.
    void selectEntry(int id)
    {
        const QVector<VTTotali::Row> &rows = m_register->rowSet().rows();
        for (int r = 0; r < rows.size(); ++r)
            if (rows[r].Id == id) {
                m_register->setCurrentRow(r);
                return;
            }
        ADD_FAILURE() << "entry " << id << " not shown";
    }
    // Sets the closing date in its window: the date, the password when given, "Si"
    // to the question.
    void throughClosing(const QString &digits, const QString &password = {})
    {
        // Empty digits type nothing, which leaves the date box as the window opened it.
        throughWindow(
            "Chiusura periodo", [&] { child<QPushButton>("BChiusura")->click(); },
            [&](QWidget &w) {
                auto *box = ::child<DateBox>(w, "closingDateBox");
                box->setFocus();
                box->selectAll();
                typeText(box, digits);
                if (!password.isEmpty())
                    typeText(::child<QLineEdit>(w, "passwordBox"), password);
                // When the date or password is refused no question comes and this answer stays
                // queued. Every answer queued in these tests is a yes, so one left over doesn't
                // change the next reply.
                user->confirmAnswers.enqueue(true);
                QTest::keyClick(&w, Qt::Key_F10);
                // An accepted date closes the window by itself; after a refusal it is still open
                // and has to be closed here for the step to end.
                if (w.isVisible())
                    ::child<QPushButton>(w, "BAnnulla")->click();
            });
    }
    // The date as the archive has it, whatever the register shows. A null or missing value gives
    // an invalid date, which the tests take as nothing closed.
    QDate closing() const
    {
        return firstRow(archive(), "SELECT DATA FROM TCHIUSURA WHERE ID = 1").value(0).toDate();
    }
    // Counts the whole table, not just the month shown.
    int entries() const
    {
        return firstRow(archive(), "SELECT COUNT(*) FROM TPNOTA").value(0).toInt();
    }

    std::unique_ptr<TFElencoPNota> m_register;
};

TEST_F(ClosedPeriodWindowsTest, TheRegisterClosesAPeriodAndShowsTheDate)
{
    openRegister(3, 2024);
    EXPECT_EQ(child<QLabel>("closingLabel")->text(), "Nessun periodo chiuso");
    // Its Alt letter is no other control's in the register.
    const QChar letter = accelerator(child<QPushButton>("BChiusura")->text());
    EXPECT_EQ(letter, QChar('C'));
    // BChiusura is itself among the buttons found, so a count of 1 means that no other button or
    // label uses its letter.
    int uses = 0;
    for (const QAbstractButton *b : m_register->findChildren<QAbstractButton *>())
        uses += accelerator(b->text()) == letter;
    for (const QLabel *l : m_register->findChildren<QLabel *>())
        uses += accelerator(l->text()) == letter;
    EXPECT_EQ(uses, 1);

    throughClosing("31032024");
    EXPECT_EQ(user->confirmations.value(0),
              "Chiudere il periodo fino al 31/03/2024? I movimenti datati fino a quel giorno "
              "non potranno più essere aggiunti, modificati né eliminati.");
    EXPECT_EQ(closing(), d(2024, 3, 31));
    EXPECT_EQ(child<QLabel>("closingLabel")->text(), "Periodo chiuso fino al 31/03/2024");
}

// Each case meets a different refusal: no date, a day that doesn't exist, a day after today, and a
// day before the first entry. 09/02/2024 is the last day too early, as the first entry is of
// 10/02/2024.
TEST_F(ClosedPeriodWindowsTest, BadClosingDatesAreRefusedAndChangeNothing)
{
    openRegister(3, 2024);
    const struct
    {
        const char *digits;
        QString notice;
    } cases[] = {
        {"", "Attenzione, non è stata specificata la data fino alla quale il periodo è chiuso!"},
        {"31022024", "Attenzione, la data \"31/02/2024\" non è valida!"},
        {"01012100", QString("Attenzione, il periodo non può essere chiuso oltre la data di oggi "
                             "(%1)!")
                         .arg(QDate::currentDate().toString("dd/MM/yyyy"))},
        {"09022024", "Attenzione, la data 09/02/2024 precede il primo movimento (10/02/2024): "
                     "non c'è nessun periodo da chiudere."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.digits);
        // Cleared for each case, so the comparison below also proves that there was one notice and
        // no more. Confirmations are not cleared, because no case may raise one.
        user->notices.clear();
        throughClosing(c.digits);
        EXPECT_EQ(user->notices, QStringList{c.notice});
        EXPECT_TRUE(user->confirmations.isEmpty());
        EXPECT_FALSE(closing().isValid());
    }
}

// Moving the closing date back is a reopening: it needs the password and then a yes, while a
// missing or wrong password stops it before the question.
TEST_F(ClosedPeriodWindowsTest, ReopeningNeedsTheArchivePasswordAndNamesThePeriod)
{
    ClosedPeriod(*dm).setClosedUpTo(d(2024, 3, 31));
    openRegister(3, 2024);
    // From the day after the new closing date to the old one: going back from 31/03/2024 to
    // 29/02/2024 reopens the whole of March.
    const QString reopening = "Sarà riaperto il periodo dal 01/03/2024 al 31/03/2024.";

    throughClosing("29022024");
    EXPECT_EQ(user->notices.value(0),
              reopening + " Per riaprirlo digitare la password dell'archivio.");
    throughClosing("29022024", "sbagliata");
    EXPECT_EQ(user->notices.value(1),
              "Password errata: il periodo resta chiuso fino al 31/03/2024.");
    // Checked after both refusals: neither the missing password nor the wrong one moved the date.
    EXPECT_EQ(closing(), d(2024, 3, 31));
    EXPECT_TRUE(user->confirmations.isEmpty());

    throughClosing("29022024", dm->settings().initialPassword());
    // Still the first confirmation, since the two refused tries asked nothing.
    EXPECT_EQ(user->confirmations.value(0), reopening + " Confermare?");
    EXPECT_EQ(closing(), d(2024, 2, 29));
    EXPECT_EQ(child<QLabel>("closingLabel")->text(), "Periodo chiuso fino al 29/02/2024");

    // "Riapri tutto" with the password removes the closing.
    throughWindow(
        "Chiusura periodo", [&] { child<QPushButton>("BChiusura")->click(); },
        [&](QWidget &w) {
            // The date box is left alone, as BRiapri reopens everything whatever date is there.
            typeText(::child<QLineEdit>(w, "passwordBox"), dm->settings().initialPassword());
            user->confirmAnswers.enqueue(true);
            ::child<QPushButton>(w, "BRiapri")->click();
        });
    EXPECT_EQ(user->confirmations.value(1),
              "Sarà riaperto tutto il periodo fino al 29/02/2024. Confermare?");
    EXPECT_FALSE(closing().isValid());
    EXPECT_EQ(child<QLabel>("closingLabel")->text(), "Nessun periodo chiuso");
}

TEST_F(ClosedPeriodWindowsTest, AReopeningPasswordOfItsOwnWaitsLongerAfterWrongTries)
{
    openRegister(3, 2024);
    // Written out instead of using throughClosing(), which doesn't fill the box for the reopening
    // password.
    throughWindow(
        "Chiusura periodo", [&] { child<QPushButton>("BChiusura")->click(); },
        [&](QWidget &w) {
            auto *box = ::child<DateBox>(w, "closingDateBox");
            box->setFocus();
            box->selectAll();
            typeText(box, "31032024");
            typeText(::child<QLineEdit>(w, "reopeningPasswordBox"), "commercialista");
            user->confirmAnswers.enqueue(true);
            QTest::keyClick(&w, Qt::Key_F10);
        });
    EXPECT_EQ(closing(), d(2024, 3, 31));
    // Only the ending is compared: it is what a reopening password adds to the question.
    EXPECT_TRUE(user->confirmations.value(0).endsWith(
        " Per riaprirlo servirà la password di riapertura appena digitata."));

    // The archive's password no longer reopens; the second wrong try makes the next wait.
    throughWindow(
        "Chiusura periodo", [&] { child<QPushButton>("BChiusura")->click(); },
        [&](QWidget &w) {
            // With a closing protected by its own password in force, the box for setting one is
            // hidden.
            EXPECT_FALSE(::child<QLineEdit>(w, "reopeningPasswordBox")->isVisible());
            auto *password = ::child<QLineEdit>(w, "passwordBox");
            auto *reopen = ::child<QPushButton>(w, "BRiapri");
            // The right password of the archive counts here as the first wrong try, and the first
            // one brings no wait.
            typeText(password, dm->settings().initialPassword());
            reopen->click();
            EXPECT_EQ(user->notices.value(0),
                      "Password errata: il periodo resta chiuso fino al 31/03/2024.");
            typeText(password, "sbagliata");
            reopen->click();
            EXPECT_EQ(user->notices.value(1),
                      "Password errata: il periodo resta chiuso fino al 31/03/2024. Attendere un "
                      "secondo prima di riprovare.");
            EXPECT_FALSE(reopen->isEnabled());
            EXPECT_FALSE(password->isEnabled());
            // qWaitFor() keeps the event loop running, so the window can enable its button again
            // when the wait is over; a plain sleep would block that. The wait is one second, and
            // 10 seconds leave room for a slow machine.
            EXPECT_TRUE(QTest::qWaitFor([&] { return reopen->isEnabled(); }, 10000));
            typeText(password, "commercialista");
            user->confirmAnswers.enqueue(true);
            reopen->click();
        });
    EXPECT_FALSE(closing().isValid());
    // Seconds to wait by number of wrong tries: none after the first, one after the second as seen
    // above, 4 after the fourth and 60 after the fortieth.
    EXPECT_EQ(PasswordTries::waitAfter(1), 0);
    EXPECT_EQ(PasswordTries::waitAfter(4), 4);
    EXPECT_EQ(PasswordTries::waitAfter(40), 60);

    // Both are listed, the latest first, with who and from where.
    throughWindow(
        "Chiusura periodo", [&] { child<QPushButton>("BChiusura")->click(); },
        [&](QWidget &w) {
            auto *grid = ::child<QTableWidget>(w, "closingsGrid");
            // A failed ASSERT leaves only this lambda, before item() is asked for a row that isn't
            // there and gives null.
            ASSERT_EQ(grid->rowCount(), 2);
            EXPECT_EQ(grid->item(0, 1)->text(), "Riapertura");
            // Column 2 has the closing date that the change set and column 3 the one before it, so
            // reopening everything reads "(nessuna)" after 31/03/2024.
            EXPECT_EQ(grid->item(0, 2)->text(), "(nessuna)");
            EXPECT_EQ(grid->item(0, 3)->text(), "31/03/2024");
            EXPECT_EQ(grid->item(1, 1)->text(), "Chiusura");
            EXPECT_EQ(grid->item(1, 2)->text(), "31/03/2024");
            EXPECT_EQ(grid->item(1, 5)->text(), QSysInfo::machineHostName());
            // The name of who closed depends on the machine running the test, so it must only not
            // be empty.
            EXPECT_FALSE(grid->item(1, 4)->text().isEmpty());
            ::child<QPushButton>(w, "BAnnulla")->click();
        });
}

// The closed period is checked at each way in: opening an entry, deleting it, saving a new one,
// and saving or deleting one after the closing date has moved behind the register's back.
TEST_F(ClosedPeriodWindowsTest, ClosedEntriesAreRefusedBeforeAnyWindowOrQuestion)
{
    ClosedPeriod(*dm).setClosedUpTo(d(2024, 3, 31));
    openRegister(3, 2024);
    selectEntry(2);
    EXPECT_FALSE(opensWindow([&] { child<QPushButton>("BModifica")->click(); }));
    EXPECT_FALSE(opensWindow([&] { child<QPushButton>("BElimina")->click(); }));
    // One notice for each button, and no others.
    EXPECT_EQ(user->notices, QStringList({kClosed, kClosed}));
    EXPECT_TRUE(user->confirmations.isEmpty());
    EXPECT_EQ(entries(), 4);

    // A new entry dated in the closed period: refused on save, the window stays
    // open and nothing is written.
    onEditor<TFPNota>([&](TFPNota &e) {
        // These steps run when the click on BNuovo below opens the editor, so they are set up
        // before it.
        auto *date = e.findChild<DateBox *>("DBDate");
        date->setFocus();
        date->selectAll();
        typeText(date, "30032024");
        typeText(e.findChild<QPlainTextEdit *>("EOperazione"), "Fattura tardiva");
        QLineEdit *cash = e.findChild<QLineEdit *>("EImporto");
        cash->selectAll();
        typeText(cash, "80");
        e.saveButton()->click();
        EXPECT_TRUE(e.isVisible());
        // Indexes 0 and 1 went to the two refused buttons above.
        EXPECT_EQ(user->notices.value(2), kClosed);
        // The focus goes back to the date, the field that has to change before the entry can be
        // saved.
        EXPECT_EQ(e.focusWidget(), date);
        e.BAnnullaClick();
    });
    child<QPushButton>("BNuovo")->click();
    EXPECT_EQ(entries(), 4);

    // Closed by another program while the editor is open on an entry of April:
    // moving it into May does not get it out of the closed period.
    choose(*m_register, 4, 2024);
    selectEntry(4);
    onEditor<TFPNota>([&](TFPNota &e) {
        // Runs with the editor already open, so the entry was opened while April could still be
        // changed.
        exec(archive(), "UPDATE TCHIUSURA SET DATA = '2024-04-30' WHERE ID = 1");
        auto *date = e.findChild<DateBox *>("DBDate");
        date->setFocus();
        date->selectAll();
        // 02/05/2024 is itself open. The refusal comes from the day the entry has in the archive,
        // 15/04/2024, so the save must check the old date as well as the new one.
        typeText(date, "02052024");
        e.saveButton()->click();
        EXPECT_TRUE(e.isVisible());
        EXPECT_EQ(user->notices.value(3), ClosingSchema::closedMessage(d(2024, 4, 30)));
        e.BAnnullaClick();
    });
    child<QPushButton>("BModifica")->click();
    EXPECT_EQ(firstRow(archive(), "SELECT DATA FROM TPNOTA WHERE ID = 4").value(0).toDate(),
              d(2024, 4, 15));

    // Closed by another program after the register was shown: the register goes by
    // the closing date as committed now.
    ClosedPeriod(*dm).setClosedUpTo(QDate());
    choose(*m_register, 4, 2024);
    selectEntry(4);
    // Reopening leaves the row with ID 1 in place, otherwise this UPDATE would match nothing and
    // the deletion below would not be refused.
    exec(archive(), "UPDATE TCHIUSURA SET DATA = '2024-04-30' WHERE ID = 1");
    child<QPushButton>("BElimina")->click();
    EXPECT_EQ(user->notices.value(4), ClosingSchema::closedMessage(d(2024, 4, 30)));
    EXPECT_EQ(entries(), 4);
}

TEST_F(ClosedPeriodWindowsTest, CtrlHShowsTheHistoryOfTheSelectedEntry)
{
    // Plain SQL is enough to make history, because the archive itself records the change and not
    // the editor.
    exec(archive(), "UPDATE TPNOTA SET DESCRIZIONE = 'Affitto aprile 2024', CASSADARE = 550 "
                    "WHERE ID = 4");
    openRegister(4, 2024);
    selectEntry(4);
    throughWindow(
        "Storico",
        [&] {
            // The shortcut is sent to the grid, so the grid takes the focus first.
            QTableView *grid = child<QTableView>("registerGrid");
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_H, Qt::ControlModifier);
        },
        [&](QWidget &w) {
            const auto &model = static_cast<EntryHistoryDialog &>(w).model();
            // One row for the UPDATE; the insertion in SetUp() is not listed.
            ASSERT_EQ(model.rowCount(), 1);
            auto text = [&](int column) {
                return model.data(model.index(0, column), Qt::DisplayRole).toString();
            };
            EXPECT_EQ(text(HistoryModel::ColAzione), "Modificato");
            // The row holds the entry as it was before the change: the old description, and 500
            // rather than the 550 it has now.
            EXPECT_EQ(text(HistoryModel::ColOperazione), "Affitto aprile");
            EXPECT_EQ(text(HistoryModel::ColUsciteCassa), "€ 500,00");
            EXPECT_EQ(text(HistoryModel::ColData), "15/04/2024");
            ::child<QPushButton>(w, "BChiudi")->click();
        });
}

// A break in the history stays on view through a wrong password and goes, in the same window, with
// the right one.
TEST_F(ClosedPeriodWindowsTest, TheHistoryShowsAnAlterationUntilAcknowledgedWithThePassword)
{
    const QString password = dm->settings().initialPassword();
    // Each call makes a temporary HistorySeal, so what unlock() achieves must outlive the object
    // for recordBreak() to build on it.
    ASSERT_TRUE(HistorySeal(*dm).unlock(password));
    // Only the record of a break is written; the trigger itself is not touched.
    HistorySeal(*dm).recordBreak({"il trigger TPNOTA_STORICO della tabella TPNOTA è stato "
                                  "disattivato"});
    openRegister(4, 2024);
    selectEntry(4);
    const auto open = [&] {
        QTableView *grid = child<QTableView>("registerGrid");
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_H, Qt::ControlModifier);
    };
    throughWindow("Storico", open, [&](QWidget &w) {
        auto *shown = ::child<QLabel>(w, "historyBreak");
        EXPECT_TRUE(shown->isVisible());
        // The recorded reason is set between a fixed opening and a full stop.
        EXPECT_EQ(shown->text(), "Lo storico dell'archivio è stato alterato: il trigger "
                                 "TPNOTA_STORICO della tabella TPNOTA è stato disattivato.");
        typeText(::child<QLineEdit>(w, "passwordBox"), "sbagliata");
        ::child<QPushButton>(w, "BRiconosci")->click();
        EXPECT_EQ(user->notices.value(0),
                  "Password errata: l'alterazione dello storico resta indicata.");
        EXPECT_TRUE(shown->isVisible());
        typeText(::child<QLineEdit>(w, "passwordBox"), password);
        ::child<QPushButton>(w, "BRiconosci")->click();
        EXPECT_FALSE(shown->isVisible());
        ::child<QPushButton>(w, "BChiudi")->click();
    });
    // Clears what the seal keeps outside its objects, which would otherwise pass to the next test
    // in this process.
    HistorySeal::forget();
}

TEST_F(ClosedPeriodWindowsTest, ADeletedEntryIsRestoredWithItsIdAndTheBalancesAgree)
{
    TFElencoPNota *r = openRegister(3, 2024);
    // A copy, so it still holds the March balances after the entry is deleted and the register is
    // destroyed.
    const RegisterBalances before = r->balances();
    selectEntry(3);
    user->confirmAnswers.enqueue(true);
    child<QPushButton>("BElimina")->click();
    ASSERT_EQ(entries(), 3);

    throughWindow(
        "Movimenti eliminati", [&] { child<QPushButton>("BEliminati")->click(); },
        [&](QWidget &w) {
            auto &dialog = static_cast<DeletedEntriesDialog &>(w);
            // The window takes its period from the register, which shows March, and counts the
            // deleted entries in it.
            EXPECT_EQ(::child<QLabel>(w, "deletedTitle")->text(),
                      "Movimenti eliminati dal 01/03/2024 al 31/03/2024: 1");
            ASSERT_EQ(dialog.model().rowCount(), 1);
            EXPECT_EQ(dialog.model().rows()[0].entryId, 3);
            ::child<QPushButton>(w, "BRipristina")->click();
            // The restored entry leaves the list at once, and with no row left there is nothing
            // for BRipristina to act on.
            EXPECT_EQ(dialog.model().rowCount(), 0);
            EXPECT_FALSE(::child<QPushButton>(w, "BRipristina")->isEnabled());
            ::child<QPushButton>(w, "BChiudi")->click();
        });
    EXPECT_EQ(firstRow(archive(), "SELECT DESCRIZIONE, CASSAAVERE FROM TPNOTA WHERE ID = 3"),
              QVariantList({"Incasso marzo", 250.0}));
    // The register shows it again, with the balances a fresh register computes.
    QStringList ids;
    for (const VTTotali::Row &row : r->rowSet().rows())
        ids << QString::number(row.Id);
    // The register already open has the entry back in its place, without being opened again.
    EXPECT_EQ(ids, QStringList({"2", "3"}));
    EXPECT_EQ(r->balances().closing.cash, before.closing.cash);
    // Destroyed before the next one opens, so the balances below are computed afresh from the
    // archive.
    m_register.reset();
    TFElencoPNota *fresh = openRegister(4, 2024);
    // What April opens with must be what March closed with, 1000 - 500 + 250 = 750; without the
    // restored entry it would be 500.
    EXPECT_EQ(fresh->balances().opening.values.cash, before.closing.cash);

    // Restoring needs the period open.
    selectEntry(4);
    // Entry 4 is deleted while April is still open and the period is closed afterwards, so only
    // the restoring meets the closed period.
    user->confirmAnswers.enqueue(true);
    child<QPushButton>("BElimina")->click();
    ClosedPeriod(*dm).setClosedUpTo(d(2024, 4, 30));
    throughWindow(
        "Movimenti eliminati", [&] { child<QPushButton>("BEliminati")->click(); },
        [&](QWidget &w) {
            ::child<QPushButton>(w, "BRipristina")->click();
            EXPECT_EQ(user->notices.value(0), ClosingSchema::closedMessage(d(2024, 4, 30)));
            ::child<QPushButton>(w, "BChiudi")->click();
        });
    // Entries 1, 2 and 3: the refused restore put nothing back.
    EXPECT_EQ(entries(), 3);
}
