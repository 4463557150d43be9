/*
 * Builds the window that lists the recorded states of one entry and, while an alteration of the
 * history waits, shows a warning with a password box above them. The rows are read once, in the
 * constructor. The warning is read by showBreak, which runs at the end of the constructor and
 * again after a successful acknowledgement. BRiconosciClick takes the typed password to
 * HistorySeal and tells PasswordTries how it went.
 */
#include "journal/entryhistorydialog.h"

#include "journal/historymodel.h"
#include "journal/passwordtries.h"
#include "journalcore/entryhistory.h"
#include "store/historyseal.h"
#include "store/tdm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

EntryHistoryDialog::EntryHistoryDialog(qint64 entryId, QWidget *parent)
    : FixedDialog(parent), m_model(new HistoryModel(this))
{
    setWindowTitle(QStringLiteral("Storico"));
    // The rows must be in the model before the title is written, because the title's wording
    // depends on whether there are any.
    m_model->setRows(EntryHistory(*DM).ofEntry(entryId));
    auto *outer = new QVBoxLayout(this);
    auto *title = new QLabel(this);
    title->setObjectName(QStringLiteral("historyTitle"));
    title->setText(m_model->rowCount() == 0
                       ? QStringLiteral("Il movimento %1 non è mai stato modificato né "
                                        "eliminato.")
                             .arg(entryId)
                       : QStringLiteral("Storico del movimento %1: i valori prima di ogni "
                                        "modifica o eliminazione.")
                             .arg(entryId));
    outer->addWidget(title);
    m_break = new QLabel(this);
    m_break->setObjectName(QStringLiteral("historyBreak"));
    m_break->setWordWrap(true);
    m_break->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    outer->addWidget(m_break);
    auto *acknowledge = new QHBoxLayout;
    auto *passwordLabel =
        new QLabel(QStringLiteral("Password dell'archivio per riconoscerla :"), this);
    m_passwordBox = new QLineEdit(this);
    m_passwordBox->setObjectName(QStringLiteral("passwordBox"));
    m_passwordBox->setEchoMode(QLineEdit::Password);
    passwordLabel->setBuddy(m_passwordBox);
    m_BRiconosci = new QPushButton(QStringLiteral("R&iconosci alterazione"), this);
    m_BRiconosci->setObjectName(QStringLiteral("BRiconosci"));
    // Qt makes a dialog's push buttons auto-default, so Enter in the password box could press one;
    // this is turned off here and on Chiudi.
    m_BRiconosci->setAutoDefault(false);
    connect(m_BRiconosci, &QPushButton::clicked, this, &EntryHistoryDialog::BRiconosciClick);
    m_tries = new PasswordTries({m_passwordBox, m_BRiconosci}, this);
    acknowledge->addWidget(passwordLabel);
    acknowledge->addWidget(m_passwordBox);
    acknowledge->addWidget(m_BRiconosci);
    acknowledge->addStretch();
    // The mark is how showBreak finds these three again; the label has no member of its own.
    for (QWidget *w : std::initializer_list<QWidget *>{passwordLabel, m_passwordBox, m_BRiconosci})
        w->setProperty("breakPart", true);
    outer->addLayout(acknowledge);
    m_grid = newHistoryGrid(m_model, QStringLiteral("historyGrid"), this);
    outer->addWidget(m_grid);
    auto *buttons = new QHBoxLayout;
    auto *close = new QPushButton(QStringLiteral("&Chiudi"), this);
    close->setObjectName(QStringLiteral("BChiudi"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(close);
    outer->addLayout(buttons);
    // Comes after the widgets are built and marked, because showBreak searches the dialog's
    // children for them.
    showBreak();
    m_grid->setFocus();
}

void EntryHistoryDialog::showBreak()
{
    const QString pending = HistorySeal(*DM).pendingBreak();
    m_break->setText(pending);
    // A widget without the property yields an invalid value, which reads as false, so the title,
    // the grid and Chiudi keep their visibility.
    for (QWidget *w : findChildren<QWidget *>())
        if (w == m_break || w->property("breakPart").toBool())
            w->setVisible(!pending.isEmpty());
}

void EntryHistoryDialog::BRiconosciClick()
{
    // While the tries are waiting the click does nothing: the password is not checked and stays in
    // the box.
    if (m_tries->waiting())
        return;
    if (!HistorySeal(*DM).acknowledge(m_passwordBox->text())) {
        m_passwordBox->clear();
        DM->Notifica(QStringLiteral("Password errata: l'alterazione dello storico resta "
                                    "indicata.") +
                     m_tries->wrong());
        m_passwordBox->setFocus();
        return;
    }
    m_tries->right();
    m_passwordBox->clear();
    DM->Notifica(QStringLiteral("L'alterazione è stata riconosciuta e annotata nello storico; "
                                "da ora lo storico è sigillato com'è adesso."));
    // Asks the seal again instead of just hiding the warning, so a break still pending stays on
    // show.
    showBreak();
}
