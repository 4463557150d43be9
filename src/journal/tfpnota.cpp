#include "journal/tfpnota.h"

#include "attachments/attachmentlist.h"
#include "formats/formats.h"
#include "forms/navigator.h"
#include "journal/reconciledguard.h"
#include "journalcore/closedperiod.h"
#include "journalcore/journalstore.h"
#include "store/dberror.h"
#include "store/nameliststore.h"
#include "store/query.h"
#include "store/recordwrite.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/writeguard.h"
#include "widgets/datebox.h"
#include "widgets/fieldbinding.h"
#include "widgets/textlimit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kOperationLimit = 250;
constexpr int kAmountLimit = 10;

// The entry's amounts in the order of their boxes.
Money JournalEntry::*const kAmounts[] = {&JournalEntry::cashIn, &JournalEntry::cashOut,
                                         &JournalEntry::offCash, &JournalEntry::bankIn,
                                         &JournalEntry::bankOut};

const QColor kIn(0x00, 0x80, 0x00);
const QColor kOut(0xc8, 0x00, 0x00);
const QColor kOffCash(0xe6, 0x73, 0x00);

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QComboBox *nameBox(const QString &name, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    // The names as one shared list, not an item object each: with ten thousand
    // contacts, making and destroying the items was most of opening and saving an entry.
    c->setModel(new QStringListModel(c));
    // Typing a name must not add it to the list: the list mirrors the registry.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMaxVisibleItems(16);
    c->setMinimumContentsLength(28);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The journal's name columns hold 255 characters: the box takes no more.
    c->lineEdit()->setMaxLength(255);
    // Matches are offered in a list and taken only when the user picks one: a name
    // completed in place would turn "Spese" into "Spese bancarie" on Tab, and a new
    // name that begins like a known one could not be typed at all.
    auto *completer = new QCompleter(c->model(), c);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    c->setCompleter(completer);
    // Leaving the box, the combo box takes the item whose text equals the typed one
    // in any letter case; the user's own letters are put back.
    QLineEdit *line = c->lineEdit();
    QObject::connect(line, &QLineEdit::textEdited, line,
                     [line](const QString &text) { line->setProperty("typed", text); });
    QObject::connect(line, &QLineEdit::editingFinished, c, [c, line] {
        const QString typed = line->property("typed").toString();
        const QString shown = c->currentText();
        if (shown != typed && shown.compare(typed, Qt::CaseInsensitive) == 0)
            c->setEditText(typed);
    });
    return c;
}

// A picture button: the program's own picture when there is one, else the style's.
QToolButton *pictureButton(const QString &name, const char *picture,
                           QStyle::StandardPixmap fallback, const QString &hint, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    const QString path = QStringLiteral(":/pictures/") + QLatin1String(picture);
    b->setIcon(*picture && QFile::exists(path) ? QIcon(path)
                                               : parent->style()->standardIcon(fallback));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

} // namespace

TFPNota::TFPNota(const JournalEntry &entry, QWidget *parent) : EditorWindow(parent), m_edit(entry)
{
    setWindowTitle(QStringLiteral("Scrittura Contabile"));
    buildWindow();

    // The lists are filled before the entry is shown, so filling them changes
    // nothing of it.
    loadContacts();
    loadBanks();
    loadCategories();

    m_dateBinding = bindValue(m_DBDate);
    m_counterpartBinding = bindValue(m_CBInt);
    m_categoryBinding = bindValue(m_CBGruppi);
    m_operationBinding = bindValue(m_EOperazione);
    for (QLineEdit *amount : std::as_const(m_amounts))
        m_amountBindings << bindValue(amount);
    m_bankBinding = bindValue(m_CBBanca);

    if (entry.id == 0)
        m_edit.propose(proposal(entry));
    // A reconciled entry whose date, bank or bank amounts the user agreed to change
    // (validate) loses its mark in the save's own transaction.
    addSaveStep(ReconciledGuard::breakStep(false));
    showValue(m_edit.value());
    setClean(true);
    setInitialFocus(m_EOperazione);
}

JournalEntry TFPNota::proposal(JournalEntry entry) const
{
    if (!entry.date.isValid())
        entry.date = QDate::currentDate();
    // The predefined category only when it is still a category: a name the list does
    // not offer would be saved without the user ever having chosen it.
    if (entry.category.isEmpty()) {
        const QString predefined = DM->TPred->value(QStringLiteral("TDESCRIZIONI")).toString();
        if (!predefined.isEmpty() && m_CBGruppi->findText(predefined) >= 0)
            entry.category = predefined;
    }
    return entry;
}

void TFPNota::showValue(const JournalEntry &e)
{
    m_dateBinding->setValue(e.date.isValid() ? QVariant(e.date) : QVariant());
    m_counterpartBinding->setValue(e.counterpart);
    m_categoryBinding->setValue(e.category);
    m_operationBinding->setValue(e.operation);
    for (int i = 0; i < m_amountBindings.size(); ++i)
        m_amountBindings[i]->setValue(Formats::editableAmount(e.*kAmounts[i]));
    m_bankBinding->setValue(e.bank);
}

JournalEntry TFPNota::edited() const
{
    JournalEntry e = m_edit.value();
    e.date = m_DBDate->date();
    e.counterpart = m_CBInt->currentText();
    e.category = m_CBGruppi->currentText();
    e.operation = m_EOperazione->toPlainText();
    e.bank = m_CBBanca->currentText();
    for (int i = 0; i < m_amounts.size(); ++i) {
        const QString text = m_amounts[i]->text().trimmed();
        e.*kAmounts[i] = text.isEmpty() ? Money() : Formats::parseMoney(text, nullptr);
    }
    return e;
}

QString TFPNota::valueTable() const
{
    return QStringLiteral("TPNOTA");
}

void TFPNota::writeRow()
{
    JournalEntry entry = edited();
    if (entry.counterpart.isEmpty())
        entry.counterpart = QStringLiteral("Generica");
    // After a conflict the journal's reads start again, so that the next try, and the
    // register, see what the other user committed rather than this transaction's
    // snapshot of before.
    bool readAgain = false;
    try {
        RecordWrite write(*DM, *DM->TSTPNota);
        JournalEntry stored;
        try {
            stored = JournalStore(*DM, &write).save(entry, m_edit.asRead());
        } catch (const RowConflictError &) {
            readAgain = true;
            throw;
        }
        for (const EntryStep &step : std::as_const(m_saveSteps)) {
            try {
                step(write, stored);
            } catch (const RowConflictError &e) {
                // Another user's change of a row of the step, not of the entry: told
                // as any refusal, with the editor kept as it is.
                readAgain = true;
                throw DbError(e.message());
            }
        }
        write.commit();
        m_edit.stored(stored);
        m_attachments->saved(stored.id);
    } catch (...) {
        if (readAgain) {
            try {
                DM->TSTPNota->rollback();
            } catch (const DbError &) {
            }
        }
        throw;
    }
}

bool TFPNota::reloadValue()
{
    if (!m_edit.reload(JournalStore(*DM).load(m_edit.id())))
        return false;
    showValue(m_edit.value());
    return true;
}

void TFPNota::applyTabOrder()
{
    const QList<QWidget *> order{
        m_DBDate,        m_CBInt,        m_CBGruppi,     m_LbButton4,
        m_EOperazione,   m_EImporto,     m_EUscitaCassa, m_EFuoriCassa,
        m_EEntrataBanca, m_EUsciteBanca, m_CBBanca,      saveButton(),
        cancelButton(),  m_LbButton1,    m_LbButton2,    m_attachments->view()};
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void TFPNota::showEvent(QShowEvent *event)
{
    // The window pattern puts its two buttons last; here the operation buttons
    // follow them.
    EditorWindow::showEvent(event);
    if (!m_tabOrderApplied) {
        m_tabOrderApplied = true;
        applyTabOrder();
    }
}

AttachmentList *TFPNota::buildAttachments()
{
    m_attachments = new AttachmentList(AttachmentOwner::Entry, m_edit.id(), this);
    m_attachments->acceptDropsOn(this);
    connect(m_attachments, &AttachmentList::changed, this, [this] { setClean(false); });
    // The documents added and removed go with the entry, or not at all.
    addSaveStep([this](RecordWrite &write, const JournalEntry &stored) {
        m_attachments->apply(write, stored.id);
    });
    return m_attachments;
}

void TFPNota::buildWindow()
{
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    m_DBDate = new DateBox(this);
    m_DBDate->setObjectName(QStringLiteral("DBDate"));
    m_CBInt = nameBox(QStringLiteral("CBInt"), this);
    m_BSelIntestatario =
        pictureButton(QStringLiteral("BSelIntestatario"), "button_rubrica.svg",
                      QStyle::SP_FileDialogContentsView, QStringLiteral("Rubrica"), this);
    m_CBGruppi = nameBox(QStringLiteral("CBGruppi"), this);
    m_LbButton4 = new QPushButton(QStringLiteral("Memorizza Categoria"), this);
    m_LbButton4->setObjectName(QStringLiteral("LbButton4"));
    m_LbButton4->setAutoDefault(false);
    m_LbButton4->setMinimumWidth(m_LbButton4->sizeHint().width() + 12);

    m_EOperazione = new QPlainTextEdit(this);
    m_EOperazione->setObjectName(QStringLiteral("EOperazione"));
    m_EOperazione->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_EOperazione->setTabChangesFocus(true);
    m_EOperazione->setFixedHeight(m_EOperazione->fontMetrics().lineSpacing() * 4 + 12);
    m_LbButton1 = pictureButton(QStringLiteral("LbButton1"), "", QStyle::SP_DialogSaveButton,
                                QStringLiteral("Memorizza Operazione"), this);
    m_LbButton2 =
        pictureButton(QStringLiteral("LbButton2"), "button_gruppo.svg",
                      QStyle::SP_FileDialogListView, QStringLiteral("Elenco Operazioni"), this);

    struct AmountBox
    {
        QLineEdit **box;
        const char *name;
        const char *label;
        QColor colour;
    };
    const AmountBox amounts[] = {{&m_EImporto, "EImporto", "Entrate Cassa :", kIn},
                                 {&m_EUscitaCassa, "EUscitaCassa", "Uscite Cassa :", kOut},
                                 {&m_EFuoriCassa, "EFuoriCassa", "Fuori Cassa :", kOffCash},
                                 {&m_EEntrataBanca, "EEntrataBanca", "Entrate Banca :", kIn},
                                 {&m_EUsciteBanca, "EUsciteBanca", "Uscite Banca :", kOut}};
    // Only digits, the decimal comma and a plus sign, whether typed or pasted.
    auto *amountChars =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,+]*")), this);
    for (const AmountBox &a : amounts) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(a.name));
        e->setMaxLength(kAmountLimit);
        e->setValidator(amountChars);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000000000,00")));
        QPalette p = e->palette();
        p.setColor(QPalette::Text, a.colour);
        e->setPalette(p);
        QFont f = e->font();
        f.setBold(true);
        e->setFont(f);
        *a.box = e;
        m_amounts << e;
    }

    m_CBBanca = nameBox(QStringLiteral("CBBanca"), this);
    m_BSelBanca = pictureButton(QStringLiteral("BSelBanca"), "button_banche.svg",
                                QStyle::SP_DirHomeIcon, QStringLiteral("Elenco Banche"), this);

    // The pictures open list windows; they are reached with the mouse only.
    m_BSelIntestatario->setFocusPolicy(Qt::NoFocus);
    m_BSelBanca->setFocusPolicy(Qt::NoFocus);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->addWidget(caption(QStringLiteral("Data : "), this), 0, 0);
    grid->addWidget(m_DBDate, 0, 1, 1, 2, Qt::AlignLeft);

    auto *contactRow = new QHBoxLayout;
    contactRow->addWidget(m_CBInt, 1);
    contactRow->addWidget(m_BSelIntestatario);
    grid->addWidget(caption(QStringLiteral("Controparte :"), this), 1, 0);
    grid->addLayout(contactRow, 1, 1, 1, 4);

    auto *categoryRow = new QHBoxLayout;
    categoryRow->addWidget(m_CBGruppi, 1);
    categoryRow->addWidget(m_LbButton4);
    grid->addWidget(caption(QStringLiteral("Categoria :"), this), 2, 0);
    grid->addLayout(categoryRow, 2, 1, 1, 4);

    auto *operationButtons = new QVBoxLayout;
    operationButtons->addWidget(m_LbButton1);
    operationButtons->addWidget(m_LbButton2);
    operationButtons->addStretch();
    auto *operationRow = new QHBoxLayout;
    operationRow->addWidget(m_EOperazione, 1);
    operationRow->addLayout(operationButtons);
    auto *operationLabel = caption(QStringLiteral("Operazione :"), this);
    operationLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(operationLabel, 3, 0);
    grid->addLayout(operationRow, 3, 1, 1, 4);

    // Receipts on the left, payments on the right, off-cash between the two pairs.
    grid->addWidget(caption(QStringLiteral("Entrate Cassa :"), this), 4, 0);
    grid->addWidget(m_EImporto, 4, 1);
    grid->addWidget(caption(QStringLiteral("Uscite Cassa :"), this), 4, 3);
    grid->addWidget(m_EUscitaCassa, 4, 4, Qt::AlignLeft);
    grid->addWidget(caption(QStringLiteral("Fuori Cassa :"), this), 5, 0);
    grid->addWidget(m_EFuoriCassa, 5, 1);
    grid->addWidget(caption(QStringLiteral("Entrate Banca :"), this), 6, 0);
    grid->addWidget(m_EEntrataBanca, 6, 1);
    grid->addWidget(caption(QStringLiteral("Uscite Banca :"), this), 6, 3);
    grid->addWidget(m_EUsciteBanca, 6, 4, Qt::AlignLeft);
    grid->setColumnStretch(2, 1);

    auto *bankRow = new QHBoxLayout;
    bankRow->addWidget(m_CBBanca, 1);
    bankRow->addWidget(m_BSelBanca);
    grid->addWidget(caption(QStringLiteral("Banca :"), this), 7, 0);
    grid->addLayout(bankRow, 7, 1, 1, 4);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 12);
    outer->setSpacing(14);
    outer->addLayout(grid);
    outer->addWidget(buildAttachments());
    outer->addWidget(buttonsRow());

    m_LbButton1->setFocusPolicy(Qt::StrongFocus);
    m_LbButton2->setFocusPolicy(Qt::StrongFocus);
    applyTabOrder();
    for (QLineEdit *e : std::as_const(m_amounts))
        e->installEventFilter(this);
    // Enter in a name box moves on at once (EditorWindow): the box would replace the
    // text by an item differing only in letter case, the list would spend the first
    // Enter on closing itself.

    // Connected before the box is bound, so it sees a typed change before the entry
    // takes it: the row still holds the text as it was.
    connect(m_EOperazione, &QPlainTextEdit::textChanged, this, [this] {
        // A text the program put there (a picked operation, the stored entry) is
        // left whole; typing may not make it any longer than the limit or than it was.
        trimTypedExcess(*m_EOperazione,
                        m_operationBinding ? m_operationBinding->value().toString() : QString(),
                        kOperationLimit);
    });

    connect(m_BSelIntestatario, &QToolButton::clicked, this, &TFPNota::BSelIntestatarioClick);
    connect(m_BSelBanca, &QToolButton::clicked, this, &TFPNota::BSelBancaClick);
    connect(m_LbButton1, &QToolButton::clicked, this, &TFPNota::LbButton1Click);
    connect(m_LbButton2, &QToolButton::clicked, this, &TFPNota::LbButton2Click);
    connect(m_LbButton4, &QPushButton::clicked, this, &TFPNota::LbButton4Click);
}

void TFPNota::setItemsKeepingText(QComboBox *box, const QStringList &items)
{
    const QSignalBlocker blocker(box);
    const QString text = box->currentText();
    if (auto *names = qobject_cast<QStringListModel *>(box->model())) {
        names->setStringList(items);
    } else {
        box->clear();
        box->addItems(items);
    }
    box->setCurrentIndex(box->findText(text));
    if (box->isEditable())
        box->setEditText(text);
}

void TFPNota::loadContacts()
{
    setItemsKeepingText(m_CBInt, DM->Names->contacts());
}

void TFPNota::loadBanks()
{
    setItemsKeepingText(m_CBBanca, DM->Names->banks());
}

void TFPNota::loadCategories()
{
    setItemsKeepingText(m_CBGruppi, DM->Names->categories());
}

bool TFPNota::validate()
{
    m_EOperazione->setFocus();
    if (!m_DBDate->hasDate()) {
        DM->Notifica(
            QStringLiteral("Attenzione, non è stata specificata la data dell'operazione!"));
        m_DBDate->setFocus();
        return false;
    }
    // The archive would refuse it too, but only after the other checks.
    if (ClosedPeriod(*DM).refusesSaving(m_edit.id(), m_DBDate->date())) {
        m_DBDate->setFocus();
        return false;
    }
    if (!requireText(m_CBGruppi, QStringLiteral("Il campo Categoria è obbligatorio!")))
        return false;
    if (!requireText(m_EOperazione, QStringLiteral("Il campo Operazione è obbligatorio!")))
        return false;
    // A box whose text is no number would otherwise be saved as 0 without a word.
    for (QLineEdit *e : std::as_const(m_amounts)) {
        bool ok = true;
        if (!e->text().trimmed().isEmpty())
            Formats::parseMoney(e->text(), &ok);
        if (!ok) {
            DM->Notifica(
                QStringLiteral("Attenzione, l'importo \"%1\" non è valido!").arg(e->text()));
            e->setFocus();
            e->selectAll();
            return false;
        }
    }
    const JournalEntry entry = edited();
    bool anyAmount = false;
    for (Money JournalEntry::*amount : kAmounts)
        anyAmount = anyAmount || !(entry.*amount).isZero();
    if (!anyAmount) {
        DM->Notifica(QStringLiteral("Attenzione Importo pari a € 0,00!"));
        m_EImporto->setFocus();
        m_EImporto->selectAll(); // so that the amount typed next replaces the 0
        return false;
    }
    return ReconciledGuard::allowsChange(*DM, entry);
}

// Back from a list's own window its names are read again: the user may just have
// changed them there, and on a server archive others' new banks come with no notice.
void TFPNota::BSelIntestatarioClick()
{
    openScreen(Screen::Contacts, this);
    DM->Names->forget(NameLists::List::Contacts);
    loadContacts();
}

void TFPNota::BSelBancaClick()
{
    openScreen(Screen::Banks, this);
    DM->Names->forget(NameLists::List::Banks);
    loadBanks();
}

void TFPNota::LbButton2Click()
{
    const QVariant picked = openScreen(Screen::OperationPicker, this);
    // A picked operation is a change of the entry like any typed one; the box's
    // binding puts it into the entry.
    if (picked.isValid() && picked.toString() != m_EOperazione->toPlainText()) {
        m_EOperazione->setPlainText(picked.toString());
        setClean(false);
    }
}

namespace {

// The quick adds: a text goes into a (cached) list of names unless exactly that text
// is there already (the engine's plain equality, so letter case counts). True when
// a row was added, applied and committed.
// Adds the name to its list unless it is there; the list's view, read by the lists'
// window, is read again.
bool addToList(NameLists::List list, TableView &view, const QString &text)
{
    if (!NameListStore(*DM, list).add(text))
        return false;
    view.reopen();
    return true;
}

} // namespace

void TFPNota::LbButton1Click()
{
    const QString text = m_EOperazione->toPlainText();
    if (text.isEmpty()) {
        DM->Notifica(QStringLiteral("Attenzione, il campo Operazione non può essere vuoto."));
        m_EOperazione->setFocus();
        return;
    }
    addToList(NameLists::List::Operations, *DM->TOperazioni, text);
}

void TFPNota::LbButton4Click()
{
    const QString text = m_CBGruppi->currentText();
    if (text.isEmpty()) {
        DM->Notifica(QStringLiteral("Attenzione, il campo Categoria non può essere vuoto."));
        m_CBGruppi->setFocus();
        return;
    }
    if (!addToList(NameLists::List::Categories, *DM->TDescrizioni, text))
        return;
    loadCategories(); // the box keeps the text, now selected among the items
}

bool TFPNota::isAmountBox(QObject *object) const
{
    for (QLineEdit *e : m_amounts)
        if (e == object)
            return true;
    return false;
}

bool TFPNota::amountKey(QLineEdit *box, QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false; // moving, deleting, short-cuts
    const QChar c = text.at(0);
    if (!c.isPrint())
        return false;
    if (c == QLatin1Char('.')) {
        box->insert(QStringLiteral(","));
        return true;
    }
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(',') ||
        c == QLatin1Char('+'))
        return false;
    return true; // "-", "e", "E" and whatever cannot belong to an amount
}

bool TFPNota::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && isAmountBox(watched)) {
        return amountKey(static_cast<QLineEdit *>(watched), static_cast<QKeyEvent *>(event));
    } else if (event->type() == QEvent::MouseButtonPress && isAmountBox(watched)) {
        // The press places the cursor first; then the amount is selected so that
        // typing replaces it.
        auto *box = static_cast<QLineEdit *>(watched);
        static_cast<QObject *>(box)->event(event);
        box->setSelection(0, kAmountLimit - 1);
        return true;
    }
    return EditorWindow::eventFilter(watched, event);
}
