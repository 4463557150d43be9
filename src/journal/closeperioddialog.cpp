/*
 * Turns the date in the box into a closing, a reopening or no change. BSalvaClick checks the date,
 * reads the archive's closing date again and compares the two: a later day closes after a
 * confirmation, an earlier one goes to reopen(), an equal one rejects the dialog. BRiapriClick
 * uses the same reopen() with an invalid date. m_current is the closing date last read; reopen()
 * builds its messages from it, so both callers read it again first.
 */
#include "journal/closeperioddialog.h"

#include "journal/passwordtries.h"

#include "formats/formats.h"
#include "journalcore/closedperiod.h"
#include "store/tdm.h"
#include "widgets/datebox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

ClosePeriodDialog::ClosePeriodDialog(QWidget *parent)
    : FixedDialog(parent), m_today(QDate::currentDate())
{
    setWindowTitle(QStringLiteral("Chiusura periodo"));
    auto *outer = new QVBoxLayout(this);
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("closingState"));
    outer->addWidget(m_state);

    auto *grid = new QGridLayout;
    auto *dateLabel = new QLabel(QStringLiteral("Periodo chiuso fino al :"), this);
    m_dateBox = new DateBox(this);
    m_dateBox->setObjectName(QStringLiteral("closingDateBox"));
    dateLabel->setBuddy(m_dateBox);
    grid->addWidget(dateLabel, 0, 0, Qt::AlignRight);
    grid->addWidget(m_dateBox, 0, 1);
    auto *passwordLabel = new QLabel(QStringLiteral("Password per riaprire :"), this);
    m_passwordBox = new QLineEdit(this);
    m_passwordBox->setObjectName(QStringLiteral("passwordBox"));
    m_passwordBox->setEchoMode(QLineEdit::Password);
    passwordLabel->setBuddy(m_passwordBox);
    grid->addWidget(passwordLabel, 1, 0, Qt::AlignRight);
    grid->addWidget(m_passwordBox, 1, 1);
    // At the first closing only: a password of its own for reopening, for instance the
    // accountant's, so that the archive's password no longer reopens.
    m_newPasswordLabel =
        new QLabel(QStringLiteral("Nuova password di riapertura (facoltativa) :"), this);
    m_newPasswordBox = new QLineEdit(this);
    m_newPasswordBox->setObjectName(QStringLiteral("reopeningPasswordBox"));
    m_newPasswordBox->setEchoMode(QLineEdit::Password);
    m_newPasswordLabel->setBuddy(m_newPasswordBox);
    grid->addWidget(m_newPasswordLabel, 2, 0, Qt::AlignRight);
    grid->addWidget(m_newPasswordBox, 2, 1);
    outer->addLayout(grid);

    auto *closingsLabel = new QLabel(QStringLiteral("Storico chiusure"), this);
    outer->addWidget(closingsLabel);
    m_closings = new QTableWidget(0, 6, this);
    m_closings->setObjectName(QStringLiteral("closingsGrid"));
    m_closings->setHorizontalHeaderLabels(
        {QStringLiteral("Momento"), QStringLiteral("Azione"), QStringLiteral("Chiuso fino al"),
         QStringLiteral("Prima"), QStringLiteral("Utente"), QStringLiteral("Postazione")});
    m_closings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_closings->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_closings->verticalHeader()->hide();
    m_closings->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_closings->setMinimumSize(640, 140);
    closingsLabel->setBuddy(m_closings);
    outer->addWidget(m_closings);

    auto *buttons = new QHBoxLayout;
    m_BRiapri = new QPushButton(QStringLiteral("Riapri &tutto"), this);
    m_BRiapri->setObjectName(QStringLiteral("BRiapri"));
    m_BAnnulla = new QPushButton(QStringLiteral("&Annulla"), this);
    m_BAnnulla->setObjectName(QStringLiteral("BAnnulla"));
    m_BSalva = new QPushButton(QStringLiteral("&Salva (F10)"), this);
    m_BSalva->setObjectName(QStringLiteral("BSalva"));
    // Push buttons in a QDialog are auto-default, so without this Enter in one of the boxes could
    // click a button.
    for (QPushButton *b : {m_BRiapri, m_BAnnulla, m_BSalva})
        b->setAutoDefault(false);
    buttons->addWidget(m_BRiapri);
    buttons->addStretch();
    buttons->addWidget(m_BAnnulla);
    buttons->addWidget(m_BSalva);
    outer->addLayout(buttons);
    // Ties the dialog's size to its layout, so it follows when showCurrent() shows or hides the
    // row of the new password.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_BSalva, &QPushButton::clicked, this, &ClosePeriodDialog::BSalvaClick);
    connect(m_BRiapri, &QPushButton::clicked, this, &ClosePeriodDialog::BRiapriClick);
    connect(m_BAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    // Has to exist before showCurrent() below, which asks it whether a wait is running.
    m_tries = new PasswordTries({m_passwordBox, m_BRiapri}, this);
    // The end of a wait must not enable "Riapri tutto" when nothing is closed, so the button
    // follows m_current.
    connect(m_tries, &PasswordTries::ready, this,
            [this] { m_BRiapri->setEnabled(m_current.isValid()); });
    showCurrent();
    m_dateBox->setFocus();
}

void ClosePeriodDialog::showCurrent()
{
    m_current = ClosedPeriod(*DM).closedUpTo();
    m_state->setText(
        m_current.isValid()
            ? QStringLiteral("Periodo chiuso fino al %1.").arg(Formats::date(m_current))
            : QStringLiteral("Nessun periodo chiuso."));
    // Replaces whatever was typed with the archive's date; an invalid one stands for nothing
    // closed.
    m_dateBox->setDate(m_current);
    m_BRiapri->setEnabled(m_current.isValid() && !m_tries->waiting());
    // True only for an archive that was never closed. After a closing and a "Riapri tutto" the
    // date is invalid again, but closings() holds records, so the new password's row stays hidden.
    const bool first = !m_current.isValid() && ClosedPeriod(*DM).closings().isEmpty() &&
                       !ClosedPeriod(*DM).hasReopeningPassword();
    m_newPasswordLabel->setVisible(first);
    m_newPasswordBox->setVisible(first);
    showClosings();
}

void ClosePeriodDialog::showClosings()
{
    const QVector<ClosingRecord> list = ClosedPeriod(*DM).closings();
    m_closings->setRowCount(int(list.size()));
    for (int r = 0; r < list.size(); ++r) {
        const ClosingRecord &c = list[r];
        // Same order as the six header captions set in the constructor. An action other than
        // CHIUSO reads as a reopening. A first closing up to 31/03 gives "Chiusura", that date and
        // an empty "Prima"; a reopening of everything has no date and gives "(nessuna)".
        const QStringList cells = {
            Formats::date(c.moment.date()) + QLatin1Char(' ') +
                c.moment.time().toString(QStringLiteral("HH:mm:ss")),
            c.action == QLatin1String("CHIUSO") ? QStringLiteral("Chiusura")
                                                : QStringLiteral("Riapertura"),
            c.date.isValid() ? Formats::date(c.date) : QStringLiteral("(nessuna)"),
            c.previous.isValid() ? Formats::date(c.previous) : QString(),
            c.user,
            c.machine};
        // The table owns its items, and setItem deletes the one it replaces, so filling the grid
        // again leaks nothing.
        for (int col = 0; col < cells.size(); ++col)
            m_closings->setItem(r, col, new QTableWidgetItem(cells[col]));
    }
}

void ClosePeriodDialog::keyPressEvent(QKeyEvent *event)
{
    // Reached when the focused box leaves the key unused; F10 with Shift, Ctrl or Alt goes on to
    // the base class.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::NoModifier) {
        BSalvaClick();
        return;
    }
    FixedDialog::keyPressEvent(event);
}

void ClosePeriodDialog::BSalvaClick()
{
    const ClosedPeriod period(*DM);
    const QDate day = m_dateBox->date();
    // An invalid date can mean an empty box or unreadable text. Without slashes and blanks an
    // empty mask such as "  /  /  " leaves nothing and goes on as "no date", while "31/02/2024"
    // leaves 31022024 and is refused.
    if (!day.isValid() && !m_dateBox->text().remove(QLatin1Char('/')).trimmed().isEmpty()) {
        DM->Notifica(
            QStringLiteral("Attenzione, la data \"%1\" non è valida!").arg(m_dateBox->text()));
        m_dateBox->setFocus();
        return;
    }
    if (const QString problem = period.problemWith(day, m_today); !problem.isEmpty()) {
        DM->Notifica(problem);
        m_dateBox->setFocus();
        return;
    }
    m_current = period.closedUpTo(); // another program may have moved it meanwhile
    // Two null dates are equal too, so an empty box with nothing closed also ends here, provided
    // problemWith() let it through.
    if (day == m_current) {
        reject(); // nothing changes
        return;
    }
    // Closed up to 31/03 with 28/02 typed means reopening March. A null QDate sorts before every
    // valid one, so an emptied box that passed the checks comes here as well and reopens
    // everything.
    if (m_current.isValid() && day < m_current) {
        reopen(day);
        return;
    }
    const QString reopening = m_newPasswordBox->isVisible() ? m_newPasswordBox->text() : QString();
    // Empty is allowed, as this password is optional; "abc" is refused and "abcd" passes.
    if (!reopening.isEmpty() && reopening.size() < 4) {
        DM->Notifica(QStringLiteral("La password di riapertura deve contenere almeno 4 "
                                    "caratteri!"));
        m_newPasswordBox->setFocus();
        return;
    }
    if (!DM->Conferma(QStringLiteral("Chiudere il periodo fino al %1? I movimenti datati fino a "
                                     "quel giorno non potranno più essere aggiunti, modificati "
                                     "né eliminati.")
                          .arg(Formats::date(day)) +
                      (reopening.isEmpty()
                           ? QString()
                           : QStringLiteral(" Per riaprirlo servirà la password di riapertura "
                                            "appena digitata."))))
        return;
    // The password goes in before the date: if storing it throws, the period has not been closed
    // yet.
    if (!reopening.isEmpty())
        ClosedPeriod(*DM).setReopeningPassword(reopening);
    ClosedPeriod(*DM).setClosedUpTo(day);
    accept();
}

void ClosePeriodDialog::BRiapriClick()
{
    m_current = ClosedPeriod(*DM).closedUpTo();
    // The period may have been reopened elsewhere while the dialog was open; showCurrent() then
    // brings the texts and the button up to date.
    if (!m_current.isValid()) {
        showCurrent();
        return;
    }
    reopen(QDate());
}

void ClosePeriodDialog::reopen(const QDate &day)
{
    const ClosedPeriod period(*DM);
    const QString reopening = ClosedPeriod::reopeningText(m_current, day);
    // Only chooses which password the message asks for; passwordAccepted() decides what is valid.
    const bool own = period.hasReopeningPassword();
    // BSalva is not among the widgets given to PasswordTries, and F10 calls its handler directly,
    // so a save can get here during a wait.
    if (m_tries->waiting())
        return; // the wait after wrong tries is not over
    if (m_passwordBox->text().isEmpty()) {
        DM->Notifica(reopening + (own ? QStringLiteral(" Per riaprirlo digitare la password di "
                                                       "riapertura.")
                                      : QStringLiteral(" Per riaprirlo digitare la password "
                                                       "dell'archivio.")));
        m_passwordBox->setFocus();
        return;
    }
    if (!period.passwordAccepted(m_passwordBox->text())) {
        m_passwordBox->clear();
        // Called before the message is built, because it returns the text about the wait that ends
        // the message.
        const QString wait = m_tries->wrong();
        const QString text = QStringLiteral("Password errata: il periodo resta chiuso fino al %1.")
                                 .arg(Formats::date(m_current)) +
                             wait;
        DM->Notifica(text);
        m_passwordBox->setFocus();
        return;
    }
    // Comes before the question, so a right password counts even if the answer is no; the box
    // keeps its text and the user can try again without retyping it.
    m_tries->right();
    if (!DM->Conferma(reopening + QStringLiteral(" Confermare?")))
        return;
    ClosedPeriod(*DM).setClosedUpTo(day);
    accept();
}
