/*
 * Changes the closing date in a way chosen by comparing the typed day with the archive's: the same
 * day ends the dialog as a cancel, a later one asks for a confirmation, an earlier one goes
 * through reopen() and its password. "Riapri tutto" enters the same reopen() with an invalid day.
 * m_current holds the date last read from the archive and is read again before the choice is made,
 * so comparison and messages use a fresh value. accept() comes only after setClosedUpTo().
 */
#include "journal/closeperioddialog.h"

#include "formats/formats.h"
#include "journalcore/closedperiod.h"
#include "store/tdm.h"
#include "widgets/datebox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
    outer->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    m_BRiapri = new QPushButton(QStringLiteral("Riapri &tutto"), this);
    m_BRiapri->setObjectName(QStringLiteral("BRiapri"));
    m_BAnnulla = new QPushButton(QStringLiteral("&Annulla"), this);
    m_BAnnulla->setObjectName(QStringLiteral("BAnnulla"));
    m_BSalva = new QPushButton(QStringLiteral("&Salva (F10)"), this);
    m_BSalva->setObjectName(QStringLiteral("BSalva"));
    for (QPushButton *b : {m_BRiapri, m_BAnnulla, m_BSalva})
        b->setAutoDefault(false);
    buttons->addWidget(m_BRiapri);
    buttons->addStretch();
    buttons->addWidget(m_BAnnulla);
    buttons->addWidget(m_BSalva);
    outer->addLayout(buttons);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_BSalva, &QPushButton::clicked, this, &ClosePeriodDialog::BSalvaClick);
    connect(m_BRiapri, &QPushButton::clicked, this, &ClosePeriodDialog::BRiapriClick);
    connect(m_BAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    // Comes after the widgets are made: it fills the state line and the date box and sets the
    // state of m_BRiapri.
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
    m_dateBox->setDate(m_current);
    m_BRiapri->setEnabled(m_current.isValid());
}

void ClosePeriodDialog::keyPressEvent(QKeyEvent *event)
{
    // Only the bare key saves; F10 with a modifier goes to the base class.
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
    // Slashes and blanks are dropped to tell an empty box from a wrong date: "  /  /" leaves
    // nothing and goes on as an invalid day, while "31/02/2024" leaves "31022024" and is refused.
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
    // Two invalid dates are equal as well, so an empty box with nothing closed ends here.
    if (day == m_current) {
        reject(); // nothing changes
        return;
    }
    // With the period closed up to 31 March, 28 February goes to reopen() and 30 April to the
    // confirmation below. An invalid QDate sorts before the valid ones, so an empty box that
    // passed problemWith() means reopening everything.
    if (m_current.isValid() && day < m_current) {
        reopen(day);
        return;
    }
    if (!DM->Conferma(QStringLiteral("Chiudere il periodo fino al %1? I movimenti datati fino a "
                                     "quel giorno non potranno più essere aggiunti, modificati "
                                     "né eliminati.")
                          .arg(Formats::date(day))))
        return;
    ClosedPeriod(*DM).setClosedUpTo(day);
    accept();
}

void ClosePeriodDialog::BRiapriClick()
{
    // The button's state may be out of date. If nothing is closed any more, the dialog only shows
    // that and stays open.
    m_current = ClosedPeriod(*DM).closedUpTo();
    if (!m_current.isValid()) {
        showCurrent();
        return;
    }
    reopen(QDate());
}

// Expects m_current freshly read by the caller, as the messages quote it. The password is checked
// before the confirmation is asked, and each early return leaves the dialog open with nothing
// written.
void ClosePeriodDialog::reopen(const QDate &day)
{
    const ClosedPeriod period(*DM);
    const QString reopening = ClosedPeriod::reopeningText(m_current, day);
    if (m_passwordBox->text().isEmpty()) {
        DM->Notifica(reopening + QStringLiteral(" Per riaprirlo digitare la password "
                                                "dell'archivio."));
        m_passwordBox->setFocus();
        return;
    }
    if (!period.passwordAccepted(m_passwordBox->text())) {
        m_passwordBox->clear();
        DM->Notifica(QStringLiteral("Password errata: il periodo resta chiuso fino al %1.")
                         .arg(Formats::date(m_current)));
        m_passwordBox->setFocus();
        return;
    }
    // Declining leaves the password in its box, so a second try need not type it again.
    if (!DM->Conferma(reopening + QStringLiteral(" Confermare?")))
        return;
    ClosedPeriod(*DM).setClosedUpTo(day);
    accept();
}
