/*
 * Runs the dialog that reconciles a bank's journal entries with a statement. Choosing a bank fills
 * the day and balance boxes from a proposal, and reload() then loads m_reconciliation from those
 * boxes and refreshes the grid, the balances and the two lists of differences. The grid model
 * works on the same m_reconciliation, so a tick only needs the balances written again. The buttons
 * conclude, undo, print, open an entry or add a movement; those that write set m_changed once the
 * write has succeeded, and the window is then brought up to date. A DbError is told to the user
 * and leaves the window open.
 */
#include "journal/tfriconciliazione.h"

#include "formats/formats.h"
#include "journal/reconciliationreport.h"
#include "journal/reconciliationrowsmodel.h"
#include "journal/tfpnota.h"
#include "journalcore/journalstore.h"
#include "journalcore/reconciliationstore.h"
#include "store/dberror.h"
#include "store/tdm.h"
#include "store/userdialogs.h"
#include "widgets/datebox.h"
#include "widgets/screenfit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("Riconciliazione Banca");

QPushButton *button(const QString &caption, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default, so Return in the date or balance box would also
    // click one of them. With this off, Return only finishes the edit.
    b->setAutoDefault(false);
    return b;
}

QLabel *value(const QString &name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// One list line for a statement movement. The three texts go into a single arg() call, which
// replaces the markers in one pass: a description that itself contains "%2" stays as it is.
// simplified() turns line breaks and runs of blanks into single spaces, so the item keeps to one
// line.
QString movementLine(const ImportedMovement &m)
{
    return QStringLiteral("%1  %2  %3")
        .arg(Formats::date(m.date), Formats::money(Money::fromCents(m.cents)), m.text.simplified());
}

// The counterpart of movementLine() for a journal entry. The amount comes from
// BankReconciliation::bankAmount(), as an entry has no single amount field to show here.
QString entryLine(const JournalEntry &e)
{
    return QStringLiteral("%1  %2  %3")
        .arg(Formats::date(e.date), Formats::money(BankReconciliation::bankAmount(e)),
             e.operation.simplified());
}

} // namespace

// m_reconciliation is declared before m_model in the class and so is constructed first, which the
// model needs because it is handed that object. Keep the two members in this order.
TFRiconciliazione::TFRiconciliazione(const QString &bank, QWidget *parent)
    : QDialog(parent), m_reconciliation(*DM),
      m_model(new ReconciliationRowsModel(m_reconciliation, this))
{
    setObjectName(QStringLiteral("TFRiconciliazione"));
    setWindowTitle(kTitle);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(820, 560);
    fitToScreen(this, {1000, 680});

    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *bankLabel = new QLabel(QStringLiteral("&Banca :"), this);
    m_CBBanca = new QComboBox(this);
    m_CBBanca->setObjectName(QStringLiteral("CBBanca"));
    m_CBBanca->setMinimumContentsLength(20);
    m_CBBanca->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The box is filled and the bank selected before currentIndexChanged is connected, so neither
    // step loads anything. The one initial load is the onBankChanged() call at the end of the
    // constructor.
    m_CBBanca->addItems(DM->bankNames());
    if (const int i = m_CBBanca->findText(bank); i >= 0)
        m_CBBanca->setCurrentIndex(i);
    bankLabel->setBuddy(m_CBBanca);
    auto *dateLabel = new QLabel(QStringLiteral("&Data estratto conto :"), this);
    m_DBData = new DateBox(this);
    m_DBData->setObjectName(QStringLiteral("DBData"));
    dateLabel->setBuddy(m_DBData);
    auto *balanceLabel = new QLabel(QStringLiteral("Saldo &finale :"), this);
    m_ESaldo = new QLineEdit(this);
    m_ESaldo->setObjectName(QStringLiteral("ESaldo"));
    m_ESaldo->setAlignment(Qt::AlignRight);
    m_ESaldo->setMaxLength(24);
    balanceLabel->setBuddy(m_ESaldo);
    top->addWidget(bankLabel);
    top->addWidget(m_CBBanca);
    top->addSpacing(12);
    top->addWidget(dateLabel);
    top->addWidget(m_DBData);
    top->addSpacing(12);
    top->addWidget(balanceLabel);
    top->addWidget(m_ESaldo);
    top->addStretch(1);
    outer->addLayout(top);
    m_source = new QLabel(this);
    m_source->setObjectName(QStringLiteral("source"));
    m_source->setWordWrap(true);
    outer->addWidget(m_source);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("reconciliationGrid"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView *h = m_grid->horizontalHeader();
    h->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the call above, which sets the mode of all sections and would override this one,
    // and also setModel(), since a single section can only be set once it exists.
    h->setSectionResizeMode(ReconciliationRowsModel::ColOperazione, QHeaderView::Stretch);
    outer->addWidget(m_grid, 1);

    // The two builders create the labels, lists and the buttons m_BApri and m_BAggiungi, so they
    // have to run before the connections below and before the first load writes to them.
    outer->addLayout(buildBalances());
    outer->addLayout(buildDifferences());

    auto *buttons = new QHBoxLayout;
    m_BConcludi = button(QStringLiteral("&Concludi"), QStringLiteral("BConcludi"), this);
    m_BAnnulla =
        button(QStringLiteral("Annulla &ultima riconciliazione"), QStringLiteral("BAnnulla"), this);
    m_BStampa = button(QStringLiteral("&Stampa"), QStringLiteral("BStampa"), this);
    m_BChiudi = button(QStringLiteral("C&hiudi"), QStringLiteral("BChiudi"), this);
    buttons->addWidget(m_BConcludi);
    buttons->addWidget(m_BAnnulla);
    buttons->addStretch(1);
    buttons->addWidget(m_BStampa);
    buttons->addWidget(m_BChiudi);
    outer->addLayout(buttons);

    connect(m_CBBanca, &QComboBox::currentIndexChanged, this, &TFRiconciliazione::onBankChanged);
    // editingFinished also comes when the box merely loses the focus. Comparing with the loaded
    // date keeps the bank from being read again when nothing was changed.
    connect(m_DBData, &QLineEdit::editingFinished, this, [this] {
        if (m_DBData->date() != m_reconciliation.date())
            reload();
    });
    // An amount that cannot be read is told to the user and nothing is loaded, so the balances go
    // on showing the last loaded figure. A readable one reloads only when it differs from the
    // loaded balance.
    connect(m_ESaldo, &QLineEdit::editingFinished, this, [this] {
        QDate day;
        Money balance;
        if (readBoxes(&day, &balance, true) && balance != m_reconciliation.statementBalance())
            reload();
    });
    connect(m_model, &ReconciliationRowsModel::ticksChanged, this,
            &TFRiconciliazione::showBalances);
    connect(m_BConcludi, &QPushButton::clicked, this, &TFRiconciliazione::BConcludiClick);
    connect(m_BAnnulla, &QPushButton::clicked, this, &TFRiconciliazione::BAnnullaClick);
    connect(m_BStampa, &QPushButton::clicked, this, &TFRiconciliazione::BStampaClick);
    connect(m_BApri, &QPushButton::clicked, this, &TFRiconciliazione::BApriClick);
    connect(m_BAggiungi, &QPushButton::clicked, this, &TFRiconciliazione::BAggiungiClick);
    // Closing always ends with the Rejected result, even after something was written. A caller has
    // to ask changedJournal() to know whether to refresh.
    connect(m_BChiudi, &QPushButton::clicked, this, &QDialog::reject);
    // The slots take no item and work on the list's current one; a double click makes the clicked
    // item current first. The same slots therefore serve the buttons and both lists.
    connect(m_notInStatement, &QListWidget::itemDoubleClicked, this,
            &TFRiconciliazione::BApriClick);
    connect(m_notInJournal, &QListWidget::itemDoubleClicked, this,
            &TFRiconciliazione::BAggiungiClick);
    onBankChanged();
}

QGridLayout *TFRiconciliazione::buildBalances()
{
    // The balances: what was reconciled before, the ticks, and against the statement.
    auto *sums = new QGridLayout;
    m_previous = value(QStringLiteral("previous"), this);
    m_ticked = value(QStringLiteral("ticked"), this);
    m_reconciled = value(QStringLiteral("reconciled"), this);
    m_statement = value(QStringLiteral("statement"), this);
    m_difference = value(QStringLiteral("difference"), this);
    QFont bold = m_difference->font();
    bold.setBold(true);
    m_difference->setFont(bold);
    m_reconciled->setFont(bold);
    const auto caption = [this](const QString &text) {
        auto *l = new QLabel(text, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    sums->addWidget(caption(QStringLiteral("Riconciliato in precedenza :")), 0, 0);
    sums->addWidget(m_previous, 0, 1);
    sums->addWidget(caption(QStringLiteral("Movimenti spuntati :")), 1, 0);
    sums->addWidget(m_ticked, 1, 1);
    sums->addWidget(caption(QStringLiteral("Saldo riconciliato :")), 2, 0);
    sums->addWidget(m_reconciled, 2, 1);
    sums->addWidget(caption(QStringLiteral("Saldo estratto conto :")), 0, 2);
    sums->addWidget(m_statement, 0, 3);
    sums->addWidget(caption(QStringLiteral("Differenza :")), 1, 2);
    sums->addWidget(m_difference, 1, 3);
    // The empty fifth column takes the spare width, which keeps the captions next to their
    // amounts. The minimum widths below stop the columns from shifting with every tick as the
    // amounts change length.
    sums->setColumnStretch(4, 1);
    sums->setColumnMinimumWidth(1, 130);
    sums->setColumnMinimumWidth(3, 130);
    return sums;
}

QHBoxLayout *TFRiconciliazione::buildDifferences()
{
    // What explains a difference, both ways.
    auto *both = new QHBoxLayout;
    auto *left = new QGroupBox(QStringLiteral("In Prima Nota, non nell'estratto conto"), this);
    auto *leftLayout = new QVBoxLayout(left);
    m_notInStatement = new QListWidget(left);
    m_notInStatement->setObjectName(QStringLiteral("notInStatement"));
    m_BApri = button(QStringLiteral("&Apri movimento"), QStringLiteral("BApri"), left);
    leftLayout->addWidget(m_notInStatement);
    leftLayout->addWidget(m_BApri, 0, Qt::AlignRight);
    auto *right = new QGroupBox(QStringLiteral("Nell'estratto conto, non in Prima Nota"), this);
    auto *rightLayout = new QVBoxLayout(right);
    m_notInJournal = new QListWidget(right);
    m_notInJournal->setObjectName(QStringLiteral("notInJournal"));
    m_BAggiungi =
        button(QStringLiteral("A&ggiungi in Prima Nota"), QStringLiteral("BAggiungi"), right);
    rightLayout->addWidget(m_notInJournal);
    rightLayout->addWidget(m_BAggiungi, 0, Qt::AlignRight);
    // About five text lines at most, so extra window height goes to the grid, the item added with
    // stretch 1.
    const int listHeight = fontMetrics().height() * 5;
    m_notInStatement->setMaximumHeight(listHeight);
    m_notInJournal->setMaximumHeight(listHeight);
    both->addWidget(left);
    both->addWidget(right);
    return both;
}

TFRiconciliazione::~TFRiconciliazione() = default;

// Reads both boxes, but the result speaks only for the balance: the day may come back invalid and
// each caller has to check it. The euro sign is dropped and the text trimmed again, so "1.234,56
// €" becomes "1.234,56 " and then "1.234,56" before it is parsed. With `tell` a bad balance is
// reported and its box gets the focus; without it the failure is silent.
bool TFRiconciliazione::readBoxes(QDate *day, Money *balance, bool tell)
{
    *day = m_DBData->date();
    bool ok = false;
    *balance = Formats::parseMoney(m_ESaldo->text().trimmed().remove(QChar(0x20AC)).trimmed(), &ok);
    if (!ok && tell) {
        DM->Notifica(
            QStringLiteral("Attenzione, il saldo \"%1\" non è valido!").arg(m_ESaldo->text()));
        m_ESaldo->setFocus();
    }
    return ok;
}

// Replaces whatever the boxes held with the proposal for the chosen bank: today when it has no
// valid date, "0,00" when it has no balance.
void TFRiconciliazione::onBankChanged()
{
    const QString bank = m_CBBanca->currentText();
    const BankReconciliation::Proposal p = BankReconciliation::propose(*DM, bank);
    {
        // While this is set reload() returns at once, so a new date can't be loaded together with
        // the previous bank's balance. The inner block must end before the reload() below, or that
        // call would do nothing either.
        const QScopedValueRollback<bool> filling(m_filling, true);
        m_DBData->setDate(p.date.isValid() ? p.date : QDate::currentDate());
        m_ESaldo->setText(p.balance ? Formats::number(*p.balance) : QStringLiteral("0,00"));
    }
    reload();
}

// Order matters: m_reconciliation is loaded first, because the model, the balances and the lists
// are all refreshed from it.
void TFRiconciliazione::reload()
{
    if (m_filling)
        return;
    QDate day;
    Money balance;
    // The result is ignored on purpose of a silent refresh: no message appears here, and the
    // balance goes on as parseMoney() returned it. An invalid day is replaced by today for the
    // load only; the date box keeps its content.
    readBoxes(&day, &balance, false);
    if (!day.isValid())
        day = QDate::currentDate();
    m_reconciliation.load(m_CBBanca->currentText(), day, balance);
    m_model->reload();
    const std::optional<ImportedStatement> &s = m_reconciliation.statement();
    if (m_CBBanca->currentText().isEmpty())
        m_source->setText(QStringLiteral("Nessuna banca in archivio: aggiungerla dall'Elenco "
                                         "Banche."));
    else if (s)
        m_source->setText(QStringLiteral("Dall'estratto conto importato il %1 (file \"%2\")%3.")
                              .arg(Formats::date(s->when.date()), s->fileName,
                                   s->closing ? QString()
                                              : QStringLiteral(": il file non indica il saldo "
                                                               "finale, inserirlo")));
    else
        m_source->setText(QStringLiteral("Nessun estratto conto importato fino a questa data: "
                                         "inserire la data e il saldo finale dell'estratto "
                                         "conto e spuntare i movimenti che riporta."));
    // Undoing and printing both work on the bank's last concluded reconciliation, so without a
    // previous one there is nothing for either button to act on.
    m_BAnnulla->setEnabled(m_reconciliation.previous().has_value());
    m_BStampa->setEnabled(m_reconciliation.previous().has_value());
    showBalances();
    showDifferences();
}

QString TFRiconciliazione::differenceText() const
{
    return m_difference->text();
}

// Also runs on each ticksChanged of the model. It only writes labels from sums held by
// m_reconciliation and leaves the two difference lists as the last refresh built them.
void TFRiconciliazione::showBalances()
{
    m_previous->setText(Formats::money(m_reconciliation.openingBalance()));
    m_ticked->setText(Formats::money(m_reconciliation.tickedSum()));
    m_reconciled->setText(Formats::money(m_reconciliation.reconciledBalance()));
    m_statement->setText(Formats::money(m_reconciliation.statementBalance()));
    const Money d = m_reconciliation.difference();
    m_difference->setText(Formats::money(d));
    m_difference->setStyleSheet(d.isZero() ? QStringLiteral("QLabel { color: #006000; }")
                                           : QStringLiteral("QLabel { color: #c00000; }"));
}

// Rebuilds both lists from the loaded reconciliation. The items carry different keys: on the left
// the entry's ID, which can be looked up in the archive, on the right the position in
// statement()->movements. A position means something only for the statement loaded now, so the
// lists must be rebuilt whenever another one is loaded.
void TFRiconciliazione::showDifferences()
{
    m_notInStatement->clear();
    m_notInJournal->clear();
    for (const int i : m_reconciliation.entriesNotInStatement()) {
        auto *item = new QListWidgetItem(entryLine(m_reconciliation.row(i).entry));
        item->setData(Qt::UserRole, m_reconciliation.row(i).entry.id);
        m_notInStatement->addItem(item);
    }
    if (const std::optional<ImportedStatement> &s = m_reconciliation.statement()) {
        for (const int k : m_reconciliation.movementsNotInJournal()) {
            auto *item = new QListWidgetItem(movementLine(s->movements[k]));
            item->setData(Qt::UserRole, k);
            m_notInJournal->addItem(item);
        }
    }
    m_BApri->setEnabled(m_notInStatement->count() > 0);
    m_BAggiungi->setEnabled(m_notInJournal->count() > 0);
    // Selecting the first row gives the enabled button a current item to work on without a click
    // in the list.
    if (m_notInStatement->count() > 0)
        m_notInStatement->setCurrentRow(0);
    if (m_notInJournal->count() > 0)
        m_notInJournal->setCurrentRow(0);
}

void TFRiconciliazione::BConcludiClick()
{
    QDate day;
    Money balance;
    if (!readBoxes(&day, &balance, true))
        return;
    if (!day.isValid()) {
        DM->Notifica(QStringLiteral("Attenzione, non è stata specificata la data dell'estratto "
                                    "conto!"));
        m_DBData->setFocus();
        return;
    }
    if (day != m_reconciliation.date() || balance != m_reconciliation.statementBalance())
        reload(); // the boxes as typed, not as last read
    // Taken after the possible reload() above, so the question shows the difference for the values
    // typed. A zero difference concludes without asking; any other needs a yes.
    const Money d = m_reconciliation.difference();
    if (!d.isZero() && !DM->Conferma(QStringLiteral("La differenza tra l'estratto conto e il saldo "
                                                    "riconciliato è di %1: concludere comunque la "
                                                    "riconciliazione?")
                                         .arg(Formats::money(d))))
        return;
    try {
        const Reconciliation done = m_reconciliation.conclude();
        m_changed = true;
        // Counted before the reload() at the end, which loads the rows afresh. With five rows of
        // which three are ticked the message says 3.
        int marked = 0;
        for (int i = 0; i < m_reconciliation.size(); ++i)
            marked += m_reconciliation.row(i).ticked ? 1 : 0;
        DM->dialogs().message(kTitle,
                              QStringLiteral("Riconciliazione di %1 al %2 conclusa: %3 movimenti "
                                             "riconciliati.")
                                  .arg(done.bank, Formats::date(done.date))
                                  .arg(marked));
    } catch (const DbError &e) {
        DM->Notifica(e.message());
    }
    reload();
}

// Looks up the last reconciliation at the click instead of using the one loaded with the window,
// so the question shows the date and number of entries as stored now. The ID passed to undoLast()
// is that of the reconciliation the user has just confirmed.
void TFRiconciliazione::BAnnullaClick()
{
    const QString bank = m_CBBanca->currentText();
    const std::optional<Reconciliation> last = ReconciliationStore(*DM).last(bank);
    if (!last) {
        DM->Notifica(QStringLiteral("Nessuna riconciliazione da annullare per %1.").arg(bank));
        return;
    }
    const int entries = int(ReconciliationStore(*DM).entriesOf(last->id).size());
    if (!DM->Conferma(QStringLiteral("Annullare la riconciliazione di %1 con l'estratto conto del "
                                     "%2 (%3 movimenti)?")
                          .arg(bank, Formats::date(last->date))
                          .arg(entries)))
        return;
    try {
        ReconciliationStore(*DM).undoLast(bank, last->id);
        m_changed = true;
    } catch (const DbError &e) {
        DM->Notifica(e.message());
    }
    reload();
}

// Prints the last concluded reconciliation of the bank as stored; ticks not yet concluded play no
// part in it.
void TFRiconciliazione::BStampaClick()
{
    const std::optional<Reconciliation> last =
        ReconciliationStore(*DM).last(m_CBBanca->currentText());
    if (last)
        ReconciliationReport::of(*DM, *last).print(this);
}

void TFRiconciliazione::BApriClick()
{
    const QListWidgetItem *item = m_notInStatement->currentItem();
    if (!item)
        return;
    // As the archive holds it now: another user may have deleted it meanwhile.
    const std::optional<JournalEntry> entry =
        JournalStore(*DM).load(item->data(Qt::UserRole).toInt());
    if (entry) {
        TFPNota editor(*entry, this);
        editor.exec();
        // saved() has ID 0 until the editor has stored something, so cancelling adds nothing. The
        // "or" keeps an earlier true: after one saved entry, opening and cancelling a second still
        // leaves m_changed set.
        m_changed = m_changed || editor.saved().id != 0;
    }
    // Runs in every case: after a save the entry may have another amount or day, and an entry no
    // longer found should leave the list.
    reload();
}

void TFRiconciliazione::BAggiungiClick()
{
    const QListWidgetItem *item = m_notInJournal->currentItem();
    if (!item)
        return;
    const int k = item->data(Qt::UserRole).toInt();
    // The statement can be dereferenced without a check because showDifferences() puts items in
    // this list only when there is one, and k was taken from that same statement.
    const ImportedMovement m = m_reconciliation.statement()->movements[k];
    if (!DM->Conferma(QStringLiteral("Aggiungere in Prima Nota il movimento del %1 di %2 "
                                     "(\"%3\")?")
                          .arg(Formats::date(m.date), Formats::money(Money::fromCents(m.cents)),
                               m.text.simplified().left(80))))
        return;
    try {
        m_reconciliation.addMovement(k);
        m_changed = true;
    } catch (const DbError &e) {
        DM->Notifica(e.message());
        return;
    }
    // No reload() here: the views are refreshed from what m_reconciliation holds after
    // addMovement(), without loading the bank again. After a failure the return above leaves them
    // as they were.
    m_model->reload();
    showBalances();
    showDifferences();
}
