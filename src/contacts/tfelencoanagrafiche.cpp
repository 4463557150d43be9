/*
 * Builds the address book window around the shared view DM->TRubrica: filter buttons on the left,
 * name and type boxes above the list, a read-only card of the current row on the right. A click or
 * a typed prefix first changes the run-wide ContactsFilter, then applyFilter() puts that and the
 * type box on the view; the list and the bound boxes work on that same view. Which filter button
 * is active is recorded only by its bold font, so the handlers read the font to decide and set it
 * again afterwards. Adding, changing and deleting go through callbacks given to the ListPanel,
 * which write by way of ContactStore.
 */
#include "contacts/tfelencoanagrafiche.h"

#include "contacts/contactaddresses.h"
#include "contacts/contactsfilter.h"
#include "contacts/reprubrica.h"
#include "contacts/tfanagrafica.h"
#include "contactscore/contactstore.h"
#include "einvoices/contactfiscal.h"
#include "forms/listpanel.h"
#include "reports/reportpreview.h"
#include "store/dberror.h"
#include "store/recordwrite.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/win1252.h"
#include "widgets/archivechanges.h"
#include "widgets/fieldbinding.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The early return leaves a font that already fits untouched, so a click that moves the bold from
// "A" to "B" changes two buttons and not all 27.
void setBoldCaption(QPushButton *button, bool bold)
{
    QFont f = button->font();
    if (f.bold() == bold)
        return;
    f.setBold(bold);
    button->setFont(f);
}

// The object name lets the button be found by name; TabFocus means a mouse click does not pull the
// focus away from where it was.
QToolButton *addressButton(const QString &name, const QString &glyph, const QString &tip,
                           QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(glyph);
    b->setToolTip(tip);
    b->setAutoRaise(false);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

} // namespace

TFElencoAnagrafiche::TFElencoAnagrafiche(QWidget *parent) : FixedDialog(parent)
{
    setWindowTitle(QStringLiteral("Rubrica"));

    // The configuration has to be complete before the ListPanel is made from it. Its callbacks run
    // later, by which time the boxes that applyFilter() reads exist, though they are created
    // further down.
    ListPanel::Config cfg;
    cfg.table = QStringLiteral("TRUBRICA");
    cfg.nameField = QStringLiteral("DENOMINAZIONE");
    GridColumn name;
    name.field = QStringLiteral("DENOMINAZIONE");
    name.title = QStringLiteral("DENOMINAZIONE");
    cfg.columns = {name};
    // The card is given the contact as the list read it, or a new one.
    cfg.editsValues = true;
    // A new card starts from an empty Contact, whose ID 0 marks it as not yet stored. Otherwise
    // the current row is turned into a value, and the row is read only in that case, so an empty
    // list can still open a new card.
    cfg.editor = [](QWidget *owner, bool isNew) -> EditorWindow * {
        const TableView &v = *DM->TRubrica;
        auto *card = new TFAnagrafica(
            isNew ? Contact() : ContactStore::fromColumns(v.rowValues(v.currentRow())), owner);
        card->setWindowTitle(isNew ? QStringLiteral("Nuova Scheda")
                                   : QStringLiteral("Modifica Scheda"));
        return card;
    };
    // After the card or a deletion the filter is applied again: that is the read.
    cfg.reload = [this] { applyFilter(); };
    // Deletes the current contact and its fiscal data in one transaction. The row as the list read
    // it goes along as the expected state: if another user changed the contact since, remove()
    // throws, and neither the fiscal deletion nor the commit is reached.
    cfg.removeRow = [](TableView &v) {
        const Contact read = ContactStore::fromColumns(v.rowValues(v.currentRow()));
        // Its fiscal data go with it: a later contact given the same ID must not find
        // them.
        RecordWrite write(*DM, *DM->TSTRubrica);
        // The store is given the open RecordWrite, so it does not commit by itself; the commit
        // below covers both deletions.
        ContactStore(*DM, &write).remove(read.id, read);
        ContactFiscalStore::remove(write.transaction(), read.id);
        write.commit();
    };
    m_contacts = new ListPanel(*DM->TRubrica, cfg);
    m_contacts->grid()->setObjectName(QStringLiteral("DBGRubrica"));
    m_contacts->grid()->setMinimumSize(260, 380);

    m_print = new QPushButton(QStringLiteral("&Stampa"));
    m_print->setObjectName(QStringLiteral("BStampa"));
    m_contacts->addButton(m_print);
    // The menu entry and the button lead to the same slot, so both print under the same
    // conditions.
    m_contacts->menu()->addAction(QStringLiteral("Stampa"), this,
                                  &TFElencoAnagrafiche::BStampaClick);
    connect(m_print, &QPushButton::clicked, this, &TFElencoAnagrafiche::BStampaClick);

    auto *centre = new QVBoxLayout;
    centre->addWidget(makeFilterGroup());
    centre->addWidget(m_contacts, 1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    layout->addWidget(makeButtons());
    layout->addLayout(centre, 1);
    layout->addWidget(makeDetails());

    // The filter left by an earlier use of the window in this run stays in force;
    // every row is read and the last contact is current.
    TableView &view = *DM->TRubrica;
    // The view belongs to DM and not to this window, so it may be open already; reopening then
    // reads the rows afresh instead of showing what an earlier use had read.
    if (view.isOpen())
        view.reopen();
    else
        view.open();
    if (!view.isEmpty()) {
        view.setCurrentRow(0);
        // Rows count from 0: with 40 contacts the last one is row 39. The emptiness check above
        // keeps this from asking for row -1.
        view.setCurrentRow(view.rowCount() - 1);
    }
    // Another program's contacts, so that a card opens on the contact as it is now:
    // read again with the same filter, on the same contact.
    followArchiveChanges(
        this, DM->Events, {QStringLiteral("TRUBRICA")}, [] { DM->TRubrica->reopen(); },
        [] { return !DM->TRubrica->isEditing(); });
}

// Makes the left column: picture, "TUTTI", the letters and "123...". The letters and "123..." also
// go into m_filterButtons, the set in which at most one is bold; "TUTTI" stays out of it because
// it clears the filter and is never shown as active.
QWidget *TFElencoAnagrafiche::makeButtons()
{
    auto *panel = new QWidget(this);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);

    auto *picture = new QLabel(panel);
    picture->setPixmap(QIcon(QStringLiteral(":/pictures/button_rubrica.svg")).pixmap(56, 56));
    picture->setAlignment(Qt::AlignCenter);
    column->addWidget(picture);

    auto button = [panel](const QString &text, const QString &name) {
        auto *b = new QPushButton(text, panel);
        b->setObjectName(name);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter in the name
        // box could then press one of them and change the filter.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
        return b;
    };
    m_all = button(QStringLiteral("TUTTI"), QStringLiteral("LbButtonTutti"));
    column->addWidget(m_all);
    connect(m_all, &QPushButton::clicked, this, &TFElencoAnagrafiche::allClicked);

    auto *letters = new QGridLayout;
    letters->setSpacing(3);
    for (int i = 0; i < 26; ++i) {
        // The letter serves as caption, as end of the object name and as key of m_letters. Keys
        // are capitals, which is why letterButton() raises its argument to upper case first.
        const QChar letter(char16_t(u'A' + i));
        QPushButton *b = button(QString(letter), QStringLiteral("LbButton") + letter);
        b->setFixedWidth(34);
        // Two columns and 13 rows: "D" has i = 3 and lands in row 1, column 1.
        letters->addWidget(b, i / 2, i % 2); // "A" beside "B", then "C" beside "D"...
        m_letters.insert(letter, b);
        m_filterButtons << b;
        connect(b, &QPushButton::clicked, this, [this, b] { letterClicked(b); });
    }
    column->addLayout(letters);

    m_digits = button(QStringLiteral("123..."), QStringLiteral("LbButton123"));
    m_filterButtons << m_digits;
    column->addWidget(m_digits);
    connect(m_digits, &QPushButton::clicked, this, &TFElencoAnagrafiche::digitsClicked);
    column->addStretch();
    return panel;
}

QWidget *TFElencoAnagrafiche::makeFilterGroup()
{
    auto *g = new QGroupBox(QStringLiteral("Filtro"), this);
    auto *box = new QVBoxLayout(g);
    box->setSpacing(2);
    m_name = new QLineEdit(g);
    m_name->setObjectName(QStringLiteral("EDenominazione"));
    m_name->setMaxLength(255); // a prefix longer than the column matches nothing anyway
    auto *nameLabel = new QLabel(QStringLiteral("Denominazione :"), g);
    nameLabel->setBuddy(m_name);
    m_type = new QComboBox(g);
    m_type->setObjectName(QStringLiteral("CBCategoria"));
    m_type->setEditable(false);
    // The entry for all types comes first, so the box starts on it and a new window does not
    // narrow by type until the user picks one.
    m_type->addItem(ContactsFilter::allTypes());
    m_type->addItems(TFAnagrafica::types());
    auto *typeLabel = new QLabel(QStringLiteral("Categoria :"), g);
    typeLabel->setBuddy(m_type);
    box->addWidget(nameLabel);
    box->addWidget(m_name);
    box->addSpacing(4);
    box->addWidget(typeLabel);
    box->addWidget(m_type);
    // Both connections are made after the box is filled. Adding the first entry changes the
    // current index, and a connected applyFilter() would then run in the middle of construction,
    // before the view is opened.
    connect(m_name, &QLineEdit::textChanged, this, &TFElencoAnagrafiche::nameEdited);
    connect(m_type, &QComboBox::currentIndexChanged, this, &TFElencoAnagrafiche::applyFilter);
    return g;
}

// Makes the right-hand panel. Each box is bound to a column of the view and so follows the current
// row without code here; the map m_details lets detail() find a box by its column name.
QWidget *TFElencoAnagrafiche::makeDetails()
{
    auto *panel = new QWidget(this);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    TableView &view = *DM->TRubrica;

    // Makes one read-only box for a column, named for example "DBCITTA". ClickFocus keeps Tab from
    // stopping in it, while a click still allows its text to be selected and copied.
    auto shown = [this, &view](const QString &field, QWidget *parent) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QStringLiteral("DB") + field);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
        new FieldBinding(view, field, e);
        m_details.insert(field, e);
        return e;
    };
    auto group = [panel](const QString &title) {
        auto *g = new QGroupBox(title, panel);
        auto *form = new QFormLayout(g);
        form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
        form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
        return std::pair{g, form};
    };
    // The row layout has no parent yet; the form takes it over when addRow() receives it.
    auto withButton = [](QWidget *box, QToolButton *button) {
        auto *row = new QHBoxLayout;
        row->setSpacing(3);
        row->addWidget(box, 1);
        row->addWidget(button);
        return row;
    };

    auto [personal, pf] = group(QStringLiteral("Dati Anagrafici"));
    pf->addRow(QStringLiteral("Denominazine :"), shown(QStringLiteral("DENOMINAZIONE"), personal));
    pf->addRow(QStringLiteral("Indirizzo :"), shown(QStringLiteral("INDIRIZZO"), personal));
    pf->addRow(QStringLiteral("Città :"), shown(QStringLiteral("CITTA"), personal));
    auto *capRow = new QHBoxLayout;
    QLineEdit *cap = static_cast<QLineEdit *>(shown(QStringLiteral("CAP"), personal));
    QLineEdit *prov = static_cast<QLineEdit *>(shown(QStringLiteral("PROVINCIA"), personal));
    cap->setMaximumWidth(70);
    prov->setMaximumWidth(44);
    capRow->addWidget(cap);
    capRow->addSpacing(10);
    capRow->addWidget(new QLabel(QStringLiteral("Prov. :"), personal));
    capRow->addWidget(prov);
    capRow->addStretch();
    pf->addRow(QStringLiteral("CAP :"), capRow);

    auto [phones, phf] = group(QStringLiteral("Numeri telefonici"));
    phf->addRow(QStringLiteral("Lavoro :"), shown(QStringLiteral("TELLAVORO"), phones));
    phf->addRow(QStringLiteral("Casa :"), shown(QStringLiteral("TELCASA"), phones));
    phf->addRow(QStringLiteral("Fax :"), shown(QStringLiteral("FAX"), phones));
    phf->addRow(QStringLiteral("Cellulare :"), shown(QStringLiteral("CEL1"), phones));

    auto [internet, inf] = group(QStringLiteral("Internet"));
    m_mail1 = addressButton(QStringLiteral("BEmail1"), QStringLiteral("@"),
                            QStringLiteral("Scrivi a E-Mail 1"), internet);
    m_mail2 = addressButton(QStringLiteral("BEmail2"), QStringLiteral("@"),
                            QStringLiteral("Scrivi a E-Mail 2"), internet);
    m_web = addressButton(QStringLiteral("BWeb"), QStringLiteral("www"),
                          QStringLiteral("Apri il sito"), internet);
    inf->addRow(QStringLiteral("E-Mail 1 :"),
                withButton(shown(QStringLiteral("EMAIL1"), internet), m_mail1));
    inf->addRow(QStringLiteral("E-Mail 2 :"),
                withButton(shown(QStringLiteral("EMAIL2"), internet), m_mail2));
    inf->addRow(QStringLiteral("Instant Messaging :"),
                shown(QStringLiteral("INSTANTMESSENGER"), internet));
    QWidget *web = shown(QStringLiteral("WEB"), internet);
    inf->addRow(QStringLiteral("Web :"), withButton(web, m_web));
    // The handlers are given the column name and read the address from the view at the time of the
    // click, so they use the current contact and not the one shown when the panel was built.
    connect(m_mail1, &QToolButton::clicked, this, [this] { openMail(QStringLiteral("EMAIL1")); });
    connect(m_mail2, &QToolButton::clicked, this, [this] { openMail(QStringLiteral("EMAIL2")); });
    connect(m_web, &QToolButton::clicked, this, &TFElencoAnagrafiche::openWeb);

    auto *extra = new QGroupBox(QStringLiteral("Extra"), panel);
    auto *extraBox = new QVBoxLayout(extra);
    auto *notes = new QPlainTextEdit(extra);
    notes->setObjectName(QStringLiteral("DBEXTRA"));
    notes->setReadOnly(true);
    notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    notes->setFixedHeight(80);
    new FieldBinding(view, QStringLiteral("EXTRA"), notes);
    m_details.insert(QStringLiteral("EXTRA"), notes);
    extraBox->addWidget(notes);

    for (QWidget *g : {static_cast<QWidget *>(personal), static_cast<QWidget *>(phones),
                       static_cast<QWidget *>(internet), static_cast<QWidget *>(extra)})
        column->addWidget(g);
    column->addStretch();
    panel->setFixedWidth(360);
    return panel;
}

// Reads the state back from the fonts. The first bold button is the only one, since setBold()
// leaves at most one.
QPushButton *TFElencoAnagrafiche::boldButton() const
{
    for (QPushButton *b : m_filterButtons)
        if (b->font().bold())
            return b;
    return nullptr;
}

// With a null button no comparison holds, so every filter button turns plain.
void TFElencoAnagrafiche::setBold(QPushButton *button)
{
    for (QPushButton *b : m_filterButtons)
        setBoldCaption(b, b == button);
}

// The one place where the window's choices reach the view. Letter, digits and prefix must already
// be in ContactsFilter; the type is read from its box on each call, so it combines with whichever
// of them is in force.
void TFElencoAnagrafiche::applyFilter()
{
    ContactsFilter::current().apply(*DM->TRubrica, m_type->currentText());
}

void TFElencoAnagrafiche::clearNameBox()
{
    // The box's own rule would apply an empty prefix first, only to be replaced by
    // the action that empties it: one reading of the view is enough.
    const QSignalBlocker quiet(m_name);
    m_name->clear();
    // The remembered text must go with the visible one. If "Ros" stayed here, the next refused
    // character would put "Ros" back into a box the user sees as empty.
    m_acceptedName.clear();
}

// A letter button works as a switch: a click on the bold one takes the filter off again, a click
// on another replaces the filter and moves the bold. The button's caption is itself the prefix, so
// "M" lists the names beginning with M.
void TFElencoAnagrafiche::letterClicked(QPushButton *button)
{
    ContactsFilter &filter = ContactsFilter::current();
    if (button->font().bold()) {
        setBold(nullptr);
        filter.setLetterFilter(QString());
        applyFilter();
        return;
    }
    clearNameBox();
    filter.setLetterFilter(button->text());
    applyFilter();
    setBold(button);
}

// Works as a switch like the letters, but the condition is a flag of its own in ContactsFilter and
// not a prefix.
void TFElencoAnagrafiche::digitsClicked()
{
    ContactsFilter &filter = ContactsFilter::current();
    if (m_digits->font().bold()) {
        setBold(nullptr);
        filter.setLetterFilter(QString());
        applyFilter();
        return;
    }
    clearNameBox();
    // The digits replace any letter: a name cannot begin with both.
    filter.setLetterFilter(QString());
    filter.setDigitsCondition(true);
    applyFilter();
    setBold(m_digits);
}

// Takes away letter and prefix but leaves the type box alone, so with "Clienti" chosen the list
// still shows only that type.
void TFElencoAnagrafiche::allClicked()
{
    setBold(nullptr);
    ContactsFilter::current().setLetterFilter(QString());
    applyFilter();
    clearNameBox();
}

// Runs on each change of the box. The text is first tried in Windows-1252; only a text that can be
// encoded becomes the prefix, through the same setLetterFilter() the letter buttons use, and a
// typed prefix therefore turns the bold button plain.
void TFElencoAnagrafiche::nameEdited(const QString &text)
{
    try {
        Win1252::encode(text);
    } catch (const EncodingError &e) {
        // No stored name holds such a character: say so and take it back out, with
        // the list as it was.
        {
            // Without the blocker, setText() would enter this slot again and read the list once
            // more. After "Ros" a typed "Ω" cannot be encoded, so the box returns to "Ros". The
            // block ends with the inner braces, before the message is shown.
            const QSignalBlocker quiet(m_name);
            m_name->setText(m_acceptedName);
        }
        DM->Notifica(e.message());
        return;
    }
    m_acceptedName = text;
    ContactsFilter::current().setLetterFilter(text);
    applyFilter();
    setBold(nullptr);
}

// Prints the rows as filtered now, with the letter or prefix and the type as headings; an empty
// prefix is printed as "Tutte". Nothing opens for an empty list.
void TFElencoAnagrafiche::BStampaClick()
{
    if (DM->TRubrica->isEmpty())
        return;
    const QString letter = ContactsFilter::current().letterFilter();
    ReportPreview window(RepRubrica::build(*DM->TRubrica,
                                           letter.isEmpty() ? QStringLiteral("Tutte") : letter,
                                           m_type->currentText()),
                         DM->dialogs(), this);
    // The preview lives on the stack, so exec() must hold here until it is closed.
    window.exec();
}

void TFElencoAnagrafiche::openMail(const QString &field)
{
    TableView &view = *DM->TRubrica;
    if (view.isEmpty())
        return;
    const QUrl url = ContactAddresses::mail(view.value(field).toString());
    // An address from which no URL can be made yields an empty one, and the click then does
    // nothing.
    if (!url.isEmpty())
        DM->dialogs().openUrl(url); // what the desktop makes of it is its own affair
}

void TFElencoAnagrafiche::openWeb()
{
    TableView &view = *DM->TRubrica;
    if (view.isEmpty())
        return;
    const QUrl url = ContactAddresses::web(view.value(QStringLiteral("WEB")).toString());
    if (!url.isEmpty())
        DM->dialogs().openUrl(url);
}

void TFElencoAnagrafiche::showEvent(QShowEvent *event)
{
    FixedDialog::showEvent(event);
    // The focus is set after the base class has handled the event, so the arrow keys move through
    // the contacts as soon as the window appears.
    m_contacts->grid()->setFocus(Qt::OtherFocusReason);
}
