/*
 * Edits one contact in a window whose widgets are tied to column names through m_bindings. The
 * table kFields pairs those names with the members of Contact, and showValue() and edited() walk
 * it in opposite directions. m_edit holds the contact as read and as last stored, while the fiscal
 * data live in a separate box with its own reading, checking and writing. Saving puts both in one
 * transaction.
 */
#include "contacts/tfanagrafica.h"

#include "contacts/contactfiscalbox.h"
#include "store/recordwrite.h"

#include "contactscore/contactstore.h"
#include "store/tdm.h"
#include "widgets/fieldbinding.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QGroupBox *group(const QString &title, QWidget *parent)
{
    auto *g = new QGroupBox(title, parent);
    return g;
}

// The fields take all the width the group has, so boxes line up on the right unless given a
// maximum width.
QFormLayout *formOf(QGroupBox *g)
{
    auto *form = new QFormLayout(g);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    return form;
}

// The card's columns and the contact's texts they show.
const struct
{
    // Also the key in m_bindings: the constructor must register a binding under each name listed
    // here, because showValue() and edited() use what they look up without testing it.
    const char *column;
    // A pointer to the member, so that one table serves both for reading a contact and for filling
    // it.
    QString Contact::*text;
} kFields[] = {
    {"TIPO", &Contact::type},
    {"DENOMINAZIONE", &Contact::name},
    {"INDIRIZZO", &Contact::address},
    {"CITTA", &Contact::town},
    {"CAP", &Contact::postCode},
    {"PROVINCIA", &Contact::province},
    {"EMAIL1", &Contact::email1},
    {"EMAIL2", &Contact::email2},
    {"INSTANTMESSENGER", &Contact::messenger},
    {"WEB", &Contact::web},
    {"TELLAVORO", &Contact::workPhone},
    {"TELCASA", &Contact::homePhone},
    {"FAX", &Contact::fax},
    {"CEL1", &Contact::mobile},
    {"EXTRA", &Contact::extra},
};

} // namespace

QStringList TFAnagrafica::types()
{
    return {QStringLiteral("Amici"),     QStringLiteral("Clienti"),   QStringLiteral("Colleghi"),
            QStringLiteral("Familiari"), QStringLiteral("Fornitori"), QStringLiteral("Generico")};
}

// Besides making the box, registers it twice: in m_bindings for moving its value, and in m_boxes,
// whose order inputs() later turns into the focus order. The "field" property is what box()
// searches by; the object name plays no part there.
QLineEdit *TFAnagrafica::addBox(const QString &field, const QString &name, int maxLength)
{
    auto *box = new QLineEdit(this);
    box->setObjectName(name);
    box->setMaxLength(maxLength);
    box->setProperty("field", field);
    m_bindings.insert(field, bindValue(box));
    m_boxes << box;
    return box;
}

TFAnagrafica::TFAnagrafica(const Contact &contact, QWidget *parent)
    : EditorWindow(parent), m_edit(contact)
{
    // Made in the order the focus walks through them; the widths are the columns'.
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("CBTipo"));
    m_type->setEditable(false);
    m_type->addItems(types());
    // Adding entries to an empty combo box selects the first one. This clears it, so a category is
    // not chosen on the user's behalf.
    m_type->setCurrentIndex(-1);
    m_bindings.insert(QStringLiteral("TIPO"), bindValue(m_type));

    QLineEdit *name =
        addBox(QStringLiteral("DENOMINAZIONE"), QStringLiteral("EDenominazione"), 255);
    QLineEdit *address = addBox(QStringLiteral("INDIRIZZO"), QStringLiteral("EIndirizzo"), 255);
    QLineEdit *town = addBox(QStringLiteral("CITTA"), QStringLiteral("ECitta"), 100);
    QLineEdit *cap = addBox(QStringLiteral("CAP"), QStringLiteral("ECap"), 5);
    QLineEdit *province = addBox(QStringLiteral("PROVINCIA"), QStringLiteral("EProvincia"), 2);
    QLineEdit *mail1 = addBox(QStringLiteral("EMAIL1"), QStringLiteral("EEmail1"), 255);
    QLineEdit *mail2 = addBox(QStringLiteral("EMAIL2"), QStringLiteral("EEmail2"), 255);
    QLineEdit *im =
        addBox(QStringLiteral("INSTANTMESSENGER"), QStringLiteral("EInstantMessenger"), 255);
    QLineEdit *web = addBox(QStringLiteral("WEB"), QStringLiteral("EWeb"), 255);
    QLineEdit *work = addBox(QStringLiteral("TELLAVORO"), QStringLiteral("ETelLavoro"), 15);
    QLineEdit *home = addBox(QStringLiteral("TELCASA"), QStringLiteral("ETelCasa"), 15);
    QLineEdit *fax = addBox(QStringLiteral("FAX"), QStringLiteral("EFax"), 15);
    QLineEdit *mobile = addBox(QStringLiteral("CEL1"), QStringLiteral("ECel1"), 15);
    m_extra = new QPlainTextEdit(this);
    m_extra->setObjectName(QStringLiteral("MExtra"));
    m_extra->setTabChangesFocus(true); // Enter makes new lines; Tab moves on
    m_extra->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_extra->setFixedHeight(110);
    m_bindings.insert(QStringLiteral("EXTRA"), bindValue(m_extra));

    province->setMaximumWidth(50);
    cap->setMaximumWidth(70);

    auto *typeGroup = group(QStringLiteral("Categoria"), this);
    auto *typeRow = new QVBoxLayout(typeGroup);
    typeRow->addWidget(m_type);

    auto *personal = group(QStringLiteral("Dati Anagrafici"), this);
    QFormLayout *pf = formOf(personal);
    pf->addRow(QStringLiteral("Denominazine :"), name);
    pf->addRow(QStringLiteral("Indirizzo :"), address);
    pf->addRow(QStringLiteral("Città :"), town);
    // The postal code and the province share one row of the form; the stretch at the end keeps
    // them together on the left.
    auto *capRow = new QHBoxLayout;
    capRow->addWidget(cap);
    capRow->addSpacing(12);
    capRow->addWidget(new QLabel(QStringLiteral("Prov. :"), personal));
    capRow->addWidget(province);
    capRow->addStretch();
    pf->addRow(QStringLiteral("CAP :"), capRow);

    auto *internet = group(QStringLiteral("Internet"), this);
    QFormLayout *inf = formOf(internet);
    inf->addRow(QStringLiteral("E-Mail 1 :"), mail1);
    inf->addRow(QStringLiteral("E-Mail 2 :"), mail2);
    inf->addRow(QStringLiteral("Instant Messaging :"), im);
    inf->addRow(QStringLiteral("Web :"), web);

    auto *phones = group(QStringLiteral("Numeri telefonici"), this);
    QFormLayout *phf = formOf(phones);
    phf->addRow(QStringLiteral("Lavoro :"), work);
    phf->addRow(QStringLiteral("Casa :"), home);
    phf->addRow(QStringLiteral("Fax :"), fax);
    phf->addRow(QStringLiteral("Cellulare :"), mobile);

    auto *extra = group(QStringLiteral("Extra"), this);
    auto *extraBox = new QVBoxLayout(extra);
    extraBox->addWidget(m_extra);

    // The fiscal data of a contact already saved; a new one starts without.
    m_fiscal = new ContactFiscalBox(this);
    // A saved contact may have no fiscal data; the boxes are then filled from an empty
    // ContactFiscal.
    if (contact.id != 0)
        m_fiscal->setValue(
            ContactFiscalStore::read(*DM->TSGenerico, contact.id).value_or(ContactFiscal()));
    // The fiscal boxes have no entry in m_bindings, so their edits have to mark the window as
    // changed here. Filling them above does not count as an edit.
    connect(m_fiscal, &ContactFiscalBox::edited, this, [this] { setClean(false); });

    auto *grid = new QGridLayout;
    grid->addWidget(typeGroup, 0, 0);
    // The two columns are staggered over rows 0 to 2: the personal data span rows 1 and 2 beside a
    // short category group, the internet group spans rows 0 and 1 above the telephones. The fiscal
    // and notes groups then take the full width.
    grid->addWidget(personal, 1, 0, 2, 1);
    grid->addWidget(internet, 0, 1, 2, 1);
    grid->addWidget(phones, 2, 1);
    grid->addWidget(m_fiscal, 3, 0, 1, 2);
    grid->addWidget(extra, 4, 0, 1, 2);
    grid->setColumnMinimumWidth(0, 330);
    grid->setColumnMinimumWidth(1, 330);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addWidget(buttonsRow());

    // Has to come after all the widgets are made, since it needs a binding for every column in
    // kFields.
    showValue(contact);
    setInitialFocus(m_type);
}

// Fills the widgets of kFields only; the fiscal box gets its values in the constructor.
void TFAnagrafica::showValue(const Contact &c)
{
    for (const auto &f : kFields)
        m_bindings.value(QLatin1String(f.column))->setValue(c.*f.text);
}

Contact TFAnagrafica::edited() const
{
    // Starts from the contact held by m_edit, so that members without a widget, such as the id,
    // pass through unchanged.
    Contact c = m_edit.value();
    for (const auto &f : kFields)
        c.*f.text = m_bindings.value(QLatin1String(f.column))->value().toString();
    return c;
}

// The contact and its fiscal data are written under the same RecordWrite and committed together,
// so one is not stored without the other.
void TFAnagrafica::writeRow()
{
    RecordWrite write(*DM, *DM->TSTRubrica);
    const Contact stored = ContactStore(*DM, &write).save(edited(), m_edit.asRead());
    // The id is taken from what save() returned: for a new contact, m_edit still holds the one
    // opened with id 0.
    ContactFiscalStore::write(write.transaction(), stored.id, m_fiscal->value());
    write.commit();
    // Only after the commit does the editor take the stored contact as its own; if a step before
    // it throws, m_edit stays as it was.
    m_edit.stored(stored);
}

QString TFAnagrafica::valueTable() const
{
    return QStringLiteral("TRUBRICA");
}

// When m_edit does not accept the reloaded contact, the widgets are left as they are and the
// caller gets false.
bool TFAnagrafica::reloadValue()
{
    if (!m_edit.reload(ContactStore(*DM).load(m_edit.id())))
        return false;
    showValue(m_edit.value());
    return true;
}

// Knows only the line edits made by addBox(). The category and the notes are other widgets, so
// "TIPO" and "EXTRA" give null, as does an unknown name.
QLineEdit *TFAnagrafica::box(const QString &field) const
{
    for (QLineEdit *b : m_boxes)
        if (b->property("field").toString() == field)
            return b;
    return nullptr;
}

// The order of this list is the focus order set in showEvent(), so a new widget must be inserted
// where the focus should reach it.
QList<QWidget *> TFAnagrafica::inputs() const
{
    QList<QWidget *> list{m_type};
    for (QLineEdit *b : m_boxes)
        list << b;
    for (QLineEdit *b : m_fiscal->inputs())
        list << b;
    list << m_extra << saveButton() << cancelButton();
    return list;
}

void TFAnagrafica::showEvent(QShowEvent *event)
{
    EditorWindow::showEvent(event);
    // A window can be shown more than once; the order is set the first time only.
    if (!m_orderSet) {
        m_orderSet = true;
        // The focus walks the groups in their reading order, then "&Salva (F10)"
        // before "&Annulla".
        const QList<QWidget *> order = inputs();
        // Each call places one widget right after the one before it, so the pairs must be linked
        // from first to last to form a single chain.
        for (int i = 1; i < order.size(); ++i)
            setTabOrder(order[i - 1], order[i]);
    }
}

bool TFAnagrafica::validate()
{
    // The type is asked for before the name, whichever is missing.
    box(QStringLiteral("DENOMINAZIONE"))->setFocus();
    // The second question is put only if the category is there, so one message appears at a time.
    if (!requireText(m_type, QStringLiteral("Attenzione, non è stata specificata la categoria")) ||
        !requireText(box(QStringLiteral("DENOMINAZIONE")),
                     QStringLiteral("Attenzione, non è stata specificata la denominazione")))
        return false;
    // Set by problem() only along with a reason, so it may be used only past the test for an empty
    // text.
    QLineEdit *wrong = nullptr;
    const QString problem = m_fiscal->problem(&wrong);
    if (problem.isEmpty())
        return true;
    DM->Notifica(problem);
    // Done after the message, so that the user goes on typing in the box to correct.
    wrong->setFocus();
    return false;
}
